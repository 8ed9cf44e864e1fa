/*
 * Samples a spiral into points and hands them to the edge collider on the same object. First
 * enable, validation outside play and Update_Collider all end in _Update_Coll, which recomputes
 * the whole array from the current fields.
 */
#include "colliders/spiral_collider.h"

#include "platform/core/float_math.h"
#include "platform/scene/scene.h"

#include <cmath>

namespace p2d::colliders {

void Spiral_Collider_2D::on_enable() {
  if (edgeCol2D) return;
  edgeCol2D = object().get_component<EdgeCollider2D>();
  _Update_Coll();
}

void Spiral_Collider_2D::Update_Collider(int _steps, Vec2 _startPoint, float _tetha, float _alpha) {
  steps = _steps;
  start_point = _startPoint;
  tetha = _tetha;
  alpha = _alpha;
  _Update_Coll();
}

void Spiral_Collider_2D::_Update_Coll() {
  // What the first enable provides, when a rebuild comes before it.
  if (!edgeCol2D) edgeCol2D = object().get_component<EdgeCollider2D>();
  int n = steps;
  // Bounding n also keeps the divisions by count below away from zero when steps is 0.
  if (n < 2 || n > kMaxSteps) {
    n = n < 2 ? 2 : kMaxSteps;
    scene().log().once(LogLevel::Warning, this,
                       object().path() + ": Spiral_Collider_2D steps " + std::to_string(steps) +
                           " is outside 2 to " + std::to_string(kMaxSteps) +
                           "; the spiral is built with " + std::to_string(n));
  }
  points.assign(static_cast<std::size_t>(n), Vec2{});
  const auto count = static_cast<float>(n);
  // The last index is n - 1, so the curve ends one step short of tetha and alpha: 50 steps with
  // alpha 1 end at radius 0.98.
  for (int i = 0; i < n; ++i) {
    const auto fi = static_cast<float>(i);
    const float r = (alpha / count) * fi;
    const float a = (tetha / count) * fi;
    float s, c;
    p2d::sincos(a, s, c);
    points[static_cast<std::size_t>(i)] = {start_point.x + r * c, start_point.y + r * s};
  }
  if (edgeCol2D) edgeCol2D->set_points(points);
}

void Spiral_Collider_2D::on_validate() {
  // During play, changed fields wait for the next rebuild.
  if (scene().is_playing()) return;
  _Update_Coll();
}

}  // namespace p2d::colliders
