// A text label placed in the world (a 3D text), drawn with the sprites in sorting order.
#pragma once

#include "platform/render/sprite_renderer.h"

#include <string>

namespace p2d {

enum class TextAlign { Left = 0, Center = 1, Right = 2 };

class TextLabel final : public SortedRenderer {
 public:
  const std::string& text() const { return text_; }
  void set_text(std::string t) { text_ = std::move(t); }
  Color color() const { return color_; }
  void set_color(Color c) { color_ = c; }
  /// Height of a line of text in world units. Default 0.5.
  float character_size() const { return character_size_; }
  void set_character_size(float s) {
    if (std::isfinite(s) && s > 0) character_size_ = s;
  }
  TextAlign align() const { return align_; }
  void set_align(TextAlign a) { align_ = a; }

 private:
  friend void register_render_types(class Registry&);
  std::string text_;
  Color color_ = Color::white();
  float character_size_ = 0.5f;
  TextAlign align_ = TextAlign::Center;
};

}  // namespace p2d
