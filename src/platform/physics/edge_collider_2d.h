// An open chain of line segments through its points, solid from both sides. The first point
// repeated at the end closes it into a loop.
#pragma once

#include "platform/physics/collider_2d.h"

#include <span>

namespace p2d {

class EdgeCollider2D final : public Collider2D {
 public:
  ColliderKind kind() const override { return ColliderKind::Edge; }
  /// Points in the object's local units (the offset is added). Default (-0.5, 0), (0.5, 0).
  const std::vector<Vec2>& points() const { return points_; }
  int point_count() const { return static_cast<int>(points_.size()); }
  // Copies the points. Segments shorter than 0.005 are skipped; fewer than 2 points leave the
  // collider without a shape.
  void set_points(std::span<const Vec2> points);
  void set_points(const std::vector<Vec2>& points) { set_points(std::span<const Vec2>(points)); }
  bool build_parts(const ShapeFrame& frame, std::vector<ShapePart>& out,
                   std::string& problem) const override;

 private:
  friend void register_physics_types(class Registry&);
  std::vector<Vec2> points_{{-0.5f, 0}, {0.5f, 0}};
};

}  // namespace p2d
