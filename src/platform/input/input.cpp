/*
 * Turns a stream of input events into per-frame pointer and key state. A source, either fed by
 * hand or scripted by frame number, appends its events when Input::begin_frame asks for them, and
 * apply() folds them in one by one, in order. Pressed and released flags last for one frame, while
 * held flags and the pointer position carry over, so begin_frame has to run once per frame before
 * the state is read.
 */
#include "platform/input/input.h"

#include <algorithm>
#include <array>
#include <string>

namespace p2d {

namespace {
// Indexed by the numeric value of Key, so the order must match the enum. A new key needs its name
// at the same position; a missing entry would leave a null pointer at the end, which key_from_name
// would read as a string.
constexpr std::array<const char*, static_cast<int>(Key::Count)> kKeyNames = {
    "Unknown", "Space", "Enter", "Escape", "Tab", "Backspace", "Left", "Right", "Up", "Down",
    "A",       "B",     "C",     "D",      "E",   "F",         "G",    "H",     "I",  "J",
    "K",       "L",     "M",     "N",      "O",   "P",         "Q",    "R",     "S",  "T",
    "U",       "V",     "W",     "X",      "Y",   "Z",         "0",    "1",     "2",  "3",
    "4",       "5",     "6",     "7",      "8",   "9",         "F1",   "F2",    "F3", "F4",
    "F5",      "F6",    "F7",    "F8",     "F9",  "F10",       "F11",  "F12"};
}  // namespace

std::optional<Key> key_from_name(std::string_view name) {
  // Starts at 1 so that the text "Unknown" is not accepted as a key. Letter case is ignored: "f12"
  // finds F12.
  for (std::size_t i = 1; i < kKeyNames.size(); ++i) {
    std::string_view k = kKeyNames[i];
    if (k.size() != name.size()) continue;
    bool same = true;
    for (std::size_t j = 0; j < k.size() && same; ++j) {
      same = std::toupper(static_cast<unsigned char>(k[j])) ==
             std::toupper(static_cast<unsigned char>(name[j]));
    }
    if (same) return static_cast<Key>(i);
  }
  return std::nullopt;
}

const char* key_name(Key key) {
  const auto i = static_cast<std::size_t>(key);
  // Key::Count or any other value outside the table falls back to "Unknown".
  return i < kKeyNames.size() ? kKeyNames[i] : "Unknown";
}

void ManualInput::move(Vec2 p) {
  InputEvent e{InputEvent::Kind::PointerMove};
  e.position = p;
  e.has_position = true;
  push(e);
}
void ManualInput::press(Vec2 p) {
  InputEvent e{InputEvent::Kind::PointerDown};
  e.position = p;
  e.has_position = true;
  push(e);
}
void ManualInput::release() { push({InputEvent::Kind::PointerUp}); }
void ManualInput::release(Vec2 p) {
  InputEvent e{InputEvent::Kind::PointerUp};
  e.position = p;
  e.has_position = true;
  push(e);
}
void ManualInput::key_down(Key key) {
  InputEvent e{InputEvent::Kind::KeyDown};
  e.key = key;
  push(e);
}
void ManualInput::key_up(Key key) {
  InputEvent e{InputEvent::Kind::KeyUp};
  e.key = key;
  push(e);
}
// The frame number is ignored: whatever was queued since the last call is delivered once, then
// forgotten.
void ManualInput::events_for_frame(long, std::vector<InputEvent>& out) {
  out.insert(out.end(), pending_.begin(), pending_.end());
  pending_.clear();
}

void ScriptedInput::add(long frame, InputEvent event) {
  // upper_bound places the event after those already there for the same frame, so they replay in
  // the order added.
  auto at = std::upper_bound(events_.begin(), events_.end(), frame,
                             [](long f, const Timed& t) { return f < t.frame; });
  events_.insert(at, Timed{frame, event});
}

void ScriptedInput::events_for_frame(long frame, std::vector<InputEvent>& out) {
  // The binary search relies on the order kept by add(). Nothing is consumed, so a frame can be
  // asked for again.
  auto lo = std::lower_bound(events_.begin(), events_.end(), frame,
                             [](const Timed& t, long f) { return t.frame < f; });
  for (; lo != events_.end() && lo->frame == frame; ++lo) out.push_back(lo->event);
}

long ScriptedInput::last_frame() const { return events_.empty() ? -1 : events_.back().frame; }

void Input::begin_frame(long frame) {
  // Cleared before the source check, so one-frame flags also expire when no source is set.
  pressed_ = released_ = false;
  std::fill(std::begin(key_down_), std::end(key_down_), false);
  std::fill(std::begin(key_up_), std::end(key_up_), false);
  if (source_ == nullptr) return;
  scratch_.clear();
  source_->events_for_frame(frame, scratch_);
  for (const InputEvent& e : scratch_) apply(e);
}

void Input::apply(const InputEvent& e) {
  // A non-finite position is dropped, but the button part of the event still counts.
  if (e.has_position && is_finite(e.position)) pointer_ = e.position;
  switch (e.kind) {
    case InputEvent::Kind::PointerMove:
      break;
    case InputEvent::Kind::PointerDown:
      pressed_ = true;
      held_ = true;
      break;
    case InputEvent::Kind::PointerUp:
      // An up without a preceding down reports no release.
      if (held_ || pressed_) released_ = true;
      held_ = false;
      break;
    case InputEvent::Kind::KeyDown:
      // A repeated KeyDown for a key already held does not count as a new press.
      if (!key_held_[index(e.key)]) key_down_[index(e.key)] = true;
      key_held_[index(e.key)] = true;
      break;
    case InputEvent::Kind::KeyUp:
      if (key_held_[index(e.key)]) key_up_[index(e.key)] = true;
      key_held_[index(e.key)] = false;
      break;
  }
}

}  // namespace p2d
