/*
 * Implements a node of the scene tree: its parent links, activity, path and components. Changes
 * are made on the node first and then reported to the Scene, which updates the lists of children
 * and roots and runs the components' enable and disable steps. Each node also counts the physics
 * users in its whole subtree, so that a move reaches the physics world only where something there
 * depends on it. Code that changes a parent has to carry that count from the old ancestors to the
 * new ones.
 */
#include "platform/scene/scene_object.h"

#include "platform/scene/registry.h"
#include "platform/scene/scene.h"

#include <algorithm>

namespace p2d {

SceneObject::SceneObject(Scene& scene, std::string name)
    : scene_(&scene), transform_(*this), name_(std::move(name)) {}

SceneObject::~SceneObject() = default;

void SceneObject::set_layer(int layer) {
  if (layer < 0 || layer >= kLayerCount) {
    scene_->log().error("layer " + std::to_string(layer) + " is outside 0 to 31; '" + path() +
                            "' stays on layer " + std::to_string(layer_),
                        this);
    return;
  }
  if (layer == layer_) return;
  layer_ = layer;
  scene_->world().object_layer_changed(*this);  // queries read it from the shapes
}

// One inactive ancestor is enough to make the whole branch below it inactive, and a destroyed
// object is never active whatever its flags say.
bool SceneObject::active_in_hierarchy() const {
  for (const SceneObject* o = this; o != nullptr; o = o->parent_) {
    if (!o->active_self_) return false;
  }
  return is_alive();
}

void SceneObject::set_active(bool active) {
  if (active_self_ == active) return;
  active_self_ = active;
  scene_->object_activation_changed(*this);
}

// Looks at direct children only; among live children of the same name the first in child order
// wins.
SceneObject* SceneObject::find_child(std::string_view name) const {
  for (SceneObject* c : children_) {
    if (c->is_alive() && c->name_ == name) return c;
  }
  return nullptr;
}

void SceneObject::set_parent(SceneObject* parent, bool keep_world) {
  if (parent == parent_ || !is_alive()) return;
  if (parent != nullptr && (!parent->is_alive() || &parent->scene() != scene_)) return;
  // Walks up from the new parent: meeting this object there would close a loop, and every walk
  // along parent_ would then never end.
  for (SceneObject* a = parent; a != nullptr; a = a->parent_) {
    if (a == this) {
      scene_->log().error("cannot make '" + path() + "' a child of its own descendant", this);
      return;
    }
  }
  // Read while parent_ is still the old one, since the world pose is composed through the
  // ancestors.
  const Vec3 world_pos = transform_.position();
  const Quat world_rot = transform_.rotation();
  const Vec3 world_scale = transform_.lossy_scale();

  SceneObject* old = parent_;
  // The subtree's count leaves every old ancestor here and joins every new one below, so ancestors
  // common to both end up unchanged.
  if (physics_users_ != 0) {
    for (SceneObject* a = old; a != nullptr; a = a->parent_) a->physics_users_ -= physics_users_;
  }
  parent_ = parent;
  if (physics_users_ != 0) {
    for (SceneObject* a = parent_; a != nullptr; a = a->parent_)
      a->physics_users_ += physics_users_;
  }

  if (keep_world) {
    if (parent_ != nullptr) {
      const Transform& pt = parent_->transform();
      const Vec3 local_pos = pt.inverse_transform_point(world_pos);
      transform_.local_rotation_ = (pt.rotation().conjugate() * world_rot).normalized();
      // On an axis where the parent's scale is 0 no local scale keeps the world one: the child
      // keeps its own there, so that it takes its size again when the parent grows back (a 0
      // would leave it flat for good).
      const Vec3 ps = pt.lossy_scale();
      const Vec3 old_scale = transform_.local_scale_;
      // World scale 6 under a parent of scale 2 gives local 3; under a parent of scale 0 the old
      // local value is returned.
      auto d = [](float a, float b, float kept) { return b == 0 ? kept : a / b; };
      const Vec3 local_scale = {d(world_scale.x, ps.x, old_scale.x),
                                d(world_scale.y, ps.y, old_scale.y),
                                d(world_scale.z, ps.z, old_scale.z)};
      // A parent of a scale near the floats' end (1e-45) puts the kept pose beyond them: that
      // part of the local pose stays as it was, as the transform's setters refuse it.
      if (!transform_.refuse(is_finite(local_pos), "position")) {
        transform_.local_position_ = local_pos;
      }
      if (!transform_.refuse(is_finite(local_scale), "scale")) {
        transform_.local_scale_ = local_scale;
      }
    } else {
      // The world pose under ancestors too large to compose is not finite either.
      if (!transform_.refuse(is_finite(world_pos), "position")) {
        transform_.local_position_ = world_pos;
      }
      transform_.local_rotation_ = world_rot;
      if (!transform_.refuse(is_finite(world_scale), "scale")) {
        transform_.local_scale_ = world_scale;
      }
    }
  }
  // parent_ has already changed, so the old parent is passed along for the scene to know which
  // list to take the object from.
  scene_->object_parent_changed(*this, old);
  on_transform_changed();
}

std::string SceneObject::path() const {
  std::string p = name_;
  for (const SceneObject* a = parent_; a != nullptr; a = a->parent_) p = a->name_ + "/" + p;
  return p;
}

bool SceneObject::saved() const {
  // A single transient ancestor keeps everything below it from being saved.
  for (const SceneObject* a = this; a != nullptr; a = a->parent_) {
    if (a->transient_) return false;
  }
  return true;
}

Component* SceneObject::get_component(std::string_view type_name) const {
  const TypeInfo* t = scene_->registry().find(type_name);
  if (t == nullptr) return nullptr;
  for (const auto& c : components_) {
    if (c->is_alive() && t->is_instance(*c)) return c.get();
  }
  return nullptr;
}

Component* SceneObject::add_component(std::string_view type_name) {
  const TypeInfo* t = scene_->registry().find(type_name);
  if (t == nullptr || !t->create) {
    std::string msg = "unknown component type '" + std::string(type_name) + "'";
    const std::string near = scene_->registry().nearest_name(type_name);
    if (!near.empty()) msg += " (did you mean '" + near + "'?)";
    scene_->log().error(msg, this);
    return nullptr;
  }
  return add_component_instance(t->create(), t);
}

const TypeInfo* SceneObject::type_of_index(const std::type_info& t) const {
  return scene_->registry().find(std::type_index(t));
}

Component* SceneObject::add_component_instance(std::unique_ptr<Component> c, const TypeInfo* type) {
  if (!is_alive()) return nullptr;
  if (type != nullptr) {
    // Companions go in before the component itself, so they precede it in creation order. One
    // already present is not added twice, and a name the registry lacks is skipped.
    for (const std::string& req : type->required) {
      const TypeInfo* rt = scene_->registry().find(req);
      if (rt == nullptr) continue;
      const bool present = std::any_of(components_.begin(), components_.end(), [&](const auto& x) {
        return x->is_alive() && rt->is_instance(*x);
      });
      if (!present) add_component(req);
    }
  }
  // Both must be set before register_component, which reads them and, outside loading, may run
  // on_create at once.
  c->object_ = this;
  c->type_ = type;
  Component* raw = c.get();
  if (type != nullptr) {
    for (const FieldInfo* f : type->hook_fields) f->hook(*raw)->set_owner(raw, f->name);
  }
  components_.push_back(std::move(c));
  scene_->register_component(*raw);
  return raw;
}

void SceneObject::on_transform_changed() {
  if (physics_users_ > 0 && is_alive()) scene_->world().mark_transform_dirty(*this);
}

// Marks the direct children that have physics users but not this object itself.
void SceneObject::on_transform_changed_by_physics() {
  for (SceneObject* c : children_) {
    if (c->physics_users_ > 0) scene_->world().mark_transform_dirty(*c);
  }
}

// With a/b/c, adding 1 on c raises the count on all three; a negative delta takes it back.
void SceneObject::add_physics_user(int delta) {
  for (SceneObject* a = this; a != nullptr; a = a->parent_) a->physics_users_ += delta;
}

}  // namespace p2d
