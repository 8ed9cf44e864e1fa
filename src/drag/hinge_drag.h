// _2D_Hinge_Drag: a draggable that stays under physics. A drag pins the grabbed point of the body
// to the drag body with the object's hinge joint, so the body hangs from the pointer, swings
// under gravity and collides with the world; with snap_center the pin slides to the centre of
// mass. The release lets go and divides the body's velocities by the two slow-down divisors.
#pragma once

#include "drag/draggable.h"
#include "platform/core/math.h"
#include "platform/physics/hinge_joint_2d.h"
#include "platform/physics/rigid_body_2d.h"
#include "platform/scene/registry.h"

#include <string>

namespace p2d::drag {

class _2D_Hinge_Drag final : public _2D_IDraggable {
 public:
  void Start_Drag(Vec2 point, RigidBody2D* rigid) override;
  void Update_Drag(Vec2 point) override;
  void Stop_Drag() override;
  float Get_Lerp_Speed() override { return lerp_speed; }
  // Finds the hinge joint (and disables it) and the rigid body. Runs at start; a drag that
  // begins earlier runs it first.
  void Init();

  bool dragging() const { return dragging_; }
  HingeJoint2D* hinge() const { return _hinge_j2d.get(); }

  void on_start() override;
  void on_validate() override;

 private:
  friend void register_types(Registry&);
  bool find_parts();
  void warn(const std::string& text);
  // Warns once about a divisor of 0; true when it can be used.
  bool usable_divisor(float divisor, const char* field);

  /// Rotation-freeze flag of the body for the duration of a drag. Default false.
  bool no_rotation = false;
  /// Slide the joint's anchor toward the body's centre of mass during the drag. Default false.
  bool snap_center = false;
  /// Fraction per rendered frame, 0 to 1: of the drag body's way to the pointer (through the
  /// manager) and of the anchor's slide. Default 1.
  float lerp_speed = 1;
  /// Divisor of the linear velocity at the release: 1 keeps it, 2 halves it. Default 1.
  float velocity_SlowDown = 1;
  /// Divisor of the angular velocity at the release. Default 1.
  float ang_velocity_SlowDown = 1;

  Ref<HingeJoint2D> _hinge_j2d;
  Ref<RigidBody2D> _rigid_2d;
  bool old_freeze_rotation = false;
  bool old_kinematic = false;

  // The body type before the drag: restoring only the kinematic flag would leave a static body
  // dynamic. For dynamic and kinematic bodies it is the same as the flag.
  BodyType old_body_type_ = BodyType::Dynamic;
  bool initialized_ = false;
  bool dragging_ = false;  // between a Start_Drag that pinned the body and its Stop_Drag
};

}  // namespace p2d::drag
