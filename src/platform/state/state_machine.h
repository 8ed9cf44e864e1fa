// State machines: a component whose states run state actions, with variables that the actions'
// inputs name, transitions by event name, global transitions that any state takes, and a log
// of its own. docs/state-machines.md describes the scene format and every rule below.
//
// [SECTION] Rules
// - start: the scene's start of the component (or an event that comes first) binds the inputs
//   to the variables, runs every action's preprocess once, then enters the start state.
// - passes: entry when a state is entered; then, while the state is current, the frame pass
//   every rendered frame and the late-frame and fixed-step passes if an action requested them,
//   to each action that has not finished, in the state's order. A pass goes to the state that
//   is current when it begins.
// - events: the current state's transition for the event is taken, else a global one, else
//   nothing happens (an empty event does nothing). The transition waits until the action that
//   sent the event returns; the rest of the state's actions get no further call in that pass.
//   While a transition waits, other events are dropped (and logged). Entering a state, also the
//   current one by its own or a global transition, starts its actions afresh.
// - FINISHED: once every action of the current state has finished (at once for a state without
//   actions), the machine sends it FINISHED, once per entry.
// - loops: at most kMaxTransitionsPerFrame transitions per machine in one frame; the next one is
//   cut with one warning that names the machine and the states of the loop (not those that led
//   into it), and the machine stays where it is until another event.
// - bindings: inputs are bound to the variables by name at the start, and again before the next
//   pass once the variables are set anew or a variable or an action is added.
// - edits: states, actions, transitions and variables do not change while a pass runs (such
//   calls are refused with an error); changing the states of a started machine starts it again
//   from its start state at the next pass.
// - an inactive or disabled machine gets no passes and takes no events; enabled again, it goes
//   on in its state.
#pragma once

#include "platform/core/log.h"
#include "platform/scene/component.h"
#include "platform/state/state_action.h"
#include "platform/state/state_data.h"
#include "platform/state/vars.h"

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace p2d {

class StateMachine;

inline constexpr const char* kFinishedEvent = "FINISHED";
inline constexpr int kMaxTransitionsPerFrame = 100;
// The machine's log keeps this many of its latest entries, and at most kMachineLogBytes of their
// texts and state names together (the oldest go first); a text or a state name longer than
// kMachineLogEntryBytes is cut (shorten_text), so that an event whose name is megabytes long,
// logged every frame, costs a few kilobytes.
inline constexpr std::size_t kMachineLogKept = 1000;
inline constexpr std::size_t kMachineLogBytes = std::size_t{1} << 20;       // 1 MiB
inline constexpr std::size_t kMachineLogEntryBytes = std::size_t{4} << 10;  // 4 KiB

using Transition = TransitionData;

struct MachineLogEntry {
  long frame = 0;   // the scene's frame
  double time = 0;  // seconds since the scene was loaded, at the start of that frame
  std::string state;
  LogLevel level = LogLevel::Info;
  std::string text;
};

class State {
 public:
  const std::string& name() const { return name_; }
  StateMachine& machine() const { return *machine_; }
  const std::vector<std::unique_ptr<StateAction>>& actions() const { return actions_; }
  const std::vector<Transition>& transitions() const { return transitions_; }
  // Where the state stands in its scene file; empty for a state made in code.
  const std::string& source() const { return source_; }

  // Adds an action; a registered type gets the inputs of its editor reset. nullptr while the
  // machine runs a pass.
  template <class T>
  T* add_action();
  // A transition to the state named `target` on `event`; false while a pass runs, for an empty
  // event and for an event that already has one.
  bool add_transition(std::string event, std::string target);

 private:
  friend class StateMachine;
  StateMachine* machine_ = nullptr;
  std::string name_;
  std::string source_;
  std::vector<std::unique_ptr<StateAction>> actions_;
  std::vector<Transition> transitions_;
  bool finished_sent_ = false;
  // The state each transition goes to, found by name once for each version of the machine's
  // definition (StateMachine::targets) rather than at every transition.
  mutable std::vector<State*> targets_;
  mutable unsigned long targets_version_ = 0;
};

class StateMachine final : public Component {
 public:
  StateMachine();
  ~StateMachine() override;

  // [SECTION] Definition
  const std::string& name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }
  // The name, or the owner's path when the machine has none: how logs name the machine.
  std::string display_name() const;
  /// Whether the machine's own log records entries. Default false.
  bool logging() const { return logging_; }
  void set_logging(bool on) { logging_ = on; }

  // A variable of `type` starting at `initial` (its kind's default when that is not of the
  // kind); nullptr for an empty or taken name, or while a pass runs.
  Variable* add_variable(std::string name, FieldType type, Value initial = {});
  Variable* variable(std::string_view name) const;
  const std::vector<std::unique_ptr<Variable>>& variables() const { return variables_; }
  // Sets a variable when the value is of its kind; false otherwise.
  bool set_value(std::string_view variable, const Value& v);

  // nullptr for an empty or taken name, or while a pass runs.
  State* add_state(std::string name);
  State* find_state(std::string_view name) const;
  const std::vector<std::unique_ptr<State>>& states() const { return states_; }
  bool add_global_transition(std::string event, std::string target);
  const std::vector<Transition>& global_transitions() const { return global_transitions_; }
  const std::string& start_state() const { return start_; }
  void set_start_state(std::string name) { start_ = std::move(name); }

  // [SECTION] Running
  // Binds the inputs, preprocesses every action and enters the start state, once.
  void start();
  bool started() const { return started_; }
  // nullptr before the start, and for a machine without a start state.
  const State* current_state() const { return current_; }
  std::string current_state_name() const { return current_ ? current_->name() : std::string(); }
  // The public operation "SendEvent": hooks (buttons, triggers) drive the flow with it.
  void send_event(const std::string& event);
  // Transitions taken by events since the scene was loaded (entering the start state is none).
  long transition_count() const { return transitions_taken_; }
  // Every state entered during the scene's frame `frame` (Log::frame numbering), in order, the
  // start state's first entry included: a state entered and left in one frame shows here.
  std::vector<std::string> states_entered_in(long frame) const;
  bool late_frame_requested() const { return late_requested_; }
  bool fixed_step_requested() const { return fixed_requested_; }

  // [SECTION] The machine's own log
  // Records an entry while logging is on.
  void write_log(LogLevel level, std::string_view text);
  const std::deque<MachineLogEntry>& log_entries() const { return log_; }
  // Entries written so far; the log keeps the latest (kMachineLogKept, kMachineLogBytes).
  long log_written() const { return log_written_; }

  // [SECTION] Scene file values: the fields "variables", "states" and "global_transitions"
  FieldValue variables_value() const;
  bool set_variables_value(const FieldValue& v);
  FieldValue states_value() const;
  bool set_states_value(const FieldValue& v);
  FieldValue global_transitions_value() const;
  bool set_global_transitions_value(const FieldValue& v);

  // [SECTION] Call points
  void on_start() override;
  void on_fixed_step() override;
  void on_frame() override;
  void on_late_frame() override;
  void on_validate() override;

  // [SECTION] Engine internals, for State and StateAction
  StateAction* add_action(State& state, std::unique_ptr<StateAction> action, std::type_index type);
  void request_passes(bool late_frame, bool fixed_step);

 private:
  friend class State;
  friend class StateAction;
  enum class Pass { Enter, Frame, LateFrame, FixedStep };
  bool refuse_edit(std::string_view what);
  void clear_definition();
  void bind();
  void ensure_bound();
  void run_pass(Pass pass);
  // The pass's call on each action of `s` that has not finished; false once the machine is gone.
  template <void (StateAction::*Call)()>
  bool run_actions(State& s);
  // The component's scene, read through its object only once: a pass over a thousand machines
  // (and every action asking for the frame's time) would otherwise read each machine's object.
  Scene& own_scene() {
    if (scene_ == nullptr) scene_ = &scene();
    return *scene_;
  }
  void take_transitions();
  State* transition_for(const State& from, std::string_view event) const;
  // The states that the transitions of `list` go to (nullptr for a name the machine does not
  // have), kept in `cache` while the states and transitions stay as they were.
  const std::vector<State*>& targets(const std::vector<Transition>& list,
                                     std::vector<State*>& cache, unsigned long& version) const;
  // The states of the loop that the transitions of this frame went round, in the machine's order.
  std::vector<const State*> loop_states() const;
  std::string source_or_name(const StateAction& a) const;

  std::string name_;
  bool logging_ = false;
  std::vector<std::unique_ptr<Variable>> variables_;
  std::vector<std::unique_ptr<State>> states_;
  std::vector<Transition> global_transitions_;
  std::string start_;
  // Counts the changes of the states and of the transitions, for the targets kept.
  unsigned long definition_version_ = 1;
  mutable std::vector<State*> global_targets_;
  mutable unsigned long global_targets_version_ = 0;

  Scene* scene_ = nullptr;  // own_scene()
  State* current_ = nullptr;
  State* pending_ = nullptr;  // the state a transition waits to enter
  std::string pending_event_;
  bool started_ = false;
  bool bound_ = false;
  bool busy_ = false;  // a pass or preprocessing runs
  bool late_requested_ = false;
  bool fixed_requested_ = false;
  long transitions_taken_ = 0;
  long count_frame_ = -1;  // the frame whose transitions frame_transitions_ counts
  int frame_transitions_ = 0;
  std::vector<const State*> frame_states_;  // every entry of that frame, in order
  std::deque<MachineLogEntry> log_;
  std::size_t log_bytes_ = 0;  // of the texts and state names kept
  long log_written_ = 0;
};

template <class T>
T* State::add_action() {
  return static_cast<T*>(machine_->add_action(*this, std::make_unique<T>(), typeid(T)));
}

}  // namespace p2d
