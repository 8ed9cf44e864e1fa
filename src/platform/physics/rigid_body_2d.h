// A 2D rigid body: makes its object move under physics (dynamic) or under its own velocity
// (kinematic), or holds it still (static). Colliders on the object and on its descendants without
// a body of their own belong to it.
#pragma once

#include "platform/core/math.h"
#include "platform/scene/component.h"

#include <string>

// Box2D's own types appear only in private members here; box2d_access.h reaches them.
class b2Body;

namespace p2d {

enum class BodyType { Dynamic = 0, Kinematic = 1, Static = 2 };

class RigidBody2D : public Component {
 public:
  BodyType body_type() const { return type_; }
  void set_body_type(BodyType type);
  bool is_kinematic() const { return type_ == BodyType::Kinematic; }
  // True: kinematic. False: dynamic (a static body becomes dynamic too).
  void set_kinematic(bool kinematic) {
    set_body_type(kinematic ? BodyType::Kinematic : BodyType::Dynamic);
  }

  /// Mass in kg, kept whatever the colliders' areas. Values at or below 0 become 1e-4 (with a
  /// warning): Box2D cannot simulate a massless dynamic body. Default 1.
  float mass() const { return mass_; }
  void set_mass(float mass);
  /// Multiplier of the world's gravity for this body. Default 1.
  float gravity_scale() const { return gravity_scale_; }
  void set_gravity_scale(float scale);
  /// Linear and angular damping, 0 or more. Default 0.
  float linear_damping() const { return linear_damping_; }
  void set_linear_damping(float d);
  float angular_damping() const { return angular_damping_; }
  void set_angular_damping(float d);
  bool freeze_rotation() const { return freeze_rotation_; }
  void set_freeze_rotation(bool freeze);
  /// Continuous collision against other moving bodies (it is always on against static ones).
  bool continuous() const { return continuous_; }
  void set_continuous(bool on);

  /// World units per second.
  Vec2 velocity() const;
  void set_velocity(Vec2 v);
  /// Degrees per second, counter-clockwise.
  float angular_velocity() const;
  void set_angular_velocity(float degrees_per_second);

  // Body position (the object's world x, y) and angle in degrees.
  Vec2 position() const;
  float rotation() const;
  // Centre of mass in the object's local coordinates (scale included, like joint anchors).
  Vec2 center_of_mass() const;
  Vec2 world_center_of_mass() const;

  // Adds a force at the centre of mass for the next physics step, changing the velocity by
  // force / mass x the step's duration. Only dynamic bodies react.
  void add_force(Vec2 force);
  void add_torque(float torque);
  // Takes back the forces and torques added since the last physics step.
  void clear_forces();
  // The body travels to `point` during the next physics step, driven by velocity so that it
  // pushes what it meets. Box2D caps travel at 2 units per step: the part of a longer move
  // beyond that is jumped before the step, so the body still arrives.
  void move_position(Vec2 point);
  bool is_awake() const;
  void wake_up();
  // A body whose position, angle or velocity stopped being a finite number (a simulation that
  // blew up, a joint anchor far outside its body, a position too large) is reported once as an
  // error, put back where it last stood and taken out of the simulation: it no longer moves or
  // touches anything, and its joints hold nothing, until the component is disabled and enabled
  // again. The transform never sees a number that is not finite.
  bool taken_out() const { return taken_out_; }

  // Engine internals.
  void on_enable() override;
  void on_disable() override;
  void apply_mass();
  void before_step(float dt);
  // After the step: ends a move (a kinematic body stops again), forgets the forces Box2D has
  // applied, writes an awake body's pose to its object.
  void end_move();
  void forget_forces();
  void write_pose();
  // Takes the body out of the simulation at its last finite pose, with one error: the object's
  // path, "RigidBody2D", then `what` (what happened and what follows).
  void take_out(const std::string& what);

 private:
  friend class Physics;
  friend struct Box2DAccess;
  friend void register_physics_types(class Registry&);
  BodyType type_ = BodyType::Dynamic;
  float mass_ = 1;
  float gravity_scale_ = 1;
  float linear_damping_ = 0;
  float angular_damping_ = 0;
  bool freeze_rotation_ = false;
  bool continuous_ = false;
  Vec2 velocity_{};
  float angular_velocity_ = 0;  // degrees per second
  bool has_move_ = false;
  Vec2 move_target_{};
  Vec2 velocity_before_move_{};
  // Added since the last step, for clear_forces (Box2D clears a body's force only after a step).
  Vec2 pending_force_{};
  float pending_torque_ = 0;
  b2Body* body_ = nullptr;
  Vec2 written_position_{};
  float written_angle_ = 0;
  long body_order_ = 0;         // place among the physics' bodies, in order of enabling
  bool move_listed_ = false;    // in the physics' list of bodies with a move
  bool forces_listed_ = false;  // in the physics' list of bodies with forces
  bool taken_out_ = false;
};

}  // namespace p2d
