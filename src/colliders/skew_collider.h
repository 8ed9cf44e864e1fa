// Skew_Collider_2D: writes a four-cornered outline into the polygon collider on its object: a
// rectangle `width` by `height` whose top and bottom edges are shortened by their balance and
// shifted sideways by their skew (trapezoids, parallelograms, ramps). Built while the scene is
// edited and stored with it; Update_Collider rebuilds it at run time.
//
// The corners include the polygon collider's offset, and the collider adds its offset once more
// when it places the outline, so a non-zero offset moves the shape by twice the offset (stored
// scenes rely on it).
//
// Decisions where the design is silent (docs/colliders.md):
// - A rebuild before the first enable (Update_Collider, or validation of a component that was
//   never enabled) first does what that enable provides: takes the polygon collider on the
//   object and makes the four-point array. `points` of another length (from a file) is made
//   four points again.
// - A width, height or balance that is not a number (NaN) counts as below its lower bound when
//   Update_Collider or validation bounds it.
// - Without a polygon collider on the object the corners are computed and given to none.
#pragma once

#include "platform/physics/polygon_collider_2d.h"
#include "platform/scene/component.h"

#include <vector>

namespace p2d {
class Registry;
}

namespace p2d::colliders {

class Skew_Collider_2D final : public Component {
 public:
  /// Full width before balancing, in the object's local units. Default 1.
  float width = 1;
  /// Distance between the top and the bottom edge. Default 1.
  float height = 1;
  /// Sideways shift of the top edge's centre. Default 0.
  float skew_top = 0;
  /// Sideways shift of the bottom edge's centre. Default 0.
  float skew_bottom = 0;
  /// Fraction of `width` taken off the top edge (editor: 0 to 0.99). Default 0.
  float top_balance = 0;
  /// Fraction of `width` taken off the bottom edge (editor: 0 to 0.99). Default 0.
  float bottom_balance = 0;
  Ref<PolygonCollider2D> polyCol2D;
  /// The four corners last computed: top left, top right, bottom right, bottom left.
  std::vector<Vec2> points;

  // Stores the values (width and height at least 0.05, balances within 0 to 0.99) and rebuilds.
  void Update_Collider(float _width, float _height, float _skew_top, float _skew_bottom,
                       float _top_balance, float _bottom_balance);

  void on_enable() override;
  void on_validate() override;

 private:
  friend void register_types(Registry&);
  void _Update_Coll();
  // One warning naming `field` when the bounds used another value than the one given.
  void report(const std::string& field, float given, float used);
};

}  // namespace p2d::colliders
