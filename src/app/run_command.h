// The `run` command's options and its printed result, shared by the native player (src/app/
// main.cpp) and its node build (src/web/node_player.cpp), so that both take the same options and
// print the same lines.
#pragma once

#include "app/run.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace p2d::app {

struct RunCommand {
  CLI::App* command = nullptr;  // the subcommand, to test whether it was given
  RunOptions options;
  std::uint64_t seed = 0;
  CLI::Option* seed_option = nullptr;
  bool print_hash = false;  // --hash
  std::vector<std::string> save_at;  // --save-at N FILE
  // Without pictures: the picture options, taken only to say that this build draws none.
  std::vector<CLI::Option*> refused;
  std::string refused_text;
  bool refused_flag = false;
};

// Adds `run` to the command line: the scene, --frames, --dt, --seed, --input, --trace,
// --trace-colliders, --save-at, --hash,
// and with `pictures` the picture options (--snapshot, --frames-dir, --every, --gif, --gizmos,
// --colliders).
void add_run_command(CLI::App& cli, RunCommand& run, bool pictures);

// Runs the parsed command with `runner` and prints its result on standard output: the summary
// line, the machines' logs, and with --hash the trace's hash. Returns the exit status.
int finish_run_command(RunCommand& run, const std::function<RunResult(const RunOptions&)>& runner);

}  // namespace p2d::app
