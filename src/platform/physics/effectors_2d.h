// Effectors: components that act on the bodies touching the colliders of their own object, and
// only through those colliders whose used_by_effector flag is on (the flag of a collider without
// an effector beside it changes nothing).
//
// - ForceZone2D (an area effector): a force every physics step on each dynamic body whose
//   collider overlaps one of the zone's colliders (usually triggers), along a set direction or
//   away from the zone's origin, with an optional drag.
// - ConveyorSurface2D (a surface effector): bodies in contact with its solid colliders are carried
//   along the surface at a set speed, as a conveyor belt carries them; it acts through friction.
// - OneWayPlatform2D: its solid colliders stop bodies that arrive from above (within an arc
//   around the object's up axis) and let through those that come from below or the sides.
//
// Each acts only on bodies whose collider lies on one of its body_layers. A body touching two
// zones gets both forces.
#pragma once

#include "platform/core/math.h"
#include "platform/scene/component.h"

namespace p2d {

class Effector2D : public Component {
 public:
  /// Layers of the colliders acted on (the other body's collider). Default: every layer.
  LayerMask body_layers() const { return body_layers_; }
  void set_body_layers(LayerMask mask) { body_layers_ = mask; }

  // Engine internals: the physics keeps the enabled effectors.
  void on_enable() override;
  void on_disable() override;
  // Editor check: an effector whose object has no collider with used_by_effector on does
  // nothing; reported as a warning naming the object.
  void on_validate() override;

 private:
  friend void register_physics_types(class Registry&);
  LayerMask body_layers_ = LayerMask::all();
};

enum class ForceMode { Direction = 0, AwayFromCenter = 1 };

class ForceZone2D final : public Effector2D {
 public:
  /// Direction: along force_angle. AwayFromCenter: from the zone object's world position toward
  /// the body's centre of mass (a negative magnitude pulls toward it). Default Direction.
  ForceMode force_mode() const { return mode_; }
  void set_force_mode(ForceMode m) { mode_ = m; }
  /// Degrees counter-clockwise from world +x, for Direction. Default 90 (up).
  float force_angle() const { return angle_; }
  void set_force_angle(float degrees);
  /// Newtons (kg units/s^2); negative pushes the other way. Default 10.
  float force_magnitude() const { return magnitude_; }
  void set_force_magnitude(float newtons);
  /// Damping of the velocity of bodies inside, per second, 0 or more. Default 0.
  float drag() const { return drag_; }
  void set_drag(float per_second);

  // The force on a body inside the zone whose centre of mass is at `center` (world), before
  // drag. Zero at the zone's own origin in AwayFromCenter mode.
  Vec2 force_at(Vec2 center) const;

 private:
  friend void register_physics_types(class Registry&);
  ForceMode mode_ = ForceMode::Direction;
  float angle_ = 90;
  float magnitude_ = 10;
  float drag_ = 0;
};

class ConveyorSurface2D final : public Effector2D {
 public:
  /// Units per second at which bodies in contact are carried, clockwise around the collider's
  /// outline: positive moves a body on top to the right. Default 2.
  float speed() const { return speed_; }
  void set_speed(float units_per_second);

 private:
  friend void register_physics_types(class Registry&);
  float speed_ = 2;
};

class OneWayPlatform2D final : public Effector2D {
 public:
  /// Degrees, 0 to 360: a contact is solid when its normal (from the platform toward the body)
  /// lies within half this angle of the object's up axis. Default 180 (the whole upper side).
  float surface_arc() const { return arc_; }
  void set_surface_arc(float degrees);

  // Whether a contact that begins with the unit normal `normal` (from the platform toward the
  // other body, world) is solid; otherwise the body passes through until the contact ends.
  bool solid_from(Vec2 normal) const;

 private:
  friend void register_physics_types(class Registry&);
  float arc_ = 180;
};

}  // namespace p2d
