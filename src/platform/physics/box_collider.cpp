/*
 * Stores a box's centre and size, refusing non-finite values, and works out its face's world
 * corners afresh at each call, so a moved object needs no update.
 */
#include "platform/physics/box_collider.h"

#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"

namespace p2d {

void BoxCollider::set_center(Vec3 c) {
  if (!is_finite(c)) {
    scene().log().warning(object().name() + ": BoxCollider centre must be finite; kept as it was",
                          this);
    return;
  }
  // Nothing to notify, unlike the 2D colliders' setters: no fixture is built from this box.
  center_ = c;
}

void BoxCollider::set_size(Vec3 s) {
  if (!is_finite(s)) {
    scene().log().warning(object().name() + ": BoxCollider size must be finite; kept as it was",
                          this);
    return;
  }
  size_ = s;
}

void BoxCollider::world_outline(Vec3 (&corners)[4]) const {
  const Vec3 h{size_.x * 0.5f, size_.y * 0.5f, 0};
  // Centre (1, 0, 0) and size (2, 4, 6) give (0, -2, 0) first and (2, 2, 0) third.
  const Vec3 local[4] = {{center_.x - h.x, center_.y - h.y, center_.z},
                         {center_.x + h.x, center_.y - h.y, center_.z},
                         {center_.x + h.x, center_.y + h.y, center_.z},
                         {center_.x - h.x, center_.y + h.y, center_.z}};
  for (int i = 0; i < 4; ++i) corners[i] = transform().transform_point(local[i]);
}

}  // namespace p2d
