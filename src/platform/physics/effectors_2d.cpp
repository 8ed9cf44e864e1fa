// The effectors' own settings and checks; the physics applies them (Physics::apply_force_zones,
// and its contact listener for conveyors and one-way platforms).
#include "platform/physics/effectors_2d.h"

#include "platform/core/float_math.h"
#include "platform/physics/collider_2d.h"
#include "platform/physics/physics.h"
#include "platform/scene/scene.h"

#include <algorithm>
#include <cmath>

namespace p2d {

void Effector2D::on_enable() { scene().physics().add_effector(*this); }
void Effector2D::on_disable() { scene().physics().remove_effector(*this); }

void Effector2D::on_validate() {
  for (const Collider2D* c : object().get_components<Collider2D>()) {
    if (c->used_by_effector() && &c->effector_object() == &object()) return;
  }
  // Colliders made while playing (a fitted box, a camera's frame) that act for this object.
  for (const auto& c : object().components()) {
    if (c->is_alive() && c->makes_effector_colliders()) return;
  }
  scene().log().warning(object().path() + ": " + std::string(type_name()) +
                            " acts through the colliders of its object whose used_by_effector "
                            "is on, and there is none; it does nothing",
                        this);
}

// Values that are not finite are refused (kept as they were), so that nothing reaches a body.
void ForceZone2D::set_force_angle(float degrees) {
  if (std::isfinite(degrees)) angle_ = degrees;
}
void ForceZone2D::set_force_magnitude(float newtons) {
  if (std::isfinite(newtons)) magnitude_ = newtons;
}
void ForceZone2D::set_drag(float per_second) {
  if (std::isfinite(per_second)) drag_ = std::max(0.0f, per_second);
}

Vec2 ForceZone2D::force_at(Vec2 center) const {
  if (mode_ == ForceMode::AwayFromCenter) {
    const Vec2 away = center - transform().position().xy();
    const float len = away.length();
    if (!(len > 1e-6f)) return {};
    return away * (magnitude_ / len);
  }
  const float a = angle_ * kDegToRad;
  float s, c;
  sincos(a, s, c);
  return Vec2{c, s} * magnitude_;
}

void ConveyorSurface2D::set_speed(float units_per_second) {
  if (std::isfinite(units_per_second)) speed_ = units_per_second;
}

void OneWayPlatform2D::set_surface_arc(float degrees) {
  if (std::isfinite(degrees)) arc_ = clamp(degrees, 0.0f, 360.0f);
}

bool OneWayPlatform2D::solid_from(Vec2 normal) const {
  const Vec2 up = transform().up().xy();
  const float len = up.length();
  if (!(len > 0)) return true;
  // The cosine of the angle between the normal and up, against that of half the arc; a little
  // slack so that a normal exactly on the arc's edge (a side at 180 degrees) counts as inside.
  return dot(normal, up) / len >= cos(arc_ * 0.5f * kDegToRad) - 1e-5f;
}

}  // namespace p2d
