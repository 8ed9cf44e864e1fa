// The frames of a headless run, whoever draws them: the scene and its script loaded, the frames
// run at the fixed frame time, reloads followed, the summary made. Nothing here draws, so that
// the node build of the player runs exactly these frames too.
#include "loop/frame_loop.h"

#include "app/run.h"

#include "platform/io/scene_check.h"

#include <chrono>
#include <cstdio>
#include <ostream>
#include <unistd.h>

namespace p2d::app {

RunResult run_frames(const RunOptions& o, const Registry& registry, std::ostream& err,
                     RunPictures* pictures) {
  RunResult result;
  const auto started = std::chrono::steady_clock::now();
  auto bad_file = [&](const std::vector<SceneFileError>& errors) {
    for (const auto& e : errors) err << e.to_string() << "\n";
    result.status = errors.empty() ? 1 : 2;  // no error: the trace could not be opened
    return result;
  };

  FrameLoop loop(registry, err);
  LoopOptions lo;
  lo.input = o.input;
  lo.seed = o.seed;
  lo.dt = o.dt;
  lo.trace = o.trace;
  lo.trace_options.colliders = o.trace_colliders;
  lo.hash = o.hash;
  std::vector<SceneFileError> errors;
  if (!loop.start(SceneSource::from_file(o.scene), lo, errors)) return bad_file(errors);

  const long frames =
      o.frames >= 0 ? o.frames : (loop.script_frames() > 0 ? loop.script_frames() : 300);
  if (o.save_at >= frames) {
    err << "puzzle2d: --save-at " << o.save_at << ": the run has " << frames
        << (frames == 1 ? " frame" : " frames") << " (0 to " << frames - 1
        << "); nothing would be saved\n";
    loop.finish();
    result.status = 2;
    return result;
  }
  if (o.on_frame) {
    loop.after_frame = [&](Scene& s, long f) { o.on_frame(s, f, f + 1 == frames); };
  }
  if (pictures != nullptr && !pictures->open(loop, err)) {
    result.status = 1;
    return result;
  }

  bool output_failed = false;
  const bool show_progress = o.progress && isatty(STDERR_FILENO) && frames >= 120;
  for (long run_frame = 0; run_frame < frames; ++run_frame) {
    loop.advance(o.dt);
    const bool last = run_frame + 1 == frames;
    if (run_frame == o.save_at) {
      // The scene as it runs, what the game made while playing included (marked "transient",
      // which loading leaves out); written only when it loads again.
      SaveOptions save;
      save.include_transient = true;
      std::vector<std::string> problems;
      if (!write_scene_file(o.save_file, save_scene(loop.scene(), save), registry, problems,
                            &loop.scene())) {
        for (const std::string& p : problems) err << "puzzle2d: --save-at: " << p << "\n";
        output_failed = true;
      }
    }
    if (pictures != nullptr && !pictures->after_frame(loop, run_frame, last, err)) {
      output_failed = true;
    }
    if (show_progress && (run_frame % 30 == 0 || last)) {
      std::fprintf(stderr, "\r  %s: frame %ld of %ld", o.scene.c_str(), run_frame + 1, frames);
      if (last) std::fprintf(stderr, "\n");
    }
    if (!last && loop.reload_if_requested(false, errors) && !errors.empty()) {
      return bad_file(errors);
    }
  }
  if (pictures != nullptr && !pictures->close(err)) output_failed = true;
  RunSummary summary = loop.finish();
  output_failed |= summary.trace_failed;
  result.frames = summary.frames;
  result.outcome = std::move(summary.outcome);
  result.summary = std::move(summary.summary);
  result.machine_logs = std::move(summary.machine_logs);
  result.trace_hash = summary.trace_hash;
  result.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (output_failed || result.outcome.count("errors") > 0) result.status = 1;
  return result;
}

}  // namespace p2d::app
