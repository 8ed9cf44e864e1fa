// A 3D box collider as data: a centre and a size in the object's local units. The engine's
// physics is 2D (Box2D in the x-y plane), so this box takes part in no contact, query or physics
// step; it is stored with the scene for the tools and state actions that size it or read it.
// The painter outlines its x-y extent (the box's face through its centre's z, turned and scaled
// with the object) with the collider outlines.
#pragma once

#include "platform/core/math.h"
#include "platform/scene/component.h"

namespace p2d {

class BoxCollider final : public Component {
 public:
  /// Centre of the box in the object's local units. Default (0, 0, 0).
  Vec3 center() const { return center_; }
  // A centre with a non-finite component is refused (the box keeps its centre), with a warning.
  void set_center(Vec3 c);
  /// Full width, height and depth in the object's local units. Default (1, 1, 1). A negative
  /// component is kept as given (the outline uses its size).
  Vec3 size() const { return size_; }
  // A size with a non-finite component is refused (the box keeps its size), with a warning.
  void set_size(Vec3 s);

  // The four corners of the box's x-y face through its centre, in world space, counter-clockwise.
  void world_outline(Vec3 (&corners)[4]) const;

 private:
  friend void register_physics_types(class Registry&);
  Vec3 center_{0, 0, 0};
  Vec3 size_{1, 1, 1};
};

}  // namespace p2d
