// A hinge: keeps a point of this object's body and a point of the connected body (or of the
// world) at the same place, leaving rotation about it free. Disabling the component removes the
// joint; enabling it builds the joint again from these settings.
#pragma once

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/scene/component.h"

// Box2D's own types appear only in private members here; box2d_access.h reaches them.
class b2Joint;

namespace p2d {

class RigidBody2D;

class HingeJoint2D final : public Component {
 public:
  RigidBody2D* connected_body() const { return connected_.get(); }
  // nullptr connects to the world: the connected anchor is then a world point. A joint whose
  // connected body is destroyed holds nothing (it does not fall back to the world) until a
  // connected body, or none, is set again.
  void set_connected_body(RigidBody2D* body);
  /// Anchor in this object's local coordinates (scale included). Default (0, 0).
  Vec2 anchor() const { return anchor_; }
  void set_anchor(Vec2 a);
  /// Anchor in the connected object's local coordinates, or a world point without a connected
  /// body. Default (0, 0).
  Vec2 connected_anchor() const { return connected_anchor_; }
  void set_connected_anchor(Vec2 a);
  /// Whether the two bodies still collide with each other. Default false.
  bool enable_collision() const { return enable_collision_; }
  void set_enable_collision(bool on);
  bool use_limits() const { return use_limits_; }
  void set_limits(bool on, float lower_degrees, float upper_degrees);
  float lower_angle() const { return lower_angle_; }
  float upper_angle() const { return upper_angle_; }
  bool use_motor() const { return use_motor_; }
  void set_motor(bool on, float speed_degrees_per_second, float max_torque);

  // True while a Box2D joint exists for this component.
  bool is_active() const { return joint_ != nullptr; }
  // World positions of the two anchors (equal while the joint holds).
  Vec2 world_anchor() const;
  Vec2 world_connected_anchor() const;

  // Editor check: a joint without a rigid body on its object, one connected to its own body,
  // and anchors far outside their bodies or far from each other (a joint pulls its anchors
  // together, and one anchored thousands of units out makes the simulation blow up).
  void on_validate() override;

  // Engine internals.
  void on_enable() override;
  void on_disable() override;
  void on_destroy() override;
  void build();

 private:
  friend void register_physics_types(class Registry&);
  void changed();
  Ref<RigidBody2D> connected_;
  Vec2 anchor_{};
  Vec2 connected_anchor_{};
  bool enable_collision_ = false;
  bool use_limits_ = false;
  float lower_angle_ = 0;
  float upper_angle_ = 0;
  bool use_motor_ = false;
  float motor_speed_ = 0;
  float max_motor_torque_ = 10000;
  b2Joint* joint_ = nullptr;
  bool queued_ = false;   // in the physics' list of joints to build
  bool waiting_ = false;  // in the physics' list of joints waiting for a body
  // The last joint built had a connected body: once that body is destroyed, connected_ reads as
  // none, which must not turn into a connection to the world.
  bool built_with_body_ = false;
  friend class Physics;
  friend struct Box2DAccess;
};

}  // namespace p2d
