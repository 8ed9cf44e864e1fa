#include "platform/state/state_machine.h"

#include "platform/core/text.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"

#include <algorithm>

namespace p2d {

namespace {

// True for an empty list, as std::all_of is, so a state without actions counts as finished as
// early as its entry pass.
bool all_finished(const State& s) {
  return std::all_of(s.actions().begin(), s.actions().end(),
                     [](const auto& a) { return a->finished(); });
}

// Event names are short ("go", "FINISHED"), and compared at every event: a loop here costs less
// than a call of the library's memcmp for a few bytes.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// Gives null when v holds no structured value, when the pointer in it is empty, or when the value
// is of a type other than T. The setters below return false on null before they change anything.
template <class T>
const T* structured_as(const FieldValue& v) {
  const auto* p = v.get_if<std::shared_ptr<const StructuredValue>>();
  return p && *p ? dynamic_cast<const T*>(p->get()) : nullptr;
}

}  // namespace

bool State::add_transition(std::string event, std::string target) {
  if (machine_->busy_ && machine_->refuse_edit("add a transition")) return false;
  if (event.empty()) return false;
  for (const Transition& t : transitions_) {
    if (t.event == event) return false;
  }
  transitions_.push_back({std::move(event), std::move(target)});
  ++machine_->definition_version_;
  return true;
}

// Until an action asks for them, the late-frame and fixed-step call points do nothing, and the
// scene need not call them (see request_passes).
StateMachine::StateMachine() {
  set_skips_late_frame(true);
  set_skips_fixed_step(true);
}
StateMachine::~StateMachine() = default;

std::string StateMachine::display_name() const {
  if (!name_.empty()) return name_;
  return is_alive() ? object().path() : std::string("state machine");
}

// Returns true when the edit must not happen, and logs why. The guard matters because the passes
// hold plain pointers to states and walk their action lists: an action that replaced these in the
// middle of a call would pull them from under the loop.
bool StateMachine::refuse_edit(std::string_view what) {
  if (!busy_) return false;
  scene().log().error(
      display_name() + ": cannot " + std::string(what) + " while the machine runs its actions",
      this);
  return true;
}

// [SECTION] Definition

Variable* StateMachine::add_variable(std::string name, FieldType type, Value initial) {
  if (refuse_edit("add a variable") || name.empty() || variable(name) != nullptr) return nullptr;
  auto v = std::make_unique<Variable>();
  v->name = std::move(name);
  // The initial value is checked against type before type is moved from on the next line, so these
  // two lines must keep their order.
  v->value = holds_type(initial, type) ? std::move(initial) : default_value(type);
  v->type = std::move(type);
  variables_.push_back(std::move(v));
  // An input may name this variable already and have been bound without it, so the next pass has
  // to bind again.
  bound_ = false;
  return variables_.back().get();
}

Variable* StateMachine::variable(std::string_view name) const {
  for (const auto& v : variables_) {
    if (v->name == name) return v.get();
  }
  return nullptr;
}

// Allowed during a pass, unlike the edits around it. It writes into the existing Variable and
// leaves the list as it is, so bound inputs keep pointing at the right object.
bool StateMachine::set_value(std::string_view name, const Value& value) {
  Variable* v = variable(name);
  if (v == nullptr || !holds_type(value, v->type)) return false;
  v->value = value;
  return true;
}

State* StateMachine::add_state(std::string name) {
  if (refuse_edit("add a state") || name.empty() || find_state(name) != nullptr) return nullptr;
  auto s = std::make_unique<State>();
  s->machine_ = this;
  s->name_ = std::move(name);
  states_.push_back(std::move(s));
  ++definition_version_;
  return states_.back().get();
}

State* StateMachine::find_state(std::string_view name) const {
  for (const auto& s : states_) {
    if (s->name_ == name) return s.get();
  }
  return nullptr;
}

bool StateMachine::add_global_transition(std::string event, std::string target) {
  if (refuse_edit("add a transition") || event.empty()) return false;
  for (const Transition& t : global_transitions_) {
    if (t.event == event) return false;
  }
  global_transitions_.push_back({std::move(event), std::move(target)});
  ++definition_version_;
  return true;
}

StateAction* StateMachine::add_action(State& state, std::unique_ptr<StateAction> action,
                                      std::type_index type) {
  if (refuse_edit("add an action") || &state.machine() != this) return nullptr;
  const ActionTypeInfo* info = is_alive() ? scene().registry().find_action(type) : nullptr;
  if (info != nullptr) {
    // As an action added in the editor: its inputs from the reset, its working state as built.
    if (const auto defaults = info->create_reset()) copy_inputs(*info, *defaults, *action);
  } else {
    action->reset();
  }
  action->machine_ = this;
  action->state_ = &state;
  action->type_ = info;
  state.actions_.push_back(std::move(action));
  StateAction* a = state.actions_.back().get();
  bound_ = false;
  // A machine that has started prepared its actions already: this one is prepared now.
  if (started_) {
    busy_ = true;
    const StateAction::Running running(*a);
    a->preprocess();
    busy_ = false;
  }
  return a;
}

std::vector<std::string> StateMachine::states_entered_in(long frame) const {
  std::vector<std::string> out;
  if (frame != count_frame_) return out;
  for (const State* s : frame_states_) out.push_back(s->name());
  return out;
}

void StateMachine::clear_definition() {
  states_.clear();
  global_transitions_.clear();
  ++definition_version_;
  current_ = nullptr;
  pending_ = nullptr;
  pending_event_.clear();
  frame_states_.clear();
  started_ = false;
  bound_ = false;
}

// [SECTION] Scene file values

FieldValue StateMachine::variables_value() const {
  auto data = std::make_shared<VariablesData>();
  for (const auto& v : variables_) {
    data->variables.push_back({v->name, v->type, to_field_value(v->value)});
  }
  return FieldValue(std::shared_ptr<const StructuredValue>(std::move(data)));
}

bool StateMachine::set_variables_value(const FieldValue& v) {
  const auto* data = structured_as<VariablesData>(v);
  if (data == nullptr || refuse_edit("change the variables")) return false;
  // This frees the variables that bound inputs point to, so bound_ is cleared along with it.
  // started_ and current_ are untouched: a running machine stays in its state and reads the new
  // variables after the next binding.
  variables_.clear();
  bound_ = false;
  for (const VariableData& d : data->variables) add_variable(d.name, d.type, to_value(d.value));
  return true;
}

FieldValue StateMachine::states_value() const {
  auto data = std::make_shared<StatesData>();
  for (const auto& s : states_) {
    StateData sd;
    sd.name = s->name_;
    sd.transitions = s->transitions_;
    sd.source = s->source_;
    for (const auto& a : s->actions_) {
      if (a->type_ == nullptr || !a->type_->create) continue;  // made in code, not registered
      std::unique_ptr<StateAction> copy = a->type_->create();
      copy_inputs(*a->type_, *a, *copy);
      // An input naming a variable the machine does not have now, or one of another kind (its
      // variables set anew by code), reads as none: so it is saved, since a file naming it
      // would not load.
      for (const auto& reach : a->type_->var_inputs) {
        reach(*copy, [&](VarBase& input) {
          if (!input.uses_variable()) return;
          Variable* v = variable(input.variable_name());
          if (v == nullptr || (!input.any_kind() && !same_variable_type(input.type(), v->type))) {
            input.set_none();
          }
        });
      }
      sd.actions.push_back(
          {a->type_, std::shared_ptr<const StateAction>(std::move(copy)), a->source_});
    }
    data->states.push_back(std::move(sd));
  }
  return FieldValue(std::shared_ptr<const StructuredValue>(std::move(data)));
}

bool StateMachine::set_states_value(const FieldValue& v) {
  const auto* data = structured_as<StatesData>(v);
  if (data == nullptr || refuse_edit("change the states")) return false;
  std::vector<Transition> global = std::move(global_transitions_);
  clear_definition();
  global_transitions_ = std::move(global);
  for (const StateData& sd : data->states) {
    auto s = std::make_unique<State>();
    s->machine_ = this;
    s->name_ = sd.name;
    s->source_ = sd.source;
    s->transitions_ = sd.transitions;
    for (const ActionData& ad : sd.actions) {
      if (ad.type == nullptr || !ad.type->create || !ad.inputs) continue;
      std::unique_ptr<StateAction> a = ad.type->create();
      copy_inputs(*ad.type, *ad.inputs, *a);
      a->machine_ = this;
      a->state_ = s.get();
      a->type_ = ad.type;
      a->source_ = ad.source;
      s->actions_.push_back(std::move(a));
    }
    states_.push_back(std::move(s));
  }
  ++definition_version_;
  return true;
}

FieldValue StateMachine::global_transitions_value() const {
  auto data = std::make_shared<TransitionsData>();
  data->transitions = global_transitions_;
  return FieldValue(std::shared_ptr<const StructuredValue>(std::move(data)));
}

bool StateMachine::set_global_transitions_value(const FieldValue& v) {
  const auto* data = structured_as<TransitionsData>(v);
  if (data == nullptr || refuse_edit("change the transitions")) return false;
  global_transitions_ = data->transitions;
  ++definition_version_;
  return true;
}

// [SECTION] Running

void StateMachine::bind() {
  bound_ = true;
  for (const auto& s : states_) {
    for (const auto& a : s->actions_) {
      // Without type information there is no list of variable inputs to walk, so such an action is
      // passed over.
      if (a->type_ == nullptr) continue;
      for (const auto& reach : a->type_->var_inputs) {
        reach(*a, [&](VarBase& input) {
          if (!input.uses_variable()) return;
          Variable* v = variable(input.variable_name());
          if (input.bind(v)) return;
          // Only a machine made in code gets here: scene files are checked when they load.
          scene().log().once(
              LogLevel::Error, this,
              display_name() + ": " + std::string(a->type_name()) + " in state " +
                  in_quotes(s->name_) + " names the variable " + in_quotes(input.variable_name()) +
                  (v ? ", of kind " + variable_type_text(v->type) + ", which the input cannot take"
                     : ", which the machine does not have") +
                  "; the input reads as none");
        });
      }
    }
  }
}

void StateMachine::ensure_bound() {
  // Variables replaced since the last binding (the "variables" field set anew, a variable or an
  // action added): inputs would still point at the old ones, which are gone.
  if (!bound_) bind();
}

void StateMachine::request_passes(bool late_frame, bool fixed_step) {
  late_requested_ |= late_frame;
  fixed_requested_ |= fixed_step;
  set_skips_late_frame(!late_requested_);
  set_skips_fixed_step(!fixed_requested_);
}

void StateMachine::start() {
  if (started_ || busy_ || !is_alive()) return;
  Scene::DeferFrees keep(scene());
  started_ = true;
  late_requested_ = fixed_requested_ = false;
  set_skips_late_frame(true);
  set_skips_fixed_step(true);
  current_ = pending_ = nullptr;
  bind();
  busy_ = true;
  for (std::size_t i = 0; i < states_.size(); ++i) {
    State& s = *states_[i];
    for (std::size_t k = 0; k < s.actions_.size(); ++k) {
      const StateAction::Running running(*s.actions_[k]);
      s.actions_[k]->preprocess();
      if (!is_alive()) return;
    }
  }
  busy_ = false;
  if (states_.empty()) return;
  State* first = find_state(start_);
  if (first == nullptr) {
    scene().log().once(LogLevel::Error, this,
                       display_name() + ": " +
                           (start_.empty() ? std::string("no start state is set")
                                           : "the start state " + in_quotes(start_) +
                                                 " is not one of its states") +
                           "; the machine does nothing");
    return;
  }
  pending_ = first;
  pending_event_.clear();
  take_transitions();
}

std::vector<const State*> StateMachine::loop_states() const {
  // The loop begins where the first state that the frame entered twice was entered first; the
  // states before it (a lead-in, often the start state) are not part of the loop. Without a
  // repeat (a chain of distinct states) every state entered is named. The states are named in
  // the machine's order, so that the same loop cut again gives the same warning.
  const std::vector<const State*>& entered = frame_states_;
  auto begin = entered.begin();
  for (auto k = entered.begin(); k != entered.end(); ++k) {
    // Searches only the entries before k, and gives k itself when the state is new. For the
    // entries S, A, B, A the last A is found at index 1, so the loop begins there: A and B are
    // named, S is not.
    const auto first = std::find(entered.begin(), k, *k);
    if (first != k) {
      begin = first;
      break;
    }
  }
  std::vector<const State*> loop;
  // Walking states_ instead of the entries names each state once, however many times the loop went
  // round.
  for (const auto& s : states_) {
    if (std::find(begin, entered.end(), s.get()) != entered.end()) loop.push_back(s.get());
  }
  return loop;
}

const std::vector<State*>& StateMachine::targets(const std::vector<Transition>& list,
                                                 std::vector<State*>& cache,
                                                 unsigned long& version) const {
  if (version != definition_version_) {
    cache.clear();
    for (const Transition& t : list) cache.push_back(find_state(t.target));
    version = definition_version_;
  }
  return cache;
}

State* StateMachine::transition_for(const State& from, std::string_view event) const {
  const auto find = [&](const std::vector<Transition>& list) -> std::size_t {
    for (std::size_t k = 0; k < list.size(); ++k) {
      if (same_name(list[k].event, event)) return k;
    }
    return list.size();
  };
  const std::vector<Transition>* list = &from.transitions_;
  std::size_t k = find(*list);
  State* to = nullptr;
  if (k < list->size()) {
    to = targets(*list, from.targets_, from.targets_version_)[k];
  } else {
    list = &global_transitions_;
    k = find(*list);
    if (k == list->size()) return nullptr;
    to = targets(*list, global_targets_, global_targets_version_)[k];
  }
  if (to == nullptr) {
    // Only a machine made in code gets here: scene files are checked when they load.
    scene().log().once(LogLevel::Error, this,
                       display_name() + ": the transition on " + in_quotes(event) +
                           " names the state " + in_quotes((*list)[k].target) +
                           ", which the machine does not have");
  }
  return to;
}

void StateMachine::send_event(const std::string& event) {
  if (event.empty() || !is_alive()) return;  // an unset event does nothing
  // Log lines are made only while the machine keeps its log: some flows send an event in every
  // frame (a comparison every frame), and an ignored event then costs nothing.
  const auto note = [&](const char* what, const std::string& rest) {
    // A long name is cut here, so that the line still says what became of the event.
    if (logging_) {
      write_log(LogLevel::Info,
                "event " + in_quotes(shorten_text(event, kMachineLogEntryBytes / 4)) + what + rest);
    }
  };
  if (!is_active_and_enabled()) {
    note(" ignored: the machine is not active", "");
    return;
  }
  if (started_ && current_ != nullptr && pending_ == nullptr) {
    // The common case, with nothing made for it: a running machine looks for the transition.
    State* to = transition_for(*current_, event);
    if (to == nullptr) {
      if (logging_) note(" has no transition from ", in_quotes(current_->name_));
      return;
    }
    pending_ = to;
    pending_event_ = event;
    if (!busy_) {
      Scene::DeferFrees keep(scene());
      take_transitions();
    }
    return;
  }
  Scene::DeferFrees keep(scene());
  if (!started_) {
    start();
    if (!is_alive() || !is_active_and_enabled()) return;
  }
  if (current_ == nullptr) {
    note(" ignored: no state is entered yet", "");
    return;
  }
  if (pending_ != nullptr) {
    if (logging_) {
      note(" dropped: already leaving ",
           in_quotes(current_->name_) + " for " + in_quotes(pending_->name_));
    }
    return;
  }
  State* to = transition_for(*current_, event);
  if (to == nullptr) {
    if (logging_) note(" has no transition from ", in_quotes(current_->name_));
    return;
  }
  pending_ = to;
  pending_event_ = event;
  // During a pass the transition waits for the action that sent the event to return.
  if (!busy_) take_transitions();
}

void StateMachine::take_transitions() {
  while (pending_ != nullptr && is_alive()) {
    if (!is_active_and_enabled()) {
      write_log(LogLevel::Info, "the transition to " + in_quotes(pending_->name_) +
                                    " is not taken: the machine was switched off");
      pending_ = nullptr;
      pending_event_.clear();
      return;
    }
    const long frame = scene().time().frame;
    if (frame != count_frame_) {
      count_frame_ = frame;
      frame_transitions_ = 0;
      frame_states_.clear();
    }
    if (frame_transitions_ >= kMaxTransitionsPerFrame) {
      std::string loop;
      for (const State* s : loop_states()) loop += (loop.empty() ? "" : ", ") + in_quotes(s->name_);
      const std::string text = display_name() + ": " + std::to_string(kMaxTransitionsPerFrame) +
                               " transitions in one frame; the loop through " + loop +
                               " is cut and the machine stays in " + in_quotes(current_->name_);
      scene().log().once(LogLevel::Warning, this, text);
      write_log(LogLevel::Error, text);
      pending_ = nullptr;
      pending_event_.clear();
      return;
    }
    if (current_ != nullptr) {
      // The exit pass of the state left, while the transition is still pending: an event sent
      // from it is dropped, as during any transition.
      State* left = current_;
      ensure_bound();
      busy_ = true;
      for (std::size_t i = 0; i < left->actions_.size(); ++i) {
        const StateAction::Running running(*left->actions_[i]);
        left->actions_[i]->on_exit();
        if (!is_alive()) return;
      }
      busy_ = false;
      if (!is_active_and_enabled()) continue;  // switched off by an exit: not taken
    }
    ++frame_transitions_;
    State* to = pending_;
    const std::string event = std::move(pending_event_);
    pending_ = nullptr;
    pending_event_.clear();
    const State* from = current_;
    if (!event.empty()) ++transitions_taken_;
    frame_states_.push_back(to);
    current_ = to;
    for (const auto& a : to->actions_) a->finished_ = false;
    to->finished_sent_ = false;
    if (logging_) {
      write_log(LogLevel::Info, from == nullptr
                                    ? "entered " + in_quotes(to->name_) + " (start)"
                                    : in_quotes(from->name_) + " -> " + in_quotes(to->name_) +
                                          " on " + in_quotes(event));
    }
    run_pass(Pass::Enter);
  }
}

void StateMachine::run_pass(Pass pass) {
  State* s = current_;
  if (s == nullptr || pending_ != nullptr) return;
  ensure_bound();
  // One loop for each pass, so that the call in it is the pass's own.
  bool alive = true;
  switch (pass) {
    case Pass::Enter:
      alive = run_actions<&StateAction::on_enter>(*s);
      break;
    case Pass::Frame:
      alive = run_actions<&StateAction::on_frame>(*s);
      break;
    case Pass::LateFrame:
      alive = run_actions<&StateAction::on_late_frame>(*s);
      break;
    case Pass::FixedStep:
      alive = run_actions<&StateAction::on_fixed_step>(*s);
      break;
  }
  if (!alive) return;
  if (pending_ == nullptr && current_ == s && !s->finished_sent_ && is_active_and_enabled() &&
      all_finished(*s)) {
    s->finished_sent_ = true;
    if (State* to = transition_for(*s, kFinishedEvent)) {
      pending_ = to;
      pending_event_ = kFinishedEvent;
    }
  }
}

template <void (StateAction::*Call)()>
bool StateMachine::run_actions(State& s) {
  busy_ = true;
  const std::size_t n = s.actions_.size();
  // Every action's first line asked for at once: the actions sit apart on the heap, and one
  // after the other each would wait for its own.
  for (std::size_t i = 0; i < n; ++i) __builtin_prefetch(s.actions_[i].get());
  if (n == 0) {
    busy_ = false;
    return true;
  }
  // One mark for the whole pass, moved to each action as it is called.
  StateAction::Running running(*s.actions_[0]);
  for (std::size_t i = 0; i < n; ++i) {
    StateAction& a = *s.actions_[i];
    if (a.finished_) continue;
    running.mark(a);
    (a.*Call)();
    if (!is_alive()) return false;
    // A transition waits, or the machine was switched off: the rest of the state waits too.
    if (pending_ != nullptr || !is_active_and_enabled()) break;
  }
  busy_ = false;
  return true;
}

// [SECTION] Call points

void StateMachine::on_start() { start(); }

void StateMachine::on_frame() {
  Scene::DeferFrees keep(own_scene());
  if (!started_) start();
  if (!is_alive()) return;
  run_pass(Pass::Frame);
  take_transitions();
}

void StateMachine::on_late_frame() {
  if (!started_ || !late_requested_) return;
  Scene::DeferFrees keep(own_scene());
  run_pass(Pass::LateFrame);
  take_transitions();
}

void StateMachine::on_fixed_step() {
  if (!started_ || !fixed_requested_) return;
  Scene::DeferFrees keep(own_scene());
  run_pass(Pass::FixedStep);
  take_transitions();
}

void StateMachine::write_log(LogLevel level, std::string_view text) {
  if (!logging_ || !is_alive()) return;
  MachineLogEntry e;
  e.frame = scene().time().frame;
  e.time = scene().time().since_load;
  e.state = shorten_text(current_state_name(), kMachineLogEntryBytes);
  e.level = level;
  e.text = shorten_text(text, kMachineLogEntryBytes);
  log_bytes_ += e.text.size() + e.state.size();
  log_.push_back(std::move(e));
  ++log_written_;
  while (log_.size() > kMachineLogKept || (log_bytes_ > kMachineLogBytes && log_.size() > 1)) {
    log_bytes_ -= log_.front().text.size() + log_.front().state.size();
    log_.pop_front();
  }
}

// [SECTION] The editor check
// Besides every action's own check, the ways a flow can stall without a message: an event an
// action sends that no transition of its state takes, a transition on an event that nothing can
// send, a setting that can never send its event, a target that cannot do what the action asks,
// and a state that no transition from the start leads to.

namespace {

void add_unique(std::vector<std::string>& to, const std::string& s) {
  if (std::find(to.begin(), to.end(), s) == to.end()) to.push_back(s);
}

// The events every Event input of `a` sends, by input name.
std::vector<std::pair<std::string, std::string>> events_of(const StateAction& a) {
  std::vector<std::pair<std::string, std::string>> out;
  if (a.type_info() == nullptr) return out;
  for (const InputInfo& in : a.type_info()->inputs) {
    if (in.type.kind != FieldKind::Event || !in.get) continue;
    const FieldValue value = in.get(a);
    const auto* event = value.get_if<std::string>();
    if (event != nullptr && !event->empty()) out.emplace_back(in.name, *event);
  }
  return out;
}

}  // namespace

void StateMachine::on_validate() {
  bind();
  Log& log = scene().log();
  if (states_.empty()) {
    log.warning(display_name() + ": the state machine has no states; it does nothing", this);
    return;
  }
  // The events that some transition takes, for the events that actions send.
  std::vector<std::string> taken = {kFinishedEvent};
  for (const auto& s : states_) {
    for (const Transition& t : s->transitions_) add_unique(taken, t.event);
  }
  for (const Transition& t : global_transitions_) add_unique(taken, t.event);

  // The events something can send: the machine's actions, and the hooks of the scene whose
  // listeners call SendEvent on it (it is the first machine of their object). A listener without
  // an argument passes its hook's own, which may be any event.
  std::vector<std::string> sendable = {kFinishedEvent};
  bool any_event = false;
  for (const auto& s : states_) {
    for (const auto& a : s->actions_) {
      for (const auto& [input, event] : events_of(*a)) add_unique(sendable, event);
    }
  }
  const Registry& reg = scene().registry();
  for (const Component* c : scene().components()) {
    const TypeInfo* type = c->is_alive() ? reg.type_of(*c) : nullptr;
    if (type == nullptr) continue;
    for (const FieldInfo* f : type->hook_fields) {
      for (const HookListenerDesc& l : f->hook(const_cast<Component&>(*c))->listeners()) {
        if (!l.target || l.operation != "SendEvent" || l.component_type != "StateMachine" ||
            l.target->get_component<StateMachine>() != this) {
          continue;
        }
        const auto* arg =
            l.has_argument && l.argument ? l.argument->get_if<std::string>() : nullptr;
        if (arg != nullptr) {
          add_unique(sendable, *arg);
        } else {
          any_event = true;
        }
      }
    }
  }

  for (const auto& s : states_) {
    // What this state takes: its own transitions, then the global ones.
    std::vector<std::string> here = {kFinishedEvent};
    for (const Transition& t : s->transitions_) add_unique(here, t.event);
    for (const Transition& t : global_transitions_) add_unique(here, t.event);
    for (const auto& a : s->actions_) {
      const std::string where =
          std::string(a->type_name()) + " in state " + in_quotes(s->name_) + ": ";
      const std::string problem = a->error_check();
      if (!problem.empty()) log.write(LogLevel::Error, where + problem, this, a->source_);
      if (const std::string stall = a->stall_check(); !stall.empty()) {
        log.write(LogLevel::Warning, where + stall, this, a->source_);
      }
      for (const auto& [input, event] : events_of(*a)) {
        if (std::find(here.begin(), here.end(), event) != here.end()) continue;
        const bool elsewhere = std::find(taken.begin(), taken.end(), event) != taken.end();
        log.write(LogLevel::Warning,
                  where + input + " sends " + in_quotes(event) +
                      (elsewhere ? ", which no transition of " + in_quotes(s->name_) +
                                       " (nor a global one) takes: the event is dropped there"
                                 : ", which no transition takes" + did_you_mean(event, taken)),
                  this, a->source_);
      }
      // A target named in the file that cannot do what the action asks of it.
      if (!problem.empty()) continue;
      std::vector<TargetNeed> needs;
      a->target_needs(needs);
      for (const TargetNeed& n : needs) {
        if (n.target == nullptr || n.target->uses_variable()) continue;
        SceneObject* o = n.target->is_none() ? nullptr : a->resolve(*n.target);
        // A template opened alone: the copying scene's object it stands for is not here.
        if (o != nullptr && o->placeholder()) continue;
        std::string why;
        if (o == nullptr) {
          why = std::string(n.input) + " is none: the action has nothing to work on";
        } else if (!n.component.empty() && o->get_component(n.component) == nullptr) {
          why = std::string(n.input) + " " + in_quotes(o->path()) + " has no " + n.component +
                ": the action has nothing to work on";
        }
        if (!why.empty()) log.write(LogLevel::Warning, where + why, this, a->source_);
      }
    }
    // Transitions on events that nothing sends.
    for (const Transition& t : s->transitions_) {
      if (any_event || std::find(sendable.begin(), sendable.end(), t.event) != sendable.end()) {
        continue;
      }
      log.write(LogLevel::Warning,
                "state " + in_quotes(s->name_) + ": the transition on " + in_quotes(t.event) +
                    " is never taken: no action, hook or FINISHED sends " + in_quotes(t.event) +
                    did_you_mean(t.event, sendable),
                this, s->source_);
    }
  }
  for (const Transition& t : global_transitions_) {
    if (any_event || std::find(sendable.begin(), sendable.end(), t.event) != sendable.end()) {
      continue;
    }
    log.write(LogLevel::Warning,
              display_name() + ": the global transition on " + in_quotes(t.event) +
                  " is never taken: no action, hook or FINISHED sends " + in_quotes(t.event) +
                  did_you_mean(t.event, sendable),
              this);
  }

  // States that no transition from the start leads to (a global transition leads from all).
  std::vector<const State*> reached;
  if (const State* first = find_state(start_)) reached.push_back(first);
  for (const Transition& t : global_transitions_) {
    const State* to = find_state(t.target);
    if (!reached.empty() && to && std::find(reached.begin(), reached.end(), to) == reached.end())
      reached.push_back(to);
  }
  for (std::size_t i = 0; i < reached.size(); ++i) {
    for (const Transition& t : reached[i]->transitions_) {
      const State* to = find_state(t.target);
      if (to && std::find(reached.begin(), reached.end(), to) == reached.end())
        reached.push_back(to);
    }
  }
  for (const auto& s : states_) {
    if (reached.empty() || std::find(reached.begin(), reached.end(), s.get()) != reached.end()) {
      continue;
    }
    log.write(LogLevel::Warning,
              "state " + in_quotes(s->name_) + " is never entered: no transition from the start " +
                  "state " + in_quotes(start_) + " leads to it",
              this, s->source_);
  }
}

}  // namespace p2d
