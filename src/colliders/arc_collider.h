// Arc_Collider_2D: writes a circular or elliptical arc into the edge collider on its object,
// optionally closed through the centre into a pie slice. The arc has 2 to the power `smooth`
// segments; its angle is accumulated by repeated single-precision addition, and cosine and sine
// are taken in single precision, so that stored outlines stay as they were built. Built while
// the scene is edited and stored with it.
//
// Decisions where the design is silent (docs/colliders.md):
// - `smooth` outside 0 to 7 is clamped to that range for the rebuild (the field keeps its
//   value), with one warning naming the object.
// - A step table (`smoot_data`) that is not eight entries each giving 1 to 128 segments (a
//   damaged file) is filled again with the eight-entry table, with one warning; an empty one
//   (before the first enable) silently.
// - A rebuild before the first enable takes the edge collider on the object and fills the step
//   table, as that enable would.
#pragma once

#include "platform/physics/edge_collider_2d.h"
#include "platform/scene/component.h"

#include <vector>

namespace p2d {
class Registry;
}

namespace p2d::colliders {

class Arc_Collider_2D final : public Component {
 public:
  /// Close the arc through the centre (0, 0) into a pie slice. Default false.
  bool sliced = false;
  /// Degrees swept by the arc (editor: 0.1 to 360). Default 90.
  float arc_angle = 90;
  /// Degrees of the arc's first point, counter-clockwise from +x (editor: 0 to 360). Default 0.
  float start_angle = 0;
  /// Smoothness level, 0 to 7: 2 to the power `smooth` segments (editor: 1 to 7). Default 7.
  int smooth = 7;
  /// Radius; exactly 0 is replaced by 0.01 at a rebuild. Default 1.
  float radius = 1;
  /// Use x_radius and y_radius; false resets both to 1 at every rebuild. Default false.
  bool ellipse = false;
  /// Factors on `radius` along x and y. Default 1.
  float x_radius = 1;
  float y_radius = 1;
  // Working state of the last rebuild: its number of segments, the angle of its last point
  // counted from the start angle (radians), its points.
  int size = 0;
  float theta = 0;
  std::vector<Vec2> points;
  Ref<EdgeCollider2D> edgeCol2D;
  /// Step table: entry k is 2 to the power -k, filled at the first enable.
  std::vector<float> smoot_data;

  void on_enable() override;
  void on_validate() override;

  // The eight-entry step table: 1, 0.5, ... 0.0078125.
  static std::vector<float> step_table();

 private:
  friend void register_types(Registry&);
  void Update_Collider();
  // One warning when smoot_data is neither empty nor a usable table.
  void warn_damaged_table();
};

}  // namespace p2d::colliders
