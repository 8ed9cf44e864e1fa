// Spiral_Collider_2D: writes a spiral whose radius grows in step with its angle into the edge
// collider on its object: `steps` points from `start_point`, each `tetha` / `steps` radians
// further round and `alpha` / `steps` further out. Built while the scene is edited and stored
// with it; Update_Collider rebuilds it at run time.
//
// Decisions where the design is silent (docs/colliders.md):
// - `steps` below 2 builds 2 points and above 100000 builds 100000 (the field keeps its value),
//   with one warning naming the object: a count that a designer's typo or a hook makes huge must
//   not exhaust the machine.
// - A rebuild before the first enable takes the edge collider on the object, as that enable
//   would.
#pragma once

#include "platform/physics/edge_collider_2d.h"
#include "platform/scene/component.h"

#include <vector>

namespace p2d {
class Registry;
}

namespace p2d::colliders {

class Spiral_Collider_2D final : public Component {
 public:
  // The most points a rebuild makes.
  static constexpr int kMaxSteps = 100000;

  /// Number of points (editor: 2 to 100). Default 50.
  int steps = 50;
  /// Centre and first point of the spiral. Default (0, 0).
  Vec2 start_point{};
  /// Angle scale in radians: the angle grows by tetha / steps per point. Default 10 pi.
  float tetha = kPi * 10;
  /// Radius scale: the radius grows by alpha / steps per point. Default 1.
  float alpha = 1;
  Ref<EdgeCollider2D> edgeCol2D;
  // Working state: the points of the last rebuild.
  std::vector<Vec2> points;

  // Stores the four values unchanged and rebuilds.
  void Update_Collider(int _steps, Vec2 _startPoint, float _tetha, float _alpha);

  void on_enable() override;
  void on_validate() override;

 private:
  friend void register_types(Registry&);
  void _Update_Coll();
};

}  // namespace p2d::colliders
