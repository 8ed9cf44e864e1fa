/*
 * Plays a scene for a set number of frames without a window and gathers what came of it in one
 * RunResult. Input files load first, then the outputs open, then one loop runs each frame and
 * hands the scene to the watcher, hash, callback, trace and painter in that order. A reload swaps
 * the Scene inside the loop, while the run's frame counter, watcher and writers carry on. A file
 * that does not load or an output that does not open ends the run early; a failed write lets it
 * finish.
 */
#include "app/run.h"

#include "app/input_script.h"
#include "app/log_echo.h"
#include "app/trace.h"
#include "platform/io/scene_file.h"
#include "platform/painter/gif_writer.h"
#include "platform/painter/painter.h"
#include "platform/state/state_machine.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <unistd.h>

namespace p2d::app {

namespace {

// Passes the run's frame numbers to the script, so that a scene reloaded during the run keeps
// following the same timeline.
class RunFrameInput final : public InputSource {
 public:
  RunFrameInput(InputScript* script, const long* run_frame)
      : script_(script), run_frame_(run_frame) {}
  void events_for_frame(long, std::vector<InputEvent>& out) override {
    // The list may already hold events, so only those the script appends here are counted.
    const std::size_t first = out.size();
    if (script_ != nullptr) script_->events_for_frame(*run_frame_, out);
    for (std::size_t i = first; i < out.size(); ++i) {
      presses += out[i].kind == InputEvent::Kind::PointerDown;
      keys += out[i].kind == InputEvent::Kind::KeyDown;
    }
  }
  int presses = 0;  // pointer presses and key presses given to the scene so far
  int keys = 0;

 private:
  InputScript* script_;
  const long* run_frame_;
};

// The own logs of the machines that keep one, for each scene of the run before it goes (a reload)
// and for the last one.
void collect_machine_logs(Scene& scene, std::vector<std::string>& logs) {
  constexpr std::size_t kShown = 40;
  for (StateMachine* m : scene.find_components<StateMachine>()) {
    if (!m->logging() || m->log_written() == 0) continue;
    const auto& entries = m->log_entries();
    std::ostringstream head;
    head << m->display_name() << " log, " << m->log_written()
         << (m->log_written() == 1 ? " entry" : " entries");
    if (entries.size() > kShown) head << " (the last " << kShown << ")";
    head << ":";
    logs.push_back(head.str());
    // With 45 entries this starts at 5 and lists the last 40; with 40 or fewer it starts at 0.
    for (std::size_t i = entries.size() > kShown ? entries.size() - kShown : 0; i < entries.size();
         ++i) {
      const MachineLogEntry& e = entries[i];
      std::ostringstream line;
      line << "  frame " << e.frame << " at " << e.time << " s, " << e.state << ": "
           << (e.level == LogLevel::Info ? "" : std::string(to_string(e.level)) + ": ") << e.text;
      logs.push_back(line.str());
    }
  }
}

}  // namespace

RunResult run_headless(const RunOptions& o, const Registry& registry, std::ostream& err) {
  RunResult result;
  // The clock starts before the files are read, so result.seconds includes loading.
  const auto started = std::chrono::steady_clock::now();
  auto bad_file = [&](const std::vector<SceneFileError>& errors) {
    for (const auto& e : errors) err << e.to_string() << "\n";
    result.status = 2;
    return result;
  };

  InputScript script;
  if (!o.input.empty()) {
    std::vector<SceneFileError> errors;
    if (!load_input_script(o.input, script, errors)) return bad_file(errors);
  }
  SceneLoad loaded = load_scene(o.scene, registry);
  if (!loaded) return bad_file(loaded.errors);
  std::unique_ptr<Scene> scene = std::move(loaded.scene);

  long run_frame = 0;
  RunFrameInput input(o.input.empty() ? nullptr : &script, &run_frame);
  OutcomeWatcher watcher;
  LogEcho echo(err, o.scene);
  // Runs for the first scene and again for each reloaded one, so that the echo, input and script
  // move on to the new scene. The seed is applied again too, so a reloaded scene starts from the
  // same seed.
  auto prepare = [&](Scene& s) {
    echo.attach(s);
    if (o.seed) s.random().reseed(*o.seed);
    s.input().set_source(&input);
    script.attach(&s);
    watcher.start_scene();
  };
  prepare(*scene);

  // An explicit count wins, even 0, which runs no frame at all; a script's count must be positive.
  // At the default dt, 300 frames are 5 seconds of scene time.
  const long frames = o.frames >= 0 ? o.frames : (script.frames > 0 ? script.frames : 300);
  const bool pictures = !o.snapshot.empty() || !o.frames_dir.empty() || !o.gif.empty();
  std::unique_ptr<Painter> painter;
  if (pictures) painter = std::make_unique<Painter>(scene->screen_width(), scene->screen_height());
  PaintOptions paint;
  paint.gizmos = o.gizmos;
  paint.colliders = o.colliders;
  paint.contacts = o.colliders;

  bool output_failed = false;
  std::string error;
  TraceWriter trace;
  if (!o.trace.empty() && !trace.open(o.trace, error)) {
    err << "puzzle2d: " << error << "\n";
    result.status = 1;
    return result;
  }
  if (!o.frames_dir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(o.frames_dir, ec);
    if (ec) {
      err << "puzzle2d: cannot make " << o.frames_dir << ": " << ec.message() << "\n";
      result.status = 1;
      return result;
    }
  }
  GifWriter gif;
  if (!o.gif.empty()) {
    // GIF delays are whole hundredths of a second: 1/60 s times 2 frames times 100 is 3.33,
    // rounded to 3. Anything below 2 is raised to 2.
    const int delay = static_cast<int>(std::lround(o.dt * static_cast<float>(o.gif_every) * 100));
    if (!gif.open(o.gif, painter->width(), painter->height(), std::max(2, delay), error)) {
      err << "puzzle2d: " << error << "\n";
      result.status = 1;
      return result;
    }
  }

  const bool show_progress = o.progress && isatty(STDERR_FILENO) && frames >= 120;
  TraceHash hash;
  // Counts in the outer run_frame, which the input reads through a pointer; a counter local to the
  // loop would leave the script at frame 0.
  for (run_frame = 0; run_frame < frames; ++run_frame) {
    scene->frame(o.dt);
    watcher.after_frame(*scene);
    // Hashing and the callback come before the trace step, because both branches of that step
    // clear the hook calls that the hash reads.
    if (o.hash) hash.add_frame(*scene, run_frame);
    const bool last = run_frame + 1 == frames;
    if (o.on_frame) o.on_frame(*scene, run_frame, last);
    if (trace.is_open()) {
      // Run time at the start of the frame: frame x dt, not a running sum that drifts.
      trace.write_frame(*scene, run_frame, static_cast<double>(run_frame) * o.dt);
    } else {
      scene->clear_hook_calls();
    }
    // Frame 0 counts, so a step of 10 gives 0, 10, 20; max keeps a zero step out of the remainder.
    const bool to_dir = !o.frames_dir.empty() && run_frame % std::max(1l, o.every) == 0;
    const bool to_gif = !o.gif.empty() && run_frame % std::max(1l, o.gif_every) == 0;
    if (painter && (to_dir || to_gif || (last && !o.snapshot.empty()))) {
      painter->paint(*scene, paint);
      if (to_dir) {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%05ld.png", run_frame);
        if (!painter->write_png((std::filesystem::path(o.frames_dir) / name).string(), error)) {
          err << "puzzle2d: " << error << "\n";
          output_failed = true;
        }
      }
      if (to_gif && !gif.add_frame(*painter, error)) {
        err << "puzzle2d: " << error << "\n";
        output_failed = true;
      }
      if (last && !o.snapshot.empty() && !painter->write_png(o.snapshot, error)) {
        err << "puzzle2d: " << error << "\n";
        output_failed = true;
      }
    }
    if (show_progress && (run_frame % 30 == 0 || last)) {
      std::fprintf(stderr, "\r  %s: frame %ld of %ld", o.scene.c_str(), run_frame + 1, frames);
      if (last) std::fprintf(stderr, "\n");
    }
    // A request on the last frame is ignored, so the outcome and logs below describe a scene that
    // has run, not a fresh one.
    if (scene->reload_requested() && !last) {
      SceneLoad again = load_scene(o.scene, registry);
      if (!again) return bad_file(again.errors);
      // This call and the next read the old scene, so they must precede the move that destroys it.
      // prepare must follow at once, as the script is still attached to the old scene.
      again.scene->input().continue_from(scene->input());
      collect_machine_logs(*scene, result.machine_logs);
      scene = std::move(again.scene);
      prepare(*scene);
      watcher.add_reload();
    }
  }
  if (!o.gif.empty() && !gif.close(error)) {
    err << "puzzle2d: " << error << "\n";
    output_failed = true;
  }
  if (!trace.close(error)) {
    err << "puzzle2d: " << error << "\n";
    output_failed = true;
  }
  watcher.add_input(input.presses, input.keys);
  result.frames = frames;
  result.outcome = watcher.finish(*scene);
  collect_machine_logs(*scene, result.machine_logs);
  echo.finish();
  result.summary = std::to_string(frames) + (frames == 1 ? " frame" : " frames");
  if (const std::string what = result.outcome.text(); !what.empty()) result.summary += "; " + what;
  result.trace_hash = hash.value();
  result.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // Failed writes take effect only here, once the results are filled in; errors in the outcome
  // fail the run the same way.
  if (output_failed || result.outcome.count("errors") > 0) result.status = 1;
  return result;
}

}  // namespace p2d::app
