/*
 * Puts a painted image on an SDL window and turns SDL events into scene input. Window::open builds
 * the window and renderer; after that a frame loop alternates poll, which drains SDL's queue into
 * input_, and present, which uploads the pixels and draws them scaled. Both directions share
 * fit_image and view_rect, so a pointer position maps back to the image pixel drawn under it. The
 * last presented size and the current pointer owner are the state that ties them together. A
 * process-wide count of open windows decides when close may shut SDL down completely.
 */
#include "platform/window/window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace p2d {

namespace {
// Windows open in this process; SDL is shut down when the last one closes.
int g_open_windows = 0;
}  // namespace

// [SECTION] Pure helpers

Rect fit_image(int image_width, int image_height, float window_width, float window_height) {
  // The negated comparisons also reject NaN, which a plain `<= 0` test would let through.
  if (image_width <= 0 || image_height <= 0 || !(window_width > 0) || !(window_height > 0)) {
    return {};
  }
  const auto iw = static_cast<float>(image_width);
  const auto ih = static_cast<float>(image_height);
  // The smaller ratio wins so that both sides fit: a 320x180 image in an 800x600 window gives
  // min(2.5, 3.33) = 2.5, so it is drawn 800x450 at (0, 75) with bars above and below.
  const float scale = std::min(window_width / iw, window_height / ih);
  const float w = iw * scale;
  const float h = ih * scale;
  return {(window_width - w) * 0.5f, (window_height - h) * 0.5f, w, h};
}

Vec2 window_to_image(Vec2 p, int image_width, int image_height, float window_width,
                     float window_height) {
  const Rect r = fit_image(image_width, image_height, window_width, window_height);
  // An empty fit would make the divisions below divide by zero.
  if (r.width <= 0 || r.height <= 0) return {};
  const auto iw = static_cast<float>(image_width);
  const auto ih = static_cast<float>(image_height);
  const float x = (p.x - r.x) / r.width * iw;
  // Window y grows downwards and image y upwards, hence the subtraction. In the 320x180 example,
  // window point (400, 75) lies on the image's top edge and gives (160, 180).
  const float y = ih - (p.y - r.y) / r.height * ih;
  return {clamp(x, 0.0f, iw), clamp(y, 0.0f, ih)};
}

// Keycodes follow the keyboard layout, not the physical key position. The three ranges rely on the
// Key enumerators running consecutively in SDL's order: SDLK_c is SDLK_a + 2, so it becomes Key::A
// + 2.
Key key_from_sdl_keycode(std::int32_t keycode) {
  if (keycode >= SDLK_a && keycode <= SDLK_z) {
    return static_cast<Key>(static_cast<int>(Key::A) + (keycode - SDLK_a));
  }
  if (keycode >= SDLK_0 && keycode <= SDLK_9) {
    return static_cast<Key>(static_cast<int>(Key::Num0) + (keycode - SDLK_0));
  }
  if (keycode >= SDLK_F1 && keycode <= SDLK_F12) {
    return static_cast<Key>(static_cast<int>(Key::F1) + (keycode - SDLK_F1));
  }
  switch (keycode) {
    case SDLK_SPACE:
      return Key::Space;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Key::Enter;
    case SDLK_ESCAPE:
      return Key::Escape;
    case SDLK_TAB:
      return Key::Tab;
    case SDLK_BACKSPACE:
      return Key::Backspace;
    case SDLK_LEFT:
      return Key::Left;
    case SDLK_RIGHT:
      return Key::Right;
    case SDLK_UP:
      return Key::Up;
    case SDLK_DOWN:
      return Key::Down;
    default:
      return Key::Unknown;
  }
}

// The steady clock does not jump when the system time is changed, so differences between two calls
// are valid durations; a single value means nothing by itself.
double now_seconds() {
  using Clock = std::chrono::steady_clock;
  return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

// [SECTION] Input

void WindowInput::events_for_frame(long, std::vector<InputEvent>& out) {
  // Appends after whatever `out` already holds. The frame number is ignored: events go to
  // whichever frame asks first, and clearing the queue keeps them from being delivered twice.
  out.insert(out.end(), pending_.begin(), pending_.end());
  pending_.clear();
}

// [SECTION] Window

struct Window::Sdl {
  // Non-null exactly from a successful SDL_CreateWindow until close; during open it can still be
  // null, which close allows for.
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  // Created by the first present and kept while the frame size stays the same.
  SDL_Texture* texture = nullptr;
  int texture_width = 0;
  int texture_height = 0;
  Uint32 window_id = 0;
};

// Constructor and destructor are defined here because the unique_ptr member needs Sdl to be a
// complete type.
Window::Window() = default;
Window::~Window() { close(); }

// Stays true after the user asks to close the window: that request sets closed_, and the SDL
// objects live on until close is called.
bool Window::is_open() const { return sdl_ != nullptr; }

bool Window::open(const std::string& title, int width, int height, std::string& error) {
  close();
  if (width <= 0 || height <= 0) {
    error = "cannot open a window for a " + std::to_string(width) + "x" + std::to_string(height) +
            " image";
    return false;
  }
  // A windowed game should not switch off the desktop's compositor.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // Each open window holds one reference to the video subsystem, which close gives back.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("cannot start the video system: ") + SDL_GetError();
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver == nullptr && std::getenv("DISPLAY") == nullptr &&
        std::getenv("WAYLAND_DISPLAY") == nullptr) {
      error += " (no display: neither DISPLAY nor WAYLAND_DISPLAY is set)";
    }
    // SDL may be shut down entirely here only if no other window is using it.
    if (g_open_windows == 0) SDL_Quit();
    return false;
  }
  // Without a display SDL falls back to its off-screen driver, which "opens" a window nobody
  // sees. Only a caller who asked for such a driver (tests do) gets one.
  const char* current = SDL_GetCurrentVideoDriver();
  const std::string chosen = current != nullptr ? current : "";
  if (std::getenv("SDL_VIDEODRIVER") == nullptr && (chosen == "offscreen" || chosen == "dummy")) {
    error = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (g_open_windows == 0) SDL_Quit();
    return false;
  }
  // From here on sdl_ is set, so a later failure can simply call close, which undoes the count and
  // the subsystem reference. The failures above had to clean up by hand.
  ++g_open_windows;
  sdl_ = std::make_unique<Sdl>();
  // Pointer positions need an image size before the first present supplies one.
  image_width_ = width;
  image_height_ = height;
  owner_ = Owner::None;
  closed_ = false;
  // close returns early when nothing was open, so events added to the input in the meantime are
  // dropped here.
  input_.clear();

  // Start at the image's size, shrunk (aspect kept) when the screen is smaller.
  int w = width, h = height;
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
    const Rect fit =
        fit_image(width, height, static_cast<float>(usable.w), static_cast<float>(usable.h));
    // fit_image also enlarges, so its result is used only when it is narrower than the image. A
    // 2000x1000 image on a 1000x900 usable area starts at 1000x500, while a 320x180 one keeps its
    // size. The minimum of 1 guards very thin images, whose short side could truncate to 0.
    if (fit.width < static_cast<float>(w)) {
      w = std::max(1, static_cast<int>(fit.width));
      h = std::max(1, static_cast<int>(fit.height));
    }
  }
  sdl_->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w,
                                  h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
  if (sdl_->window == nullptr) {
    error = std::string("cannot create the window: ") + SDL_GetError();
    close();
    return false;
  }
  sdl_->window_id = SDL_GetWindowID(sdl_->window);
  sdl_->renderer =
      SDL_CreateRenderer(sdl_->window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  // The fallback draws in software and does not request vsync, so present may then return without
  // waiting for the display.
  if (sdl_->renderer == nullptr) {
    sdl_->renderer = SDL_CreateRenderer(sdl_->window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (sdl_->renderer == nullptr) {
    error = std::string("cannot create a renderer for the window: ") + SDL_GetError();
    close();
    return false;
  }
  // Keys only: no text input, so no input-method window pops up.
  SDL_StopTextInput();
  // A first black frame, so the window never shows garbage before the first present.
  SDL_SetRenderDrawColor(sdl_->renderer, 0, 0, 0, 255);
  SDL_RenderClear(sdl_->renderer);
  SDL_RenderPresent(sdl_->renderer);
  return true;
}

void Window::close() {
  if (!sdl_) return;
  // Children go first: destroying a renderer frees its textures, so the texture pointer would
  // dangle if it were destroyed afterwards.
  if (sdl_->texture != nullptr) SDL_DestroyTexture(sdl_->texture);
  if (sdl_->renderer != nullptr) SDL_DestroyRenderer(sdl_->renderer);
  if (sdl_->window != nullptr) SDL_DestroyWindow(sdl_->window);
  // A null sdl_ is what makes a second close, or the destructor after an explicit close, do
  // nothing.
  sdl_.reset();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (--g_open_windows == 0) SDL_Quit();
  owner_ = Owner::None;
  input_.clear();
}

void Window::present(const std::uint32_t* argb, int width, int height, int stride_bytes) {
  // Rows may be padded but not short: a 100-pixel row needs a stride of at least 400 bytes.
  if (!sdl_ || argb == nullptr || width <= 0 || height <= 0 || stride_bytes < width * 4) return;
  // A streaming texture has a fixed size, so it is rebuilt only when the frame size changes.
  if (sdl_->texture == nullptr || sdl_->texture_width != width || sdl_->texture_height != height) {
    if (sdl_->texture != nullptr) SDL_DestroyTexture(sdl_->texture);
    sdl_->texture = SDL_CreateTexture(sdl_->renderer, SDL_PIXELFORMAT_ARGB8888,
                                      SDL_TEXTUREACCESS_STREAMING, width, height);
    sdl_->texture_width = sdl_->texture != nullptr ? width : 0;
    sdl_->texture_height = sdl_->texture != nullptr ? height : 0;
    // Returning before image_width_ and image_height_ change keeps pointer positions tied to the
    // last size that was accepted.
    if (sdl_->texture == nullptr) return;
    // Premultiplied colours copied as they are: the image composited over black.
    SDL_SetTextureBlendMode(sdl_->texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(sdl_->texture, SDL_ScaleModeLinear);
  }
  image_width_ = width;
  image_height_ = height;
  // SDL copies the pixels, so the caller may reuse its buffer once present returns.
  SDL_UpdateTexture(sdl_->texture, nullptr, argb, stride_bytes);

  // The fit is drawn through the destination rectangle, not a renderer viewport or logical size:
  // those would make SDL rewrite mouse and touch coordinates in the events behind our back.
  int out_w = 0, out_h = 0;
  if (SDL_GetRendererOutputSize(sdl_->renderer, &out_w, &out_h) != 0) {
    SDL_GetWindowSize(sdl_->window, &out_w, &out_h);
  }
  Rect area = view_rect();
  // The view rectangle is in window coordinates; the renderer's output may be larger (a
  // high-density display).
  int win_w = 0, win_h = 0;
  SDL_GetWindowSize(sdl_->window, &win_w, &win_h);
  const float kx = win_w > 0 ? static_cast<float>(out_w) / static_cast<float>(win_w) : 1.0f;
  const float ky = win_h > 0 ? static_cast<float>(out_h) / static_cast<float>(win_h) : 1.0f;
  // The fit is computed in output pixels and relative to the view rectangle, whose scaled origin
  // is added next. With an 800-wide window and a 1600-wide output, kx is 2, so a view starting at
  // x = 100 is drawn from x = 200.
  const Rect fit = fit_image(width, height, area.width * kx, area.height * ky);
  const Rect r{area.x * kx + fit.x, area.y * ky + fit.y, fit.width, fit.height};
  SDL_SetRenderDrawColor(sdl_->renderer, 0, 0, 0, 255);
  SDL_RenderClear(sdl_->renderer);
  const SDL_FRect dst{r.x, r.y, r.width, r.height};
  SDL_RenderCopyF(sdl_->renderer, sdl_->texture, nullptr, &dst);
  // Must run before SDL_RenderPresent: the overlay has to land on top of the image, and the back
  // buffer that read_pixels reads is no longer defined after presenting.
  if (overlay) overlay();
  SDL_RenderPresent(sdl_->renderer);
}

bool Window::poll(WindowEvents& out) {
  out = WindowEvents{};
  // Reporting a quit here lets a loop driven by poll end even if the window never opened.
  if (!sdl_) {
    out.quit_requested = true;
    return false;
  }
  SDL_Event e;
  while (SDL_PollEvent(&e) != 0) {
    // A filter that takes a request to close (to ask about unsaved changes) keeps the window.
    if (event_filter && event_filter(e)) continue;
    handle(e, out);
  }
  // Measured after the queue is drained, so the size already reflects any resize seen above.
  SDL_GetWindowSize(sdl_->window, &out.window_width, &out.window_height);
  // closed_ is reset only by open, so every later poll keeps reporting the quit.
  if (closed_) out.quit_requested = true;
  return !closed_;
}

void Window::set_title(const std::string& title) {
  if (sdl_) SDL_SetWindowTitle(sdl_->window, title.c_str());
}

int Window::window_width() const {
  int w = 0, h = 0;
  if (sdl_) SDL_GetWindowSize(sdl_->window, &w, &h);
  return w;
}

int Window::window_height() const {
  int w = 0, h = 0;
  if (sdl_) SDL_GetWindowSize(sdl_->window, &w, &h);
  return h;
}

std::uint32_t Window::sdl_window_id() const { return sdl_ ? sdl_->window_id : 0; }

Rect Window::view_rect() const {
  // Falls back to the whole current window, which makes the default view follow resizes without
  // being set again.
  if (view_rect_.width > 0 && view_rect_.height > 0) return view_rect_;
  return {0, 0, static_cast<float>(window_width()), static_cast<float>(window_height())};
}

void Window::set_text_input(bool on) {
  if (!sdl_ || on == text_input_) return;
  text_input_ = on;
  if (on) {
    SDL_StartTextInput();
  } else {
    SDL_StopTextInput();
  }
}

bool Window::read_pixels(std::vector<std::uint32_t>& argb, int& width, int& height) const {
  if (!sdl_) return false;
  if (SDL_GetRendererOutputSize(sdl_->renderer, &width, &height) != 0 || width <= 0 ||
      height <= 0) {
    return false;
  }
  // Sized to the renderer's output, which on a high-density display exceeds the window size. Rows
  // are packed, hence the pitch of width * 4 below.
  argb.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  return SDL_RenderReadPixels(sdl_->renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, argb.data(),
                              width * 4) == 0;
}

SDL_Window* Window::sdl_window() const { return sdl_ ? sdl_->window : nullptr; }
SDL_Renderer* Window::sdl_renderer() const { return sdl_ ? sdl_->renderer : nullptr; }

bool Window::in_view(Vec2 window_point) const {
  // Without a view rectangle even a press on the bars counts, and add_pointer clamps it to the
  // image's edge. With one, the bars and everything outside the rectangle are refused.
  if (!(view_rect_.width > 0 && view_rect_.height > 0)) return true;
  const Rect r = view_rect();
  const Rect fit = fit_image(image_width_, image_height_, r.width, r.height);
  const float x = window_point.x - r.x - fit.x, y = window_point.y - r.y - fit.y;
  return x >= 0 && y >= 0 && x <= fit.width && y <= fit.height;
}

void Window::add_pointer(InputEvent::Kind kind, Vec2 window_point) {
  InputEvent e{kind};
  const Rect r = view_rect();
  // window_to_image expects a point relative to the area the image is fitted into, so the view's
  // origin is taken off first.
  e.position = window_to_image({window_point.x - r.x, window_point.y - r.y}, image_width_,
                               image_height_, r.width, r.height);
  e.has_position = true;
  input_.add(e);
}

// One pointer at a time reaches the scene: a press claims owner_, and until its release presses
// from the other device or from further fingers are ignored. Only presses are tested with in_view,
// so a drag that leaves the image still delivers its moves and its release, clamped to the edge.
void Window::handle(const SDL_Event& e, WindowEvents& out) {
  // SDL gives integer mouse pixels; their centres are the points under the pointer.
  const auto mouse_point = [](Sint32 x, Sint32 y) {
    return Vec2{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
  };
  const auto finger_point = [this](const SDL_TouchFingerEvent& f) {
    // SDL gives touch positions as fractions of the window: 0.25 across an 800-wide window is x =
    // 200.
    return Vec2{f.x * static_cast<float>(window_width()),
                f.y * static_cast<float>(window_height())};
  };
  const auto is_our_finger = [this](const SDL_TouchFingerEvent& f) {
    // A finger is identified by its touch device and finger id together.
    return owner_ == Owner::Finger && f.touchId == finger_touch_ && f.fingerId == finger_id_;
  };
  switch (e.type) {
    case SDL_QUIT:
      closed_ = true;
      break;
    case SDL_WINDOWEVENT:
      if (e.window.windowID != sdl_->window_id) break;
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
        closed_ = true;
      } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        out.resized = true;
      } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && owner_ != Owner::None) {
        // The release may never arrive: let go of the pointer now.
        input_.add(InputEvent{InputEvent::Kind::PointerUp});
        owner_ = Owner::None;
      }
      break;
    // Mouse events SDL makes up from touches are dropped: the touch itself counts.
    case SDL_MOUSEMOTION:
      // Moves pass with no button held too, so the scene sees hovering; only a finger that owns
      // the pointer silences the mouse.
      if (e.motion.which == SDL_TOUCH_MOUSEID || owner_ == Owner::Finger) break;
      add_pointer(InputEvent::Kind::PointerMove, mouse_point(e.motion.x, e.motion.y));
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      if (owner_ != Owner::None || !in_view(mouse_point(e.button.x, e.button.y))) break;
      owner_ = Owner::Mouse;
      add_pointer(InputEvent::Kind::PointerDown, mouse_point(e.button.x, e.button.y));
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      // Skips the release of a press that was never claimed, such as one outside the view, or one
      // already let go on focus loss, so the scene gets no unmatched PointerUp.
      if (owner_ != Owner::Mouse) break;
      owner_ = Owner::None;
      add_pointer(InputEvent::Kind::PointerUp, mouse_point(e.button.x, e.button.y));
      break;
    // Touches SDL makes up from the mouse are dropped likewise.
    case SDL_FINGERDOWN:
      if (e.tfinger.touchId == SDL_MOUSE_TOUCHID || owner_ != Owner::None ||
          !in_view(finger_point(e.tfinger))) {
        break;
      }
      owner_ = Owner::Finger;
      finger_touch_ = e.tfinger.touchId;
      finger_id_ = e.tfinger.fingerId;
      add_pointer(InputEvent::Kind::PointerDown, finger_point(e.tfinger));
      break;
    case SDL_FINGERMOTION:
      if (!is_our_finger(e.tfinger)) break;
      add_pointer(InputEvent::Kind::PointerMove, finger_point(e.tfinger));
      break;
    case SDL_FINGERUP:
      if (!is_our_finger(e.tfinger)) break;
      owner_ = Owner::None;
      add_pointer(InputEvent::Kind::PointerUp, finger_point(e.tfinger));
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // Auto-repeat is dropped, so holding a key gives one KeyDown.
      if (e.type == SDL_KEYDOWN && e.key.repeat != 0) break;
      const Key key = key_from_sdl_keycode(e.key.keysym.sym);
      if (key == Key::Unknown) break;
      InputEvent k{e.type == SDL_KEYDOWN ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp};
      k.key = key;
      input_.add(k);
      break;
    }
    default:
      break;
  }
}

}  // namespace p2d
