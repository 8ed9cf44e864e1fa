// State machines in the editor: the selected machine as a graph (states as boxes, transitions
// as arrows labelled with their events, the start state and global transitions marked), and its
// edits: states, transitions, actions and their inputs, variables. Every edit rewrites the
// machine's fields as a scene file writes them and sets them through EditModel::set_fields, so
// the loader's own rules refuse what a file could not hold (a transition to a state that does
// not exist, an input naming a variable of another kind), and each edit is one undo step.
//
// Decisions: the graph is laid out in rows, in the machine's order of states, and the layout is
// not stored (a scene file holds no positions of states). Deleting a state deletes the
// transitions into it; deleting the start state makes the first remaining state the start.
// Renaming a state or a variable renames what names it (transitions, the start, inputs).
#pragma once

#include "editor/edit_model.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace p2d::editor {

struct MachineAction {
  std::string type;
  const ActionTypeInfo* info = nullptr;
  // Every input, the type's reset defaults where the file leaves one out: null (none), a
  // literal, or {"var": NAME}.
  nlohmann::ordered_json inputs;
};

struct MachineState {
  std::string name;
  std::vector<MachineAction> actions;
  std::vector<std::pair<std::string, std::string>> transitions;  // event, target state
};

struct MachineView {
  std::string name;
  std::string start;
  std::vector<MachineState> states;
  std::vector<std::pair<std::string, std::string>> global_transitions;
  nlohmann::ordered_json variables;  // [{"name", "kind", "value"...}] as the file writes them
};

// The machine of component `component` of the selected object (EditModel's index); false when
// that is no state machine.
bool machine_view(const EditModel& model, int component, MachineView& out);

// [SECTION] The graph
// Laid out in graph units (pixels of the window, y down): a box per state in rows in the
// machine's order, sized to the longest name; an arrow per transition as a line through points
// from its source box's border to its target's, bent around any box in its way, transitions
// between the same two states side by side, one to its own state as a loop on the box's right,
// global ones as short arrows from the left into their state; each event's name beside its
// arrow, clear of every box and every other name (along the arrow first, then on its other
// side, then stacked below where the arrow leaves no room, with a leader line).
struct GraphPoint {
  float x = 0, y = 0;
};
struct GraphRect {
  float x = 0, y = 0, width = 0, height = 0;
  bool overlaps(const GraphRect& o) const {
    return x < o.x + o.width && o.x < x + width && y < o.y + o.height && o.y < y + height;
  }
};
struct GraphBox : GraphRect {
  std::string state;
  bool start = false;
};
struct GraphArrow {
  int from = -1;  // index of the box, -1 for a global transition
  int to = 0;
  std::string event;
  std::vector<GraphPoint> path;  // the arrow's head at the last point
  GraphRect label;               // where the event's name goes
  GraphPoint anchor;             // the point of the path that the name belongs to
  bool label_moved = false;      // stacked away from its arrow: a leader line to `anchor`
};
struct MachineGraph {
  std::vector<GraphBox> boxes;
  std::vector<GraphArrow> arrows;
  float width = 0, height = 0;
};
// `text_width` measures a name as the window draws it (default: 7 units a character, the
// editor's font); `text_height` is a line's height.
MachineGraph layout_graph(const MachineView& machine,
                          const std::function<float(const std::string&)>& text_width = {},
                          float text_height = 13);

// [SECTION] Edits; `component` is the machine's index on the selected object.
EditResult add_state(EditModel& model, int component, const std::string& name);
EditResult rename_state(EditModel& model, int component, const std::string& from,
                        const std::string& to);
EditResult delete_state(EditModel& model, int component, const std::string& name);
EditResult set_start_state(EditModel& model, int component, const std::string& name);
// `from` empty: a global transition.
EditResult add_transition(EditModel& model, int component, const std::string& from,
                          const std::string& event, const std::string& target);
EditResult remove_transition(EditModel& model, int component, const std::string& from,
                             const std::string& event);
// The transition of `from` (empty: a global one) on `event` goes on `new_event` to `target`.
EditResult change_transition(EditModel& model, int component, const std::string& from,
                             const std::string& event, const std::string& new_event,
                             const std::string& target);
// An action of a registered type at the end of the state, with its editor reset.
EditResult add_action(EditModel& model, int component, const std::string& state,
                      const std::string& type);
EditResult remove_action(EditModel& model, int component, const std::string& state, int index);
// `value`: null for none, a literal as the file writes it, or {"var": NAME}.
EditResult set_action_input(EditModel& model, int component, const std::string& state, int index,
                            const std::string& input, const nlohmann::json& value,
                            bool continue_drag = false);
// A variable of `kind` ("float", "vec3", "object"...; arrays of floats and one-name enumerations
// to begin with) at its kind's default.
EditResult add_variable(EditModel& model, int component, const std::string& name,
                        const std::string& kind);
EditResult remove_variable(EditModel& model, int component, const std::string& name);
EditResult rename_variable(EditModel& model, int component, const std::string& from,
                           const std::string& to);
EditResult set_variable_value(EditModel& model, int component, const std::string& name,
                              const nlohmann::json& value);

// The machine's variables that an input of `input_type` (an action input's registered type)
// can name: those of its kind, any for an AnyVar, object variables for a target.
std::vector<std::string> variables_for(const EditModel& model, int component,
                                       const FieldType& input_type);
// The action types by menu path, for the add-action menu.
std::vector<MenuEntry> action_menu(const Registry& registry);

}  // namespace p2d::editor
