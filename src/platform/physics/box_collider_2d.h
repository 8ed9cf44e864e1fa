// A rectangle collider centred on the offset.
#pragma once

#include "platform/physics/collider_2d.h"

namespace p2d {

class BoxCollider2D final : public Collider2D {
 public:
  ColliderKind kind() const override { return ColliderKind::Box; }
  /// Full width and height in the object's local units. Default (1, 1).
  Vec2 size() const { return size_; }
  void set_size(Vec2 size);
  bool build_parts(const ShapeFrame& frame, std::vector<ShapePart>& out,
                   std::string& problem) const override;

 private:
  friend void register_physics_types(class Registry&);
  Vec2 size_{1, 1};
};

}  // namespace p2d
