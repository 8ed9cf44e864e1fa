// _2D_Line_Trajectory: draws, as a polyline on its line renderer, the path that a throw object
// would fly if it were thrown now. The flight is integrated under the physics world's gravity in
// steps of about `point_distance` each, and bounces off colliders on `collision_layers` instead of
// ending at them. While shown, the path is rebuilt at every physics step from the launch values
// that the last Update_Values cached.
//
// [SECTION] The simulation (visualizePath), for P[0] the launch point and v the launch velocity
// (direction x force x the physics step's duration, what a throw gives the body):
//   for each further point: s = point_distance / |v| (0 when v is zero), v += g s, then a ray
//   along v of length point_distance, or |v| s when gravity has made the step longer than that.
//   On a hit the point stops at 92 % of the hit distance d, v loses the gravity of the part of
//   the step not travelled (g (point_distance - d) / |v|) and is mirrored about the hit normal;
//   otherwise the point moves by v s.
// The launch point is not drawn: the line has pointCount - 1 vertices, in world space on z = 0.
#pragma once

#include "platform/core/math.h"
#include "platform/physics/collider_2d.h"
#include "platform/render/line_renderer.h"
#include "platform/scene/component.h"
#include "platform/scene/registry.h"
#include "throw/throw_object.h"

#include <vector>

namespace p2d::throwing {

class _2D_Line_Trajectory final : public Component {
 public:
  // More points than this are not simulated (a bad value in a file must not stall the frame).
  static constexpr int kMaxPointCount = 1000;

  // Sets the throw object when `new_throw_obj` is live; otherwise leaves it as it is.
  void Set_Throw_Object(_2D_Throw_Object* new_throw_obj);
  // Enables the line renderer and starts rebuilding the path at every physics step.
  void Show();
  // Disables the line renderer and stops the rebuilding; the line keeps its vertices.
  void Hide();
  // Caches the throw object's GetForce, GetDircetion and GetPoint, in that order; nothing when
  // there is no live throw object.
  void Update_Values();

  // For tools and tests.
  _2D_Throw_Object* throw_object() const { return Throw_Object.get(); }
  LineRenderer* path_line() const { return pathLine.get(); }
  // The last collider that the latest simulation met; nullptr when it met none.
  Collider2D* hit_collider() const { return hitCollider.get(); }
  const std::vector<Vec3>& line_points() const { return linePoints; }
  bool is_shown() const { return calculate; }
  float cached_force() const { return force; }
  Vec2 cached_direction() const { return direction; }
  Vec2 cached_first_point() const { return first_point; }

  // Where the latest simulation met a collider, in order (for gizmos and tests).
  const std::vector<Vec3>& hit_points() const { return hit_points_; }

  void on_create() override;
  void on_fixed_step() override;
  // Marks each point where the path met a collider.
  void on_draw_gizmos(Gizmos& gizmos) override;

 private:
  friend void register_types(Registry&);
  // One simulation and redraw.
  void visualizePath();
  // Hands linePoints to the line renderer.
  void draw();
  void warn_once(const std::string& text);

  /// Simulated points, the launch point included: pointCount - 1 are drawn. 3 to 50 in the
  /// editor; below 2 nothing is drawn, above kMaxPointCount the rest is cut. Default 15.
  int pointCount = 15;
  /// Target length of each step and reach of each step's ray, in world units, above 0.
  /// Default 1.
  float point_distance = 1;
  /// Layers whose colliders deflect the path. Default empty: a pure ballistic arc.
  LayerMask collision_layers{};
  /// The body whose throw is predicted. Default none.
  Ref<_2D_Throw_Object> Throw_Object;

  Ref<LineRenderer> pathLine;
  Ref<Collider2D> hitCollider;
  Vec2 direction{};
  float force = 0;
  Vec2 first_point{};
  std::vector<Vec3> linePoints;
  bool calculate = false;
  std::vector<Vec3> hit_points_;  // reused like linePoints
};

}  // namespace p2d::throwing
