// Where a scene object is: local position, rotation and scale relative to its parent, and the
// world-space values and conversions derived from them on demand.
#pragma once

#include "platform/core/math.h"

namespace p2d {

class SceneObject;

class Transform {
 public:
  explicit Transform(SceneObject& owner) : owner_(&owner) {}

  SceneObject& object() const { return *owner_; }
  Transform* parent() const;

  Vec3 local_position() const { return local_position_; }
  Quat local_rotation() const { return local_rotation_; }
  Vec3 local_scale() const { return local_scale_; }
  void set_local_position(Vec3 p);
  // Stores the rotation normalised (a zero or non-finite quaternion becomes the identity).
  void set_local_rotation(Quat q);
  // Puts back a rotation read from local_rotation() earlier, bit for bit: a quaternion of unit
  // length (to float rounding) is stored exactly as given, where set_local_rotation would
  // normalise it again and could move its last bits. Anything else is stored as
  // set_local_rotation stores it.
  void restore_local_rotation(Quat q);
  void set_local_scale(Vec3 s);
  // Local rotation as Euler angles in degrees.
  Vec3 local_euler_degrees() const { return local_rotation_.euler_degrees(); }
  void set_local_euler_degrees(Vec3 degrees) {
    set_local_rotation(Quat::from_euler_degrees(degrees));
  }

  Vec3 position() const;
  void set_position(Vec3 p);
  Quat rotation() const;
  void set_rotation(Quat q);
  // World rotation as Euler angles in degrees, each in [0, 360).
  Vec3 euler_degrees() const { return rotation().euler_degrees(); }
  void set_euler_degrees(Vec3 degrees) { set_rotation(Quat::from_euler_degrees(degrees)); }
  // World scale, ignoring the skew that rotated non-uniform parents produce.
  Vec3 lossy_scale() const;

  // World-space axes: local +x, +y and +z.
  Vec3 right() const { return rotation().rotate(Vec3{1, 0, 0}); }
  Vec3 up() const { return rotation().rotate(Vec3{0, 1, 0}); }
  Vec3 forward() const { return rotation().rotate(Vec3{0, 0, 1}); }
  // Turns the object so that its up axis points along `direction` (the shortest turn from the
  // world up axis). A zero direction leaves the rotation as it is.
  void set_up(Vec3 direction);

  // Local point of this object to world space (position, rotation and scale of every ancestor).
  Vec3 transform_point(Vec3 local) const;
  // World point to this object's local space; the exact inverse of transform_point.
  Vec3 inverse_transform_point(Vec3 world) const;
  Vec3 transform_direction(Vec3 local) const { return rotation().rotate(local); }
  Vec3 inverse_transform_direction(Vec3 world) const {
    return rotation().conjugate().rotate(world);
  }

  // Written by the physics after a step: moves the object without telling the physics again.
  void set_pose_from_physics(Vec2 position, float angle_radians, bool write_rotation);

 private:
  // True (after one warning) when a value to store is not finite.
  bool refuse(bool finite, const char* what) const;
  friend class SceneObject;
  void changed();
  SceneObject* owner_;
  Vec3 local_position_{};
  Quat local_rotation_{};
  Vec3 local_scale_{1, 1, 1};
};

}  // namespace p2d
