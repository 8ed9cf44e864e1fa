// The pictures of a headless run, drawn with the Cairo painter between the frames that
// run_frames runs: every k-th frame as a PNG, an animated GIF, a PNG of the last frame.
#include "app/run.h"

#include "loop/frame_loop.h"

#include "platform/painter/gif_writer.h"
#include "platform/painter/painter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <ostream>

namespace p2d::app {

namespace {

// Draws each needed frame once and lets every output that is due share that one image. The options
// are held by reference, so they must outlive this object.
class CairoPictures final : public RunPictures {
 public:
  CairoPictures(const RunOptions& o, PixelImage* last_frame) : o_(o), last_frame_(last_frame) {
    paint_.gizmos = o.gizmos;
    paint_.colliders = o.colliders;
    paint_.contacts = o.colliders;
  }

  bool open(FrameLoop& loop, std::ostream& err) override {
    // The painter takes its size from the loaded scene, so it is made here and not in the
    // constructor; after_frame relies on it.
    painter_ = std::make_unique<Painter>(loop.scene().screen_width(), loop.scene().screen_height());
    if (!o_.frames_dir.empty()) {
      std::error_code ec;
      std::filesystem::create_directories(o_.frames_dir, ec);
      if (ec) {
        err << "puzzle2d: cannot make " << o_.frames_dir << ": " << ec.message() << "\n";
        return false;
      }
    }
    if (!o_.gif.empty()) {
      // A GIF counts its delays in hundredths of a second: at 1/60 s per frame and every 2nd
      // frame, 3.33 rounds to 3. The open call below raises anything under 2 to 2.
      const int delay =
          static_cast<int>(std::lround(o_.dt * static_cast<float>(o_.gif_every) * 100));
      std::string error;
      if (!gif_.open(o_.gif, painter_->width(), painter_->height(), std::max(2, delay), error)) {
        err << "puzzle2d: " << error << "\n";
        return false;
      }
    }
    return true;
  }

  bool after_frame(FrameLoop& loop, long run_frame, bool last, std::ostream& err) override {
    // Frames count from 0, so the first is always due: with 10 the files are frames 0, 10, 20. The
    // lower bound of 1 avoids a remainder by zero.
    const bool to_dir = !o_.frames_dir.empty() && run_frame % std::max(1l, o_.every) == 0;
    const bool to_gif = !o_.gif.empty() && run_frame % std::max(1l, o_.gif_every) == 0;
    // Drawing is skipped when no output wants this frame; a snapshot wants only the last one.
    if (!to_dir && !to_gif && !(last && !o_.snapshot.empty())) return true;
    bool ok = true;
    std::string error;
    painter_->draw(loop.plan(painter_->width(), painter_->height(), paint_), &loop.scene().log());
    if (to_dir) {
      char name[32];
      std::snprintf(name, sizeof name, "frame_%05ld.png", run_frame);
      if (!painter_->write_png((std::filesystem::path(o_.frames_dir) / name).string(), error)) {
        // A failed write does not return early, so the other outputs of this frame are still
        // tried.
        err << "puzzle2d: " << error << "\n";
        ok = false;
      }
    }
    if (to_gif && !gif_.add_frame(*painter_, error)) {
      err << "puzzle2d: " << error << "\n";
      ok = false;
    }
    if (last && last_frame_ != nullptr) *last_frame_ = painter_->snapshot();
    if (last && !o_.snapshot.empty() && !painter_->write_png(o_.snapshot, error)) {
      err << "puzzle2d: " << error << "\n";
      ok = false;
    }
    return ok;
  }

  bool close(std::ostream& err) override {
    std::string error;
    // The writer was opened only if a GIF was asked for, so it is closed under the same condition.
    if (!o_.gif.empty() && !gif_.close(error)) {
      err << "puzzle2d: " << error << "\n";
      return false;
    }
    return true;
  }

 private:
  const RunOptions& o_;
  PixelImage* last_frame_;
  PlanOptions paint_;
  std::unique_ptr<Painter> painter_;
  GifWriter gif_;
};

}  // namespace

RunResult run_headless(const RunOptions& o, const Registry& registry, std::ostream& err) {
  return run_headless(o, registry, err, nullptr);
}

RunResult run_headless(const RunOptions& o, const Registry& registry, std::ostream& err,
                       PixelImage* last_frame) {
  // Without a picture output no painter is made, and last_frame is left as the caller passed it.
  if (o.snapshot.empty() && o.frames_dir.empty() && o.gif.empty()) {
    return run_frames(o, registry, err, nullptr);
  }
  CairoPictures pictures(o, last_frame);
  return run_frames(o, registry, err, &pictures);
}

}  // namespace p2d::app
