// A polyline drawn through its vertices, in world space or in its object's local space.
#pragma once

#include "platform/core/math.h"
#include "platform/render/sprite_renderer.h"

#include <vector>

namespace p2d {

class LineRenderer final : public SortedRenderer {
 public:
  /// Vertices are world points (true, the default) or points of the object's local space.
  bool use_world_space() const { return use_world_space_; }
  void set_use_world_space(bool on) { use_world_space_ = on; }
  /// Line width in world units. Default 0.1.
  float width() const { return width_; }
  void set_width(float w);
  Color start_color() const { return start_color_; }
  Color end_color() const { return end_color_; }
  void set_colors(Color start, Color end) {
    start_color_ = start;
    end_color_ = end;
  }
  /// Joins the last vertex back to the first. Default false.
  bool loop() const { return loop_; }
  void set_loop(bool on) { loop_ = on; }

  int vertex_count() const { return static_cast<int>(positions_.size()); }
  // Grows with vertices at (0, 0, 0) or cuts from the end; a negative count means 0.
  void set_vertex_count(int n);
  // An index outside the vertices is ignored with one warning.
  void set_position(int index, Vec3 p);
  Vec3 position(int index) const;
  const std::vector<Vec3>& positions() const { return positions_; }
  void set_positions(const std::vector<Vec3>& p) { positions_ = p; }
  // The vertices in world space, whichever space they are given in.
  void world_positions(std::vector<Vec3>& out) const;

 private:
  friend void register_render_types(class Registry&);
  bool use_world_space_ = true;
  float width_ = 0.1f;
  Color start_color_ = Color::white();
  Color end_color_ = Color::white();
  bool loop_ = false;
  std::vector<Vec3> positions_;
};

}  // namespace p2d
