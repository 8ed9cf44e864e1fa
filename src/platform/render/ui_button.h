// A button drawn in screen space, on top of every camera. A click (the pointer pressed and then
// released inside the button's rectangle) raises its hook.
#pragma once

#include "platform/core/math.h"
#include "platform/scene/component.h"
#include "platform/scene/event_hook.h"

#include <string>

namespace p2d {

class UIButton final : public Component {
 public:
  /// Rectangle in screen pixels, x and y of its bottom-left corner from the screen's bottom-left.
  Rect rect() const { return rect_; }
  void set_rect(Rect r) { rect_ = r; }
  const std::string& label() const { return label_; }
  void set_label(std::string l) { label_ = std::move(l); }
  Color color() const { return color_; }
  void set_color(Color c) { color_ = c; }
  Color label_color() const { return label_color_; }
  void set_label_color(Color c) { label_color_ = c; }
  /// A button that is not interactable is drawn dimmed and ignores the pointer. Default true.
  bool interactable() const { return interactable_; }
  void set_interactable(bool on) { interactable_ = on; }

  // Raised once per click, in the rendered frame of the release.
  EventHook<>& on_click() { return on_click_; }
  // Raises the hook as a click would (a designer's "press it" from code or a hook).
  void click();
  // The pointer went down inside the button and is still down.
  bool is_pressed() const { return pressed_; }
  int click_count() const { return clicks_; }

  // The rectangle with a negative width or height turned the other way (x, y its bottom-left
  // corner, width and height at least 0); empty when a value is not finite.
  Rect screen_rect() const;

  void on_frame() override;
  void on_disable() override;
  // Reports a rectangle that no pointer can be inside (no area, or not finite).
  void on_validate() override;

 private:
  friend void register_render_types(class Registry&);
  Rect rect_{10, 10, 160, 40};
  std::string label_ = "Button";
  Color color_{0.25f, 0.3f, 0.4f, 1};
  Color label_color_ = Color::white();
  bool interactable_ = true;
  EventHook<> on_click_;
  bool pressed_ = false;
  int clicks_ = 0;
};

}  // namespace p2d
