/*
 * Keeps a camera's settings in range and converts between screen pixels and world points. Setters
 * ignore values that are not finite. Both conversions share the viewport cut to the screen and the
 * view's half size at a distance, so one undoes the other wherever the view has an area.
 */
#include "platform/render/camera.h"

#include "platform/core/float_math.h"
#include "platform/scene/scene.h"

#include <algorithm>
#include <cmath>

namespace p2d {

void Camera::set_orthographic_size(float size) {
  if (std::isfinite(size)) orthographic_size_ = std::max(1e-4f, std::fabs(size));
}

void Camera::set_field_of_view(float degrees) {
  if (std::isfinite(degrees)) field_of_view_ = clamp(degrees, 1.0f, 179.0f);
}

void Camera::set_near_plane(float distance) {
  if (std::isfinite(distance) && distance > 0) near_ = distance;
}

void Camera::set_far_plane(float distance) {
  // Checked against the near plane as it stands, so to bring both below the current near distance,
  // set the near one first.
  if (std::isfinite(distance) && distance > near_) far_ = distance;
}

void Camera::set_viewport(Rect r) {
  if (std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) &&
      std::isfinite(r.height)) {
    viewport_ = r;
  }
}

Rect Camera::clipped_viewport() const {
  const float x0 = clamp01(viewport_.x), y0 = clamp01(viewport_.y);
  // Edges are clamped, not the width: x -0.25 with width 0.5 becomes 0 to 0.25, a width of 0.25.
  const float x1 = clamp01(viewport_.x + viewport_.width);
  const float y1 = clamp01(viewport_.y + viewport_.height);
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

Rect Camera::pixel_rect() const {
  const Rect v = clipped_viewport();
  const float w = static_cast<float>(scene().screen_width());
  const float h = static_cast<float>(scene().screen_height());
  return {v.x * w, v.y * h, v.width * w, v.height * h};
}

int Camera::pixel_width() const { return static_cast<int>(std::lround(pixel_rect().width)); }
int Camera::pixel_height() const { return static_cast<int>(std::lround(pixel_rect().height)); }

float Camera::aspect() const {
  const Rect r = pixel_rect();
  return r.height > 0 ? r.width / r.height : 1.0f;
}

void Camera::half_extents(float distance, float& half_w, float& half_h) const {
  // An orthographic view has the same size at every distance; a perspective one grows with it,
  // from zero at the camera.
  half_h =
      orthographic_ ? orthographic_size_ : distance * tan(field_of_view_ * kDegToRad * 0.5f);
  half_w = half_h * aspect();
}

Vec3 Camera::screen_to_world(Vec3 s) const {
  const Rect r = pixel_rect();
  // Maps the view to -1..1: pixel 600 of an 800 wide view starting at 0 gives 0.5. A view without
  // width uses its centre.
  const float u = r.width > 0 ? (s.x - r.x) / r.width * 2 - 1 : 0;
  const float v = r.height > 0 ? (s.y - r.y) / r.height * 2 - 1 : 0;
  float hw, hh;
  half_extents(s.z, hw, hh);
  const Vec3 local{u * hw, v * hh, s.z};
  return transform().position() + transform().rotation().rotate(local);
}

Vec3 Camera::world_to_screen(Vec3 w) const {
  const Vec3 local = transform().rotation().conjugate().rotate(w - transform().position());
  float hw, hh;
  half_extents(local.z, hw, hh);
  const Rect r = pixel_rect();
  // In perspective a point level with the camera has zero extents and lands at the view's centre
  // instead of dividing by zero.
  const float u = hw != 0 ? local.x / hw : 0;
  const float v = hh != 0 ? local.y / hh : 0;
  return {r.x + (u + 1) * 0.5f * r.width, r.y + (v + 1) * 0.5f * r.height, local.z};
}

}  // namespace p2d

namespace p2d {

// The scene's main camera lives here, with the camera type: the scene part knows none.
Camera* Scene::main_camera() const {
  // The first active camera in component order wins; depth plays no part.
  for (Component* c : components()) {
    if (!c->is_alive() || !c->is_active_and_enabled()) continue;
    if (auto* cam = dynamic_cast<Camera*>(c)) return cam;
  }
  return nullptr;
}

}  // namespace p2d
