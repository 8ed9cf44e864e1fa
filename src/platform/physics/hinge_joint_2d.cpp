/*
 * Ties the rigid body on this component's object to another body, or to the world when none is
 * connected, with a Box2D revolute joint. The setters store values and mark the joint dirty
 * instead of altering a live joint; build() then removes the old joint and makes a new one from
 * the stored values and the current poses. When a body it needs is absent or disabled, build()
 * registers the joint to wait for one. on_validate() works from transforms and collider shapes
 * alone, without needing a built joint.
 */
#include "platform/physics/hinge_joint_2d.h"

#include "platform/physics/box2d_access.h"
#include "platform/physics/collider_2d.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body_2d.h"
#include "platform/scene/scene.h"

#include <box2d/box2d.h>

#include <cmath>
#include <sstream>

namespace p2d {

namespace {
// Takes the first live body in component order; one that is no longer alive is passed over.
RigidBody2D* own_body(const SceneObject& o) {
  for (const auto& c : o.components()) {
    auto* rb = dynamic_cast<RigidBody2D*>(c.get());
    if (rb != nullptr && rb->is_alive()) return rb;
  }
  return nullptr;
}
// The box around the shapes of the colliders that belong to `body` (on its object and below it,
// down to the next body), in world units as the editor sees them; the object's position when
// it has none.
void body_bounds(const RigidBody2D& body, Vec2& lo, Vec2& hi) {
  const Vec2 origin = body.transform().position().xy();
  lo = hi = origin;
  bool any = false;
  auto add = [&](Vec2 p) {
    if (!is_finite(p)) return;
    // The first finite point replaces the origin instead of extending from it: with the origin at
    // x = 0 and a shape from 5 to 6, the box spans 5 to 6, not 0 to 6.
    lo = any ? Vec2{std::min(lo.x, p.x), std::min(lo.y, p.y)} : p;
    hi = any ? Vec2{std::max(hi.x, p.x), std::max(hi.y, p.y)} : p;
    any = true;
  };
  std::vector<const SceneObject*> stack{&body.object()};
  std::vector<ShapePart> parts;
  while (!stack.empty()) {
    const SceneObject* o = stack.back();
    stack.pop_back();
    // A descendant with a live body of its own owns the colliders from there down, so its whole
    // branch is skipped. The starting object is exempt because it holds `body` itself.
    if (o != &body.object() && own_body(*o) != nullptr) continue;
    for (const Collider2D* c : o->get_components<Collider2D>()) {
      const Transform& t = c->transform();
      // Mapping to world space instead of a body frame makes the parts come out in world units,
      // scale included.
      const ShapeFrame frame =
          ShapeFrame::of([&](Vec2 p) { return t.transform_point(Vec3(p, 0)).xy(); });
      parts.clear();
      std::string problem;
      if (!c->usable_parts(frame, parts, problem)) continue;
      for (const ShapePart& part : parts) {
        if (part.kind == ShapePart::Kind::Circle) {
          add(part.v[0] - Vec2{part.radius, part.radius});
          add(part.v[0] + Vec2{part.radius, part.radius});
        } else {
          for (int i = 0; i < part.count; ++i) add(part.v[i]);
        }
      }
    }
    for (const SceneObject* ch : o->children()) stack.push_back(ch);
  }
}

// How far `p` lies outside the box.
float distance_outside(Vec2 p, Vec2 lo, Vec2 hi) {
  // On each axis the distance is zero between the two sides. For a box from (0, 0) to (2, 2), the
  // point (5, 6) gives dx 3 and dy 4, so 5.
  const float dx = std::max({lo.x - p.x, 0.0f, p.x - hi.x});
  const float dy = std::max({lo.y - p.y, 0.0f, p.y - hi.y});
  return std::sqrt(dx * dx + dy * dy);
}

// Anchors farther than this outside their body, or apart, are worth a warning: ten times the
// body's size, and at least 10 units.
float far_for(Vec2 lo, Vec2 hi) {
  // A 3 by 0.5 box allows 30 units; a 0.5 by 0.5 box, or a body without shapes, allows 10.
  return std::max(10.0f, 10.0f * std::max(hi.x - lo.x, hi.y - lo.y));
}

std::string point_text(Vec2 p) {
  std::ostringstream s;
  s << "(" << p.x << ", " << p.y << ")";
  return s.str();
}

}  // namespace

// The first two problems end the check, since there is no joint to measure; the distance warnings
// are independent and may all appear together.
void HingeJoint2D::on_validate() {
  const std::string me = object().path() + ": HingeJoint2D ";
  RigidBody2D* own = own_body(object());
  if (own == nullptr) {
    scene().log().warning(me + "needs a RigidBody2D on the same object; it holds nothing", this);
    return;
  }
  if (connected_.get() == own) {
    scene().log().warning(me + "is connected to its own body; it holds nothing", this);
    return;
  }
  Vec2 lo, hi;
  body_bounds(*own, lo, hi);
  const Vec2 wa = transform().transform_point(Vec3(anchor_, 0)).xy();
  const float out_a = distance_outside(wa, lo, hi);
  if (out_a > far_for(lo, hi)) {
    std::ostringstream s;
    s << me << "anchor " << point_text(anchor_) << " lies " << out_a
      << " units outside its body; a joint anchored far outside its bodies makes the simulation "
         "blow up";
    scene().log().warning(s.str(), this);
  }
  // Without a connected body the connected anchor is already a world point, so it is compared as
  // it stands.
  Vec2 wb = connected_anchor_;
  if (RigidBody2D* other = connected_.get()) {
    Vec2 olo, ohi;
    body_bounds(*other, olo, ohi);
    wb = other->transform().transform_point(Vec3(connected_anchor_, 0)).xy();
    const float out_b = distance_outside(wb, olo, ohi);
    if (out_b > far_for(olo, ohi)) {
      std::ostringstream s;
      s << me << "connected_anchor " << point_text(connected_anchor_) << " lies " << out_b
        << " units outside the body of " << other->object().path()
        << "; a joint anchored far outside its bodies makes the simulation blow up";
      scene().log().warning(s.str(), this);
    }
  }
  const float apart = (wb - wa).length();
  if (apart > far_for(lo, hi)) {
    std::ostringstream s;
    s << me << "anchors are " << apart
      << " units apart; the joint pulls them together at once, flinging its bodies";
    scene().log().warning(s.str(), this);
  }
}

// A disabled joint only keeps the new values; on_enable() marks it dirty later, and build() reads
// them then.
void HingeJoint2D::changed() {
  if (is_alive() && is_active_and_enabled()) scene().physics().mark_joint_dirty(*this);
}

void HingeJoint2D::set_connected_body(RigidBody2D* body) {
  connected_.reset(body);
  // Forgets the former partner, so that passing nullptr here means a joint to the world. Otherwise
  // build() would take the empty reference for a destroyed body and make no joint.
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
  // One value that is not finite rejects the whole call, the on/off flag included.
  if (!std::isfinite(lower_degrees) || !std::isfinite(upper_degrees)) return;
  use_limits_ = on;
  // The limits may come in either order: 30 and -45 are stored as lower -45 and upper 30.
  lower_angle_ = std::min(lower_degrees, upper_degrees);
  upper_angle_ = std::max(lower_degrees, upper_degrees);
  changed();
}

void HingeJoint2D::set_motor(bool on, float speed_degrees_per_second, float max_torque) {
  if (!std::isfinite(speed_degrees_per_second) || !std::isfinite(max_torque)) return;
  use_motor_ = on;
  motor_speed_ = speed_degrees_per_second;
  // The torque is only a strength, so a negative one becomes 0; the direction comes from the sign
  // of the speed.
  max_motor_torque_ = std::max(0.0f, max_torque);
  changed();
}

void HingeJoint2D::on_enable() { scene().physics().mark_joint_dirty(*this); }

void HingeJoint2D::on_disable() { scene().physics().remove_joint(*this); }

void HingeJoint2D::on_destroy() { scene().physics().remove_joint(*this); }

void HingeJoint2D::build() {
  Physics& physics = scene().physics();
  // The old joint goes first, so every early return below leaves the bodies unjoined.
  physics.remove_joint(*this);
  if (!is_alive() || !is_active_and_enabled()) return;
  RigidBody2D* own = own_body(object());
  if (own == nullptr) {
    scene().log().once(LogLevel::Warning, this,
                       object().path() +
                           ": HingeJoint2D needs a RigidBody2D on the same object; it holds "
                           "nothing");
    physics.wait_for_body(*this);
    return;
  }
  b2Body* a = Box2DAccess::body(*own);
  if (a == nullptr) {  // the body is disabled; built again when it comes back
    physics.wait_for_body(*this);
    return;
  }
  b2Body* b = Box2DAccess::ground_body(physics);
  if (connected_) {
    b = Box2DAccess::body(*connected_);
    if (b == nullptr) {  // connected body disabled: no joint until it is enabled
      physics.wait_for_body(*this);
      return;
    }
  } else if (built_with_body_) {
    // Falling through would pin the body to the ground, with an anchor meant for the lost body's
    // local space read as a world point. It does not wait either; set_connected_body() clears the
    // flag.
    return;  // the connected body was destroyed
  }
  // Box2D requires two different bodies for a joint.
  if (a == b) {
    scene().log().once(
        LogLevel::Warning, this,
        object().path() + ": HingeJoint2D is connected to its own body; it holds nothing");
    return;
  }
  // Anchors go from object space to world through the transforms, which applies scale, and then
  // into each body's unscaled frame below. At scale 2, a local (1, 0) lies 2 units from the body's
  // origin. The bodies' poses must match their transforms at this point.
  const Vec3 wa = transform().transform_point(Vec3(anchor_, 0));
  const Vec3 wb = connected_ ? connected_->transform().transform_point(Vec3(connected_anchor_, 0))
                             : Vec3(connected_anchor_, 0);
  if (!is_finite(wa) || !is_finite(wb)) return;
  b2RevoluteJointDef def;
  def.bodyA = a;
  def.bodyB = b;
  def.localAnchorA = a->GetLocalPoint(b2Vec2(wa.x, wa.y));
  def.localAnchorB = b->GetLocalPoint(b2Vec2(wb.x, wb.y));
  // Makes the pose at build time the zero for the limits, so each rebuild measures from the pose
  // it finds. With a at 10 degrees and b at 40 the reference is 30; b turning to 60 then reads as
  // 20.
  def.referenceAngle = b->GetAngle() - a->GetAngle();
  def.collideConnected = enable_collision_;
  def.enableLimit = use_limits_;
  def.lowerAngle = lower_angle_ * kDegToRad;
  def.upperAngle = upper_angle_ * kDegToRad;
  def.enableMotor = use_motor_;
  def.motorSpeed = motor_speed_ * kDegToRad;
  def.maxMotorTorque = max_motor_torque_;
  // Leads from the Box2D joint back to this component.
  def.userData.pointer = reinterpret_cast<uintptr_t>(this);
  joint_ = Box2DAccess::world(physics).CreateJoint(&def);
  built_with_body_ = static_cast<bool>(connected_);
  // Creating a joint does not wake its bodies, and sleeping ones would ignore it until something
  // else disturbed them.
  a->SetAwake(true);
  b->SetAwake(true);
}

Vec2 HingeJoint2D::world_anchor() const {
  // A built joint reports the anchor from the simulated body's pose; without one, the object's
  // transform gives it.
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
