#include "platform/scene/event_hook.h"

#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"

namespace p2d {

void EventHookBase::add_listener(SceneObject& target, std::string component_type,
                                 std::string operation) {
  listeners_.push_back(
      {Ref<SceneObject>(&target), std::move(component_type), std::move(operation), false, nullptr});
}

void EventHookBase::add_listener(SceneObject& target, std::string component_type,
                                 std::string operation, FieldValue argument) {
  listeners_.push_back({Ref<SceneObject>(&target), std::move(component_type), std::move(operation),
                        true, std::make_shared<const FieldValue>(std::move(argument))});
}

void EventHookBase::invoke_persistent(std::size_t index, const FieldValue* hook_arg) const {
  const HookListenerSpec& l = listeners_[index];
  SceneObject* target = l.target.get();
  // A destroyed or inactive target is skipped, as a listener on a missing object does nothing.
  if (target == nullptr || !target->active_in_hierarchy()) return;
  Scene& scene = target->scene();
  Component* c = target->get_component(l.component_type);
  if (c == nullptr) {
    scene.log().once(LogLevel::Warning, target,
                     "hook listener: no " + l.component_type + " on '" + target->path() + "'");
    return;
  }
  const TypeInfo* type = scene.registry().type_of(*c);
  const OperationInfo* op = type ? scene.registry().find_operation(*type, l.operation) : nullptr;
  if (op == nullptr) {
    scene.log().once(LogLevel::Warning, target,
                     "hook listener: " + l.component_type + " has no operation " + l.operation);
    return;
  }
  const FieldValue* arg = l.has_argument ? l.argument.get() : hook_arg;
  scene.record_hook_call({target->path(), l.component_type, l.operation});
  if (!op->argument) {
    op->invoke(*c, nullptr);
    return;
  }
  if (arg == nullptr || !op->invoke(*c, arg)) {
    scene.log().once(LogLevel::Warning, target,
                     "hook listener: " + l.component_type + "." + l.operation +
                         " needs an argument of type " + to_string(op->argument->kind));
  }
}

}  // namespace p2d
