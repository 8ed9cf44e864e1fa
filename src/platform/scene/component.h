// Base of every component. The scene calls the virtual call points below in this order: creation,
// enable, start (once, before the first frame), then each fixed physics step, contact callbacks
// after each physics step, the rendered frame and the late frame; disable and destruction at the
// end. Editor validation and gizmo drawing are called by tools, not by the frame loop.
#pragma once

#include "platform/core/object.h"

#include <string_view>

namespace p2d {

class Scene;
class SceneObject;
class Transform;
class TypeInfo;
class Collider2D;
struct Collision2D;
class Gizmos;

class Component : public Object {
 public:
  Component();
  ~Component() override;

  SceneObject& object() const { return *object_; }
  Transform& transform() const;
  Scene& scene() const;
  // The registered type, or nullptr for a type that was never registered (tests may use such).
  const TypeInfo* type_info() const { return type_; }
  std::string_view type_name() const;
  // Whether the physics passes this component its contacts (an unregistered type always gets
  // them; a registered one when it overrides a contact call point).
  bool receives_contacts() const;
  // Whether it gets the stays of a touching pair (an override of a stay call point).
  bool receives_stays() const;

  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled);
  // Enabled, created and on an object that is active in the hierarchy.
  bool is_active_and_enabled() const { return live_enabled_; }

  // Whether the editor runs this component's creation, enable and validation while the scene is
  // edited: what its registered type says (`runs_in_editor()` in the registry); false for a type
  // that was never registered.
  virtual bool runs_in_editor() const;

  // A transient component is made by game code while the scene plays (a frame of edge colliders
  // on a camera, say): save_scene leaves it out, so that a scene saved while playing loads
  // without a second copy of it. See SceneObject::set_transient for objects.
  bool transient() const { return transient_; }
  void set_transient(bool transient) { transient_ = transient; }
  // Whether save_scene writes this component: neither it nor its object is transient.
  bool saved() const;
  // Its place among its object's components when a template made it; -1 otherwise (see
  // SceneObject::template_index).
  int template_slot() const { return template_slot_; }
  void set_template_slot(int slot) { template_slot_ = slot; }

  // Whether it makes colliders while playing that act for its object's effectors (a box it fits
  // on a child, a frame of edges), so that the editor's check of an effector, which runs before
  // they exist, counts them.
  virtual bool makes_effector_colliders() const { return false; }

  // Call points. Public so that tools can drive them, but game code never calls them directly.
  virtual void on_create() {}
  virtual void on_enable() {}
  virtual void on_disable() {}
  virtual void on_start() {}
  virtual void on_fixed_step() {}
  virtual void on_frame() {}
  virtual void on_late_frame() {}
  virtual void on_destroy() {}
  virtual void on_trigger_begin(Collider2D& /*other*/) {}
  virtual void on_trigger_stay(Collider2D& /*other*/) {}
  virtual void on_trigger_end(Collider2D& /*other*/) {}
  virtual void on_collision_begin(const Collision2D& /*collision*/) {}
  virtual void on_collision_stay(const Collision2D& /*collision*/) {}
  virtual void on_collision_end(const Collision2D& /*collision*/) {}
  virtual void on_validate() {}
  virtual void on_draw_gizmos(Gizmos& /*gizmos*/) {}

  bool created() const { return created_; }
  bool started() const { return started_; }

 protected:
  // A component whose fixed-step or late-frame call point does nothing for now (a state machine
  // whose actions did not ask for that pass) says so here, and the scene passes it by without a
  // call; it keeps its place in the order of the calls. Default false.
  void set_skips_fixed_step(bool skips) { skips_fixed_step_ = skips; }
  void set_skips_late_frame(bool skips) { skips_late_frame_ = skips; }

 private:
  friend class Scene;
  friend class SceneObject;
  SceneObject* object_ = nullptr;
  const TypeInfo* type_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;
  bool started_ = false;
  bool transient_ = false;
  int template_slot_ = -1;
  bool live_enabled_ = false;  // on_enable ran and on_disable has not
  bool skips_fixed_step_ = false;
  bool skips_late_frame_ = false;
};

}  // namespace p2d
