// Pointer and keyboard state of the current frame, fed by an InputSource: the player's window,
// a recorded input script, or a test.
#pragma once

#include "platform/core/math.h"

#include <optional>
#include <string_view>
#include <vector>

namespace p2d {

enum class Key {
  Unknown,
  Space,
  Enter,
  Escape,
  Tab,
  Backspace,
  Left,
  Right,
  Up,
  Down,
  A,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Num0,
  Num1,
  Num2,
  Num3,
  Num4,
  Num5,
  Num6,
  Num7,
  Num8,
  Num9,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Count
};

// "Space", "R", "F12", "0"... as input scripts write them; nullopt when unknown.
std::optional<Key> key_from_name(std::string_view name);
const char* key_name(Key key);

// One thing that happened to the input during a frame, in order.
struct InputEvent {
  enum class Kind { PointerMove, PointerDown, PointerUp, KeyDown, KeyUp };
  Kind kind = Kind::PointerMove;
  // Pointer position in pixels from the bottom-left of the screen (moves, downs and ups).
  Vec2 position{};
  bool has_position = false;
  Key key = Key::Unknown;
};

class InputSource {
 public:
  virtual ~InputSource() = default;
  // Appends the events of frame `frame` (0 for the first rendered frame) to `out`.
  virtual void events_for_frame(long frame, std::vector<InputEvent>& out) = 0;
};

// Input fed by hand, frame by frame: for tests and for tools that drive a scene.
class ManualInput final : public InputSource {
 public:
  void move(Vec2 pixels);
  void press(Vec2 pixels);
  void press() { push({InputEvent::Kind::PointerDown}); }
  void release();
  void release(Vec2 pixels);
  void key_down(Key key);
  void key_up(Key key);
  void events_for_frame(long frame, std::vector<InputEvent>& out) override;

 private:
  void push(InputEvent e) { pending_.push_back(e); }
  std::vector<InputEvent> pending_;
};

// A timeline of events by frame, as an input script gives it.
class ScriptedInput final : public InputSource {
 public:
  void add(long frame, InputEvent event);
  void events_for_frame(long frame, std::vector<InputEvent>& out) override;
  long last_frame() const;

 private:
  struct Timed {
    long frame;
    InputEvent event;
  };
  std::vector<Timed> events_;  // kept sorted by frame, stable
};

class Input {
 public:
  // Primary pointer button (button 0).
  bool pointer_pressed() const { return pressed_; }
  bool pointer_held() const { return held_; }
  bool pointer_released() const { return released_; }
  // Pixels from the bottom-left of the screen.
  Vec2 pointer_position() const { return pointer_; }
  bool key_pressed(Key key) const {
    read(key);
    return key_down_[index(key)];
  }
  bool key_held(Key key) const {
    read(key);
    return key_held_[index(key)];
  }
  bool key_released(Key key) const {
    read(key);
    return key_up_[index(key)];
  }
  // Whether the scene's code has asked about this key since the input was made: a front end
  // without a keyboard (a phone) offers buttons for the keys a scene reads.
  bool key_read(Key key) const { return key_read_[index(key)]; }

  // For a scene that replaces another (a reload): the pointer stays where it was, as a real
  // pointer does, until the next event moves it. The buttons and keys start up: the new scene
  // sees a press only when one happens.
  void continue_from(const Input& previous) { pointer_ = previous.pointer_; }

  void set_source(InputSource* source) { source_ = source; }
  InputSource* source() const { return source_; }
  // Reads the source's events for `frame` and applies them in order. A press and a release in one
  // frame give pressed and released with the button up at the end.
  void begin_frame(long frame);
  void apply(const InputEvent& e);

 private:
  static std::size_t index(Key k) { return static_cast<std::size_t>(k); }
  void read(Key k) const { key_read_[index(k)] = true; }
  InputSource* source_ = nullptr;
  std::vector<InputEvent> scratch_;
  Vec2 pointer_{};
  bool pressed_ = false, held_ = false, released_ = false;
  bool key_down_[static_cast<int>(Key::Count)]{};
  bool key_held_[static_cast<int>(Key::Count)]{};
  bool key_up_[static_cast<int>(Key::Count)]{};
  mutable bool key_read_[static_cast<int>(Key::Count)]{};  // a record of questions, not state
};

}  // namespace p2d
