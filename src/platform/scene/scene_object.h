// A node of the scene graph: name, tag, layer, active flag, parent and children, a transform and
// the components that give it behaviour. Scene objects are created and destroyed by their Scene.
#pragma once

#include "platform/core/object.h"
#include "platform/scene/component.h"
#include "platform/scene/transform.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace p2d {

class Scene;
class TypeInfo;

class SceneObject final : public Object {
 public:
  SceneObject(Scene& scene, std::string name);
  ~SceneObject() override;

  Scene& scene() const { return *scene_; }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  const std::string& name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void set_tag(std::string tag) { tag_ = std::move(tag); }
  bool compare_tag(std::string_view tag) const { return tag_ == tag; }
  // Layer 0 to 31. Another value is refused with an error in the log.
  int layer() const { return layer_; }
  void set_layer(int layer);

  bool active_self() const { return active_self_; }
  // Active itself and every ancestor active.
  bool active_in_hierarchy() const;
  void set_active(bool active);

  SceneObject* parent() const { return parent_; }
  const std::vector<SceneObject*>& children() const { return children_; }
  // The first direct child with this exact name, or nullptr.
  SceneObject* find_child(std::string_view name) const;
  // Re-parents this object (nullptr: to the scene root). With `keep_world` the world position,
  // rotation and scale stay as they are; otherwise the local values do. Refuses to make an
  // object its own ancestor.
  void set_parent(SceneObject* parent, bool keep_world = true);
  // Names from the root, joined by '/'.
  std::string path() const;

  // A transient object is made by game code while the scene plays (a collider fitted to a
  // sprite on a child, say): save_scene leaves it out with its children, and references to it
  // are written as none, so that a scene saved while playing loads without a second copy.
  bool transient() const { return transient_; }
  void set_transient(bool transient) { transient_ = transient; }
  // Whether save_scene writes this object: neither it nor an ancestor is transient.
  bool saved() const;

  // Copies of templates (docs/scene-format.md). The root of a copy keeps the reference its file
  // gave ("templates/coin.json", relative to that file's folder); every object that a template
  // made is marked with its place among the siblings a template made, so that the writer can
  // pair a copy with a fresh copy of its template and save only what differs.
  const std::string& template_ref() const { return template_ref_; }
  void set_template_ref(std::string ref) { template_ref_ = std::move(ref); }
  // -1: not made by a template (an object of the file itself, or one added to a copy).
  int template_index() const { return template_index_; }
  void set_template_index(int index) { template_index_ = index; }
  // A stand-in for an object of the scene that copies a template, made when the template file
  // is opened alone (its "outside" list): references reach it, the writer leaves it out.
  bool placeholder() const { return placeholder_; }
  void set_placeholder(bool on) { placeholder_ = on; }

  // Component look-up by kind: the first live component that is a T (a concrete type, a base such
  // as Collider2D, or an interface the component implements).
  template <class T>
  T* get_component() const {
    for (const auto& c : components_) {
      if (!c->is_alive()) continue;
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> get_components() const {
    std::vector<T*> out;
    for (const auto& c : components_) {
      if (!c->is_alive()) continue;
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    return out;
  }
  // Looks up by registered type name (the type itself or a type derived from it).
  Component* get_component(std::string_view type_name) const;

  // Adds a component of type T with the required companions of its registered type. On an
  // active object the creation step (and enable) of the new component runs before this returns.
  template <class T>
  T* add_component() {
    return static_cast<T*>(add_component_instance(std::make_unique<T>(), type_of<T>()));
  }
  // Adds a component by registered type name; nullptr (with an error in the log) when unknown.
  Component* add_component(std::string_view type_name);

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Engine internals, called by the transform, the scene and the physics.
  void on_transform_changed();
  void on_transform_changed_by_physics();
  int physics_users() const { return physics_users_; }
  void add_physics_user(int delta);

 private:
  friend class Scene;
  friend class Physics;
  template <class T>
  const TypeInfo* type_of() const;
  const TypeInfo* type_of_index(const std::type_info& t) const;
  Component* add_component_instance(std::unique_ptr<Component> c, const TypeInfo* type);

  Scene* scene_;
  Transform transform_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool active_self_ = true;
  bool transient_ = false;
  int template_index_ = -1;
  bool placeholder_ = false;
  std::string template_ref_;
  SceneObject* parent_ = nullptr;
  std::vector<SceneObject*> children_;
  std::vector<std::unique_ptr<Component>> components_;
  // Physics components (bodies, colliders) on this object and its descendants: a transform
  // change of an object with none below it costs the physics nothing.
  int physics_users_ = 0;
  bool physics_dirty_ = false;
};

template <class T>
const TypeInfo* SceneObject::type_of() const {
  return type_of_index(typeid(T));
}

}  // namespace p2d
