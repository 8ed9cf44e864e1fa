// _2D_Throw_Object: a rigid body that can be launched along its own up axis with a designer-set
// force and put back where it started. It also gives the line trajectory the three values its
// prediction starts from: the speed gained per second of force, the launch direction and the
// launch point.
//
// A throw makes the body dynamic and adds `throwForce` along the up axis for one physics step, so
// the body leaves with up axis x throwForce / mass x the step's duration. A body authored as
// kinematic therefore rests while it is aimed.
#pragma once

#include "platform/core/math.h"
#include "platform/physics/rigid_body_2d.h"
#include "platform/scene/component.h"
#include "platform/scene/registry.h"

namespace p2d::throwing {

class _2D_Throw_Object final : public Component {
 public:
  // Makes the body dynamic and adds the launch force for the next physics step.
  void Throw();
  // `throwForce` / the body's mass: the launch speed gained per second of force.
  float GetForce();
  // x and y of the object's up axis in world space (a unit vector for an object in the z = 0
  // plane).
  Vec2 GetDircetion();
  // x and y of the object's world position.
  Vec2 GetPoint();
  // Saves the current world position and rotation; runs at start.
  void Save_Pos();
  // Puts the object back at the saved position and rotation and stops the body. The body stays
  // dynamic after a throw.
  void Reset();

  // The rigid body found at start; nullptr when the object has none.
  RigidBody2D* rigid_body() const { return rigid.get(); }
  Vec3 saved_position() const { return init_pos; }
  Vec3 saved_rotation() const { return init_rot; }

  void on_create() override;
  void on_start() override;
  void on_draw_gizmos(Gizmos& gizmos) override;

 private:
  friend void register_types(Registry&);
  // Says once that the object lacks its rigid body; true when the body is there.
  bool has_body();

  /// Force of the throw in the engine's force units (kg x units / s^2), applied for one physics
  /// step. Default 0: a throw only releases the body.
  float throwForce = 0;
  Ref<RigidBody2D> rigid;
  Vec3 init_pos{};
  Vec3 init_rot{};  // Euler angles in degrees
  bool told_no_body_ = false;
};

}  // namespace p2d::throwing
