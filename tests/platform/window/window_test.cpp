// The SDL window under SDL's dummy video driver: frames reach the window, injected SDL events come
// out as input events in image pixels from the bottom-left, closing is reported, and a missing
// display fails cleanly.
#include "platform/window/window.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace p2d {
namespace {

using Kind = InputEvent::Kind;

// [SECTION] Pure helpers

TEST(WindowMapping, FitKeepsAspectAndCentres) {
  struct Case {
    int iw, ih;
    float ww, wh;
    Rect want;
  };
  const Case cases[] = {
      {64, 32, 64, 32, {0, 0, 64, 32}},     // same size
      {64, 32, 128, 64, {0, 0, 128, 64}},   // scaled up, no bars
      {64, 32, 200, 50, {50, 0, 100, 50}},  // bars left and right
      {64, 32, 64, 100, {0, 34, 64, 32}},   // bars top and bottom
      {64, 32, 32, 32, {0, 8, 32, 16}},     // scaled down
      {64, 32, 0, 0, {}},                   // minimised window
      {0, 32, 64, 32, {}},                  // no image
  };
  for (const Case& c : cases) {
    const Rect r = fit_image(c.iw, c.ih, c.ww, c.wh);
    EXPECT_EQ(r, c.want) << c.iw << "x" << c.ih << " in " << c.ww << "x" << c.wh;
  }
}

TEST(WindowMapping, WindowPointsToBottomLeftImagePixels) {
  struct Case {
    float ww, wh;  // window size for a 64x32 image
    Vec2 window;   // top-left origin
    Vec2 image;    // bottom-left origin
  };
  const Case cases[] = {
      {64, 32, {0.5f, 0.5f}, {0.5f, 31.5f}},  // top-left pixel
      {64, 32, {10.5f, 5.5f}, {10.5f, 26.5f}},
      {64, 32, {63.5f, 31.5f}, {63.5f, 0.5f}},  // bottom-right pixel
      // Bars left and right: the image is 100x50 at x = 50.
      {200, 50, {50, 0}, {0, 32}},
      {200, 50, {150, 50}, {64, 0}},
      {200, 50, {100, 25}, {32, 16}},
      {200, 50, {75, 12.5f}, {16, 24}},
      {200, 50, {10, 25}, {0, 16}},    // on the left bar: clamped
      {200, 50, {190, -5}, {64, 32}},  // right bar, above the window
      // Bars top and bottom: the image is 64x32 at y = 34.
      {64, 100, {32, 34}, {32, 32}},
      {64, 100, {32, 66}, {32, 0}},
      {64, 100, {16, 42}, {16, 24}},
      {64, 100, {0, 0}, {0, 32}},     // top bar
      {64, 100, {70, 100}, {64, 0}},  // bottom bar, right of the window
      // Scaled down by two.
      {32, 16, {8, 4}, {16, 24}},
      // A minimised window maps everything to the origin rather than dividing by zero.
      {0, 0, {5, 5}, {0, 0}},
  };
  for (const Case& c : cases) {
    const Vec2 p = window_to_image(c.window, 64, 32, c.ww, c.wh);
    EXPECT_FLOAT_EQ(p.x, c.image.x)
        << c.ww << "x" << c.wh << " at " << c.window.x << "," << c.window.y;
    EXPECT_FLOAT_EQ(p.y, c.image.y)
        << c.ww << "x" << c.wh << " at " << c.window.x << "," << c.window.y;
  }
}

TEST(WindowMapping, SdlKeycodesToKeys) {
  struct Case {
    SDL_Keycode code;
    Key key;
  };
  const Case cases[] = {
      {SDLK_a, Key::A},
      {SDLK_m, Key::M},
      {SDLK_z, Key::Z},
      {SDLK_0, Key::Num0},
      {SDLK_5, Key::Num5},
      {SDLK_9, Key::Num9},
      {SDLK_F1, Key::F1},
      {SDLK_F10, Key::F10},
      {SDLK_F12, Key::F12},
      {SDLK_SPACE, Key::Space},
      {SDLK_RETURN, Key::Enter},
      {SDLK_KP_ENTER, Key::Enter},
      {SDLK_ESCAPE, Key::Escape},
      {SDLK_TAB, Key::Tab},
      {SDLK_BACKSPACE, Key::Backspace},
      {SDLK_LEFT, Key::Left},
      {SDLK_RIGHT, Key::Right},
      {SDLK_UP, Key::Up},
      {SDLK_DOWN, Key::Down},
      {SDLK_F13, Key::Unknown},
      {SDLK_LSHIFT, Key::Unknown},
      {SDLK_KP_1, Key::Unknown},
      {SDLK_UNKNOWN, Key::Unknown},
      {SDLK_DELETE, Key::Unknown},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(key_from_sdl_keycode(c.code), c.key) << SDL_GetKeyName(c.code);
  }
}

// [SECTION] The window under the dummy driver

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class DummyWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(window_.open("window test", 64, 32, error)) << error;
    ASSERT_TRUE(window_.is_open());
    WindowEvents ev;
    ASSERT_TRUE(window_.poll(ev));  // whatever opening the window queued
    std::vector<InputEvent> ignored;
    window_.input().events_for_frame(0, ignored);
  }
  void TearDown() override { window_.close(); }

  std::vector<InputEvent> next_frame() {
    std::vector<InputEvent> out;
    window_.input().events_for_frame(frame_++, out);
    return out;
  }
  std::uint32_t id() const { return window_.sdl_window_id(); }

  // The window's pixels as last presented (the dummy driver draws into memory).
  std::vector<std::uint32_t> read_back(int& w, int& h) {
    SDL_Renderer* r = SDL_GetRenderer(SDL_GetWindowFromID(id()));
    EXPECT_NE(r, nullptr);
    if (r == nullptr) return {};
    SDL_GetRendererOutputSize(r, &w, &h);
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    EXPECT_EQ(SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), w * 4), 0)
        << SDL_GetError();
    return px;
  }

  ScopedEnv driver_{"SDL_VIDEODRIVER", "dummy"};
  Window window_;
  long frame_ = 1;
};

void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

SDL_Event mouse_motion(int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.which = which;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

SDL_Event mouse_button(bool down, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.which = which;
  e.button.button = button;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID touch = 7) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = touch;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

SDL_Event key(bool down, SDL_Keycode code, Uint8 repeat = 0) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat;
  e.key.keysym.sym = code;
  return e;
}

SDL_Event window_event(std::uint32_t id, SDL_WindowEventID what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = id;
  e.window.event = static_cast<Uint8>(what);
  return e;
}

struct Want {
  Kind kind;
  Vec2 position{};
  bool has_position = true;
  Key key = Key::Unknown;
};
Want key_event(Kind kind, Key k) { return {kind, {}, false, k}; }

void expect_events(const std::vector<InputEvent>& got, const std::vector<Want>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE("event " + std::to_string(i));
    EXPECT_EQ(got[i].kind, want[i].kind);
    EXPECT_EQ(got[i].has_position, want[i].has_position);
    if (want[i].has_position) {
      EXPECT_FLOAT_EQ(got[i].position.x, want[i].position.x);
      EXPECT_FLOAT_EQ(got[i].position.y, want[i].position.y);
    }
    EXPECT_EQ(got[i].key, want[i].key);
  }
}

TEST_F(DummyWindow, PresentShowsTheImageLetterboxed) {
  EXPECT_EQ(window_.window_width(), 64);
  EXPECT_EQ(window_.window_height(), 32);
  // Left half red, right half blue, top row green; rows padded to 70 pixels.
  constexpr int kStride = 70;
  std::vector<std::uint32_t> image(kStride * 32, 0xDEADBEEFu);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 64; ++x) {
      image[static_cast<std::size_t>(y * kStride + x)] =
          y == 0 ? 0xFF00FF00u : (x < 32 ? 0xFFFF0000u : 0xFF0000FFu);
    }
  }
  window_.present(image.data(), 64, 32, kStride * 4);
  int w = 0, h = 0;
  std::vector<std::uint32_t> px = read_back(w, h);
  ASSERT_EQ(w, 64);
  ASSERT_EQ(h, 32);
  const auto at = [&](int x, int y) {
    return px[static_cast<std::size_t>(y * w + x)] | 0xFF000000u;
  };
  EXPECT_EQ(at(5, 0), 0xFF00FF00u);
  EXPECT_EQ(at(5, 20), 0xFFFF0000u);
  EXPECT_EQ(at(60, 20), 0xFF0000FFu);

  // Twice as wide: the image keeps its aspect between black bars, and the pointer follows it.
  SDL_SetWindowSize(SDL_GetWindowFromID(id()), 128, 32);
  WindowEvents ev;
  ASSERT_TRUE(window_.poll(ev));
  EXPECT_TRUE(ev.resized);
  EXPECT_EQ(ev.window_width, 128);
  EXPECT_EQ(ev.window_height, 32);
  window_.present(image.data(), 64, 32, kStride * 4);
  px = read_back(w, h);
  ASSERT_EQ(w, 128);
  EXPECT_EQ(at(10, 20), 0xFF000000u);
  EXPECT_EQ(at(120, 20), 0xFF000000u);
  EXPECT_EQ(at(40, 20), 0xFFFF0000u);
  EXPECT_EQ(at(90, 20), 0xFF0000FFu);
  push(mouse_motion(40, 5));
  push(mouse_motion(0, 5));
  ASSERT_TRUE(window_.poll(ev));
  EXPECT_FALSE(ev.resized);
  expect_events(next_frame(),
                {{Kind::PointerMove, {8.5f, 26.5f}}, {Kind::PointerMove, {0, 26.5f}}});

  // A frame of another size becomes the image the pointer refers to.
  std::vector<std::uint32_t> small(16 * 8, 0xFF808080u);
  window_.present(small.data(), 16, 8, 16 * 4);
  EXPECT_EQ(window_.image_width(), 16);
  EXPECT_EQ(window_.image_height(), 8);
  px = read_back(w, h);
  EXPECT_EQ(at(64, 16), 0xFF808080u);
  // Bad frames are ignored.
  window_.present(nullptr, 16, 8, 64);
  window_.present(small.data(), 16, 8, 32);
  window_.present(small.data(), 0, 8, 64);
  EXPECT_EQ(window_.image_width(), 16);
}

TEST_F(DummyWindow, InjectedEventsComeOutInOrderInImagePixels) {
  push(mouse_motion(10, 5));
  push(mouse_button(true, 10, 5));
  push(mouse_button(true, 12, 6, SDL_BUTTON_RIGHT));  // other buttons: ignored
  push(mouse_motion(11, 5, SDL_TOUCH_MOUSEID));       // made up from a touch: ignored
  push(mouse_button(false, 12, 6, SDL_BUTTON_RIGHT));
  push(mouse_button(false, 20, 31));
  push(key(true, SDLK_r));
  push(key(true, SDLK_r, 1));    // repeat: ignored
  push(key(true, SDLK_LSHIFT));  // no such key: dropped
  push(key(false, SDLK_r));
  push(finger(SDL_FINGERDOWN, 1, 0.25f, 0.5f));
  push(mouse_button(true, 16, 16, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID));  // ignored
  push(mouse_motion(3, 3));                     // the finger holds the pointer: ignored
  push(finger(SDL_FINGERDOWN, 2, 0.9f, 0.9f));  // second finger: ignored
  push(finger(SDL_FINGERMOTION, 2, 0.8f, 0.8f));
  push(finger(SDL_FINGERMOTION, 1, 0.5f, 0.25f));
  push(finger(SDL_FINGERUP, 2, 0.8f, 0.8f));
  push(finger(SDL_FINGERUP, 1, 1.2f, -0.1f));                             // outside: clamped
  push(mouse_button(false, 16, 16, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID));  // ignored
  push(finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f, SDL_MOUSE_TOUCHID));         // made up from the mouse
  WindowEvents ev;
  ASSERT_TRUE(window_.poll(ev));
  EXPECT_FALSE(ev.quit_requested);
  expect_events(next_frame(), {
                                  {Kind::PointerMove, {10.5f, 26.5f}},
                                  {Kind::PointerDown, {10.5f, 26.5f}},
                                  {Kind::PointerUp, {20.5f, 0.5f}},
                                  key_event(Kind::KeyDown, Key::R),
                                  key_event(Kind::KeyUp, Key::R),
                                  {Kind::PointerDown, {16, 16}},
                                  {Kind::PointerMove, {32, 24}},
                                  {Kind::PointerUp, {64, 32}},
                              });
  EXPECT_TRUE(next_frame().empty());

  // Each frame gets what was polled since the previous one; the mouse has the pointer again.
  push(key(true, SDLK_SPACE));
  push(mouse_button(true, 0, 0));
  ASSERT_TRUE(window_.poll(ev));
  push(mouse_button(false, 63, 0));
  ASSERT_TRUE(window_.poll(ev));
  expect_events(next_frame(), {key_event(Kind::KeyDown, Key::Space),
                               {Kind::PointerDown, {0.5f, 31.5f}},
                               {Kind::PointerUp, {63.5f, 31.5f}}});

  // Through the scene's Input the touch drag reads as one press and release.
  Input input;
  input.set_source(&window_.input());
  push(finger(SDL_FINGERDOWN, 4, 0.5f, 0.5f));
  ASSERT_TRUE(window_.poll(ev));
  input.begin_frame(frame_++);
  EXPECT_TRUE(input.pointer_pressed());
  EXPECT_EQ(input.pointer_position(), (Vec2{32, 16}));
  push(finger(SDL_FINGERUP, 4, 0.5f, 0.5f));
  ASSERT_TRUE(window_.poll(ev));
  input.begin_frame(frame_++);
  EXPECT_TRUE(input.pointer_released());
  EXPECT_FALSE(input.pointer_held());
}

TEST_F(DummyWindow, LosingFocusLetsGoOfThePointer) {
  push(mouse_button(true, 10, 5));
  push(window_event(id() + 1, SDL_WINDOWEVENT_FOCUS_LOST));  // another window: ignored
  push(window_event(id(), SDL_WINDOWEVENT_FOCUS_LOST));
  push(mouse_button(false, 10, 5));                      // the button was let go already
  push(window_event(id(), SDL_WINDOWEVENT_FOCUS_LOST));  // nothing held: nothing
  WindowEvents ev;
  ASSERT_TRUE(window_.poll(ev));
  expect_events(next_frame(), {{Kind::PointerDown, {10.5f, 26.5f}}, {Kind::PointerUp, {}, false}});
}

TEST_F(DummyWindow, ClosingEndsThePolling) {
  struct Case {
    const char* what;
    bool other_window_first;
    Uint32 type;
  };
  const Case cases[] = {{"quit", false, SDL_QUIT}, {"window closed", true, SDL_WINDOWEVENT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    ASSERT_TRUE(window_.open("window test", 64, 32, error)) << error;
    WindowEvents ev;
    ASSERT_TRUE(window_.poll(ev));
    if (c.other_window_first) {
      push(window_event(id() + 1, SDL_WINDOWEVENT_CLOSE));
      ASSERT_TRUE(window_.poll(ev));
    }
    SDL_Event e{};
    e.type = c.type;
    if (c.type == SDL_WINDOWEVENT) e = window_event(id(), SDL_WINDOWEVENT_CLOSE);
    push(e);
    EXPECT_FALSE(window_.poll(ev));
    EXPECT_TRUE(ev.quit_requested);
    EXPECT_FALSE(window_.poll(ev));  // stays closed
    window_.close();
    EXPECT_FALSE(window_.is_open());
    EXPECT_FALSE(window_.poll(ev));
  }
}

TEST(WindowOpen, FailsCleanlyWithoutADisplay) {
  struct Case {
    const char* driver;
    const char* display;
    int width;
  };
  const Case cases[] = {
      {"nonexistent", nullptr, 64},
      {"x11", nullptr, 64},   // X11 with no DISPLAY
      {"dummy", nullptr, 0},  // a driver, but no image size
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.driver);
    ScopedEnv driver("SDL_VIDEODRIVER", c.driver);
    ScopedEnv display("DISPLAY", c.display);
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    Window window;
    std::string error;
    EXPECT_FALSE(window.open("no display", c.width, 32, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(window.is_open());
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    WindowEvents ev;
    EXPECT_FALSE(window.poll(ev));
    std::uint32_t pixel = 0;
    window.present(&pixel, 1, 1, 4);
    window.set_title("still fine");
  }
  // SDL is left clean: a window opens afterwards.
  ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
  Window window;
  std::string error;
  EXPECT_TRUE(window.open("after failures", 64, 32, error)) << error;
}

}  // namespace
}  // namespace p2d
