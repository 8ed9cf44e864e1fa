#include "actions/game_object_shake_2d.h"

#include "platform/core/float_math.h"
#include "platform/core/random.h"
#include "platform/render/camera.h"
#include "platform/scene/transform.h"

#include <cmath>

namespace p2d::actions {

namespace {
bool is_finite(Quat q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
}  // namespace

void GameObjectShake2D::reset() {
  gameObject.set_none();
  setTime = 1.0f;
  shakeAmount = 0.02f;
  shakeSpeed = 1.0f;
  rotationAmount = 0.3f;
  exitOnFinish = false;
  loop = false;
  // Working state the reset sets too; interpolation, lerpCurve, exit and lerpOn it leaves alone.
  rotation = true;
  lerpFactor = 1;
  shakeTime = 0;
  animationCurvebool = false;
  isCamera = false;
}

float GameObjectShake2D::interpolate(float x, LerpInterpolationType kind, float since_load,
                                     float dt, float set_time, bool& lerp_on, bool& curve_on) {
  using K = LerpInterpolationType;
  float r = x;
  switch (kind) {
    case K::Off:
      lerp_on = false;
      curve_on = false;
      break;
    case K::Linear:
      break;
    case K::Curve:
      lerp_on = true;
      curve_on = true;
      break;
    case K::Quadratic:
    case K::EaseIn:
    case K::EaseOut:
    case K::Smoothstep:
    case K::Smootherstep:
    case K::DeltaTime:
    case K::SimpleSine:
    case K::DoubleSine:
    case K::DoubleByHalfSine:
      lerp_on = true;
      curve_on = false;
      switch (kind) {
        case K::Quadratic:
          r = x * x;
          break;
        case K::EaseIn:
          r = 1 - p2d::cos(x * kPi * 0.5f);
          break;
        case K::EaseOut:
          r = p2d::sin(x * kPi * 0.5f);
          break;
        case K::Smoothstep:
          r = x * x * (3 - 2 * x);
          break;
        case K::Smootherstep:
          r = x * x * x * ((6 * x - 15) * x + 10);
          break;
        case K::DeltaTime:
          r = dt * x;
          break;
        case K::SimpleSine:
          r = p2d::sin(since_load) * x;
          break;
        case K::DoubleSine:
          r = p2d::sin(since_load / set_time) * x;
          break;
        default:  // DoubleByHalfSine
          r = p2d::sin(since_load * set_time) * 1.5f * x;
          break;
      }
      break;
    default:
      // A value outside the enumeration (code may store one): the input as it is, flags kept.
      break;
  }
  // sin(T / 0), an infinite speed...: a factor that is not a number would make every pose NaN.
  return std::isfinite(r) ? r : 0.0f;
}

void GameObjectShake2D::on_enter() {
  moved_ = false;
  SceneObject* o = resolve(gameObject);
  gameObject2.reset(o);
  if (o == nullptr) {
    log_error(std::string("GameObjectShake2D: gameObject is ") +
              (gameObject.is_none() ? "not set" : "none (missing or destroyed)") +
              "; the shake runs its time with nothing to move");
  } else {
    if (o->get_component<Camera>() != nullptr) isCamera = true;
    const Transform& tr = o->transform();
    originalPosFirstPass = tr.local_position();
    originalPos = originalPosFirstPass.xy();
    OriginalRot = tr.local_rotation();
  }
  shakeTime = setTime.get();
  rotationIntent = rotationAmount.get();
  t = interpolate(std::fabs(shakeSpeed.get() / 30), interpolation,
                  static_cast<float>(time_since_load()), delta_time(), setTime.get(), lerpOn,
                  animationCurvebool);
  if (animationCurvebool && lerpCurve.is_none()) {
    log_error(
        "GameObjectShake2D: Curve mode without a lerpCurve: the curve reads 0, so the object "
        "stays still");
  }
  if (loop.get()) {
    lerpFactor = 0;
    // Stated behaviour: a looping entry replaces exitOnFinish (a variable too) by a plain false,
    // so later entries of this action never send exit.
    exitOnFinish = false;
  } else {
    lerpFactor = 1;
  }
  const float amount = rotationAmount.get();
  if (amount > 0 || amount < 0) rotation = true;
  shake_step();
}

void GameObjectShake2D::on_frame() {
  if (!isCamera) frame_step();
}

void GameObjectShake2D::on_late_frame() {
  if (isCamera) frame_step();
}

void GameObjectShake2D::frame_step() {
  if (loop.get() || shakeTime > 0) {
    shake_step();
    return;
  }
  restore();
  if (exitOnFinish.get()) {
    send_event(exit);
    finish();
  }
}

void GameObjectShake2D::on_exit() {
  if (moved_) restore();
}

void GameObjectShake2D::restore() {
  moved_ = false;
  if (SceneObject* o = target()) {
    o->transform().set_local_position(originalPosFirstPass);
    o->transform().restore_local_rotation(OriginalRot);
  }
}

void GameObjectShake2D::shake_step() {
  if (!(shakeTime > 0) && !loop.get()) return;
  if (target() != nullptr) moved_ = true;
  if (lerpOn) {
    lerp_step();
  } else {
    direct_step();
  }
  if (rotation) rotation_step();
}

void GameObjectShake2D::direct_step() {
  if (SceneObject* o = target()) {
    const Vec2 p = originalPos + random().inside_unit_circle() * shakeAmount.get();
    o->transform().set_local_position({p.x, p.y, originalPosFirstPass.z});
  }
  shakeTime -= delta_time() * lerpFactor;
}

void GameObjectShake2D::lerp_step() {
  if (SceneObject* o = target()) {
    Transform& tr = o->transform();
    newPos = tr.local_position().xy();
    // With a negative amount the target stays the current position: the object does not move.
    if (shakeAmount.get() >= 0) {
      newPos = originalPos + random().inside_unit_circle() * shakeAmount.get();
    }
    const Vec2 c = tr.local_position().xy();
    const float f = animationCurvebool ? curve_factor() : t;
    const Vec2 p = lerp(c, newPos, f);
    tr.set_local_position({p.x, p.y, originalPosFirstPass.z});
  }
  // Without lerpFactor: while looping the countdown keeps falling below 0 (it only shows in
  // Curve mode, which then samples the curve at negative times).
  shakeTime -= delta_time();
}

void GameObjectShake2D::rotation_step() {
  if (SceneObject* o = target()) {
    Transform& tr = o->transform();
    newPosRot = tr.local_rotation();
    Random& rng = random();
    const float a = rng.range(-rotationIntent, rotationIntent);
    const float b = rng.range(-rotationIntent, rotationIntent);
    const float c = rng.range(-rotationIntent, rotationIntent);
    // No wobble on z; x, y and w get it, and the transform normalises the result.
    const Quat wobble{OriginalRot.x + 0.2f * a, OriginalRot.y + 0.2f * b, OriginalRot.z,
                      OriginalRot.w + 0.2f * c};
    if (is_finite(wobble)) tr.set_local_rotation(wobble);
    if (animationCurvebool) {
      tr.set_local_rotation(nlerp(newPosRot, tr.local_rotation(), curve_factor()));
    } else if (lerpOn) {
      tr.set_local_rotation(nlerp(newPosRot, tr.local_rotation(), t));
    }
  }
  // Stated behaviour: the amplitude falls at t per second and, past 0, its size grows again.
  rotationIntent -= delta_time() * t;
}

std::string GameObjectShake2D::error_check() const {
  return gameObject.is_none() ? "Need GameObject" : "";
}

std::string GameObjectShake2D::stall_check() const {
  if (exitOnFinish.uses_variable() || !exitOnFinish.get() || exit.is_set()) return {};
  return "exitOnFinish is on but exit is not set: the end of the shake sends no event";
}

}  // namespace p2d::actions
