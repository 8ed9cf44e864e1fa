// Debugging shapes that components draw from their gizmo call point, recorded for a painter.
#pragma once

#include "platform/core/math.h"

#include <vector>

namespace p2d {

struct GizmoShape {
  enum class Kind { Line, WireCircle };
  Kind kind = Kind::Line;
  Color color;
  Vec3 a;  // line start, or circle centre
  Vec3 b;  // line end
  float radius = 0;
};

class Gizmos {
 public:
  void set_color(Color c) { color_ = c; }
  Color color() const { return color_; }
  void line(Vec3 from, Vec3 to);
  // A circle in the x-y plane: what a wire sphere looks like in a 2D view.
  void wire_circle(Vec3 centre, float radius);

  const std::vector<GizmoShape>& shapes() const { return shapes_; }
  void clear();

 private:
  Color color_ = Color::white();
  std::vector<GizmoShape> shapes_;
};

}  // namespace p2d
