// A circle collider centred on the offset.
#pragma once

#include "platform/physics/collider_2d.h"

namespace p2d {

class CircleCollider2D final : public Collider2D {
 public:
  ColliderKind kind() const override { return ColliderKind::Circle; }
  /// Radius in the object's local units, scaled by the larger of its x and y scale. Default 0.5.
  float radius() const { return radius_; }
  void set_radius(float radius);
  bool build_parts(const ShapeFrame& frame, std::vector<ShapePart>& out,
                   std::string& problem) const override;

 private:
  friend void register_physics_types(class Registry&);
  float radius_ = 0.5f;
};

}  // namespace p2d
