#include "app/edit_window.h"

#include "editor/edit_model.h"
#include "editor/ui/editor_ui.h"
#include "loop/frame_loop.h"

#include "platform/painter/painter.h"
#include "platform/window/window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>
#include <memory>
#include <ostream>
#include <thread>

namespace p2d::app {

namespace {

constexpr int kWindowWidth = 1400;
constexpr int kWindowHeight = 860;

// ImGui's context for the window's life.
struct ImGuiSession {
  ImGuiSession(Window& w) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // the layout is fixed; nothing is written beside the scene
    ImGui::StyleColorsDark();
    ImGui_ImplSDL2_InitForSDLRenderer(w.sdl_window());
    ImGui_ImplSDLRenderer_Init(w.sdl_renderer());
  }
  ~ImGuiSession() {
    ImGui_ImplSDLRenderer_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
  }
  ImGuiSession(const ImGuiSession&) = delete;
  ImGuiSession& operator=(const ImGuiSession&) = delete;
};

bool is_close_request(const SDL_Event& e, std::uint32_t window_id) {
  return e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.windowID == window_id &&
                                e.window.event == SDL_WINDOWEVENT_CLOSE);
}

bool is_input(const SDL_Event& e) {
  switch (e.type) {
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_TEXTEDITING:
      return true;
    default:
      return false;
  }
}

}  // namespace

int edit_in_window(const EditOptions& o, const Registry& registry, std::ostream& err,
                   const EditWindowHooks* hooks) {
  editor::EditModel model(registry);
  std::vector<SceneFileError> errors;
  if (!model.open(o.scene, errors)) {
    for (const auto& e : errors) err << e.to_string() << "\n";
    return 2;
  }
  Window window;
  std::string error;
  if (!window.open("puzzle2d edit - " + o.scene, kWindowWidth, kWindowHeight, error)) {
    err << "puzzle2d edit: cannot open a window: " << error << "\n"
        << "Without a display, edit the scene with a command file: puzzle2d edit " << o.scene
        << " --commands EDITS.json --save OUT.json\n";
    return 1;
  }
  ImGuiSession imgui(window);
  editor::EditorUi ui(model);
  Painter painter(model.scene().screen_width(), model.scene().screen_height());

  // Play: a copy of the scene through the frame loop, its pointer and keys from the window.
  std::unique_ptr<FrameLoop> play;
  bool quit = false;
  // The pointer where SDL's events last put it. ImGui 1.86's backend asks SDL for the global
  // pointer each frame, which under X11 stays where it was while a button holds the pointer
  // captured unless raw input reaches SDL (not so for synthetic or remote input): a drag would
  // not move. The events' positions are always current.
  bool pointer_in = false;
  ImVec2 pointer;
  // ImGui 1.86 reads each key as down or up once a frame, so a key pressed and released between
  // two frames (synthetic input, a remote desktop, a quick tap on a slow frame) would never be
  // seen down: once a key went down since the last frame, the key releases that follow reach
  // ImGui at the next one (Ctrl's too, so that Ctrl+A is still Ctrl+A). The modifiers come from
  // each event itself, not from SDL's state after the whole batch.
  std::vector<SDL_Event> held_releases;
  bool pressed = false;
  const auto to_imgui = [](const SDL_Event& e) {
    ImGui_ImplSDL2_ProcessEvent(&e);
    if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) {
      ImGuiIO& io = ImGui::GetIO();
      const Uint16 mod = e.key.keysym.mod;
      io.KeyShift = (mod & KMOD_SHIFT) != 0;
      io.KeyCtrl = (mod & KMOD_CTRL) != 0;
      io.KeyAlt = (mod & KMOD_ALT) != 0;
      io.KeySuper = (mod & KMOD_GUI) != 0;
    }
  };
  window.event_filter = [&](const SDL_Event& e) {
    if (e.type == SDL_KEYUP && pressed) {
      held_releases.push_back(e);
    } else {
      pressed = pressed || e.type == SDL_KEYDOWN;
      to_imgui(e);
    }
    if (e.type == SDL_MOUSEMOTION && e.motion.windowID == window.sdl_window_id()) {
      pointer = ImVec2(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
      pointer_in = true;
    } else if (e.type == SDL_WINDOWEVENT && e.window.windowID == window.sdl_window_id() &&
               e.window.event == SDL_WINDOWEVENT_LEAVE) {
      pointer_in = ImGui::IsAnyMouseDown();  // a drag goes on outside the window
    }
    if (is_close_request(e, window.sdl_window_id())) {
      // --frames (a scripted run) quits without asking.
      if (o.frames < 0) {
        ui.request_quit();
      } else {
        quit = true;
      }
      return true;
    }
    const ImGuiIO& io = ImGui::GetIO();
    if (e.type == SDL_KEYDOWN && e.key.repeat == 0 && !io.WantTextInput) {
      const bool ctrl = (e.key.keysym.mod & KMOD_CTRL) != 0;
      const bool shift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
      const SDL_Keycode k = e.key.keysym.sym;
      if (play != nullptr) {
        if (k == SDLK_ESCAPE) {
          play.reset();
          return true;
        }
      } else if (!ui.takes_shortcuts()) {
        // for the open menu or prompt
      } else if (ctrl && k == SDLK_s) {
        ui.save();
        return true;
      } else if (ctrl && ((k == SDLK_z && shift) || k == SDLK_y)) {
        ui.redo();
        return true;
      } else if (ctrl && k == SDLK_z) {
        ui.undo();
        return true;
      } else if (ctrl && k == SDLK_d) {
        ui.duplicate_selected();
        return true;
      } else if (k == SDLK_DELETE) {
        ui.delete_selected();
        return true;
      }
    }
    // While playing, the pointer and the keys are also the scene's (a press counts only inside
    // the scene view: the window's view rectangle); while editing they are the interface's.
    if (play != nullptr && is_input(e)) return io.WantTextInput && e.type != SDL_MOUSEMOTION;
    return is_input(e);
  };
  std::vector<std::uint32_t> shot;
  int shot_w = 0, shot_h = 0;
  bool capture = false;
  window.overlay = [&] {
    ImGui::Render();
    ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
    if (capture) window.read_pixels(shot, shot_w, shot_h);
  };

  FramePlan plan;
  long painted_revision = -1, painted_view = -1;
  int status = 0;
  double last = now_seconds();
  for (long frame = 0; !quit && (o.frames < 0 || frame < o.frames); ++frame) {
    const double frame_start = now_seconds();
    if (hooks != nullptr && hooks->before_frame)
      hooks->before_frame(frame, ui, window.sdl_window_id());
    pressed = false;
    for (const SDL_Event& e : held_releases) to_imgui(e);
    held_releases.clear();
    WindowEvents events;
    if (!window.poll(events)) break;
    const float dt = static_cast<float>(std::min(0.1, std::max(0.0, frame_start - last)));
    last = frame_start;

    ImGui_ImplSDLRenderer_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    if (pointer_in) ImGui::GetIO().MousePos = pointer;
    ImGui::NewFrame();
    editor::EditorUi::Frame f;
    f.window_width = static_cast<float>(window.window_width());
    f.window_height = static_cast<float>(window.window_height());
    f.plan = play ? nullptr : &plan;
    f.playing = play ? &play->scene() : nullptr;
    ui.draw(f);
    const editor::EditorUi::Requests r = ui.take_requests();
    if (r.quit) quit = true;
    if (r.stop) play.reset();
    if (r.play && !play) {
      play = std::make_unique<FrameLoop>(registry, err);
      errors.clear();
      if (!play->start(model.play_source(), LoopOptions{}, errors)) {
        for (const auto& e : errors) err << e.to_string() << "\n";
        play.reset();
      } else {
        play->set_front_input(&window.input());
      }
      window.input().clear();
    }
    window.set_text_input(ui.wants_text());
    window.set_view_rect(ui.scene_rect());

    const PlanOptions options = ui.plan_options();
    if (play) {
      play->advance(dt);
      errors.clear();
      if (play->reload_if_requested(false, errors)) {
        for (const auto& e : errors) err << e.to_string() << "\n";
      }
      painter.draw(play->plan(painter.width(), painter.height(), options), &play->scene().log());
      painted_revision = -1;
    } else {
      window.input().clear();  // the edited scene takes no input
      // The edited scene is drawn again only when it or the view changed.
      if (painted_revision != model.revision() || painted_view != ui.view_revision()) {
        plan_scene(model.scene(), painter.width(), painter.height(), options, plan);
        painter.draw(plan, &model.scene().log());
        painted_revision = model.revision();
        painted_view = ui.view_revision();
      }
    }
    capture = !o.screenshot.empty() && (o.frames >= 0 ? frame + 1 == o.frames : quit);
    window.present(reinterpret_cast<const std::uint32_t*>(painter.data()), painter.width(),
                   painter.height(), painter.stride());
    const double spent = now_seconds() - frame_start;
    if (spent < 1.0 / 60.0) {
      std::this_thread::sleep_for(std::chrono::duration<double>(1.0 / 60.0 - spent));
    }
  }
  if (!o.screenshot.empty()) {
    PixelImage image;
    image.width = shot_w;
    image.height = shot_h;
    image.pixels = shot;
    for (std::uint32_t& p : image.pixels) p |= 0xFF000000u;  // the window is opaque
    if (image.pixels.empty() || !write_png(image, o.screenshot, error)) {
      err << "puzzle2d edit: cannot write the screenshot " << o.screenshot
          << (error.empty() ? "" : ": " + error) << "\n";
      status = 1;
    }
  }
  window.event_filter = nullptr;
  window.overlay = nullptr;
  return status;
}

}  // namespace p2d::app
