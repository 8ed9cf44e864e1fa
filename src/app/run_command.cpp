/*
 * Declares the options of the headless run and, once the command line is parsed, turns them into a
 * run and its printed result. The parser writes straight into the RunCommand, so that object must
 * stay in place from add_run_command through parsing to finish_run_command. Most values land
 * directly in its RunOptions; the seed, the save point and the hash flag are held beside them and
 * copied over just before the runner is called.
 */
#include "app/run_command.h"

#include <CLI/CLI.hpp>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace p2d::app {

void add_run_command(CLI::App& cli, RunCommand& run, bool pictures) {
  RunOptions& o = run.options;
  CLI::App* cmd = cli.add_subcommand("run", "Run a scene headless, repeatably");
  run.command = cmd;
  cmd->add_option("scene", o.scene, "Scene file (.json)")->required();
  cmd->add_option("--frames", o.frames,
                  "Frames to run (default: the input script's \"frames\", else 300)")
      ->check(CLI::NonNegativeNumber);
  // A NaN passes a range check (every comparison with it is false): the validator says what
  // it wants instead, and infinities and NaN never reach the frame loop.
  cmd->add_option("--dt", o.dt, "Seconds per frame, above 0 and at most 1 (default 1/60)")
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            // The whole text must be one number: "1/60" stops at the slash and is refused, while
            // "0.0167" passes. An empty return value means accepted.
            char* end = nullptr;
            const float v = std::strtof(text.c_str(), &end);
            if (end == text.c_str() || *end != '\0' || !(v > 0 && v <= 1)) {
              return "seconds per frame, above 0 and at most 1; found " + text;
            }
            return {};
          },
          "SECONDS in (0, 1]"));
  // Parsed into a plain integer first; finish_run_command copies it to the optional only when the
  // option was given, so that a seed of 0 differs from no seed.
  run.seed_option = cmd->add_option("--seed", run.seed, "Seed of the scene's random numbers");
  cmd->add_option("--input", o.input, "Input script (.json)")->check(CLI::ExistingFile);
  if (pictures) {
    cmd->add_option("--snapshot", o.snapshot, "Write the last frame as a PNG");
    cmd->add_option("--frames-dir", o.frames_dir, "Write every k-th frame as a PNG here");
    cmd->add_option("--every", o.every, "k for --frames-dir (default 10)")
        ->check(CLI::PositiveNumber);
    cmd->add_option("--gif", o.gif, "Write the run as an animated GIF");
  }
  CLI::Option* trace =
      cmd->add_option("--trace", o.trace, "Write a JSON Lines trace, one object per frame");
  cmd->add_flag("--trace-colliders", o.trace_colliders,
                "Add every collider's world outline to each line of the trace")
      ->needs(trace);
  // Both values arrive as strings, because one is a number and the other a path; the number is
  // checked in finish_run_command.
  cmd->add_option("--save-at", run.save_at,
                  "N FILE: save the running scene after frame N (from 0) with the scene writer, "
                  "what the game made while playing included and marked")
      ->expected(2)
      ->type_name("N FILE");
  cmd->add_flag("--hash", run.print_hash,
                "Print the hash of the run's trace (the value the determinism tests store)");
  if (pictures) {
    cmd->add_flag("--gizmos", o.gizmos, "Draw gizmos in the pictures");
    cmd->add_flag("--colliders", o.colliders,
                  "Draw collider outlines and contact points in the pictures");
  } else {
    // Taken and refused with a reason, rather than called unknown.
    for (const char* name : {"--snapshot", "--frames-dir", "--every", "--gif"}) {
      // These take a value, so that "--gif out.gif" parses whole. They can share one string
      // because only their presence is looked at. The empty group hides them from the help.
      run.refused.push_back(cmd->add_option(name, run.refused_text)->group(""));
    }
    for (const char* name : {"--gizmos", "--colliders"}) {
      run.refused.push_back(cmd->add_flag(name, run.refused_flag)->group(""));
    }
    cmd->footer(
        "This build draws no pictures: --snapshot, --frames-dir, --every, --gif, --gizmos and "
        "--colliders are the native player's.");
  }
}

int finish_run_command(RunCommand& run, const std::function<RunResult(const RunOptions&)>& runner) {
  RunOptions& o = run.options;
  // Checked before anything runs, so a refused option leaves no output behind.
  for (const CLI::Option* option : run.refused) {
    if (*option) {
      std::fprintf(stderr,
                   "puzzle2d: --%s draws pictures, which this build does not; the native "
                   "player does (the same run gives the same trace)\n",
                   option->get_lnames().front().c_str());
      return 2;
    }
  }
  if (*run.seed_option) o.seed = run.seed;
  if (!run.save_at.empty()) {
    char* end = nullptr;
    const long n = std::strtol(run.save_at[0].c_str(), &end, 10);
    // Refuses "abc", "12x" and "-1". The upper limit is left to run_frames, which knows the frame
    // count only after the input script has loaded.
    if (end == run.save_at[0].c_str() || *end != '\0' || n < 0) {
      std::fprintf(stderr, "--save-at: expected a frame number (0 or more) and a file; found %s\n",
                   run.save_at[0].c_str());
      return 2;
    }
    o.save_at = n;
    o.save_file = run.save_at[1];
  }
  o.hash = run.print_hash;
  const RunResult r = runner(o);
  // Status 2 means a bad file or argument, already reported, with no summary to show; a run that
  // ends with 1 still prints its lines.
  if (r.status != 2) {
    std::printf("%s: %s\n", o.scene.c_str(), r.summary.c_str());
    for (const std::string& line : r.machine_logs) std::printf("  %s\n", line.c_str());
    if (run.print_hash) std::printf("trace hash: 0x%016" PRIx64 "\n", r.trace_hash);
  }
  return r.status;
}

}  // namespace p2d::app
