#include "app/run.h"

#include "loop/frame_loop.h"

#include "platform/painter/gif_writer.h"
#include "platform/painter/painter.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <unistd.h>

namespace p2d::app {

RunResult run_headless(const RunOptions& o, const Registry& registry, std::ostream& err) {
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
  lo.hash = o.hash;
  std::vector<SceneFileError> errors;
  if (!loop.start(SceneSource::from_file(o.scene), lo, errors)) return bad_file(errors);

  const long frames =
      o.frames >= 0 ? o.frames : (loop.script_frames() > 0 ? loop.script_frames() : 300);
  if (o.on_frame) {
    loop.after_frame = [&](Scene& s, long f) { o.on_frame(s, f, f + 1 == frames); };
  }

  // The pictures: the native side's hooks between frames.
  const bool pictures = !o.snapshot.empty() || !o.frames_dir.empty() || !o.gif.empty();
  std::unique_ptr<Painter> painter;
  if (pictures) {
    painter = std::make_unique<Painter>(loop.scene().screen_width(), loop.scene().screen_height());
  }
  PlanOptions paint;
  paint.gizmos = o.gizmos;
  paint.colliders = o.colliders;
  paint.contacts = o.colliders;

  bool output_failed = false;
  std::string error;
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
    const int delay = static_cast<int>(std::lround(o.dt * static_cast<float>(o.gif_every) * 100));
    if (!gif.open(o.gif, painter->width(), painter->height(), std::max(2, delay), error)) {
      err << "puzzle2d: " << error << "\n";
      result.status = 1;
      return result;
    }
  }

  const bool show_progress = o.progress && isatty(STDERR_FILENO) && frames >= 120;
  for (long run_frame = 0; run_frame < frames; ++run_frame) {
    loop.advance(o.dt);
    const bool last = run_frame + 1 == frames;
    const bool to_dir = !o.frames_dir.empty() && run_frame % std::max(1l, o.every) == 0;
    const bool to_gif = !o.gif.empty() && run_frame % std::max(1l, o.gif_every) == 0;
    if (painter && (to_dir || to_gif || (last && !o.snapshot.empty()))) {
      painter->draw(loop.plan(painter->width(), painter->height(), paint), &loop.scene().log());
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
    if (!last && loop.reload_if_requested(false, errors) && !errors.empty()) {
      return bad_file(errors);
    }
  }
  if (!o.gif.empty() && !gif.close(error)) {
    err << "puzzle2d: " << error << "\n";
    output_failed = true;
  }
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
