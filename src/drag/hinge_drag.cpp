#include "drag/hinge_drag.h"

#include "platform/scene/scene.h"

#include <cmath>

namespace p2d::drag {

namespace {
constexpr const char* kNoJoint =
    "_2D_Hinge_Drag needs a HingeJoint2D on its object to hang from the pointer; it cannot be "
    "dragged";
constexpr const char* kNoBody =
    "_2D_Hinge_Drag needs a RigidBody2D on its object; it cannot be dragged";
constexpr const char* kNoDragBody =
    "_2D_Hinge_Drag was given no drag body to hang from; it is not dragged";

// v / divisor, or v itself when that is not a finite number (a divisor too small for a float).
float divided(float v, float divisor) {
  const float out = v / divisor;
  return std::isfinite(out) ? out : v;
}
}  // namespace

void _2D_Hinge_Drag::warn(const std::string& text) {
  scene().log().once(LogLevel::Warning, this, object().path() + ": " + text);
}

void _2D_Hinge_Drag::on_start() { Init(); }

// Without a joint the body is not dragged at all (its flags are left alone): pinning it some
// other way would change how it moves behind the designer's back. One warning names the object.
void _2D_Hinge_Drag::Init() {
  initialized_ = true;
  _hinge_j2d.reset(object().get_component<HingeJoint2D>());
  if (_hinge_j2d) _hinge_j2d->set_enabled(false);
  _rigid_2d.reset(object().get_component<RigidBody2D>());
  find_parts();
  usable_divisor(velocity_SlowDown, "velocity_SlowDown");
  usable_divisor(ang_velocity_SlowDown, "ang_velocity_SlowDown");
}

// Looks again for a part that is missing (added since, or destroyed); true when both are there.
bool _2D_Hinge_Drag::find_parts() {
  if (!_hinge_j2d) {
    _hinge_j2d.reset(object().get_component<HingeJoint2D>());
    if (_hinge_j2d && !dragging_) _hinge_j2d->set_enabled(false);
  }
  if (!_rigid_2d) _rigid_2d.reset(object().get_component<RigidBody2D>());
  if (!_hinge_j2d) warn(kNoJoint);
  if (!_rigid_2d) warn(kNoBody);
  return _hinge_j2d && _rigid_2d;
}

// A divisor of 0 would give an infinite or NaN velocity. It is taken as "no slow-down" (as 1):
// a designer who clears the field means to turn the slow-down off. A negative divisor is kept:
// it turns the body back, which may be intended.
bool _2D_Hinge_Drag::usable_divisor(float divisor, const char* field) {
  if (divisor != 0 && !std::isnan(divisor)) return true;
  warn(std::string("_2D_Hinge_Drag ") + field +
       " is 0; the release keeps that velocity as it is (as with 1)");
  return false;
}

void _2D_Hinge_Drag::Start_Drag(Vec2 point, RigidBody2D* rigid) {
  if (!initialized_) Init();
  if (!find_parts() || !is_finite(point)) return;
  // Without a drag body the joint would pin the body to the world; hanging it from the pointer
  // needs the body that follows the pointer.
  if (rigid == nullptr || !rigid->is_alive()) {
    warn(kNoDragBody);
    return;
  }
  HingeJoint2D& joint = *_hinge_j2d;
  RigidBody2D& rb = *_rigid_2d;
  const Vec3 grabbed(point, 0);
  joint.set_connected_body(rigid);
  joint.set_connected_anchor(rigid->transform().inverse_transform_point(grabbed).xy());
  joint.set_anchor(transform().inverse_transform_point(grabbed).xy());
  joint.set_enabled(true);
  // A second start without a stop (code that drives the draggable itself) re-pins the body but
  // keeps the flags saved at the first, which the release must give back.
  if (!dragging_) {
    old_freeze_rotation = rb.freeze_rotation();
    old_kinematic = rb.is_kinematic();
    old_body_type_ = rb.body_type();
  }
  dragging_ = true;
  rb.set_freeze_rotation(no_rotation);
  rb.set_kinematic(false);
}

void _2D_Hinge_Drag::Update_Drag(Vec2 /*point*/) {
  if (!dragging_ || !snap_center || !_hinge_j2d || !_rigid_2d) return;
  const Vec2 anchor = _hinge_j2d->anchor();
  const Vec2 next = anchor + (_rigid_2d->center_of_mass() - anchor) * drag_fraction(lerp_speed);
  // The joint is rebuilt whenever its anchor changes; once the anchor sits on the centre of mass
  // it is left alone.
  if (next != anchor) _hinge_j2d->set_anchor(next);
}

void _2D_Hinge_Drag::Stop_Drag() {
  if (!dragging_) return;
  dragging_ = false;
  if (_hinge_j2d) _hinge_j2d->set_enabled(false);
  if (!_rigid_2d) return;
  RigidBody2D& rb = *_rigid_2d;
  if (usable_divisor(velocity_SlowDown, "velocity_SlowDown")) {
    const Vec2 v = rb.velocity();
    rb.set_velocity({divided(v.x, velocity_SlowDown), divided(v.y, velocity_SlowDown)});
  }
  if (usable_divisor(ang_velocity_SlowDown, "ang_velocity_SlowDown")) {
    rb.set_angular_velocity(divided(rb.angular_velocity(), ang_velocity_SlowDown));
  }
  rb.set_freeze_rotation(old_freeze_rotation);
  rb.set_body_type(old_body_type_);
}

void _2D_Hinge_Drag::on_validate() {
  if (object().get_component<HingeJoint2D>() == nullptr) warn(kNoJoint);
  if (object().get_component<RigidBody2D>() == nullptr) warn(kNoBody);
  usable_divisor(velocity_SlowDown, "velocity_SlowDown");
  usable_divisor(ang_velocity_SlowDown, "ang_velocity_SlowDown");
}

}  // namespace p2d::drag
