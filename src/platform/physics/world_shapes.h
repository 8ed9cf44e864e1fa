// What the physics shows of its world for drawing: the pieces of the colliders' shapes and the
// points where colliders touch, in world coordinates and the layer's own types, as Box2D holds
// them. The painter outlines them for the collider and contact overlays; a component or an editor
// that draws a collider's shape reads the same records (Physics::collider_shapes).
#pragma once

#include "platform/core/math.h"
#include "platform/physics/rigid_body_2d.h"

#include <vector>

namespace p2d {

class Collider2D;

// One piece of a collider's shape where the physics has it now. A box or a circle is one piece;
// a concave or large polygon is several triangles or convex polygons, an edge collider one
// segment per stretch between its points.
struct ColliderShape {
  enum class Kind { Polygon, Circle, Segment };
  Kind kind = Kind::Polygon;
  // Polygon: `count` corners (3 to 8), counter-clockwise. Segment: its two ends (count 2).
  // Circle: the centre (count 1).
  Vec2 points[8]{};
  int count = 0;
  /// Circles: radius in world units, the object's scale included. 0 for the other kinds.
  float radius = 0;
  /// Circles: unit direction of the body's x axis, which shows how far a circle has turned.
  Vec2 axis{1, 0};
  /// World z of the collider's object (the physics itself ignores it; cameras do not).
  float depth = 0;
  const Collider2D* collider = nullptr;
  bool trigger = false;
  // The body the piece lies on: the collider's rigid body, or its own static body without one.
  BodyType body_type = BodyType::Static;
  // Whether Box2D simulates that body now; false once it has fallen asleep, and always for a
  // static body.
  bool awake = false;
};

// The pieces of a collider's shape as its component data makes them, in world coordinates, with
// no physics step taken: for a scene loaded for editing, whose colliders are not in the physics.
// The same pieces as the physics would hold for a collider at rest where its object stands (its
// body's type from the rigid body on its object or nearest ancestor, awake), written into `out`
// (cleared); none for a collider that is disabled, on an inactive object or whose shape the
// physics would refuse.
void collider_shapes_from_data(const Collider2D& c, std::vector<ColliderShape>& out);

// A point where two colliders touch after the last physics step.
struct ContactMark {
  Vec2 point{};
  /// Unit normal from `a` toward `b`.
  Vec2 normal{};
  /// Distance between the two surfaces at the point; negative while they overlap.
  float separation = 0;
  const Collider2D* a = nullptr;
  const Collider2D* b = nullptr;
};

}  // namespace p2d
