/*
 * Turns the JSON text of an input script into a list of events sorted by frame, then hands them
 * out frame by frame. Parsing goes on after most mistakes, so that one pass gives many located
 * errors; Reader holds the checks and the error limit, and read_event expands each entry into one
 * or more events through add(). Any error empties the event list and fails the parse. Positions in
 * world units stay as written until playback, where the camera of the attached scene turns them
 * into screen positions.
 */
#include "loop/input_script.h"

#include "platform/core/text_file.h"
#include "platform/io/json_positions.h"
#include "platform/io/json_text.h"
#include "platform/io/read_context.h"
#include "platform/render/camera.h"
#include "platform/scene/scene.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace p2d {

using nlohmann::json;

// Relies on `events` being sorted by frame, as parse_input_script leaves them. next_ is a cursor
// that moves forward while frames are asked for in rising order, so a run does not search the list
// again each frame. Events of skipped frames are passed over, not given late: asking for 5 and
// then 8 drops those of 6 and 7.
void InputScript::events_for_frame(long frame, std::vector<InputEvent>& out) {
  if (frame <= last_asked_) next_ = 0;  // asked for an earlier frame again: search from the start
  last_asked_ = frame;
  while (next_ < events.size() && events[next_].frame < frame) ++next_;
  for (; next_ < events.size() && events[next_].frame == frame; ++next_) {
    // A copy, so the stored event keeps its world position and is converted afresh, with the
    // camera as it then is, if its frame is asked for again.
    InputEvent e = events[next_].event;
    if (events[next_].world && e.has_position) {
      Camera* cam = scene_ ? scene_->main_camera() : nullptr;
      if (cam != nullptr) {
        e.position = cam->world_to_screen(Vec3(e.position, 0)).xy();
      } else {
        e.has_position = false;  // no camera: the pointer stays where it was
      }
    }
    out.push_back(e);
  }
}

namespace {

// Checks single JSON values and reports what is wrong at the value's place in the text. A check
// that fails has already added its error and leaves its output untouched, so callers just return.
// It keeps references to the file name, the positions and the error list, which must outlive it.
class Reader {
 public:
  Reader(const std::string& file, const JsonPositions& pos, std::vector<SceneFileError>& errors)
      : file_(file), pos_(pos), errors_(errors), first_(errors.size()) {}

  // Past kMaxFileErrors errors the rest are only counted, as the scene loader stops there too.
  void error(const std::string& path, const std::string& message, bool at_key = false) {
    // Measured from first_, so errors that were in the list before this reader was made do not use
    // up the limit.
    if (errors_.size() - first_ >= kMaxFileErrors) {
      stopped_ = true;
      return;
    }
    const TextPosition p = at_key ? pos_.key_at(path) : pos_.at(path);
    errors_.push_back({file_, p.line, p.column, path, message});
  }
  bool full() const { return errors_.size() - first_ >= kMaxFileErrors; }
  // The note that ends a list cut at kMaxFileErrors.
  void finish() {
    if (stopped_) {
      errors_.push_back({file_, 0, 0, "",
                         "stopped after " + std::to_string(kMaxFileErrors) +
                             " errors; fix these and load the file again to see any others"});
    }
  }

  // Gives a point only if `j` is an array of exactly two numbers that fit a float. Each way out of
  // the loop other than success ends in the one error below.
  bool point(const json& j, const std::string& path, Vec2& out) {
    float v[2];
    for (std::size_t i = 0; i < 2 && j.is_array() && j.size() == 2; ++i) {
      if (!j[i].is_number()) break;
      const double d = j[i].get<double>();
      // Tested as a double before the cast, since 1e39 is a valid double but beyond the range of
      // float. The negated form also refuses a NaN, for which every comparison is false.
      if (!(std::fabs(d) <= static_cast<double>(std::numeric_limits<float>::max()))) break;
      v[i] = static_cast<float>(d);
      if (i == 1) {
        out = {v[0], v[1]};
        return true;
      }
    }
    error(path, "expected a point [x, y] of two finite numbers");
    return false;
  }

  // A frame number, or a number of frames, from 0 to kMaxScriptFrame.
  bool frame(const json& j, const std::string& path, long& out) {
    // Unsigned values are compared as unsigned, so a huge one cannot wrap to a negative or small
    // number first. A negative integer fails the second test, and 3.0 is refused because JSON for
    // it is read as a floating-point number.
    const bool fits = j.is_number_unsigned() ? j.get<std::uint64_t>() <= kMaxScriptFrame
                      : j.is_number_integer()
                          ? j.get<std::int64_t>() >= 0 && j.get<std::int64_t>() <= kMaxScriptFrame
                          : false;
    if (!fits) {
      // The offending value is cut to 40 characters, as it could be a whole object or a long list.
      error(path, "expected a whole number of frames from 0 to " + std::to_string(kMaxScriptFrame) +
                      ", found " + j.dump().substr(0, 40));
      return false;
    }
    out = static_cast<long>(j.get<std::int64_t>());
    return true;
  }

  bool string(const json& j, const std::string& path, const std::string& what, std::string& out) {
    if (!j.is_string()) {
      error(path, "expected " + what + ", found " + json_type_name(j));
      return false;
    }
    out = j.get<std::string>();
    return true;
  }

  // Keys of `j` outside `known` are errors with the nearest known name.
  void only_keys(const json& j, const std::string& path, const std::vector<std::string>& known,
                 const std::string& of) {
    for (const auto& [k, v] : j.items()) {
      if (std::find(known.begin(), known.end(), k) != known.end()) continue;
      // The key is escaped because the path is a JSON pointer, where a "/" inside a key would read
      // as another level. The error is placed at the key, not at its value.
      error(path + "/" + JsonPositions::escape(k),
            "unknown key " + in_quotes(k) + " of " + of + did_you_mean(k, known), true);
    }
  }

 private:
  const std::string& file_;
  const JsonPositions& pos_;
  std::vector<SceneFileError>& errors_;
  std::size_t first_;
  bool stopped_ = false;
};

// Appends without regard to order; the sort at the end of parse_input_script puts the frames in
// sequence.
void add(InputScript& s, long frame, InputEvent::Kind kind, bool world, Vec2 at, bool has_at,
         Key key = Key::Unknown) {
  ScriptEvent e;
  e.frame = frame;
  e.world = world;
  e.event.kind = kind;
  e.event.position = at;
  e.event.has_position = has_at;
  e.event.key = key;
  s.events.push_back(e);
}

// These lists decide which keys are accepted and suggested, and also feed input_script_words(), so
// a new key belongs here as well as in the code that reads it.
const std::vector<std::string> kTopKeys = {"format", "version", "units", "frames", "events"};
const std::vector<std::string> kEventKeys = {"frame", "pointer",  "at",    "drag",
                                             "key",   "key_down", "key_up"};
const std::vector<std::string> kDragKeys = {"from", "to", "frames"};

// One event of "events" into `out`; `budget` is what is left of kMaxScriptEvents.
void read_event(Reader& r, const json& e, const std::string& p, bool world, InputScript& out,
                long& budget) {
  if (!e.is_object() || !e.contains("frame")) {
    r.error(p, "an event is an object with a \"frame\"");
    return;
  }
  r.only_keys(e, p, kEventKeys, "an event");
  long frame = 0;
  // Checked before the kind of event, since each branch below places its events from this frame.
  if (!r.frame(e["frame"], p + "/frame", frame)) return;
  const int kinds = static_cast<int>(e.contains("pointer")) + static_cast<int>(e.contains("drag")) +
                    static_cast<int>(e.contains("key")) + static_cast<int>(e.contains("key_down")) +
                    static_cast<int>(e.contains("key_up"));
  if (kinds != 1) {
    r.error(p, std::string(kinds == 0 ? "an event has" : "an event has only one of") +
                   " \"pointer\", \"drag\", \"key\", \"key_down\" or \"key_up\"");
    return;
  }
  // Takes n events from the budget, or none at all. Running short sets the budget to -1, which
  // ends the loop over the events, so this error is given once. A budget of exactly 0 is still
  // good: only a further event fails.
  auto spend = [&](long n) {
    if (n > budget) {
      r.error(p, "the script gives more than " + std::to_string(kMaxScriptEvents) +
                     " events (a drag counts one per frame)");
      budget = -1;
      return false;
    }
    budget -= n;
    return true;
  };
  Vec2 at{};
  // False both when "at" is absent and when it is malformed. The next line returns only for the
  // latter, so a press, release or click may leave the position out and a move is refused further
  // down.
  const bool has_at = e.contains("at") && r.point(e["at"], p + "/at", at);
  if (e.contains("at") && !has_at) return;
  if (e.contains("pointer")) {
    std::string what;
    if (!r.string(e["pointer"], p + "/pointer", "\"move\", \"press\", \"release\" or \"click\"",
                  what)) {
      return;
    }
    if (what == "move") {
      if (!has_at) {
        r.error(p, "a move needs \"at\": [x, y]");
        return;
      }
      if (spend(1)) add(out, frame, InputEvent::Kind::PointerMove, world, at, has_at);
    } else if (what == "press") {
      if (spend(1)) add(out, frame, InputEvent::Kind::PointerDown, world, at, has_at);
    } else if (what == "release") {
      if (spend(1)) add(out, frame, InputEvent::Kind::PointerUp, world, at, has_at);
    } else if (what == "click") {
      // One event of the script, as a key is, though it gives a press and a release.
      if (!spend(1)) return;
      add(out, frame, InputEvent::Kind::PointerDown, world, at, has_at);
      add(out, frame, InputEvent::Kind::PointerUp, world, at, has_at);
    } else {
      r.error(p + "/pointer", "a pointer event is \"move\", \"press\", \"release\" or \"click\"");
    }
    return;
  }
  if (e.contains("drag")) {
    // {"frame": 10, "drag": {"from": [x, y], "to": [x, y], "frames": 30}}: press at `from`,
    // move in a straight line for `frames` frames, release at `to` the frame after.
    const json& d = e["drag"];
    if (!d.is_object() || !d.contains("from") || !d.contains("to") || !d.contains("frames")) {
      r.error(p + "/drag", "a drag is {\"from\": [x, y], \"to\": [x, y], \"frames\": n}");
      return;
    }
    r.only_keys(d, p + "/drag", kDragKeys, "a drag");
    Vec2 from{}, to{};
    long n = 0;
    if (!r.point(d["from"], p + "/drag/from", from) || !r.point(d["to"], p + "/drag/to", to) ||
        !r.frame(d["frames"], p + "/drag/frames", n)) {
      return;
    }
    // A drag of 0 frames becomes one of 1, which also keeps the division by n below valid.
    n = std::max(1l, n);
    // Tested before anything is added, so a drag goes in whole or not at all.
    if (frame + n + 1 > kMaxScriptFrame) {
      r.error(p + "/drag/frames", "the drag ends at frame " + std::to_string(frame + n + 1) +
                                      ", after the last frame a script may give, " +
                                      std::to_string(kMaxScriptFrame));
      return;
    }
    // One press, n moves and one release: a drag of 30 frames from frame 10 costs 32, with the
    // press at 10, moves at 11 to 40 and the release at 41.
    if (!spend(n + 2)) return;
    add(out, frame, InputEvent::Kind::PointerDown, world, from, true);
    for (long k = 1; k <= n; ++k) {
      // Runs from 1/n to exactly 1. From (0, 0) to (30, 60) in 30 frames, k = 15 gives t = 0.5 and
      // the point (15, 30).
      const float t = static_cast<float>(k) / static_cast<float>(n);
      add(out, frame + k, InputEvent::Kind::PointerMove, world, from + (to - from) * t, true);
    }
    add(out, frame + n + 1, InputEvent::Kind::PointerUp, world, to, true);
    return;
  }
  const char* field = e.contains("key") ? "key" : e.contains("key_down") ? "key_down" : "key_up";
  const json& kj = e[field];
  const auto key = kj.is_string() ? key_from_name(kj.get<std::string>()) : std::nullopt;
  if (!key) {
    r.error(p + "/" + field,
            "unknown key name; keys are letters, digits, Space, Enter, Escape, Tab, Backspace, "
            "Left, Right, Up, Down, F1 to F12");
    return;
  }
  // "key" sets both, giving a press and a release in the same frame; "key_down" and "key_up" give
  // one each, so a key can be held over several frames.
  const bool down = std::string(field) != "key_up", up = std::string(field) != "key_down";
  if (!spend(1)) return;
  if (down) add(out, frame, InputEvent::Kind::KeyDown, world, {}, false, *key);
  if (up) add(out, frame, InputEvent::Kind::KeyUp, world, {}, false, *key);
}

}  // namespace

bool parse_input_script(const std::string& text, const std::string& file_name, InputScript& out,
                        std::vector<SceneFileError>& errors) {
  JsonPositions pos;
  pos.scan(text);
  // The caller's list may already hold errors. Only those from here on are sorted, and only they
  // decide whether this parse failed.
  const std::size_t first_error = errors.size();
  json root;
  if (!parse_json_text(text, file_name, pos, root, errors)) return false;
  Reader r(file_name, pos, errors);
  if (!root.is_object()) {
    r.error("", std::string("an input script is a JSON object, found ") + json_type_name(root));
    return false;
  }
  // The parsed object keeps a single value per key, so repeats can only be found through the
  // position scan. They are added directly because each has its own place in the text, which a
  // lookup by path could not tell apart.
  for (const auto& d : pos.duplicates()) {
    const std::string key = d.pointer.substr(d.pointer.rfind('/') + 1);
    errors.push_back({file_name, d.position.line, d.position.column, d.pointer,
                      "duplicate key " + in_quotes(key) + " (a key may appear once)"});
  }
  r.only_keys(root, "", kTopKeys, "an input script");
  // Neither this nor the checks that follow return, so a wrong header and bad events are reported
  // together. A missing key has no place of its own and is reported at the root.
  if (!root.contains("format") || root["format"] != "puzzle2d-input") {
    r.error(root.contains("format") ? "/format" : "", "expected \"format\": \"puzzle2d-input\"");
  }
  if (!root.contains("version") || root["version"] != 1) {
    r.error(root.contains("version") ? "/version" : "", "expected \"version\": 1");
  }
  bool world = false;
  if (root.contains("units")) {
    const json& v = root["units"];
    if (v == "world") {
      world = true;
    } else if (v != "pixels") {
      r.error("/units", "units are \"pixels\" (from the bottom-left of the screen) or \"world\"");
    }
  }
  if (root.contains("frames")) {
    long f = 0;
    if (r.frame(root["frames"], "/frames", f)) out.frames = f;
  }
  if (root.contains("events")) {
    const json& events = root["events"];
    if (!events.is_array()) {
      r.error("/events", std::string("expected a list of events, found ") + json_type_name(events));
    } else {
      long budget = kMaxScriptEvents;
      // Stops early once the event budget is overrun or the error list is full, as more entries
      // could add nothing useful.
      for (std::size_t i = 0; i < events.size() && budget >= 0 && !r.full(); ++i) {
        read_event(r, events[i], "/events/" + std::to_string(i), world, out, budget);
      }
    }
  }
  // In the order of the file, as the scene loader gives them.
  std::stable_sort(errors.begin() + static_cast<long>(first_error), errors.end(),
                   [](const SceneFileError& a, const SceneFileError& b) {
                     return a.line != b.line ? a.line < b.line : a.column < b.column;
                   });
  r.finish();
  if (errors.size() > first_error) {
    out.events.clear();
    return false;
  }
  // Must be stable: events of one frame keep the order they were added in, so a click's press
  // stays ahead of its release. Sorting is needed even for a file in order, as a drag from frame
  // 10 reaches past a key at frame 20 written after it.
  std::stable_sort(out.events.begin(), out.events.end(),
                   [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
  return true;
}

// The words a script may contain: its fixed values, its keys and the key names. A word can appear
// twice, as "frames" is a key both of the script and of a drag.
std::vector<std::string> input_script_words() {
  std::vector<std::string> words = {"puzzle2d-input", "pixels",  "world", "move",
                                    "press",          "release", "click"};
  for (const auto* list : {&kTopKeys, &kEventKeys, &kDragKeys}) {
    words.insert(words.end(), list->begin(), list->end());
  }
  for (int k = 1; k < static_cast<int>(Key::Count); ++k) {
    words.emplace_back(key_name(static_cast<Key>(k)));
  }
  return words;
}

bool load_input_script(const std::filesystem::path& file, InputScript& out,
                       std::vector<SceneFileError>& errors) {
  std::string text, why;
  if (!read_text_file(file, text, why)) {
    errors.push_back({file.string(), 0, 0, "", "cannot read the input script: " + why});
    return false;
  }
  return parse_input_script(text, file.string(), out, errors);
}

}  // namespace p2d
