// _2D_Drag_Manager: turns the primary pointer button into drags. It sits on the object that
// carries the camera, with a child "temp_rigid" whose rigid body is the drag body. A press picks
// the collider under the pointer; if that collider's own object carries a _2D_IDraggable, the
// drag body is made heavy and placed at the pointer and the draggable's drag begins. While the
// button is held the drag body moves toward the pointer by `lerp_speed` of the distance per
// rendered frame and the draggable is told where it went; the release hands the drag back.
#pragma once

#include "drag/draggable.h"
#include "platform/core/math.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body_2d.h"
#include "platform/render/camera.h"
#include "platform/scene/component.h"
#include "platform/scene/registry.h"

namespace p2d::drag {

class _2D_Drag_Manager final : public Component {
 public:
  // Name of the child whose rigid body is the drag body.
  static constexpr const char* kDragBodyName = "temp_rigid";
  // Mass of the drag body during a drag, so that what hangs from it barely slows it.
  static constexpr float kDragMass = 1000;
  // Length of the pick ray, in world units.
  static constexpr float kPickDistance = 100;

  // The draggable being dragged; nullptr when idle.
  _2D_IDraggable* dragged() const { return drag_object.get(); }
  RigidBody2D* drag_body() const { return temp_rigid_2d.get(); }
  Camera* camera() const { return _camera.get(); }
  // The current drag's lerp speed as read at its start.
  float current_lerp_speed() const { return lerp_speed; }
  const RayHit2D& last_pick() const { return rhit_2d; }
  Vec3 pointer_world() const { return world_pos; }

  void on_create() override;
  void on_frame() override;
  void on_validate() override;
  void on_draw_gizmos(Gizmos& gizmos) override;

 private:
  friend void register_types(Registry&);
  Camera* find_camera();
  RigidBody2D* find_drag_body();
  // screen_pos and world_pos from the pointer; false when the camera gives no finite point.
  bool read_pointer(Camera& camera);
  void press(Camera& camera);
  void hold(Camera& camera);
  void release();
  // Sets the drag body down as a release does: dynamic and as light as the physics allows.
  void let_go_of_drag_body();
  void warn(const char* text);
  void warn_once(bool& told, const char* text);

  Ref<Camera> _camera;
  RayHit2D rhit_2d;
  Vec3 screen_pos{};
  Vec3 world_pos{};
  Vec3 hit_point{};
  float lerp_speed = 1;
  Ref<_2D_IDraggable> drag_object;
  Ref<RigidBody2D> temp_rigid_2d;
  // A drag was started and not yet released. Needed beside drag_object, which reads as none
  // once the dragged component is destroyed.
  bool dragging_ = false;
  bool told_no_camera_ = false;
  bool told_no_drag_body_ = false;
};

}  // namespace p2d::drag
