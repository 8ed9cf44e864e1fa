#include "app/play.h"

#include "app/input_script.h"
#include "app/log_echo.h"
#include "platform/io/scene_file.h"
#include "platform/painter/painter.h"
#include "platform/window/window.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ostream>
#include <thread>

namespace p2d::app {

namespace {

constexpr const char* kHelp =
    "R reload  G gizmos  C colliders  P pause  N step  F12 screenshot  Esc quit";

// The window's events, then the script's for the same frame; the player's own keys are noted on
// the way through (the scene sees them too).
class PlayInput final : public InputSource {
 public:
  PlayInput(WindowInput& window, InputScript* script) : window_(window), script_(script) {}
  void events_for_frame(long frame, std::vector<InputEvent>& out) override {
    const std::size_t first = out.size();
    window_.events_for_frame(frame, out);
    if (script_ != nullptr) script_->events_for_frame(run_frame, out);
    for (std::size_t i = first; i < out.size(); ++i) {
      if (out[i].kind == InputEvent::Kind::KeyDown) keys.push_back(out[i].key);
    }
  }
  long run_frame = 0;
  std::vector<Key> keys;  // player keys seen since the loop last looked

 private:
  WindowInput& window_;
  InputScript* script_;
};

}  // namespace

int play_scene(const PlayOptions& o, const Registry& registry, std::ostream& err) {
  InputScript script;
  if (!o.input.empty()) {
    std::vector<SceneFileError> errors;
    if (!load_input_script(o.input, script, errors)) {
      for (const auto& e : errors) err << e.to_string() << "\n";
      return 2;
    }
  }
  SceneLoad loaded = load_scene(o.scene, registry);
  if (!loaded) {
    for (const auto& e : loaded.errors) err << e.to_string() << "\n";
    return 2;
  }
  std::unique_ptr<Scene> scene = std::move(loaded.scene);

  Window window;
  std::string error;
  if (!window.open("puzzle2d - " + o.scene, scene->screen_width(), scene->screen_height(), error)) {
    err << "puzzle2d play: cannot open a window: " << error << "\n"
        << "Without a display, run the scene headless instead: puzzle2d run " << o.scene
        << " --snapshot out.png\n";
    return 1;
  }
  PlayInput input(window.input(), o.input.empty() ? nullptr : &script);
  LogEcho echo(err, o.scene);
  auto attach = [&](Scene& s) {
    echo.attach(s);
    s.input().set_source(&input);
    script.attach(&s);
  };
  attach(*scene);

  Painter painter(scene->screen_width(), scene->screen_height());
  PaintOptions paint;
  paint.overlay_text = kHelp;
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
    if (paused) {
      // The scene is not running: read the keys here; the pointer waits.
      std::vector<InputEvent> ignored;
      input.events_for_frame(frame, ignored);
    }
    for (Key k : input.keys) {
      switch (k) {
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
    input.keys.clear();
    if (quit) break;
    input.run_frame = frame;
    if (step) scene->frame(paused ? 1.0f / 60.0f : dt);
    if (reload || scene->reload_requested()) {
      SceneLoad again = load_scene(o.scene, registry);
      if (again) {
        again.scene->input().continue_from(scene->input());
        scene = std::move(again.scene);
        attach(*scene);
      } else {
        // A file saved half-way through an edit: say why and keep the running scene.
        for (const auto& e : again.errors) err << e.to_string() << "\n";
        scene->cancel_reload();
      }
    }
    scene->clear_hook_calls();  // kept for traces, which play does not write
    paint.frame_label = paused ? "paused" : "";
    painter.paint(*scene, paint);
    window.present(reinterpret_cast<const std::uint32_t*>(painter.data()), painter.width(),
                   painter.height(), painter.stride());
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
    // Without the help line, so that the picture shows the scene itself.
    paint.overlay_text.clear();
    paint.frame_label.clear();
    painter.paint(*scene, paint);
    if (!painter.write_png(o.screenshot, error)) {
      err << "puzzle2d play: " << error << "\n";
      status = 1;
    }
  }
  echo.finish();
  window.close();
  return status;
}

}  // namespace p2d::app
