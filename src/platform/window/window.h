// The player's window over SDL2: shows the painted image scaled to the window (aspect kept,
// letterboxed) and turns the mouse, the first touch finger and the keyboard into input events in
// image pixels from the bottom-left, the scene's screen coordinates. SDL stays inside window.cpp;
// this header only needs the core.
#pragma once

#include "platform/core/math.h"
#include "platform/input/input.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

union SDL_Event;
struct SDL_Renderer;
struct SDL_Window;

namespace p2d {

// [SECTION] Pure helpers (no SDL state)

// Where an image_width x image_height image goes in a window_width x window_height window:
// as large as fits with its aspect kept, centred, the rest left as bars. In window coordinates
// (origin top-left, y down). Zero size when either size is not positive.
Rect fit_image(int image_width, int image_height, float window_width, float window_height);

// A point in window coordinates (origin top-left, y down, continuous: the centre of window pixel
// (i, j) is (i + 0.5, j + 0.5)) to image pixels from the bottom-left of the image, undoing the
// fit above; points on the bars or outside the window are clamped to the image's edge.
Vec2 window_to_image(Vec2 window_point, int image_width, int image_height, float window_width,
                     float window_height);

// The key for an SDL keycode (SDL_Keycode values: SDLK_a, SDLK_RETURN...): letters, digits,
// Space, Enter (also the keypad's), Escape, Tab, Backspace, the arrows and F1 to F12; any other
// gives Key::Unknown.
Key key_from_sdl_keycode(std::int32_t keycode);

// Seconds from an arbitrary start, from the high-resolution counter: for real frame times.
double now_seconds();

// [SECTION] Input

// The pointer and key events the window collected, handed to the scene frame by frame: each call
// of events_for_frame gives everything collected since the previous call, in order.
class WindowInput final : public InputSource {
 public:
  void events_for_frame(long frame, std::vector<InputEvent>& out) override;
  void add(const InputEvent& event) { pending_.push_back(event); }
  void clear() { pending_.clear(); }
  const std::vector<InputEvent>& pending() const { return pending_; }

 private:
  std::vector<InputEvent> pending_;
};

// [SECTION] Window

// What poll saw besides input events (reset by each poll).
struct WindowEvents {
  bool quit_requested = false;  // the window was closed or the program was asked to quit
  bool resized = false;         // the window's size changed; the new size follows
  int window_width = 0;
  int window_height = 0;
};

class Window {
 public:
  Window();
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Opens a resizable window for a width x height image, the window at that size to start with.
  // False with `error` set when there is no display or SDL cannot start; nothing stays open
  // then. Opening an open window closes it first.
  bool open(const std::string& title, int width, int height, std::string& error);
  // Closes the window and shuts SDL down when it was the last window; safe to call twice.
  void close();
  bool is_open() const;

  // Shows a frame: `argb` holds height rows of width pixels, top row first, each row
  // `stride_bytes` long; pixels are native-endian 0xAARRGGBB with premultiplied alpha (Cairo's
  // ARGB32), drawn over black. The image size may change from frame to frame.
  void present(const std::uint32_t* argb, int width, int height, int stride_bytes);

  // [SECTION] What an interface over the window (the editor's) needs
  // The rectangle of the window (window coordinates, origin top-left) that present fits the image
  // into, aspect kept, and that pointer positions are measured in; a press outside it is not the
  // scene's. A rectangle without area (the default) is the whole window.
  void set_view_rect(Rect rect) { view_rect_ = rect; }
  Rect view_rect() const;
  // Drawn by present over the image, before the frame is shown (an interface's panels).
  std::function<void()> overlay;
  // Sees every event first in poll; returning true keeps it from the window's own handling
  // (the interface took it: a click on a panel, typing into a text field; a request to close,
  // which it may answer by asking about unsaved changes).
  std::function<bool(const SDL_Event&)> event_filter;
  // Text input (an input-method window, text events) on while an interface's text field has the
  // keyboard; off by default, so that keys are keys.
  void set_text_input(bool on);
  // Reads the pixels of the frame being drawn (call it from `overlay`, after drawing): 0xAARRGGBB,
  // rows from the top. False when it cannot.
  bool read_pixels(std::vector<std::uint32_t>& argb, int& width, int& height) const;
  SDL_Window* sdl_window() const;
  SDL_Renderer* sdl_renderer() const;

  // Drains the pending SDL events: pointer and key events go to input(), the rest into `out`.
  // False once the window was closed or SDL was asked to quit (and always when not open).
  bool poll(WindowEvents& out);

  void set_title(const std::string& title);

  // The input source for the scene (Scene::input().set_source(&window.input())).
  WindowInput& input() { return input_; }

  // Size of the image pointer positions refer to: the last one presented, at first the size
  // given to open.
  int image_width() const { return image_width_; }
  int image_height() const { return image_height_; }
  // The window's size in window coordinates (as SDL reports mouse positions).
  int window_width() const;
  int window_height() const;
  // SDL's id of the window, 0 when not open: for code that talks to SDL directly.
  std::uint32_t sdl_window_id() const;

 private:
  struct Sdl;
  void handle(const SDL_Event& event, WindowEvents& out);
  void add_pointer(InputEvent::Kind kind, Vec2 window_point);
  // Whether a window point lies on the image within the view rectangle (always, without one).
  bool in_view(Vec2 window_point) const;
  std::unique_ptr<Sdl> sdl_;
  WindowInput input_;
  int image_width_ = 0;
  int image_height_ = 0;
  // Who owns the pointer: nobody, the mouse's left button, or one touch finger.
  enum class Owner { None, Mouse, Finger };
  Owner owner_ = Owner::None;
  std::int64_t finger_touch_ = 0;
  std::int64_t finger_id_ = 0;
  bool closed_ = false;
  Rect view_rect_{};
  bool text_input_ = false;
};

}  // namespace p2d
