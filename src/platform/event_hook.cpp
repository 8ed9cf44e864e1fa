/*
 * Stores listeners that name a target object, a component type and an operation, and resolves
 * those names at each call. invoke_persistent goes from the target to its component, then to the
 * registry's operation, and finally picks the argument and runs it. A null, destroyed or inactive
 * target is passed over silently, while a name that does not resolve or an unsuitable argument
 * logs a warning and ends the call.
 */
#include "platform/event_hook.h"

#include "platform/registry.h"
#include "platform/scene.h"
#include "platform/scene_object.h"

namespace p2d {

void EventHookBase::add_listener(SceneObject& target, std::string component_type,
                                 std::string operation) {
  // With the argument flag false, invoke_persistent hands over whatever the hook itself was
  // invoked with.
  listeners_.push_back({&target, std::move(component_type), std::move(operation), false, nullptr});
}

void EventHookBase::add_listener(SceneObject& target, std::string component_type,
                                 std::string operation, FieldValue argument) {
  listeners_.push_back({&target, std::move(component_type), std::move(operation), true,
                        std::make_shared<const FieldValue>(std::move(argument))});
}

void EventHookBase::invoke_persistent(std::size_t index, const FieldValue* hook_arg) const {
  const HookListenerSpec& l = listeners_[index];
  // The target is held as a plain pointer because listeners are plain data; the scene keeps
  // destroyed objects in memory until the end of the frame, and a destroyed target is skipped.
  if (l.target == nullptr || !l.target->is_alive() || !l.target->active_in_hierarchy()) return;
  Scene& scene = l.target->scene();
  Component* c = l.target->get_component(l.component_type);
  if (c == nullptr) {
    scene.log().once(LogLevel::Warning, l.target,
                     "hook listener: no " + l.component_type + " on '" + l.target->path() + "'");
    return;
  }
  const TypeInfo* type = scene.registry().type_of(*c);
  const OperationInfo* op = type ? scene.registry().find_operation(*type, l.operation) : nullptr;
  if (op == nullptr) {
    scene.log().once(LogLevel::Warning, l.target,
                     "hook listener: " + l.component_type + " has no operation " + l.operation);
    return;
  }
  // An argument stored with the listener wins over the hook's own, which may be null.
  const FieldValue* arg = l.has_argument ? l.argument.get() : hook_arg;
  // An operation without a parameter runs even if an argument was supplied; the argument is
  // dropped.
  if (!op->argument) {
    op->invoke(*c, nullptr);
    return;
  }
  if (arg == nullptr || !op->invoke(*c, arg)) {
    scene.log().once(LogLevel::Warning, l.target,
                     "hook listener: " + l.component_type + "." + l.operation +
                         " needs an argument of type " + to_string(op->argument->kind));
  }
}

}  // namespace p2d
