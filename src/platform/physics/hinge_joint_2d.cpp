#include "platform/physics/hinge_joint_2d.h"

#include "platform/physics/box2d_access.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body_2d.h"
#include "platform/scene/scene.h"

#include <box2d/box2d.h>

#include <cmath>

namespace p2d {

namespace {
RigidBody2D* own_body(const SceneObject& o) {
  for (const auto& c : o.components()) {
    auto* rb = dynamic_cast<RigidBody2D*>(c.get());
    if (rb != nullptr && rb->is_alive()) return rb;
  }
  return nullptr;
}
}  // namespace

void HingeJoint2D::changed() {
  if (is_alive() && is_active_and_enabled()) scene().physics().mark_joint_dirty(*this);
}

void HingeJoint2D::set_connected_body(RigidBody2D* body) {
  connected_.reset(body);
  built_with_body_ = false;
  changed();
}

void HingeJoint2D::set_anchor(Vec2 a) {
  if (!is_finite(a)) return;
  anchor_ = a;
  changed();
}

void HingeJoint2D::set_connected_anchor(Vec2 a) {
  if (!is_finite(a)) return;
  connected_anchor_ = a;
  changed();
}

void HingeJoint2D::set_enable_collision(bool on) {
  enable_collision_ = on;
  changed();
}

void HingeJoint2D::set_limits(bool on, float lower_degrees, float upper_degrees) {
  if (!std::isfinite(lower_degrees) || !std::isfinite(upper_degrees)) return;
  use_limits_ = on;
  lower_angle_ = std::min(lower_degrees, upper_degrees);
  upper_angle_ = std::max(lower_degrees, upper_degrees);
  changed();
}

void HingeJoint2D::set_motor(bool on, float speed_degrees_per_second, float max_torque) {
  if (!std::isfinite(speed_degrees_per_second) || !std::isfinite(max_torque)) return;
  use_motor_ = on;
  motor_speed_ = speed_degrees_per_second;
  max_motor_torque_ = std::max(0.0f, max_torque);
  changed();
}

void HingeJoint2D::on_enable() { scene().physics().mark_joint_dirty(*this); }

void HingeJoint2D::on_disable() { scene().physics().remove_joint(*this); }

void HingeJoint2D::on_destroy() { scene().physics().remove_joint(*this); }

void HingeJoint2D::build() {
  Physics& physics = scene().physics();
  physics.remove_joint(*this);
  if (!is_alive() || !is_active_and_enabled()) return;
  RigidBody2D* own = own_body(object());
  if (own == nullptr) {
    scene().log().once(LogLevel::Warning, this,
                       object().path() +
                           ": HingeJoint2D needs a RigidBody2D on the same object; it holds "
                           "nothing");
    return;
  }
  b2Body* a = Box2DAccess::body(*own);
  if (a == nullptr) return;  // the body is disabled; built again when it comes back
  b2Body* b = Box2DAccess::ground_body(physics);
  if (connected_) {
    b = Box2DAccess::body(*connected_);
    if (b == nullptr) return;  // connected body disabled: no joint until it is enabled
  } else if (built_with_body_) {
    return;  // the connected body was destroyed
  }
  if (a == b) {
    scene().log().once(
        LogLevel::Warning, this,
        object().path() + ": HingeJoint2D is connected to its own body; it holds nothing");
    return;
  }
  const Vec3 wa = transform().transform_point(Vec3(anchor_, 0));
  const Vec3 wb = connected_ ? connected_->transform().transform_point(Vec3(connected_anchor_, 0))
                             : Vec3(connected_anchor_, 0);
  if (!is_finite(wa) || !is_finite(wb)) return;
  b2RevoluteJointDef def;
  def.bodyA = a;
  def.bodyB = b;
  def.localAnchorA = a->GetLocalPoint(b2Vec2(wa.x, wa.y));
  def.localAnchorB = b->GetLocalPoint(b2Vec2(wb.x, wb.y));
  def.referenceAngle = b->GetAngle() - a->GetAngle();
  def.collideConnected = enable_collision_;
  def.enableLimit = use_limits_;
  def.lowerAngle = lower_angle_ * kDegToRad;
  def.upperAngle = upper_angle_ * kDegToRad;
  def.enableMotor = use_motor_;
  def.motorSpeed = motor_speed_ * kDegToRad;
  def.maxMotorTorque = max_motor_torque_;
  def.userData.pointer = reinterpret_cast<uintptr_t>(this);
  joint_ = Box2DAccess::world(physics).CreateJoint(&def);
  built_with_body_ = static_cast<bool>(connected_);
  a->SetAwake(true);
  b->SetAwake(true);
}

Vec2 HingeJoint2D::world_anchor() const {
  if (joint_ != nullptr) {
    const b2Vec2 p = joint_->GetAnchorA();
    return {p.x, p.y};
  }
  return transform().transform_point(Vec3(anchor_, 0)).xy();
}

Vec2 HingeJoint2D::world_connected_anchor() const {
  if (joint_ != nullptr) {
    const b2Vec2 p = joint_->GetAnchorB();
    return {p.x, p.y};
  }
  if (connected_) return connected_->transform().transform_point(Vec3(connected_anchor_, 0)).xy();
  return connected_anchor_;
}

}  // namespace p2d
