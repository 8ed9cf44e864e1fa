// Base of every state action: the work that a state of a state machine does. The machine calls
// the passes below (docs/state-machines.md):
//   reset         the editor's reset: the designer defaults of the inputs; a scene file sets the
//                 inputs it gives and the others keep these (the reset is not run again on load,
//                 so working state starts at its construction values)
//   preprocess    once, when the machine prepares its actions, before any state is entered; an
//                 action requests the late-frame or fixed-step pass here
//   on_enter      each time its state is entered
//   on_frame      every rendered frame while its state is active and it has not finished
//   on_late_frame after every component's frame work, as on_frame, if some action of the machine
//                 requested it
//   on_fixed_step in each fixed physics step, as on_frame, if some action of the machine
//                 requested it
//   on_exit       when a transition leaves its state (also into the same state again), to every
//                 action of that state, finished or not, before the next state is entered;
//                 events sent from it are dropped
//   error_check   the editor's check (puzzle2d validate): a non-empty text is the action's error
//   load_problems the loader's check of inputs that depend on one another (field actions)
//   stall_check, target_needs  what the editor's check warns about as a way to stall the flow
// An action finishes itself; a finished action gets no pass until its state is entered again.
// When every action of a state has finished, the machine sends the state FINISHED.
#pragma once

#include "platform/state/vars.h"

#include <string>
#include <string_view>
#include <vector>

namespace p2d {

class ActionTypeInfo;
class Random;
class Scene;
class SceneObject;
class State;
class StateMachine;

// An object an action works on and the component it needs there ("" for any object), for the
// editor's check that a target the file names can do what the action asks of it.
struct TargetNeed {
  const TargetRef* target = nullptr;
  const char* input = "gameObject";
  std::string component;
};

// A problem of an action's inputs that loading finds: the input's name and what is wrong.
struct InputProblem {
  std::string input;
  std::string message;
};

class StateAction {
 public:
  StateAction() = default;
  virtual ~StateAction() = default;
  StateAction(const StateAction&) = delete;
  StateAction& operator=(const StateAction&) = delete;

  // [SECTION] Passes
  virtual void reset() {}
  virtual void preprocess() {}
  virtual void on_enter() {}
  virtual void on_frame() {}
  virtual void on_late_frame() {}
  virtual void on_fixed_step() {}
  virtual void on_exit() {}
  virtual std::string error_check() const { return {}; }
  // The load's check of inputs that depend on one another or on the registry (a field named by
  // its component type): each problem is an error at its input, and the file does not load.
  virtual void load_problems(const Registry&, std::vector<InputProblem>&) const {}
  // What the editor check warns about as a way to stall the flow (a setting that can never send
  // its event, say); empty for none.
  virtual std::string stall_check() const { return {}; }
  // The targets the action works on, each with the component it needs there.
  virtual void target_needs(std::vector<TargetNeed>&) const {}

  // [SECTION] What an action works with. machine(), state() and owner() are valid once the
  // action belongs to a machine (every pass but the reset).
  StateMachine& machine() const { return *machine_; }
  State& state() const { return *state_; }
  SceneObject& owner() const;
  Scene& scene() const;
  bool in_machine() const { return machine_ != nullptr; }
  // The registered type, or nullptr for an unregistered one.
  const ActionTypeInfo* type_info() const { return type_; }
  std::string_view type_name() const;
  // Where the action stands in its scene file, "file:line:column: /json/path"; empty for an
  // action made in code.
  const std::string& source() const { return source_; }

  // No further passes until the state is entered again.
  void finish() { finished_ = true; }
  bool finished() const { return finished_; }
  // Sends `event` to this action's machine (an unset event does nothing). When the event takes a
  // transition, the remaining actions of this state get no further call in the current pass.
  void send_event(const StateEvent& event);
  // The late-frame and fixed-step passes reach the actions of a machine only once one of its
  // actions asks for them (usually in preprocess; a later request counts from the next pass).
  void request_late_frame();
  void request_fixed_step();

  // The object a target names: the owner, a variable's object or the file's; nullptr for none
  // and for a destroyed object.
  SceneObject* resolve(const TargetRef& target) const;
  // The machine's own log: recorded only while the machine's logging is on.
  void log_info(std::string_view text) const;
  void log_error(std::string_view text) const;
  // A warning in the engine log, exactly as given, with `context` (default: the machine's owner).
  void log_warning(std::string_view text, const Object* context = nullptr) const;
  // A bound of the engine met (a text too long to store, a full list): one error in the engine
  // log, "<machine>: <action type> in state '<state>': <what>", once per machine and text.
  void report_limit(std::string_view what) const;

  // Seconds of the current frame (inside the fixed-step pass, of the step); seconds since the
  // scene was loaded, at the start of the frame; the scene's seeded random source.
  float delta_time() const;
  double time_since_load() const;
  Random& random() const;

 private:
  friend class StateMachine;
  friend class State;
  friend StateAction* running_action();
  // Marks `action` as the one whose pass runs on this thread while it lives (see running_action),
  // and gives the mark back to the action marked before it at its end. A pass over the actions of
  // a state keeps one and moves the mark to each action in turn (mark): one store a call.
  class Running {
   public:
    explicit Running(StateAction& action) : previous_(running_) { running_ = &action; }
    ~Running() { running_ = previous_; }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
    void mark(StateAction& action) { running_ = &action; }

   private:
    StateAction* previous_;
  };
  // Scenes of other threads run actions of their own. Constant-initialised, so that reading and
  // writing it is a plain access of the thread's own storage, with no call.
  static constinit thread_local StateAction* running_;
  // What every pass reads first sits beside the virtual table's pointer, on the object's first
  // cache line; the source text, read only for messages, last.
  bool finished_ = false;
  StateMachine* machine_ = nullptr;
  State* state_ = nullptr;
  const ActionTypeInfo* type_ = nullptr;
  std::string source_;
};

// The action whose pass (preprocessing, entry, frame, late-frame, fixed-step or exit) runs on this
// thread, the innermost when one sets off another machine's through a hook; nullptr outside
// them. Inputs use it to say which action met a bound.
inline StateAction* running_action() { return StateAction::running_; }

}  // namespace p2d
