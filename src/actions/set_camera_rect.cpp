/*
 * Turns a rectangle from the chosen convention into a viewport and hands it to a camera. Entry
 * looks the camera up and keeps it, and later frames reuse it without resolving the target again.
 */
#include "actions/set_camera_rect.h"

#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"

namespace p2d::actions {

void SetCameraRect::reset() {
  gameObject.set_none();
  rect = Rect{0, 0, 0.5f, 0.5f};
  coordinates = RectCoordinates::Viewport;
  everyFrame = false;
}

Rect SetCameraRect::convert(Rect r, RectCoordinates c, float width, float height) {
  switch (c) {
    case RectCoordinates::Viewport:
      r.x = r.x / width;
      r.y = r.y / height;
      r.width = r.width / width;
      r.height = r.height / height;
      // Needs the height already divided: on a screen 1080 high, y 108 and height 216 become 0.1
      // and 0.2, giving 1 - 0.1 - 0.2 = 0.7.
      r.y = 1 - r.y - r.height;
      break;
    case RectCoordinates::Screen:
      r.y = 1 - r.y;
      break;
    default:  // Pixel, and a value outside the enumeration: unchanged
      break;
  }
  return r;
}

void SetCameraRect::on_enter() {
  // The owner when gameObject names it, else the object it names.
  SceneObject* target = gameObject.names_owner() ? &owner() : resolve(gameObject);
  if (target == nullptr || !target->is_alive()) {
    log_error("gameObject is missing!");
    return;
  }
  _camera.reset(target->get_component<Camera>());
  if (!_camera) {
    log_error("Missing Camera Component!");
    return;
  }
  apply();
  if (!everyFrame) finish();
}

void SetCameraRect::apply() {
  if (!_camera) return;
  // The screen size is read on each pass, so with everyFrame the viewport follows a resize.
  _rect = convert(rect.get(), coordinates, static_cast<float>(scene().screen_width()),
                  static_cast<float>(scene().screen_height()));
  _camera->set_viewport(_rect);
}

}  // namespace p2d::actions
