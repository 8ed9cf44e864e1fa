#include "editor/machine_edit.h"

#include "platform/core/text.h"
#include "platform/io/read_context.h"
#include "platform/io/state_codecs.h"
#include "platform/state/action_type.h"
#include "platform/state/state_machine.h"
#include "platform/state/value.h"

#include <algorithm>
#include <cmath>

namespace p2d::editor {

using json = nlohmann::json;
using ojson = nlohmann::ordered_json;

namespace {

// The machine's four fields as the file writes them.
struct MachineJson {
  ojson variables = ojson::array();
  std::string start;
  ojson states = ojson::array();
  ojson global = ojson::object();
};

StateMachine* machine_at(const EditModel& model, int component) {
  const SceneObject* o = model.selected();
  if (o == nullptr || component < 0) return nullptr;
  const std::vector<Component*> comps = EditModel::components_of(*o);
  if (static_cast<std::size_t>(component) >= comps.size()) return nullptr;
  return dynamic_cast<StateMachine*>(comps[static_cast<std::size_t>(component)]);
}

bool load(const EditModel& model, int component, MachineJson& out) {
  if (machine_at(model, component) == nullptr) return false;
  const ojson r = model.record_of(component);
  if (r.contains("variables") && r["variables"].is_array()) out.variables = r["variables"];
  if (r.contains("start") && r["start"].is_string()) out.start = r["start"].get<std::string>();
  if (r.contains("states") && r["states"].is_array()) out.states = r["states"];
  if (r.contains("global_transitions") && r["global_transitions"].is_object()) {
    out.global = r["global_transitions"];
  }
  return true;
}

EditResult store(EditModel& model, int component, const MachineJson& m, const std::string& label,
                 bool continue_drag = false) {
  const auto plain = [](const ojson& o) { return json::parse(o.dump()); };
  return model.set_fields(component,
                          {{"variables", plain(m.variables)},
                           {"start", m.start},
                           {"states", plain(m.states)},
                           {"global_transitions", plain(m.global)}},
                          label, continue_drag);
}

ojson* state_named(MachineJson& m, const std::string& name) {
  for (ojson& s : m.states) {
    if (s.value("name", "") == name) return &s;
  }
  return nullptr;
}

EditResult no_machine() {
  return EditResult::refused("the selected component is no state machine");
}
EditResult no_state(const MachineJson& m, const std::string& name) {
  std::vector<std::string> names;
  for (const ojson& s : m.states) names.push_back(s.value("name", ""));
  return EditResult::refused("no state " + in_quotes(name) + did_you_mean(name, names));
}

// The transitions of a state (or the global ones) as an object, made when missing.
ojson& transitions_of(MachineJson& m, ojson* state) {
  if (state == nullptr) return m.global;
  if (!state->contains("transitions") || !(*state)["transitions"].is_object()) {
    (*state)["transitions"] = ojson::object();
  }
  return (*state)["transitions"];
}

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
    if (j.size() == 1 && j.contains("var") && j["var"] == from) {
      j["var"] = to;
      return;
    }
    for (auto& e : j) rename_var_refs(e, from, to);
  } else if (j.is_array()) {
    for (auto& e : j) rename_var_refs(e, from, to);
  }
}

}  // namespace

bool machine_view(const EditModel& model, int component, MachineView& out) {
  MachineJson m;
  if (!load(model, component, m)) return false;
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
        act.info = model.registry().find_action(act.type);
        act.inputs = act.info ? action_defaults(model.registry(), *act.info) : ojson::object();
        for (auto it = a.begin(); it != a.end(); ++it) {
          if (it.key() != "type") act.inputs[it.key()] = it.value();
        }
        st.actions.push_back(std::move(act));
      }
    }
    if (s.contains("transitions") && s["transitions"].is_object()) {
      for (auto it = s["transitions"].begin(); it != s["transitions"].end(); ++it) {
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

MachineGraph layout_graph(const MachineView& machine) {
  constexpr float kWidth = 100, kHeight = 32, kGapX = 44, kGapY = 40, kMargin = 30;
  MachineGraph g;
  const std::size_t n = machine.states.size();
  const std::size_t cols = n == 0 ? 1 : static_cast<std::size_t>(std::ceil(std::sqrt(double(n))));
  for (std::size_t i = 0; i < n; ++i) {
    GraphBox b;
    b.state = machine.states[i].name;
    b.x = kMargin + static_cast<float>(i % cols) * (kWidth + kGapX);
    b.y = kMargin + static_cast<float>(i / cols) * (kHeight + kGapY);
    b.width = kWidth;
    b.height = kHeight;
    b.start = b.state == machine.start;
    g.width = std::max(g.width, b.x + kWidth + kMargin);
    g.height = std::max(g.height, b.y + kHeight + kMargin);
    g.boxes.push_back(std::move(b));
  }
  const auto index_of = [&](const std::string& name) {
    for (std::size_t i = 0; i < n; ++i) {
      if (machine.states[i].name == name) return static_cast<int>(i);
    }
    return -1;
  };
  for (std::size_t i = 0; i < n; ++i) {
    for (const auto& [event, target] : machine.states[i].transitions) {
      const int to = index_of(target);
      if (to >= 0) g.arrows.push_back({static_cast<int>(i), to, event});
    }
  }
  for (const auto& [event, target] : machine.global_transitions) {
    const int to = index_of(target);
    if (to >= 0) g.arrows.push_back({-1, to, event});
  }
  return g;
}

EditResult add_state(EditModel& model, int component, const std::string& name) {
  MachineJson m;
  if (!load(model, component, m)) return no_machine();
  if (name.empty()) return EditResult::refused("a state needs a name");
  if (state_named(m, name))
    return EditResult::refused("the machine already has a state " + in_quotes(name));
  m.states.push_back({{"name", name}});
  if (m.start.empty()) m.start = name;
  return store(model, component, m, "add state " + name);
}

EditResult rename_state(EditModel& model, int component, const std::string& from,
                        const std::string& to) {
  MachineJson m;
  if (!load(model, component, m)) return no_machine();
  ojson* s = state_named(m, from);
  if (s == nullptr) return no_state(m, from);
  if (from == to) return {};
  if (to.empty()) return EditResult::refused("a state needs a name");
  if (state_named(m, to))
    return EditResult::refused("the machine already has a state " + in_quotes(to));
  (*s)["name"] = to;
  const auto retarget = [&](ojson& transitions) {
    for (auto& t : transitions) {
      if (t == from) t = to;
    }
  };
  for (ojson& st : m.states) {
    if (st.contains("transitions")) retarget(st["transitions"]);
  }
  retarget(m.global);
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
  const auto drop_into = [&](ojson& transitions) {
    for (auto t = transitions.begin(); t != transitions.end();) {
      t = *t == name ? transitions.erase(t) : std::next(t);
    }
  };
  for (ojson& st : m.states) {
    if (st.contains("transitions")) {
      drop_into(st["transitions"]);
      if (st["transitions"].empty()) st.erase("transitions");
    }
  }
  drop_into(m.global);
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

EditResult add_transition(EditModel& model, int component, const std::string& from,
                          const std::string& event, const std::string& target) {
  MachineJson m;
  if (!load(model, component, m)) return no_machine();
  ojson* s = nullptr;
  if (!from.empty() && (s = state_named(m, from)) == nullptr) return no_state(m, from);
  if (event.empty()) return EditResult::refused("a transition needs an event");
  ojson& t = transitions_of(m, s);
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
  if (s != nullptr && t.empty()) s->erase("transitions");
  return store(model, component, m, "remove transition on " + event);
}

EditResult add_action(EditModel& model, int component, const std::string& state,
                      const std::string& type) {
  MachineJson m;
  if (!load(model, component, m)) return no_machine();
  ojson* s = state_named(m, state);
  if (s == nullptr) return no_state(m, state);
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
  ojson& actions = (*s)["actions"];
  actions.erase(actions.begin() + index);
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
  if (t == nullptr || t->input(input) == nullptr) {
    std::vector<std::string> names;
    if (t != nullptr) {
      for (const auto& in : t->inputs) names.push_back(in.name);
    }
    return EditResult::refused("no input " + in_quotes(input) + did_you_mean(input, names));
  }
  (*a)[input] = ojson::parse(value.dump());
  return store(model, component, m, "set " + t->name + "." + input, continue_drag);
}

EditResult add_variable(EditModel& model, int component, const std::string& name,
                        const std::string& kind) {
  MachineJson m;
  if (!load(model, component, m)) return no_machine();
  if (name.empty()) return EditResult::refused("a variable needs a name");
  ojson v = {{"name", name}, {"kind", kind}};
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
    if (v.value("name", "") == from) {
      v["name"] = to;
      found = true;
    }
  }
  if (!found) return EditResult::refused("no variable " + in_quotes(from));
  if (from == to) return {};
  rename_var_refs(m.states, from, to);
  return store(model, component, m, "rename variable " + from + " to " + to);
}

EditResult set_variable_value(EditModel& model, int component, const std::string& name,
                              const json& value) {
  MachineJson m;
  if (!load(model, component, m)) return no_machine();
  for (ojson& v : m.variables) {
    if (v.value("name", "") == name) {
      v["value"] = ojson::parse(value.dump());
      return store(model, component, m, "set variable " + name);
    }
  }
  return EditResult::refused("no variable " + in_quotes(name));
}

std::vector<std::string> variables_for(const EditModel& model, int component,
                                       const FieldType& input_type) {
  std::vector<std::string> out;
  const StateMachine* machine = machine_at(model, component);
  if (machine == nullptr) return out;
  for (const auto& v : machine->variables()) {
    bool fits = false;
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
    if (!a->create) continue;
    out.push_back({a->menu_path.empty() ? "Other/" + a->name : a->menu_path, a->name});
  }
  std::sort(out.begin(), out.end(),
            [](const MenuEntry& a, const MenuEntry& b) { return a.path < b.path; });
  return out;
}

}  // namespace p2d::editor
