// A sprite: a rectangle of a colour, optionally showing an image tinted by that colour, drawn in
// the order of its sorting layer and its order in that layer.
#pragma once

#include "platform/core/math.h"
#include "platform/scene/component.h"

#include <string>

namespace p2d {

// Centre and full size of an axis-aligned world-space box.
struct Bounds {
  Vec3 center{};
  Vec3 size{};
  Vec3 min() const { return center - size * 0.5f; }
  Vec3 max() const { return center + size * 0.5f; }
};

// What sprites and lines share: a sorting layer (by ID, settable by name) and an order in it.
class SortedRenderer : public Component {
 public:
  int sorting_layer_id() const { return sorting_layer_id_; }
  // An ID that the project does not have selects "Default" (ID 0), with a warning.
  void set_sorting_layer_id(int id);
  std::string sorting_layer_name() const;
  // A name that the project does not have selects "Default", with a warning.
  void set_sorting_layer_name(const std::string& name);
  int sorting_order() const { return sorting_order_; }
  void set_sorting_order(int order) { sorting_order_ = order; }
  // The drawing value of the sorting layer (its place in the project's list).
  int sorting_layer_value() const;

 private:
  int sorting_layer_id_ = 0;
  int sorting_order_ = 0;
};

class SpriteRenderer final : public SortedRenderer {
 public:
  /// Colour (and tint of the image). Default opaque white.
  Color color() const { return color_; }
  void set_color(Color c) { color_ = c; }
  /// Width and height in the object's local units, centred on its origin. Default (1, 1).
  Vec2 size() const { return size_; }
  void set_size(Vec2 s) {
    if (is_finite(s)) size_ = s;
  }
  /// PNG file relative to the scene's folder; empty for a plain rectangle.
  const std::string& image() const { return image_; }
  void set_image(std::string path) { image_ = std::move(path); }

  // The world-space axis-aligned box around the drawn rectangle (rotation and scale included).
  Bounds bounds() const;

  // Editor check: an image that is not drawn (its path leaves the scene's folder, the file is
  // missing, not a PNG, or larger than the painter draws).
  void on_validate() override;

 private:
  friend void register_render_types(class Registry&);
  Color color_ = Color::white();
  Vec2 size_{1, 1};
  std::string image_;
};

}  // namespace p2d
