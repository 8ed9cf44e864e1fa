// Sprite renderer, line renderer and text label: the drawing data the painter reads.
#include "platform/core/image_file.h"
#include "platform/render/line_renderer.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/text_label.h"
#include "platform/scene/scene.h"

#include <algorithm>
#include <cmath>

namespace p2d {

void SortedRenderer::set_sorting_layer_id(int id) {
  if (!scene().sorting_layers().has_id(id)) {
    scene().log().once(LogLevel::Warning, this,
                       object().path() + ": no sorting layer with ID " + std::to_string(id) +
                           "; using \"Default\"");
    // SortingLayers gives ID 0 to "Default" in every list it builds, so this fallback is always
    // found.
    id = 0;
  }
  sorting_layer_id_ = id;
}

std::string SortedRenderer::sorting_layer_name() const {
  return scene().sorting_layers().name_of(sorting_layer_id_);
}

void SortedRenderer::set_sorting_layer_name(const std::string& name) {
  const int id = scene().sorting_layers().id_of(name);
  // Only a negative result means that the name is unknown; 0 is the valid ID of "Default".
  if (id < 0) {
    scene().log().once(
        LogLevel::Warning, this,
        object().path() + ": no sorting layer named \"" + name + "\"; using \"Default\"");
    sorting_layer_id_ = 0;
    return;
  }
  sorting_layer_id_ = id;
}

// Looked up at each call rather than stored, so a new layer order counts at once. An ID that the
// new list lacks gets the value of "Default".
int SortedRenderer::sorting_layer_value() const {
  return scene().sorting_layers().value_of(sorting_layer_id_);
}

void SpriteRenderer::on_validate() {
  if (image_.empty()) return;
  std::filesystem::path full;
  std::string why;
  if (check_sprite_image(scene().asset_folder(), image_, full, why)) return;
  scene().log().warning(
      object().path() + ": SpriteRenderer image " + why + "; it draws its plain colour", this);
}

Bounds SpriteRenderer::bounds() const {
  const Vec2 h = size_ * 0.5f;
  // Under rotation any corner can be the outermost, so all four are transformed: a 2 x 2 square
  // turned by 45 degrees gives a box about 2.83 wide.
  const Vec2 corners[4] = {{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}};
  Vec3 lo{kInfinityF, kInfinityF, 0}, hi{-kInfinityF, -kInfinityF, 0};
  for (const Vec2& c : corners) {
    const Vec3 w = transform().transform_point(Vec3(c, 0));
    lo.x = std::min(lo.x, w.x);
    lo.y = std::min(lo.y, w.y);
    hi.x = std::max(hi.x, w.x);
    hi.y = std::max(hi.y, w.y);
  }
  Bounds b;
  // The box is flat and lies at the object's own z, even when a tilt moves the corners off that
  // depth.
  b.center = {(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, transform().position().z};
  b.size = {hi.x - lo.x, hi.y - lo.y, 0};
  return b;
}

void LineRenderer::set_width(float w) {
  // The finite test is needed besides the clamp, which would let infinity through and turn NaN
  // into 0; both leave the width as it was.
  if (std::isfinite(w)) width_ = std::max(0.0f, w);
}

void LineRenderer::set_vertex_count(int n) {
  // Clamped before the cast, since a negative count would become a huge unsigned size.
  positions_.resize(static_cast<std::size_t>(std::max(0, n)));
}

void LineRenderer::set_position(int index, Vec3 p) {
  if (index < 0 || index >= vertex_count()) {
    scene().log().once(LogLevel::Warning, this,
                       object().path() + ": line vertex index " + std::to_string(index) +
                           " is outside the " + std::to_string(vertex_count()) + " vertices");
    return;
  }
  positions_[static_cast<std::size_t>(index)] = p;
}

Vec3 LineRenderer::position(int index) const {
  // Gives the zero vector without a warning, unlike set_position, so a caller cannot tell it from
  // a vertex at the origin.
  if (index < 0 || index >= vertex_count()) return {};
  return positions_[static_cast<std::size_t>(index)];
}

void LineRenderer::world_positions(std::vector<Vec3>& out) const {
  out.clear();
  out.reserve(positions_.size());
  for (const Vec3& p : positions_) {
    out.push_back(use_world_space_ ? p : transform().transform_point(p));
  }
}

}  // namespace p2d
