/*
 * Turns the JSON text of an input script into a list of events sorted by frame, and hands them out
 * frame by frame during a run. Parsing unfolds a click, a drag or a key tap into single press,
 * move and release events, and gathers problems with their place in the text, going on past a bad
 * event to the next. Playback keeps a cursor into the sorted list, so frames asked for in rising
 * order take one pass. World positions become screen positions only at playback, through the main
 * camera as it is then.
 */
#include "app/input_script.h"

#include "platform/core/text_file.h"
#include "platform/io/json_positions.h"
#include "platform/render/camera.h"
#include "platform/scene/scene.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace p2d::app {

using nlohmann::json;

// Appends to `out` without clearing it, and relies on the events being sorted by frame, as
// parse_input_script leaves them. With events at frames 3, 3 and 7, asking for 3 gives two and
// leaves next_ on the third; asking for 5 then gives none.
void InputScript::events_for_frame(long frame, std::vector<InputEvent>& out) {
  if (frame <= last_asked_) next_ = 0;  // asked for an earlier frame again: search from the start
  last_asked_ = frame;
  while (next_ < events.size() && events[next_].frame < frame) ++next_;
  for (; next_ < events.size() && events[next_].frame == frame; ++next_) {
    // A copy, so the stored event keeps its world position and a second pass converts it afresh
    // with the camera of that time.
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

// Holds references only: the file name, the positions and the error list must outlive it. A check
// that returns false has already recorded its error and left its output untouched, so the caller
// just skips the value.
class Reader {
 public:
  Reader(const std::string& file, const JsonPositions& pos, std::vector<SceneFileError>& errors)
      : file_(file), pos_(pos), errors_(errors) {}

  // `path` is a JSON pointer such as /events/3/at, with "" for the whole document.
  void error(const std::string& path, const std::string& message) {
    const TextPosition p = pos_.at(path);
    errors_.push_back({file_, p.line, p.column, path, message});
  }

  bool point(const json& j, const std::string& path, Vec2& out) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) {
      error(path, "expected a point [x, y]");
      return false;
    }
    out = {j[0].get<float>(), j[1].get<float>()};
    return true;
  }

  // A number written as 2.0 is refused too, since the parser stores it as floating point.
  bool frame(const json& j, const std::string& path, long& out) {
    if (!j.is_number_integer() || j.get<long long>() < 0) {
      error(path, "expected a frame number, 0 or more");
      return false;
    }
    out = j.get<long>();
    return true;
  }

 private:
  const std::string& file_;
  const JsonPositions& pos_;
  std::vector<SceneFileError>& errors_;
};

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

}  // namespace

// Adds to `out` as it goes, so after a false return it may hold part of the script.
bool parse_input_script(const std::string& text, const std::string& file_name, InputScript& out,
                        std::vector<SceneFileError>& errors) {
  JsonPositions pos;
  pos.scan(text);
  // The list may already hold errors from elsewhere; only those added from here on make this parse
  // fail.
  const std::size_t first_error = errors.size();
  json root;
  try {
    root = json::parse(text);
  } catch (const json::parse_error& e) {
    std::string msg = e.what();
    if (auto colon = msg.find(": "); colon != std::string::npos) msg = msg.substr(colon + 2);
    // The parser counts bytes from 1, so byte 5 is offset 4; the bounds keep byte 0 and an error
    // past the end inside the text.
    const TextPosition p = pos.position_of(e.byte > 0 ? std::min(e.byte - 1, text.size()) : 0);
    errors.push_back({file_name, p.line, p.column, "", msg});
    return false;
  }
  Reader r(file_name, pos, errors);
  if (!root.is_object()) {
    r.error("", "an input script is a JSON object");
    return false;
  }
  if (root.value("format", "") != "puzzle2d-input") {
    r.error(root.contains("format") ? "/format" : "", "expected \"format\": \"puzzle2d-input\"");
  }
  if (!root.contains("version") || root["version"] != 1) {
    r.error(root.contains("version") ? "/version" : "", "expected \"version\": 1");
  }
  bool world = false;
  // Runs through all the top-level keys before any event is read, so "units" applies to every
  // event wherever it stands in the file.
  for (const auto& [k, v] : root.items()) {
    const std::string p = "/" + JsonPositions::escape(k);
    if (k == "format" || k == "version" || k == "events") continue;
    if (k == "units") {
      if (v == "pixels") {
        world = false;
      } else if (v == "world") {
        world = true;
      } else {
        r.error(p, "units are \"pixels\" (from the bottom-left of the screen) or \"world\"");
      }
    } else if (k == "frames") {
      long f = 0;
      if (r.frame(v, p, f)) out.frames = f;
    } else {
      r.error(p, "unknown key '" + k +
                     "'; an input script has format, version, units, frames, "
                     "events");
    }
  }
  if (root.contains("events")) {
    const json& events = root["events"];
    if (!events.is_array()) {
      r.error("/events", "expected a list of events");
    } else {
      for (std::size_t i = 0; i < events.size(); ++i) {
        const std::string p = "/events/" + std::to_string(i);
        const json& e = events[i];
        if (!e.is_object() || !e.contains("frame")) {
          r.error(p, "an event is an object with a \"frame\"");
          continue;
        }
        long frame = 0;
        if (!r.frame(e["frame"], p + "/frame", frame)) continue;
        Vec2 at{};
        // Leaving out "at" is no error here: a press, release or click then carries no position,
        // and only a move insists on one.
        const bool has_at = e.contains("at") && r.point(e["at"], p + "/at", at);
        if (e.contains("pointer")) {
          const std::string what = e["pointer"].is_string() ? e["pointer"].get<std::string>() : "";
          if (what == "move") {
            if (!has_at) r.error(p, "a move needs \"at\": [x, y]");
            add(out, frame, InputEvent::Kind::PointerMove, world, at, has_at);
          } else if (what == "press") {
            add(out, frame, InputEvent::Kind::PointerDown, world, at, has_at);
          } else if (what == "release") {
            add(out, frame, InputEvent::Kind::PointerUp, world, at, has_at);
          } else if (what == "click") {
            // Both halves fall on the same frame; the stable sort below keeps the press ahead of
            // the release.
            add(out, frame, InputEvent::Kind::PointerDown, world, at, has_at);
            add(out, frame, InputEvent::Kind::PointerUp, world, at, has_at);
          } else {
            r.error(p + "/pointer",
                    "a pointer event is \"move\", \"press\", \"release\" or "
                    "\"click\"");
          }
        } else if (e.contains("drag")) {
          // {"frame": 10, "drag": {"from": [x, y], "to": [x, y], "frames": 30}}: press at
          // `from`, move in a straight line for `frames` frames, release at `to`.
          const json& d = e["drag"];
          Vec2 from{}, to{};
          long n = 0;
          if (!d.is_object() || !d.contains("from") || !d.contains("to") || !d.contains("frames")) {
            r.error(p + "/drag", "a drag is {\"from\": [x, y], \"to\": [x, y], \"frames\": n}");
            continue;
          }
          if (!r.point(d["from"], p + "/drag/from", from) ||
              !r.point(d["to"], p + "/drag/to", to) ||
              !r.frame(d["frames"], p + "/drag/frames", n)) {
            continue;
          }
          // A drag of 0 frames becomes one of 1, which keeps the division below from dividing by
          // zero and still gives a move onto `to`.
          n = std::max(1l, n);
          add(out, frame, InputEvent::Kind::PointerDown, world, from, true);
          // Starts at 1 because the press already stands at `from`. For frame 10 and 30 frames the
          // press is at 10, the moves at 11 to 40 and the release at 41; k = 15 gives t = 0.5,
          // halfway, and k = 30 gives t = 1, the end point.
          for (long k = 1; k <= n; ++k) {
            const float t = static_cast<float>(k) / static_cast<float>(n);
            add(out, frame + k, InputEvent::Kind::PointerMove, world, from + (to - from) * t, true);
          }
          add(out, frame + n + 1, InputEvent::Kind::PointerUp, world, to, true);
        } else if (e.contains("key") || e.contains("key_down") || e.contains("key_up")) {
          // When an event has several of these fields, "key" is taken before "key_down", and that
          // before "key_up"; the others are ignored.
          const char* field = e.contains("key")        ? "key"
                              : e.contains("key_down") ? "key_down"
                                                       : "key_up";
          const json& kj = e[field];
          const auto key = kj.is_string() ? key_from_name(kj.get<std::string>()) : std::nullopt;
          if (!key) {
            r.error(p + "/" + field,
                    "unknown key name; keys are letters, digits, Space, Enter, "
                    "Escape, Tab, Backspace, Left, Right, Up, Down, F1 to F12");
            continue;
          }
          // "key" passes this test and the one below, so it gives a press and a release on one
          // frame; the other two fields pass just one.
          if (std::string(field) != "key_up") {
            add(out, frame, InputEvent::Kind::KeyDown, world, {}, false, *key);
          }
          if (std::string(field) != "key_down") {
            add(out, frame, InputEvent::Kind::KeyUp, world, {}, false, *key);
          }
        } else {
          r.error(p, "an event has \"pointer\", \"drag\", \"key\", \"key_down\" or \"key_up\"");
        }
      }
    }
  }
  // Needed because a drag adds events for frames ahead, which may lie beyond those of the entries
  // after it. Stable, so events of one frame keep the order of the file.
  std::stable_sort(out.events.begin(), out.events.end(),
                   [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
  return errors.size() == first_error;
}

bool load_input_script(const std::filesystem::path& file, InputScript& out,
                       std::vector<SceneFileError>& errors) {
  std::string text, why;
  if (!read_text_file(file, text, why)) {
    // Line and column 0, since there is no text to point into.
    errors.push_back({file.string(), 0, 0, "", "cannot read the input script: " + why});
    return false;
  }
  return parse_input_script(text, file.string(), out, errors);
}

}  // namespace p2d::app
