// A polygon collider from one closed outline (the last point joins the first). A convex outline
// of up to 8 corners is one Box2D polygon; a concave or larger simple outline is split into
// triangles.
#pragma once

#include "platform/physics/collider_2d.h"

#include <span>

namespace p2d {

class PolygonCollider2D final : public Collider2D {
 public:
  // Corners an outline may have: a concave one is split into triangles, and the split costs the
  // square of the count or worse, so a longer outline is refused (split it into several
  // colliders, or outline the shape with an EdgeCollider2D).
  static constexpr std::size_t kMaxPoints = 1000;

  ColliderKind kind() const override { return ColliderKind::Polygon; }
  /// Outline in the object's local units (the offset is added). Default: the unit square.
  const std::vector<Vec2>& points() const { return points_; }
  void set_points(std::span<const Vec2> points);
  void set_points(const std::vector<Vec2>& points) { set_points(std::span<const Vec2>(points)); }
  bool build_parts(const ShapeFrame& frame, std::vector<ShapePart>& out,
                   std::string& problem) const override;

 private:
  friend void register_physics_types(class Registry&);
  std::vector<Vec2> points_{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
};

}  // namespace p2d
