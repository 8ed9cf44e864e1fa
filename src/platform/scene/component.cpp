/*
 * Answers a component's questions from its owning object and registered type, and passes enable
 * changes to the scene. The object must be attached before transform() or scene() is called, as
 * both dereference it unchecked.
 */
#include "platform/scene/component.h"

#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"

#include <typeinfo>

namespace p2d {

Component::Component() = default;
Component::~Component() = default;

Transform& Component::transform() const { return object_->transform(); }
Scene& Component::scene() const { return object_->scene(); }

bool Component::runs_in_editor() const { return type_ != nullptr && type_->runs_in_editor; }

bool Component::saved() const { return !transient_ && object_ != nullptr && object_->saved(); }

bool Component::receives_contacts() const { return type_ == nullptr || type_->receives_contacts; }
bool Component::receives_stays() const { return type_ == nullptr || type_->receives_stays; }

std::string_view Component::type_name() const {
  if (type_ != nullptr) return type_->name;
  return typeid(*this).name();
}

void Component::set_enabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // The flag is already updated when the scene is told; without a living, attached component only
  // the flag changes.
  if (object_ != nullptr && is_alive()) object_->scene().component_enabled_changed(*this);
}

}  // namespace p2d
