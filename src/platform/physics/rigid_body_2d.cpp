#include "platform/physics/rigid_body_2d.h"

#include "platform/physics/physics.h"
#include "platform/scene/scene.h"

#include <box2d/box2d.h>

#include <cmath>

namespace p2d {

namespace {
constexpr float kMinMass = 1e-4f;
// Box2D clamps a body's travel per step at b2_maxTranslation (2 units); stay just below it.
constexpr float kMaxTravelPerStep = 0.99f * b2_maxTranslation;

b2BodyType to_b2(BodyType t) {
  switch (t) {
    case BodyType::Dynamic:
      return b2_dynamicBody;
    case BodyType::Kinematic:
      return b2_kinematicBody;
    case BodyType::Static:
      return b2_staticBody;
  }
  return b2_dynamicBody;
}
}  // namespace

void RigidBody2D::on_enable() { scene().physics().add_body(*this); }

void RigidBody2D::on_disable() {
  has_move_ = false;
  scene().physics().remove_body(*this);
}

void RigidBody2D::set_body_type(BodyType type) {
  if (type == type_) return;
  type_ = type;
  if (body_ == nullptr) return;
  // A body made kinematic stops: it moves only by the velocity set on it from now on, so a body
  // picked up in flight does not drift away from where it is placed.
  if (type == BodyType::Kinematic) {
    body_->SetLinearVelocity(b2Vec2(0, 0));
    body_->SetAngularVelocity(0);
  }
  body_->SetType(to_b2(type));
  apply_mass();
  body_->SetAwake(type != BodyType::Static);
}

void RigidBody2D::set_mass(float mass) {
  if (std::isnan(mass)) {
    scene().log().once(LogLevel::Warning, this, object().path() + ": mass NaN ignored");
    return;
  }
  // Box2D cannot simulate a dynamic body without mass; a mass of 0 or less means "as light as
  // possible", which is what a designer who writes 0 expects.
  if (mass <= 0) {
    scene().log().once(LogLevel::Warning, this,
                       object().path() + ": mass at or below 0 becomes 0.0001");
  }
  mass_ = std::isfinite(mass) ? std::max(mass, kMinMass) : 1e9f;
  apply_mass();
}

void RigidBody2D::set_gravity_scale(float scale) {
  if (!std::isfinite(scale)) return;
  gravity_scale_ = scale;
  if (body_ != nullptr) {
    body_->SetGravityScale(scale);
    body_->SetAwake(true);
  }
}

void RigidBody2D::set_linear_damping(float d) {
  if (!std::isfinite(d)) return;
  linear_damping_ = std::max(0.0f, d);
  if (body_ != nullptr) body_->SetLinearDamping(linear_damping_);
}

void RigidBody2D::set_angular_damping(float d) {
  if (!std::isfinite(d)) return;
  angular_damping_ = std::max(0.0f, d);
  if (body_ != nullptr) body_->SetAngularDamping(angular_damping_);
}

void RigidBody2D::set_freeze_rotation(bool freeze) {
  freeze_rotation_ = freeze;
  if (body_ != nullptr && body_->IsFixedRotation() != freeze) {
    body_->SetFixedRotation(freeze);
    apply_mass();
  }
}

void RigidBody2D::set_continuous(bool on) {
  continuous_ = on;
  if (body_ != nullptr) body_->SetBullet(on);
}

Vec2 RigidBody2D::velocity() const {
  if (body_ == nullptr) return velocity_;
  const b2Vec2 v = body_->GetLinearVelocity();
  return {v.x, v.y};
}

void RigidBody2D::set_velocity(Vec2 v) {
  if (!is_finite(v)) return;
  velocity_ = v;
  if (body_ != nullptr) {
    body_->SetLinearVelocity(b2Vec2(v.x, v.y));
    if (v.length_squared() > 0) body_->SetAwake(true);
  }
}

float RigidBody2D::angular_velocity() const {
  if (body_ == nullptr) return angular_velocity_;
  return body_->GetAngularVelocity() * kRadToDeg;
}

void RigidBody2D::set_angular_velocity(float degrees_per_second) {
  if (!std::isfinite(degrees_per_second)) return;
  angular_velocity_ = degrees_per_second;
  if (body_ != nullptr) {
    body_->SetAngularVelocity(degrees_per_second * kDegToRad);
    if (degrees_per_second != 0) body_->SetAwake(true);
  }
}

Vec2 RigidBody2D::position() const {
  if (body_ == nullptr) return transform().position().xy();
  const b2Vec2 p = body_->GetPosition();
  return {p.x, p.y};
}

float RigidBody2D::rotation() const {
  if (body_ == nullptr) return transform().rotation().angle_z() * kRadToDeg;
  return body_->GetAngle() * kRadToDeg;
}

Vec2 RigidBody2D::world_center_of_mass() const {
  if (body_ == nullptr) return transform().position().xy();
  const b2Vec2 c = body_->GetWorldCenter();
  return {c.x, c.y};
}

Vec2 RigidBody2D::center_of_mass() const {
  const Vec2 w = world_center_of_mass();
  return transform().inverse_transform_point(Vec3(w, transform().position().z)).xy();
}

void RigidBody2D::add_force(Vec2 force) {
  if (!is_finite(force) || body_ == nullptr) return;
  body_->ApplyForceToCenter(b2Vec2(force.x, force.y), true);
  pending_force_ = pending_force_ + force;
  if (!forces_listed_) scene().physics().body_has_forces(*this);
}

void RigidBody2D::add_torque(float torque) {
  if (!std::isfinite(torque) || body_ == nullptr) return;
  body_->ApplyTorque(torque, true);
  pending_torque_ += torque;
  if (!forces_listed_) scene().physics().body_has_forces(*this);
}

void RigidBody2D::clear_forces() {
  // The body's force is the same float sum in the same order, so this leaves exactly zero.
  if (body_ != nullptr && (pending_force_.x != 0 || pending_force_.y != 0)) {
    body_->ApplyForceToCenter(b2Vec2(-pending_force_.x, -pending_force_.y), false);
  }
  if (body_ != nullptr && pending_torque_ != 0) body_->ApplyTorque(-pending_torque_, false);
  pending_force_ = {};
  pending_torque_ = 0;
}

void RigidBody2D::move_position(Vec2 point) {
  if (!is_finite(point) || taken_out_) return;
  has_move_ = true;
  move_target_ = point;
  if (!move_listed_) scene().physics().body_moves(*this);
}

bool RigidBody2D::is_awake() const { return body_ != nullptr && !taken_out_ && body_->IsAwake(); }

void RigidBody2D::wake_up() {
  if (body_ != nullptr && type_ != BodyType::Static) body_->SetAwake(true);
}

void RigidBody2D::apply_mass() {
  if (body_ == nullptr || type_ != BodyType::Dynamic) return;
  // Area, centre and inertia of the shapes at density 1, summed in double.
  double area = 0, cx = 0, cy = 0, inertia_origin = 0;
  for (b2Fixture* f = body_->GetFixtureList(); f != nullptr; f = f->GetNext()) {
    b2MassData md;
    f->GetShape()->ComputeMass(&md, 1.0f);
    area += md.mass;
    cx += static_cast<double>(md.mass) * md.center.x;
    cy += static_cast<double>(md.mass) * md.center.y;
    inertia_origin += md.I;
  }
  b2MassData out;
  out.mass = mass_;
  out.center.SetZero();
  double central = 0;
  if (area > 1e-12) {
    cx /= area;
    cy /= area;
    out.center.Set(static_cast<float>(cx), static_cast<float>(cy));
    central = (inertia_origin - area * (cx * cx + cy * cy)) * (mass_ / area);
  }
  out.I = 0;
  if (!freeze_rotation_ && central > 0) {
    // Box2D subtracts m |c|^2 in float and aborts unless the result stays positive; grow the
    // central inertia until it does (it only matters for tiny shapes far from the origin).
    const float mc2 = mass_ * b2Dot(out.center, out.center);
    for (int i = 0; i < 64; ++i) {
      out.I = static_cast<float>(central) + mc2;
      if (out.I - mass_ * b2Dot(out.center, out.center) > 0) break;
      central = std::max(central * 2, 1e-6 * mass_);
    }
  }
  body_->SetMassData(&out);
}

void RigidBody2D::take_out(const std::string& what) {
  if (body_ == nullptr || taken_out_) return;
  taken_out_ = true;
  has_move_ = false;
  scene().log().error(object().path() + ": RigidBody2D " + what, this);
  // Disabled, Box2D leaves the body out of its broad phase, its contacts end (their end
  // callbacks come after this step) and its joints are not solved.
  body_->SetEnabled(false);
  body_->SetTransform(b2Vec2(written_position_.x, written_position_.y), written_angle_);
  body_->SetLinearVelocity(b2Vec2(0, 0));
  body_->SetAngularVelocity(0);
}

void RigidBody2D::before_step(float dt) {
  if (!has_move_ || body_ == nullptr || taken_out_ || !(dt > 0)) return;
  const b2Vec2 pos = body_->GetPosition();
  Vec2 delta = move_target_ - Vec2{pos.x, pos.y};
  const float len = delta.length();
  if (len > kMaxTravelPerStep) {
    const Vec2 dir = delta / len;
    const Vec2 jump_to = move_target_ - dir * kMaxTravelPerStep;
    body_->SetTransform(b2Vec2(jump_to.x, jump_to.y), body_->GetAngle());
    delta = dir * kMaxTravelPerStep;
  }
  Vec2 v = delta / dt;
  if (type_ == BodyType::Dynamic) {
    // Box2D adds gravity and then damps before it moves the body; undo both for this step.
    const Vec2 g = scene().physics().gravity() * gravity_scale_;
    v = v * (1.0f + dt * linear_damping_) - g * dt;
  }
  const b2Vec2 before = body_->GetLinearVelocity();
  velocity_before_move_ = {before.x, before.y};
  body_->SetLinearVelocity(b2Vec2(v.x, v.y));
  body_->SetAwake(true);
}

void RigidBody2D::forget_forces() {
  pending_force_ = {};  // Box2D has cleared them
  pending_torque_ = 0;
}

void RigidBody2D::end_move() {
  if (!has_move_ || body_ == nullptr) return;
  has_move_ = false;
  // A kinematic body stops where it was sent; a dynamic one keeps the speed it moved with.
  if (type_ == BodyType::Kinematic) {
    body_->SetLinearVelocity(b2Vec2(velocity_before_move_.x, velocity_before_move_.y));
  }
}

void RigidBody2D::write_pose() {
  if (body_ == nullptr || type_ == BodyType::Static || taken_out_) return;
  const b2Vec2 p = body_->GetPosition();
  const float angle = body_->GetAngle();
  const b2Vec2 v = body_->GetLinearVelocity();
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(angle) || !std::isfinite(v.x) ||
      !std::isfinite(v.y) || !std::isfinite(body_->GetAngularVelocity())) {
    take_out(
        "left the finite numbers (its position, angle or velocity); it is put back where it "
        "last stood and taken out of the simulation");
    return;
  }
  const Vec2 pos{p.x, p.y};
  if (pos == written_position_ && angle == written_angle_) return;
  transform().set_pose_from_physics(pos, angle, angle != written_angle_);
  written_position_ = pos;
  written_angle_ = angle;
}

}  // namespace p2d
