/*
 * Passes what an action asks for during its passes on to its machine, and through the machine to
 * the scene's log, clock and random source. Events, pass requests, target lookup and logging do
 * nothing, or give nullptr, while no machine is set. The owner, scene, time and random accessors
 * follow the machine pointer unchecked, so they may be called only once it is set.
 */
#include "platform/state/state_action.h"

#include "platform/core/text.h"
#include "platform/io/read_context.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "platform/state/state_machine.h"

namespace p2d {

SceneObject& StateAction::owner() const { return machine_->object(); }
Scene& StateAction::scene() const { return machine_->own_scene(); }

std::string_view StateAction::type_name() const {
  return type_ ? std::string_view(type_->name) : std::string_view("StateAction");
}

void StateAction::send_event(const StateEvent& event) {
  if (machine_ != nullptr && event.is_set()) machine_->send_event(event.name);
}

void StateAction::request_late_frame() {
  if (machine_ != nullptr) machine_->request_passes(true, false);
}

void StateAction::request_fixed_step() {
  if (machine_ != nullptr) machine_->request_passes(false, true);
}

SceneObject* StateAction::resolve(const TargetRef& target) const {
  return machine_ ? target.resolve(machine_->object()) : nullptr;
}

void StateAction::log_info(std::string_view text) const {
  if (machine_ != nullptr) machine_->write_log(LogLevel::Info, text);
}

void StateAction::log_error(std::string_view text) const {
  if (machine_ == nullptr) return;
  machine_->write_log(LogLevel::Error, text);
  // Also in the engine log, whether or not the machine keeps its own, so that `run` and `play`
  // print it: once per machine and text, since an action may repeat it in every frame.
  std::string line = machine_->display_name();
  // With no state set, the line is just the machine's name, a colon and the text.
  if (state_ != nullptr) line += " in state " + in_quotes(state_->name());
  machine_->scene().log().once(LogLevel::Error, machine_, line + ": " + std::string(text));
}

void StateAction::log_warning(std::string_view text, const Object* context) const {
  // This test must come first: scene() and the default context, owner(), both dereference the
  // machine.
  if (machine_ == nullptr) return;
  scene().log().warning(text, context ? context : &owner());
}

void StateAction::report_limit(std::string_view what) const {
  if (machine_ == nullptr || !machine_->is_alive()) return;
  scene().log().once(LogLevel::Error, machine_,
                     machine_->display_name() + ": " + std::string(type_name()) + " in state " +
                         in_quotes(state_ ? state_->name() : std::string()) + ": " +
                         std::string(what));
}

// Each thread starts with nullptr. If A's pass sets off B's, the nested Running guards take this
// through A, B, A and back to nullptr.
constinit thread_local StateAction* StateAction::running_ = nullptr;

float StateAction::delta_time() const { return scene().time().delta; }
double StateAction::time_since_load() const { return scene().time().since_load; }
Random& StateAction::random() const { return scene().random(); }

}  // namespace p2d
