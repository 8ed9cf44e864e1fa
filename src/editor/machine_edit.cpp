// [SECTION] Index
//   Helpers         - the machine's fields as the file writes them
//   View            - the machine as states, actions, transitions, variables
//   Graph geometry  - boxes, lines through points, crossings
//   Graph           - the layout: boxes, arrows bent around boxes, names placed apart
//   Edits           - states, transitions, actions and inputs, variables
#include "editor/machine_edit.h"

#include "platform/core/text.h"
#include "platform/io/read_context.h"
#include "platform/io/state_codecs.h"
#include "platform/state/action_type.h"
#include "platform/state/state_machine.h"
#include "platform/state/value.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace p2d::editor {

using json = nlohmann::json;
using ojson = nlohmann::ordered_json;

// [SECTION] Helpers
namespace {

// The machine's four fields as the file writes them.
struct MachineJson {
  // These defaults stand for a field that is missing or has the wrong type: load() overwrites a
  // member only when the record holds the right kind of value, so the edits can use the arrays and
  // objects without checking them again.
  ojson variables = ojson::array();
  std::string start;
  ojson states = ojson::array();
  ojson global = ojson::object();
};

// Null when nothing is selected, the index is negative or past the last component, or the
// component there is of another class. The sign is checked before the cast, since -1 as a size_t
// would be a huge number.
StateMachine* machine_at(const EditModel& model, int component) {
  const SceneObject* o = model.selected();
  if (o == nullptr || component < 0) return nullptr;
  const std::vector<Component*> comps = EditModel::components_of(*o);
  if (static_cast<std::size_t>(component) >= comps.size()) return nullptr;
  return dynamic_cast<StateMachine*>(comps[static_cast<std::size_t>(component)]);
}

// The live machine serves only as a check of the component's class; the fields come from its
// record. `out` is a copy, so an edit can change it freely and give up halfway: nothing reaches
// the model until store().
bool load(const EditModel& model, int component, MachineJson& out) {
  if (machine_at(model, component) == nullptr) return false;
  // A field of the wrong type is passed over without failing the load, so `out` must come in
  // freshly made or old values would remain in it.
  const ojson r = model.record_of(component);
  if (r.contains("variables") && r["variables"].is_array()) out.variables = r["variables"];
  if (r.contains("start") && r["start"].is_string()) out.start = r["start"].get<std::string>();
  if (r.contains("states") && r["states"].is_array()) out.states = r["states"];
  if (r.contains("global_transitions") && r["global_transitions"].is_object()) {
    out.global = r["global_transitions"];
  }
  return true;
}

// Every edit ends here. All four fields go in one set_fields call even when just one changed, so a
// rename that touches states, start and global transitions together is a single change under one
// label.
EditResult store(EditModel& model, int component, const MachineJson& m, const std::string& label,
                 bool continue_drag = false) {
  // ordered_json and json are different types, and the trip through text turns one into the other.
  // Arrays keep their order, but json sorts the keys of its objects.
  const auto plain = [](const ojson& o) { return json::parse(o.dump()); };
  return model.set_fields(component,
                          {{"variables", plain(m.variables)},
                           {"start", m.start},
                           {"states", plain(m.states)},
                           {"global_transitions", plain(m.global)}},
                          label, continue_drag);
}

// The first state of that name, as a pointer into m.states. Adding or erasing states can move the
// elements, so the pointer must not be used after that. A state without a name counts as named "".
ojson* state_named(MachineJson& m, const std::string& name) {
  for (ojson& s : m.states) {
    if (s.value("name", "") == name) return &s;
  }
  return nullptr;
}

EditResult no_machine() {
  return EditResult::refused("the selected component is no state machine");
}
// Collects the names of the existing states so that did_you_mean can offer one close to the
// mistyped name.
EditResult no_state(const MachineJson& m, const std::string& name) {
  std::vector<std::string> names;
  for (const ojson& s : m.states) names.push_back(s.value("name", ""));
  return EditResult::refused("no state " + in_quotes(name) + did_you_mean(name, names));
}

// The transitions of a state (or the global ones) as an object, made when missing.
ojson& transitions_of(MachineJson& m, ojson* state) {
  // A null state means the global transitions here, so callers must turn an unknown state name
  // away first, or the edit would land in the global ones.
  if (state == nullptr) return m.global;
  // A value that is no object is replaced by an empty one. When the caller then refuses the edit,
  // the added key vanishes with its local copy of the machine.
  if (!state->contains("transitions") || !(*state)["transitions"].is_object()) {
    (*state)["transitions"] = ojson::object();
  }
  return (*state)["transitions"];
}

// One null covers each way to miss: no state, no actions array, or an index outside it. A result
// that is not null therefore also tells the caller that "actions" is an array and that the index
// is valid.
ojson* action_at(ojson* state, int index) {
  if (state == nullptr || !state->contains("actions") || !(*state)["actions"].is_array()) {
    return nullptr;
  }
  ojson& actions = (*state)["actions"];
  if (index < 0 || static_cast<std::size_t>(index) >= actions.size()) return nullptr;
  return &actions[static_cast<std::size_t>(index)];
}

// Every {"var": from} in `j` names `to` instead.
void rename_var_refs(ojson& j, const std::string& from, const std::string& to) {
  if (j.is_object()) {
    // Only an object whose single key is "var" counts as a reference. With from "hp", {"var":
    // "hp"} is renamed, while {"var": "hp", "x": 1} is walked like any other object and its plain
    // string "hp" stays.
    if (j.size() == 1 && j.contains("var") && j["var"] == from) {
      j["var"] = to;
      return;
    }
    // Iterating a json object yields its values, so keys are never compared or changed.
    for (auto& e : j) rename_var_refs(e, from, to);
  } else if (j.is_array()) {
    for (auto& e : j) rename_var_refs(e, from, to);
  }
}

}  // namespace

// [SECTION] View
bool machine_view(const EditModel& model, int component, MachineView& out) {
  // A failed load returns before `out` is touched, so the caller keeps the view it had.
  MachineJson m;
  if (!load(model, component, m)) return false;
  // Clears what an earlier call left, since the states and global transitions below are appended.
  out = MachineView{};
  out.name = model.record_of(component).value("name", "");
  out.start = m.start;
  out.variables = m.variables;
  for (const ojson& s : m.states) {
    MachineState st;
    st.name = s.value("name", "");
    if (s.contains("actions") && s["actions"].is_array()) {
      for (const ojson& a : s["actions"]) {
        MachineAction act;
        act.type = a.value("type", "");
        // Null for a type the registry does not know. The action is still listed, with just the
        // inputs its record holds.
        act.info = model.registry().find_action(act.type);
        // The type's defaults go in first and the record's own values are laid over them, so the
        // view shows a value for inputs that the file leaves out.
        act.inputs = act.info ? action_defaults(model.registry(), *act.info) : ojson::object();
        for (auto it = a.begin(); it != a.end(); ++it) {
          // The type has its own member and is not an input.
          if (it.key() != "type") act.inputs[it.key()] = it.value();
        }
        st.actions.push_back(std::move(act));
      }
    }
    if (s.contains("transitions") && s["transitions"].is_object()) {
      for (auto it = s["transitions"].begin(); it != s["transitions"].end(); ++it) {
        // A target that is no string is shown as an empty name, so the transition stays visible
        // and can be mended or removed.
        st.transitions.emplace_back(it.key(),
                                    it.value().is_string() ? it.value().get<std::string>() : "");
      }
    }
    out.states.push_back(std::move(st));
  }
  for (auto it = m.global.begin(); it != m.global.end(); ++it) {
    out.global_transitions.emplace_back(
        it.key(), it.value().is_string() ? it.value().get<std::string>() : "");
  }
  return true;
}

namespace {

// [SECTION] Graph geometry
using Path = std::vector<GraphPoint>;

// `t` is not clamped: 0 gives a, 1 gives b, and values outside that range run past the ends.
GraphPoint lerp(GraphPoint a, GraphPoint b, float t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

// The comparisons are strict, so a point exactly on the border is outside. trimmed() relies on
// this to keep an end that already lies on a border as it is.
bool inside(const GraphRect& r, GraphPoint p) {
  return p.x > r.x && p.x < r.x + r.width && p.y > r.y && p.y < r.y + r.height;
}

// The size grows by twice `by` because the corner moves out too: {10, 10, 64, 32} grown by 6 is
// {4, 4, 76, 44}.
GraphRect grown(const GraphRect& r, float by) {
  return {r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by};
}

// Whether the segment a-b passes through the rectangle (Liang-Barsky clipping).
bool crosses(const GraphRect& r, GraphPoint a, GraphPoint b) {
  // t0 to t1 is the stretch of the segment within the sides handled so far. For the rectangle {0,
  // 0, 10, 10} and the segment (-5, 5) to (15, 5), the left side raises t0 to 0.25, the right side
  // lowers t1 to 0.75, and the answer is true.
  float t0 = 0, t1 = 1;
  const float dx = b.x - a.x, dy = b.y - a.y;
  // One entry for each side, in the order left, right, top, bottom: p is the movement towards the
  // outside of that side, q the distance from a to the side, negative when a lies beyond it.
  const float p[4] = {-dx, dx, -dy, dy};
  const float q[4] = {a.x - r.x, r.x + r.width - a.x, a.y - r.y, r.y + r.height - a.y};
  for (int i = 0; i < 4; ++i) {
    // The segment runs parallel to this side, so it is either beyond it for its whole length or
    // not limited by it; dividing by p would fail here.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
    } else {
      const float t = q[i] / p[i];
      // A negative p means the segment comes in across this side, which can only raise the entry
      // t0; a positive one means it goes out, which can only lower the exit t1.
      if (p[i] < 0) {
        t0 = std::max(t0, t);
      } else {
        t1 = std::min(t1, t);
      }
      // Equal values pass, so a segment that merely touches the border or a corner counts as
      // crossing, unlike a border point in inside().
      if (t0 > t1) return false;
    }
  }
  return true;
}

// A path of fewer than two points has no segment and crosses nothing.
bool path_crosses(const Path& path, const GraphRect& r) {
  for (std::size_t i = 1; i < path.size(); ++i) {
    if (crosses(r, path[i - 1], path[i])) return true;
  }
  return false;
}

// Where the segment from `in` (inside the rectangle) to `out` (outside) leaves it.
GraphPoint exit_point(const GraphRect& r, GraphPoint in, GraphPoint out) {
  // Bisection: lo stays on the inner part of the segment and hi on the outer part, and each of the
  // 30 rounds halves the gap between them. Returning hi puts the result on the outer side of the
  // border.
  float lo = 0, hi = 1;
  for (int i = 0; i < 30; ++i) {
    const float mid = (lo + hi) / 2;
    (inside(r, lerp(in, out, mid)) ? lo : hi) = mid;
  }
  return lerp(in, out, hi);
}

// The path from the border of `from` to the border of `to`: the points inside either box
// dropped, the crossings of their borders put in.
Path trimmed(const Path& full, const GraphRect& from, const GraphRect& to) {
  // Needs at least two points and an end outside `from`, because `first` moves on while the next
  // point is still in that box. It stops at the last point before the path leaves; `last` does the
  // same from the other end, but stays behind `first` so that one segment remains.
  std::size_t first = 0, last = full.size() - 1;
  while (first + 1 < full.size() && inside(from, full[first + 1])) ++first;
  while (last > first + 1 && inside(to, full[last - 1])) --last;
  Path out;
  // An end inside its box is replaced by the place where its segment crosses the border; an end
  // already outside is kept.
  out.push_back(inside(from, full[first]) ? exit_point(from, full[first], full[first + 1])
                                          : full[first]);
  for (std::size_t i = first + 1; i < last; ++i) out.push_back(full[i]);
  out.push_back(inside(to, full[last]) ? exit_point(to, full[last], full[last - 1]) : full[last]);
  return out;
}

// A quadratic curve from a to b through a control point, as a line of points.
Path bent(GraphPoint a, GraphPoint c, GraphPoint b, int steps = 16) {
  // The curve starts at a and ends at b but does not reach c: its middle lies halfway between c
  // and the middle of a-b. A caller that wants the middle moved by d must therefore place c at 2d.
  // The default 16 steps give 17 points.
  Path out;
  for (int i = 0; i <= steps; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(steps);
    out.push_back(lerp(lerp(a, c, t), lerp(c, b, t), t));
  }
  return out;
}

float path_length(const Path& p) {
  float n = 0;
  for (std::size_t i = 1; i < p.size(); ++i)
    n += std::hypot(p[i].x - p[i - 1].x, p[i].y - p[i - 1].y);
  return n;
}

// The point at a fraction of the path's length, and the unit normal there (to its left).
GraphPoint point_along(const Path& p, float t, GraphPoint& normal) {
  // `want` is the length still to go; each segment that is passed takes its own length off it.
  float want = path_length(p) * t;
  for (std::size_t i = 1; i < p.size(); ++i) {
    const float dx = p[i].x - p[i - 1].x, dy = p[i].y - p[i - 1].y;
    const float len = std::hypot(dx, dy);
    // Segments without length have no direction, and the normal would divide by zero.
    if (len <= 0) continue;
    // For a path running right, (1, 0), this gives (0, -1), which is up, since y grows downwards
    // here.
    normal = {dy / len, -dx / len};
    // The last segment takes whatever is left, and the min holds the point at its end when
    // rounding leaves `want` slightly too long.
    if (want <= len || i + 1 == p.size()) return lerp(p[i - 1], p[i], std::min(1.0f, want / len));
    want -= len;
  }
  // Reached when no segment has a length. The caller still gets a usable unit normal, pointing up.
  normal = {0, -1};
  return p.empty() ? GraphPoint{} : p.front();
}

GraphPoint centre(const GraphRect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

// How far a point lies from a line of points.
float distance_to(const Path& path, GraphPoint p) {
  // This starting value is also the result for a path of fewer than two points, which makes such a
  // path the farthest of all.
  float best = std::numeric_limits<float>::max();
  for (std::size_t i = 1; i < path.size(); ++i) {
    const GraphPoint a = path[i - 1], b = path[i];
    // The point is projected onto each segment and held between its ends. For the segment (0, 0)
    // to (10, 0) and the point (13, 4), t is 130 / 100, clamped to 1, so the distance is measured
    // from (10, 0) and is 5.
    const float dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    const float t =
        len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0f, 1.0f) : 0.0f;
    best = std::min(best, std::hypot(p.x - (a.x + dx * t), p.y - (a.y + dy * t)));
  }
  return best;
}

}  // namespace

// [SECTION] Graph
MachineGraph layout_graph(const MachineView& machine,
                          const std::function<float(const std::string&)>& text_width,
                          float text_height) {
  // Without a measuring function each byte of the name counts as 7 wide, so "idle" is 28.
  const auto measure = [&](const std::string& s) {
    return text_width ? text_width(s) : 7.0f * static_cast<float>(s.size());
  };
  // Gaps wide enough for an event's name between two boxes; room on the left for the global
  // arrows.
  constexpr float kHeight = 32, kGapX = 68, kGapY = 56, kMarginX = 36, kMarginY = 24;
  MachineGraph g;
  const std::size_t n = machine.states.size();
  // A grid about as wide as it is high in cells: 5 states give ceil(2.24) = 3 columns and so 2
  // rows.
  const std::size_t cols = n == 0 ? 1 : static_cast<std::size_t>(std::ceil(std::sqrt(double(n))));
  // One width for every box, room for the start mark and the longest name.
  float width = 64;
  // With the fallback measure "patrol" asks for 42 + 26 = 68. The width stays between 64 and 180,
  // so a name measuring more than 154 does not get its full room.
  for (const MachineState& s : machine.states) width = std::max(width, measure(s.name) + 26);
  width = std::min(width, 180.0f);
  for (std::size_t i = 0; i < n; ++i) {
    GraphBox b;
    b.state = machine.states[i].name;
    // Filled row by row. With 3 columns and width 64, state 4 falls in column 1, row 1: x = 36 +
    // 132 = 168 and y = 24 + 88 = 112.
    b.x = kMarginX + static_cast<float>(i % cols) * (width + kGapX);
    b.y = kMarginY + static_cast<float>(i / cols) * (kHeight + kGapY);
    b.width = width;
    b.height = kHeight;
    b.start = b.state == machine.start;
    // Boxes are added in the order of the states, so one index serves for both; the arrows' `from`
    // and `to` depend on this.
    g.boxes.push_back(std::move(b));
  }
  // The first state of that name, or -1.
  const auto index_of = [&](const std::string& name) {
    for (std::size_t i = 0; i < n; ++i) {
      if (machine.states[i].name == name) return static_cast<int>(i);
    }
    return -1;
  };
  for (std::size_t i = 0; i < n; ++i) {
    for (const auto& [event, target] : machine.states[i].transitions) {
      const int to = index_of(target);
      // A transition whose target names no state gets no arrow, so g.arrows may hold fewer entries
      // than the machine has transitions.
      if (to >= 0) g.arrows.push_back({static_cast<int>(i), to, event, {}, {}, {}, false});
    }
  }
  for (const auto& [event, target] : machine.global_transitions) {
    const int to = index_of(target);
    // A `from` of -1 marks a global transition, which has no box to start at. The code below must
    // test for it before it looks up that box.
    if (to >= 0) g.arrows.push_back({-1, to, event, {}, {}, {}, false});
  }

  // Arrows: side by side between the same two states, bent around boxes in the way.
  const auto box = [&](int i) -> const GraphRect& { return g.boxes[static_cast<std::size_t>(i)]; };
  for (std::size_t i = 0; i < g.arrows.size(); ++i) {
    GraphArrow& a = g.arrows[i];
    // The place of this arrow among those of its pair (either way round), or of its kind.
    int place = 0, count = 0;
    for (std::size_t j = 0; j < g.arrows.size(); ++j) {
      const GraphArrow& b = g.arrows[j];
      // A global arrow groups with those into the same state and a loop with loops on the same
      // state. Any other arrow groups with those joining the same two states, whichever way they
      // run, hence the comparison of the smaller and the larger index.
      const bool same = a.from < 0 || a.from == a.to
                            ? b.to == a.to && b.from == a.from
                            : std::min(b.from, b.to) == std::min(a.from, a.to) &&
                                  std::max(b.from, b.to) == std::max(a.from, a.to) &&
                                  b.from != b.to && b.from >= 0;
      if (!same) continue;
      if (j < i) ++place;
      ++count;
    }
    // Centres the group on zero: one arrow gets 0, two get -0.5 and 0.5, three get -1, 0 and 1.
    const float spread = static_cast<float>(place) - static_cast<float>(count - 1) / 2;
    const GraphRect& to = box(a.to);
    if (a.from < 0) {
      // A global transition: a short arrow from the upper left into the state's left side.
      const GraphPoint end{to.x, to.y + to.height / 2 + spread * 8};
      // The spread enters twice at the tail and once at the head, so neighbouring arrows start 16
      // apart and arrive 8 apart, like a fan.
      a.path = {{end.x - 30, end.y - 12 + spread * 8}, end};
      continue;
    }
    if (a.from == a.to) {
      // A loop on the right side, larger for each further one.
      const float reach = 26 + 12 * static_cast<float>(place);
      const GraphPoint p{to.x + to.width, to.y + to.height * 0.3f};
      const GraphPoint q{to.x + to.width, to.y + to.height * 0.7f};
      Path loop;
      for (int k = 0; k <= 16; ++k) {
        const float t = static_cast<float>(k) / 16;
        const float u = 1 - t;
        // A cubic through p, (p.x + reach, p.y - 14), (q.x + reach, q.y + 14), q.
        loop.push_back({u * u * u * p.x + 3 * u * u * t * (p.x + reach) +
                            3 * u * t * t * (q.x + reach) + t * t * t * q.x,
                        u * u * u * p.y + 3 * u * u * t * (p.y - 14) + 3 * u * t * t * (q.y + 14) +
                            t * t * t * q.y});
      }
      a.path = std::move(loop);
      continue;
    }
    const GraphRect& from = box(a.from);
    // Offsets across the line from the lower index to the higher, so that a pair's arrows
    // either way round lie apart.
    const GraphRect& lo = box(std::min(a.from, a.to));
    const GraphRect& hi = box(std::max(a.from, a.to));
    const GraphPoint c0 = centre(lo), c1 = centre(hi);
    // At least 1, so that two centres in the same place would not divide by zero.
    const float len = std::max(1.0f, std::hypot(c1.x - c0.x, c1.y - c0.y));
    const GraphPoint across{(c1.y - c0.y) / len, -(c1.x - c0.x) / len};
    // 12 apart, closer when many share the pair, so that every one starts inside its box.
    const float shift =
        spread * (count > 1 ? std::min(12.0f, 24.0f / static_cast<float>(count - 1)) : 0.0f);
    // The shift is never more than 12 either way: two arrows get -6 and 6, three get -12, 0 and
    // 12, and five are 6 apart and again end at -12 and 12. Half a box is 16 high and at least 32
    // wide, so both ends stay inside their boxes, as trimmed() needs.
    GraphPoint s = centre(from), e = centre(to);
    s = {s.x + across.x * shift, s.y + across.y * shift};
    e = {e.x + across.x * shift, e.y + across.y * shift};
    const auto blocked = [&](const Path& p) {
      for (std::size_t k = 0; k < g.boxes.size(); ++k) {
        // The arrow's own two boxes are left out, since the untrimmed path starts and ends inside
        // them and would always be blocked.
        if (static_cast<int>(k) == a.from || static_cast<int>(k) == a.to) continue;
        if (path_crosses(p, grown(g.boxes[k], 6))) return true;
      }
      return false;
    };
    Path full{s, e};
    if (blocked(full)) {
      // Bend it to one side or the other, further each time, until it clears every box.
      const GraphPoint mid = lerp(s, e, 0.5f);
      const float dl = std::max(1.0f, std::hypot(e.x - s.x, e.y - s.y));
      const GraphPoint side{(e.y - s.y) / dl, -(e.x - s.x) / dl};
      // d is how far the middle of the curve moves off the straight line: 30, 50 and so on up to
      // 390. The control point goes twice as far because the curve covers only half the way to it.
      // If no bend is clear, `full` remains the straight line.
      for (float d = 30; d <= 400; d += 20) {
        bool found = false;
        // Both sides are tried at each distance before going further, so the smallest bend that is
        // clear wins.
        for (const float sign : {1.0f, -1.0f}) {
          const Path p = bent(s, {mid.x + side.x * d * sign * 2, mid.y + side.y * d * sign * 2}, e);
          if (!blocked(p)) {
            full = p;
            found = true;
            break;
          }
        }
        if (found) break;
      }
    }
    // Trimming comes last because the paths above run from centre to centre; the label code needs
    // the visible part, for its length and its middle.
    a.path = trimmed(full, from, to);
  }

  // Labels: beside the arrow and nearer it than any other (along it from the middle out, on
  // either side), else beside it where no other arrow crosses, else across the fewest arrows,
  // else stacked below with a leader line. Short arrows go first (they have the fewest places);
  // a name left across arrows then tries to trade places with one placed before it.
  const std::size_t count = g.arrows.size();
  // Which names have a place at the moment. free_of() ignores the label of an arrow whose flag is
  // false, so clearing the flag is enough to lift a name off the drawing.
  std::vector<bool> has(count, false);
  std::vector<int> level(count, -1);  // how well each name sits: 2 best, 0 across arrows
  // Each strictness includes the ones below it. 0: not left of or above the drawing, and clear of
  // boxes and placed names. 1: also touching no arrow. 2: also with no other arrow nearer to its
  // centre than its own.
  const auto free_of = [&](const GraphRect& r, std::size_t self, int strictness) {
    // There is no limit to the right or below, because the size of the drawing is worked out from
    // the labels afterwards.
    if (r.x < 0 || r.y < 0) return false;
    for (const GraphBox& b : g.boxes) {
      if (r.overlaps(grown(b, 3))) return false;
    }
    for (std::size_t j = 0; j < count; ++j) {
      if (j != self && has[j] && r.overlaps(grown(g.arrows[j].label, 2))) return false;
    }
    if (strictness == 0) return true;
    for (const GraphArrow& other : g.arrows) {
      if (path_crosses(other.path, r)) return false;  // its own arrow too
    }
    if (strictness == 1) return true;
    const GraphPoint c = centre(r);
    const float own = distance_to(g.arrows[self].path, c);
    for (std::size_t j = 0; j < count; ++j) {
      // An arrow at exactly the same distance is accepted.
      if (j != self && distance_to(g.arrows[j].path, c) < own) return false;
    }
    return true;
  };
  // Counts the other arrows only; lying across its own arrow costs a name nothing here.
  const auto arrows_crossed = [&](const GraphRect& r, std::size_t self) {
    int crossed = 0;
    for (std::size_t j = 0; j < count; ++j)
      crossed += j != self && path_crosses(g.arrows[j].path, r);
    return crossed;
  };
  // Places along an arrow, from its middle outwards, and away from it.
  std::vector<float> along;
  // Gives the fractions 0.5, 0.55, 0.45 and so on out to 0.9 and 0.1, 17 in all. The order
  // matters, since place_well() takes the first place that fits.
  for (int k = 0; k <= 8; ++k) {
    along.push_back(0.5f + 0.05f * static_cast<float>(k));
    if (k > 0) along.push_back(0.5f - 0.05f * static_cast<float>(k));
  }
  // Offers up to 17 * 3 * 2 = 102 places, the preferred ones first, until `take` returns true.
  // `take` gets the label's rectangle and the point on the arrow it belongs to.
  const auto candidates = [&](std::size_t i,
                              const std::function<bool(const GraphRect&, GraphPoint)>& take) {
    const GraphArrow& a = g.arrows[i];
    const float w = measure(a.event) + 6, h = text_height + 2;
    for (const float t : along) {
      GraphPoint nrm;
      const GraphPoint p = point_along(a.path, t, nrm);
      for (const float off : {3.0f, 10.0f, 18.0f}) {
        // The rectangle's half size as seen along the normal, plus the gap, so the label clears
        // the line by `off` at any slope. Beside a level arrow that is h / 2 + off, beside an
        // upright one w / 2 + off.
        const float extent = std::abs(nrm.x) * w / 2 + std::abs(nrm.y) * h / 2 + off;
        for (const float sign : {1.0f, -1.0f}) {
          const GraphPoint c{p.x + nrm.x * extent * sign, p.y + nrm.y * extent * sign};
          if (take({c.x - w / 2, c.y - h / 2, w, h}, p)) return;
        }
      }
    }
  };
  // The best place of strictness `least` or better; false, changing nothing, when none.
  const auto place_well = [&](std::size_t i, int least) {
    // All places are tried at strictness 2 before any at 1, so a farther place that clearly
    // belongs to its arrow beats a nearer one that does not.
    for (int strictness = 2; strictness >= least; --strictness) {
      bool found = false;
      candidates(i, [&](const GraphRect& r, GraphPoint p) {
        if (!free_of(r, i, strictness)) return false;
        g.arrows[i].label = r;
        g.arrows[i].anchor = p;
        // Returning true ends the search, so the label and anchor just written are the ones kept.
        return found = true;
      });
      if (found) {
        has[i] = true;
        level[i] = strictness;
        return true;
      }
    }
    return false;
  };
  std::vector<std::size_t> order(count);
  for (std::size_t i = 0; i < count; ++i) order[i] = i;
  // The stable sort leaves arrows of equal length in their original order, so the same machine is
  // laid out the same way each time.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
    return path_length(g.arrows[x].path) < path_length(g.arrows[y].path);
  });
  for (const std::size_t i : order) {
    if (place_well(i, 1)) continue;
    GraphArrow& a = g.arrows[i];
    int fewest = std::numeric_limits<int>::max();
    // Always returns false so that every place is seen. The strict comparison keeps the earliest,
    // and so preferred, of places that cross equally many arrows.
    candidates(i, [&](const GraphRect& r, GraphPoint p) {
      if (!free_of(r, i, 0)) return false;
      if (const int crossed = arrows_crossed(r, i); crossed < fewest) {
        fewest = crossed;
        a.label = r;
        a.anchor = p;
      }
      return false;
    });
    // Unchanged means that no place was even clear of boxes and names.
    if (fewest == std::numeric_limits<int>::max()) {
      // No room beside the arrow: stacked below its middle, clear of boxes and names.
      const float w = measure(a.event) + 6, h = text_height + 2;
      GraphPoint nrm;
      a.anchor = point_along(a.path, 0.5f, nrm);
      // Arrows are not considered here, only boxes and names. Those reach down only so far, so
      // moving down in steps of 4 must find room in the end.
      GraphRect r{std::max(0.0f, a.anchor.x - w / 2), a.anchor.y + 4, w, h};
      while (!free_of(r, i, 0)) r.y += 4;
      a.label = r;
      a.label_moved = true;
    }
    has[i] = true;
    level[i] = 0;
  }
  for (std::size_t i = 0; i < count; ++i) {
    // Only names left at level 0 get a second try; this covers those stacked below as well as
    // those lying across arrows.
    if (level[i] != 0) continue;
    for (std::size_t j = 0; j < count && level[i] == 0; ++j) {
      // Only a name that sits well is worth lifting. The trade must leave both at level 1 or
      // better, so j may drop from 2 to 1 but no further.
      if (j == i || level[j] < 1) continue;
      // Take j's name away, place i's well, then j's again; put both back if either fails.
      const GraphArrow keep_i = g.arrows[i], keep_j = g.arrows[j];
      const int level_j = level[j];
      // Both flags are cleared so that neither old label blocks the search for i's new place.
      has[i] = has[j] = false;
      if (place_well(i, 1)) {
        // The name now sits beside its arrow, so a leader line from the first pass no longer
        // applies.
        g.arrows[i].label_moved = false;
        // On success level[i] is above 0, which ends the inner loop at its next test.
        if (place_well(j, 1)) continue;
      }
      // Also needed when i found a place and j did not: by then place_well() has already
      // overwritten i's label, flag and level.
      g.arrows[i] = keep_i;
      g.arrows[j] = keep_j;
      has[i] = has[j] = true;
      level[i] = 0;
      level[j] = level_j;
    }
  }

  // Sizes the drawing last, when every box, label and path point is known, since bent arrows and
  // stacked names can reach beyond the grid of boxes.
  for (const GraphBox& b : g.boxes) {
    g.width = std::max(g.width, b.x + b.width + 6);
    g.height = std::max(g.height, b.y + b.height + kMarginY);
  }
  for (const GraphArrow& a : g.arrows) {
    g.width = std::max(g.width, a.label.x + a.label.width + 4);
    g.height = std::max(g.height, a.label.y + a.label.height + 4);
    for (const GraphPoint& p : a.path) {
      g.width = std::max(g.width, p.x + 4);
      g.height = std::max(g.height, p.y + 4);
    }
  }
  return g;
}

// [SECTION] Edits
EditResult add_state(EditModel& model, int component, const std::string& name) {
  MachineJson m;
  if (!load(model, component, m)) return no_machine();
  if (name.empty()) return EditResult::refused("a state needs a name");
  if (state_named(m, name))
    return EditResult::refused("the machine already has a state " + in_quotes(name));
  m.states.push_back({{"name", name}});
  // The first state added to a machine without a start becomes its start.
  if (m.start.empty()) m.start = name;
  return store(model, component, m, "add state " + name);
}

EditResult rename_state(EditModel& model, int component, const std::string& from,
                        const std::string& to) {
  MachineJson m;
  if (!load(model, component, m)) return no_machine();
  ojson* s = state_named(m, from);
  if (s == nullptr) return no_state(m, from);
  // Tested after the lookup, so an unknown name is refused even when both names are equal. Nothing
  // is stored for a rename that changes nothing.
  if (from == to) return {};
  if (to.empty()) return EditResult::refused("a state needs a name");
  if (state_named(m, to))
    return EditResult::refused("the machine already has a state " + in_quotes(to));
  (*s)["name"] = to;
  // Iterates over the values, which are the targets; event names are keys and stay. Renaming idle
  // to rest turns {"idle": "idle"} into {"idle": "rest"}.
  const auto retarget = [&](ojson& transitions) {
    for (auto& t : transitions) {
      if (t == from) t = to;
    }
  };
  for (ojson& st : m.states) {
    if (st.contains("transitions")) retarget(st["transitions"]);
  }
  retarget(m.global);
  // The start is held by name, so it has to follow the rename or it would point at no state.
  if (m.start == from) m.start = to;
  return store(model, component, m, "rename state " + from + " to " + to);
}

EditResult delete_state(EditModel& model, int component, const std::string& name) {
  MachineJson m;
  if (!load(model, component, m)) return no_machine();
  const auto it = std::find_if(m.states.begin(), m.states.end(),
                               [&](const ojson& s) { return s.value("name", "") == name; });
  if (it == m.states.end()) return no_state(m, name);
  m.states.erase(it);
  // Removes the transitions that lead into the deleted state; those leading out went with the
  // state itself. erase() returns the next iterator, so the loop steps forward only when it keeps
  // an entry.
  const auto drop_into = [&](ojson& transitions) {
    for (auto t = transitions.begin(); t != transitions.end();) {
      t = *t == name ? transitions.erase(t) : std::next(t);
    }
  };
  for (ojson& st : m.states) {
    if (st.contains("transitions")) {
      drop_into(st["transitions"]);
      // A state left without transitions loses the key instead of keeping an empty object.
      if (st["transitions"].empty()) st.erase("transitions");
    }
  }
  drop_into(m.global);
  // Runs after the erase, so states[0] is a state that remains. With none left the start becomes
  // empty, and add_state() then fills it again.
  if (m.start == name) m.start = m.states.empty() ? "" : m.states[0].value("name", "");
  return store(model, component, m, "delete state " + name);
}

EditResult set_start_state(EditModel& model, int component, const std::string& name) {
  MachineJson m;
  if (!load(model, component, m)) return no_machine();
  if (state_named(m, name) == nullptr) return no_state(m, name);
  m.start = name;
  return store(model, component, m, "start in " + name);
}

// An empty `from` means the global transitions, which apply to the machine and not to one state.
// The target is stored as given, without checking that such a state exists.
EditResult add_transition(EditModel& model, int component, const std::string& from,
                          const std::string& event, const std::string& target) {
  MachineJson m;
  if (!load(model, component, m)) return no_machine();
  ojson* s = nullptr;
  // `s` stays null for a global transition, and transitions_of() reads that as the global ones.
  // The lookup runs only for a named state.
  if (!from.empty() && (s = state_named(m, from)) == nullptr) return no_state(m, from);
  if (event.empty()) return EditResult::refused("a transition needs an event");
  ojson& t = transitions_of(m, s);
  // Events are the keys of the object, so each has one target. Without this check the assignment
  // below would silently replace the old one.
  if (t.contains(event)) {
    return EditResult::refused((from.empty() ? std::string("the machine") : in_quotes(from)) +
                               " already has a transition on " + in_quotes(event));
  }
  t[event] = target;
  return store(model, component, m,
               "transition " + (from.empty() ? "any" : from) + " -> " + target);
}

EditResult remove_transition(EditModel& model, int component, const std::string& from,
                             const std::string& event) {
  MachineJson m;
  if (!load(model, component, m)) return no_machine();
  ojson* s = nullptr;
  if (!from.empty() && (s = state_named(m, from)) == nullptr) return no_state(m, from);
  ojson& t = transitions_of(m, s);
  if (!t.contains(event)) return EditResult::refused("no transition on " + in_quotes(event));
  t.erase(event);
  // The global object may stay empty, since store() writes that field in any case; only a state
  // drops its key.
  if (s != nullptr && t.empty()) s->erase("transitions");
  return store(model, component, m, "remove transition on " + event);
}

EditResult change_transition(EditModel& model, int component, const std::string& from,
                             const std::string& event, const std::string& new_event,
                             const std::string& target) {
  MachineJson m;
  if (!load(model, component, m)) return no_machine();
  ojson* s = nullptr;
  if (!from.empty() && (s = state_named(m, from)) == nullptr) return no_state(m, from);
  ojson& t = transitions_of(m, s);
  if (!t.contains(event)) return EditResult::refused("no transition on " + in_quotes(event));
  if (new_event.empty()) return EditResult::refused("a transition needs an event");
  // Keeping the event is allowed, so that the target alone can be changed; only a clash with a
  // different entry is refused.
  if (new_event != event && t.contains(new_event)) {
    return EditResult::refused((from.empty() ? std::string("the machine") : in_quotes(from)) +
                               " already has a transition on " + in_quotes(new_event));
  }
  // A key cannot be renamed in place, so the object is built anew with the changed entry in the
  // old one's turn. `t` refers into `m`, so assigning to it below updates the machine that is
  // stored.
  ojson out = ojson::object();
  for (auto it = t.begin(); it != t.end(); ++it) {
    if (it.key() == event) {
      out[new_event] = target;
    } else {
      out[it.key()] = it.value();
    }
  }
  t = std::move(out);
  return store(
      model, component, m,
      "transition " + (from.empty() ? "any" : from) + " on " + new_event + " -> " + target);
}

EditResult add_action(EditModel& model, int component, const std::string& state,
                      const std::string& type) {
  MachineJson m;
  if (!load(model, component, m)) return no_machine();
  ojson* s = state_named(m, state);
  if (s == nullptr) return no_state(m, state);
  // The type is checked before anything is added, and the names of all registered types are
  // gathered for the suggestion.
  if (model.registry().find_action(type) == nullptr) {
    std::vector<std::string> names;
    for (const auto& a : model.registry().action_types()) names.push_back(a->name);
    return EditResult::refused("unknown state action " + in_quotes(type) +
                               did_you_mean(type, names));
  }
  // Inputs left out take the type's editor reset when the machine reads the action.
  if (!s->contains("actions")) (*s)["actions"] = ojson::array();
  (*s)["actions"].push_back({{"type", type}});
  return store(model, component, m, "add " + type + " to " + state);
}

EditResult remove_action(EditModel& model, int component, const std::string& state, int index) {
  MachineJson m;
  if (!load(model, component, m)) return no_machine();
  ojson* s = state_named(m, state);
  if (s == nullptr) return no_state(m, state);
  if (action_at(s, index) == nullptr)
    return EditResult::refused("no action " + std::to_string(index));
  // action_at() has already shown that this is an array and that the index lies in it, so the
  // erase below needs no check of its own.
  ojson& actions = (*s)["actions"];
  actions.erase(actions.begin() + index);
  // With its last action gone, the state loses the key as well.
  if (actions.empty()) s->erase("actions");
  return store(model, component, m, "remove an action of " + state);
}

EditResult set_action_input(EditModel& model, int component, const std::string& state, int index,
                            const std::string& input, const json& value, bool continue_drag) {
  MachineJson m;
  if (!load(model, component, m)) return no_machine();
  ojson* s = state_named(m, state);
  if (s == nullptr) return no_state(m, state);
  ojson* a = action_at(s, index);
  if (a == nullptr) return EditResult::refused("no action " + std::to_string(index));
  const ActionTypeInfo* t = model.registry().find_action(a->value("type", ""));
  // The input must be one that the action's type declares; the value itself is not checked here.
  // For a type the registry does not know, the refusal comes without suggestions.
  if (t == nullptr || t->input(input) == nullptr) {
    std::vector<std::string> names;
    if (t != nullptr) {
      for (const auto& in : t->inputs) names.push_back(in.name);
    }
    return EditResult::refused("no input " + in_quotes(input) + did_you_mean(input, names));
  }
  (*a)[input] = ojson::parse(value.dump());
  // `t` cannot be null here, because the refusal above returned. continue_drag is handed on to the
  // model; among the edits here only this one lets its caller set it.
  return store(model, component, m, "set " + t->name + "." + input, continue_drag);
}

EditResult add_variable(EditModel& model, int component, const std::string& name,
                        const std::string& kind) {
  MachineJson m;
  if (!load(model, component, m)) return no_machine();
  if (name.empty()) return EditResult::refused("a variable needs a name");
  ojson v = {{"name", name}, {"kind", kind}};
  // Two kinds need more than a name: an array starts with float elements, and an enum with a
  // single name.
  if (kind == "array") v["of"] = "float";
  if (kind == "enum") v["names"] = {"Value"};
  m.variables.push_back(std::move(v));
  return store(model, component, m, "add variable " + name);
}

EditResult remove_variable(EditModel& model, int component, const std::string& name) {
  MachineJson m;
  if (!load(model, component, m)) return no_machine();
  const auto it = std::find_if(m.variables.begin(), m.variables.end(),
                               [&](const ojson& v) { return v.value("name", "") == name; });
  if (it == m.variables.end()) return EditResult::refused("no variable " + in_quotes(name));
  m.variables.erase(it);
  return store(model, component, m, "remove variable " + name);
}

EditResult rename_variable(EditModel& model, int component, const std::string& from,
                           const std::string& to) {
  MachineJson m;
  if (!load(model, component, m)) return no_machine();
  bool found = false;
  for (ojson& v : m.variables) {
    // There is no early exit, so every variable of that name is renamed. Only the local copy
    // changes until store().
    if (v.value("name", "") == from) {
      v["name"] = to;
      found = true;
    }
  }
  if (!found) return EditResult::refused("no variable " + in_quotes(from));
  // Comes after the check for existence, so an unknown name is still refused; an unchanged name
  // stores nothing.
  if (from == to) return {};
  // Walks the whole states array, so references nested at any depth in an action's inputs follow
  // the new name.
  rename_var_refs(m.states, from, to);
  return store(model, component, m, "rename variable " + from + " to " + to);
}

EditResult set_variable_value(EditModel& model, int component, const std::string& name,
                              const json& value) {
  MachineJson m;
  if (!load(model, component, m)) return no_machine();
  for (ojson& v : m.variables) {
    if (v.value("name", "") == name) {
      // The first variable of that name takes the value, whatever its kind; nothing here compares
      // the two.
      v["value"] = ojson::parse(value.dump());
      return store(model, component, m, "set variable " + name);
    }
  }
  return EditResult::refused("no variable " + in_quotes(name));
}

// Reads the live machine and not its record, because the types are compared as FieldType. The
// result is empty when the component is no state machine.
std::vector<std::string> variables_for(const EditModel& model, int component,
                                       const FieldType& input_type) {
  std::vector<std::string> out;
  const StateMachine* machine = machine_at(model, component);
  if (machine == nullptr) return out;
  for (const auto& v : machine->variables()) {
    bool fits = false;
    // An input that picks a target accepts object references. One that names a variable accepts
    // any type when it states no element type, else only the same type. For other kinds of input
    // no variable fits.
    if (input_type.kind == FieldKind::Target) {
      fits = v->type.kind == FieldKind::ObjectRef;
    } else if (input_type.kind == FieldKind::VarRef) {
      fits = !input_type.element || same_variable_type(*input_type.element, v->type);
    }
    if (fits) out.push_back(v->name);
  }
  return out;
}

std::vector<MenuEntry> action_menu(const Registry& registry) {
  std::vector<MenuEntry> out;
  for (const auto& a : registry.action_types()) {
    // Types that cannot be created are left out of the menu.
    if (!a->create) continue;
    // A type without a menu path goes under "Other/" with its own name.
    out.push_back({a->menu_path.empty() ? "Other/" + a->name : a->menu_path, a->name});
  }
  // Sorting by the full path puts entries with the same leading part next to each other. The order
  // of entries with equal paths is not fixed.
  std::sort(out.begin(), out.end(),
            [](const MenuEntry& a, const MenuEntry& b) { return a.path < b.path; });
  return out;
}

}  // namespace p2d::editor
