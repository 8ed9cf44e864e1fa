// A screen-space button: the pointer test of its rendered frame and the click hook. The painter
// draws it (painter.cpp).
#include "platform/render/ui_button.h"

#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"

#include <cmath>

namespace p2d {

Rect UIButton::screen_rect() const {
  Rect r = rect_;
  if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.width) ||
      !std::isfinite(r.height)) {
    return {};
  }
  if (r.width < 0) {
    r.x += r.width;
    r.width = -r.width;
  }
  if (r.height < 0) {
    r.y += r.height;
    r.height = -r.height;
  }
  return r;
}

void UIButton::click() {
  // A listener that clicks this button again (directly, or through another button's hook) is
  // not followed: the hook drops the inner click with one warning, and it is not counted.
  if (on_click_.invoke()) ++clicks_;
}

void UIButton::on_frame() {
  if (!interactable_) {
    pressed_ = false;
    return;
  }
  const Input& input = scene().input();
  const Rect r = screen_rect();
  const bool inside = r.width > 0 && r.height > 0 && r.contains(input.pointer_position());
  if (input.pointer_pressed() && inside) pressed_ = true;
  if (input.pointer_released()) {
    // A click needs both ends inside: a press that began outside never counts, and a press that
    // slides off before the release is a cancelled click.
    const bool was_pressed = pressed_;
    pressed_ = false;
    if (was_pressed && inside) click();
  }
}

void UIButton::on_disable() { pressed_ = false; }

void UIButton::on_validate() {
  const Rect r = screen_rect();
  if (!(r.width > 0 && r.height > 0)) {
    scene().log().once(
        LogLevel::Warning, this,
        object().path() + ": UIButton rect has no area; it is never drawn or clicked");
  }
}

}  // namespace p2d
