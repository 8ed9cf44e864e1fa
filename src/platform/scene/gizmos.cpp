/*
 * Records shapes in call order, each with the colour current at that moment; clearing also turns
 * the colour back to white.
 */
#include "platform/scene/gizmos.h"

namespace p2d {

void Gizmos::line(Vec3 from, Vec3 to) {
  shapes_.push_back({GizmoShape::Kind::Line, color_, from, to, 0});
}

void Gizmos::wire_circle(Vec3 centre, float radius) {
  shapes_.push_back({GizmoShape::Kind::WireCircle, color_, centre, {}, radius});
}

void Gizmos::clear() {
  shapes_.clear();
  color_ = Color::white();
}

}  // namespace p2d
