#include "app/play.h"

#include "loop/frame_loop.h"

#include "platform/painter/painter.h"
#include "platform/window/window.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <thread>

namespace p2d::app {

namespace {

constexpr const char* kHelp =
    "R reload  G gizmos  C colliders  P pause  N step  F12 screenshot  Esc quit";

}  // namespace

int play_scene(const PlayOptions& o, const Registry& registry, std::ostream& err) {
  FrameLoop loop(registry, err);
  LoopOptions lo;
  lo.input = o.input;
  std::vector<SceneFileError> errors;
  if (!loop.start(SceneSource::from_file(o.scene), lo, errors)) {
    for (const auto& e : errors) err << e.to_string() << "\n";
    return 2;
  }

  // The help line and the pause label go in a strip above the scene, so that they hide none of
  // it (the lowest buttons stood under a help line drawn over the scene). Above, not below: the
  // pointer is read in pixels from the image's bottom-left, which then are the scene's.
  const int strip = Painter::strip_height();
  Window window;
  std::string error;
  if (!window.open("puzzle2d - " + o.scene, loop.scene().screen_width(),
                   loop.scene().screen_height() + strip, error)) {
    err << "puzzle2d play: cannot open a window: " << error << "\n"
        << "Without a display, run the scene headless instead: puzzle2d run " << o.scene
        << " --snapshot out.png\n";
    return 1;
  }
  // The window's events reach the scene through the loop, before the script's; the player's own
  // keys are read on the way (the scene sees them too).
  loop.set_front_input(&window.input());

  Painter painter(loop.scene().screen_width(), loop.scene().screen_height());
  Painter status_strip(loop.scene().screen_width(), strip);
  std::vector<std::uint32_t> shown;
  PlanOptions paint;
  bool paused = false;
  int screenshots = 0;
  int status = 0;
  double last = now_seconds();
  for (long frame = 0; o.frames < 0 || frame < o.frames; ++frame) {
    const double frame_start = now_seconds();
    WindowEvents events;
    if (!window.poll(events)) break;
    // Real frame time, capped so that a stall (a dragged window) does not jump the scene.
    const float dt = static_cast<float>(std::min(0.1, std::max(0.0, frame_start - last)));
    last = frame_start;

    bool step = !paused;
    bool reload = false, quit = false, shot = false;
    for (const InputEvent& e : window.input().pending()) {
      if (e.kind != InputEvent::Kind::KeyDown) continue;
      switch (e.key) {
        case Key::R:
          reload = true;
          break;
        case Key::G:
          paint.gizmos = !paint.gizmos;
          break;
        case Key::C:
          paint.colliders = paint.contacts = !paint.colliders;
          break;
        case Key::P:
          paused = !paused;
          break;
        case Key::N:
          step = paused;
          break;
        case Key::F12:
          shot = true;
          break;
        case Key::Escape:
          quit = true;
          break;
        default:
          break;
      }
    }
    if (quit) break;
    if (step) {
      loop.advance(paused ? 1.0f / 60.0f : dt);
    } else {
      // The scene is not running: the pointer waits.
      window.input().clear();
    }
    errors.clear();
    if (loop.reload_if_requested(reload, errors)) {
      // A file saved half-way through an edit: say why and keep the running scene.
      for (const auto& e : errors) err << e.to_string() << "\n";
    }
    painter.draw(loop.plan(painter.width(), painter.height(), paint), &loop.scene().log());
    status_strip.paint_strip(kHelp, paused ? "paused" : "");
    // The strip's rows, then the scene's, as one image.
    const int w = painter.width();
    shown.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(strip + painter.height()));
    auto rows = [&](const Painter& from, int first_row) {
      for (int y = 0; y < from.height(); ++y) {
        std::memcpy(&shown[static_cast<std::size_t>(first_row + y) * static_cast<std::size_t>(w)],
                    from.data() + std::ptrdiff_t{y} * from.stride(),
                    static_cast<std::size_t>(w) * 4);
      }
    };
    rows(status_strip, 0);
    rows(painter, strip);
    window.present(shown.data(), w, strip + painter.height(), w * 4);
    if (shot) {
      char name[40];
      std::snprintf(name, sizeof name, "screenshot_%03d.png", ++screenshots);
      if (painter.write_png(name, error)) {
        err << "puzzle2d play: wrote " << name << "\n";
      } else {
        err << "puzzle2d play: " << error << "\n";
      }
    }
    // About 60 frames per second when the display does not pace us.
    const double spent = now_seconds() - frame_start;
    if (spent < 1.0 / 60.0) {
      std::this_thread::sleep_for(std::chrono::duration<double>(1.0 / 60.0 - spent));
    }
  }
  if (!o.screenshot.empty()) {
    // The scene itself, without the strip.
    painter.draw(loop.plan(painter.width(), painter.height(), paint), &loop.scene().log());
    if (!painter.write_png(o.screenshot, error)) {
      err << "puzzle2d play: " << error << "\n";
      status = 1;
    }
  }
  loop.finish();
  window.close();
  return status;
}

}  // namespace p2d::app
