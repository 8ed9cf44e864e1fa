#include "platform/scene/transform.h"

#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"

#include <cmath>
#include <string>

namespace p2d {

namespace {
Vec3 divide_safe(Vec3 v, Vec3 s) {
  auto d = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
  return {d(v.x, s.x), d(v.y, s.y), d(v.z, s.z)};
}
bool is_finite(Quat q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
}  // namespace

// A position or scale that is not a finite number (game code that divided by zero, a world point
// that no local one of a huge parent gives) is never stored: the object stays where it was, and
// the scene's log says so once per object. (A rotation is normalised, which makes a non-finite
// one the identity.)
bool Transform::refuse(bool finite, const char* what) const {
  if (finite) return false;
  owner_->scene().log().once(
      LogLevel::Warning, owner_,
      owner_->path() + ": a " + std::string(what) + " that is not a finite number was not applied");
  return true;
}

Transform* Transform::parent() const {
  SceneObject* p = owner_->parent();
  return p ? &p->transform() : nullptr;
}

void Transform::changed() { owner_->on_transform_changed(); }

// A setter given the value the transform holds already (bit for bit) changes nothing and tells
// nobody: the physics does not put a body again where it is.
void Transform::set_local_position(Vec3 p) {
  if (refuse(is_finite(p), "position") || equal_bits(p, local_position_)) return;
  local_position_ = p;
  changed();
}

void Transform::set_local_rotation(Quat q) {
  const Quat n = q.normalized();
  if (equal_bits(n, local_rotation_)) return;
  local_rotation_ = n;
  changed();
}

void Transform::restore_local_rotation(Quat q) {
  // A normalised quaternion's squared length lies within a few float steps of 1.
  const float n = dot(q, q);
  if (!(std::fabs(n - 1.0f) <= 1e-6f)) {
    set_local_rotation(q);
    return;
  }
  if (equal_bits(q, local_rotation_)) return;
  local_rotation_ = q;
  changed();
}

void Transform::set_local_scale(Vec3 s) {
  if (refuse(is_finite(s), "scale") || equal_bits(s, local_scale_)) return;
  local_scale_ = s;
  changed();
}

Vec3 Transform::position() const {
  const Transform* p = parent();
  return p ? p->transform_point(local_position_) : local_position_;
}

void Transform::set_position(Vec3 world) {
  const Transform* p = parent();
  const Vec3 local = p && is_finite(world) ? p->inverse_transform_point(world) : world;
  if (refuse(is_finite(local), "position") || equal_bits(local, local_position_)) return;
  local_position_ = local;
  changed();
}

Quat Transform::rotation() const {
  const Transform* p = parent();
  return p ? (p->rotation() * local_rotation_).normalized() : local_rotation_;
}

void Transform::set_rotation(Quat world) {
  const Transform* p = parent();
  const Quat local = p ? (p->rotation().conjugate() * world).normalized() : world.normalized();
  if (equal_bits(local, local_rotation_)) return;
  local_rotation_ = local;
  changed();
}

Vec3 Transform::lossy_scale() const {
  const Transform* p = parent();
  return p ? scale(p->lossy_scale(), local_scale_) : local_scale_;
}

void Transform::set_up(Vec3 direction) {
  // Too short to give a direction (Vec3::normalized gives zero at this length): kept as it is.
  if (!is_finite(direction) || direction.length() <= 1e-5f) return;
  set_rotation(Quat::from_to(Vec3{0, 1, 0}, direction));
}

Vec3 Transform::transform_point(Vec3 local) const {
  const Vec3 in_parent = local_position_ + local_rotation_.rotate(scale(local_scale_, local));
  const Transform* p = parent();
  return p ? p->transform_point(in_parent) : in_parent;
}

Vec3 Transform::inverse_transform_point(Vec3 world) const {
  const Transform* p = parent();
  const Vec3 in_parent = p ? p->inverse_transform_point(world) : world;
  return divide_safe(local_rotation_.conjugate().rotate(in_parent - local_position_), local_scale_);
}

void Transform::set_pose_from_physics(Vec2 position, float angle_radians, bool write_rotation) {
  const Vec3 world{position, this->position().z};
  const Transform* p = parent();
  const Vec3 local = p ? p->inverse_transform_point(world) : world;
  if (!refuse(is_finite(local), "position")) local_position_ = local;
  if (write_rotation) {
    const Quat q = Quat::from_angle_z(angle_radians);
    const Quat local_q = p ? (p->rotation().conjugate() * q).normalized() : q;
    if (!refuse(is_finite(local_q), "rotation")) local_rotation_ = local_q;
  }
  owner_->on_transform_changed_by_physics();
}

}  // namespace p2d
