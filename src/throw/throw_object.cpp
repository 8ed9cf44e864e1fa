#include "throw/throw_object.h"

#include "platform/scene/gizmos.h"
#include "platform/scene/scene.h"

#include <cmath>
#include <string>

namespace p2d::throwing {

void _2D_Throw_Object::on_create() { rigid.reset(object().get_component<RigidBody2D>()); }

void _2D_Throw_Object::on_start() {
  rigid.reset(object().get_component<RigidBody2D>());
  Save_Pos();
}

bool _2D_Throw_Object::has_body() {
  if (is_live(rigid)) return true;
  if (told_no_body_) return false;  // GetForce runs every frame while aimed: say it once
  told_no_body_ = true;
  scene().log().once(LogLevel::Warning, this,
                     object().path() +
                         ": _2D_Throw_Object has no RigidBody2D on its object; it cannot be "
                         "thrown (GetForce gives 0, Reset moves the object only)");
  return false;
}

void _2D_Throw_Object::Throw() {
  if (!has_body()) return;
  rigid->set_kinematic(false);
  const Vec3 force = transform().up() * throwForce;
  if (!is_finite(force)) {
    // The body is released all the same; an infinite force would only reach Box2D as NaN.
    scene().log().once(LogLevel::Warning, this,
                       object().path() + ": throwForce is not finite; the throw adds no force");
    return;
  }
  rigid->add_force(force.xy());
}

float _2D_Throw_Object::GetForce() {
  if (!has_body()) return 0;
  // The engine keeps every body's mass above 0 (a mass of 0 or less is simulated as 1e-4, with
  // its own warning), so this divides by the mass that the throw will really move: the preview
  // starts from the speed the body gets. A mass that is still not positive and finite gives 0, a
  // path that stays at the launch point, rather than an infinite speed.
  const float mass = rigid->mass();
  const float speed_per_second = mass > 0 ? throwForce / mass : 0.0f;
  if (!std::isfinite(speed_per_second)) {
    scene().log().once(LogLevel::Warning, this,
                       object().path() + ": throwForce / mass is not finite; GetForce gives 0");
    return 0;
  }
  return speed_per_second;
}

Vec2 _2D_Throw_Object::GetDircetion() { return transform().up().xy(); }

Vec2 _2D_Throw_Object::GetPoint() { return transform().position().xy(); }

void _2D_Throw_Object::Save_Pos() {
  init_pos = transform().position();
  init_rot = transform().euler_degrees();
}

void _2D_Throw_Object::Reset() {
  transform().set_position(init_pos);
  transform().set_euler_degrees(init_rot);
  if (!has_body()) return;
  rigid->set_velocity({0, 0});
  rigid->set_angular_velocity(0);
  rigid->clear_forces();  // a throw earlier in this frame would still launch it
}

void _2D_Throw_Object::on_draw_gizmos(Gizmos& gizmos) {
  // The launch direction, and where a reset puts the object back.
  const Vec3 from = transform().position();
  gizmos.set_color({1.0f, 0.8f, 0.3f, 1});
  gizmos.line(from, from + transform().up());
  if (started()) {
    gizmos.set_color({1.0f, 0.8f, 0.3f, 0.5f});
    gizmos.wire_circle(init_pos, 0.15f);
  }
}

}  // namespace p2d::throwing
