// GameObjectShake2D: a state action that shakes an object (or a camera) in its local x-y plane
// for `setTime` seconds, or with `loop` until the state is left, wobbles its rotation, and puts
// its local position and rotation back, bit for bit, when the shake ends. docs/actions.md
// describes every input and decision.
//
// [SECTION] What a frame does
// - entry: captures the starting pose (`originalPosFirstPass`, `OriginalRot`), the countdown and
//   the glide factor `t` (interpolate() below, which also sets the mode flags), then makes one
//   shake step at once;
// - every frame (the late-frame pass for a target that carries a camera, so that the view moves
//   after everything else has moved): a shake step while `shakeTime` > 0 or `loop`; after that
//   the starting pose is put back every frame, and with `exitOnFinish` the first such frame
//   sends `exit` and finishes the action;
// - a shake step: in direct mode (`Off`) the object jumps to `originalPos` + a random point of
//   the unit circle times `shakeAmount`; in lerp and curve modes it glides a fraction (`t`, or
//   `lerpCurve` at the remaining time) of the way toward such a point; then the rotation wobble
//   on x, y and w, whose amplitude falls by `t` per second (and grows again once it passes 0).
// Random numbers come from the scene's seeded source, per step in this order: the point (two
// draws or a few more), then the wobble's three.
//
// [SECTION] Decisions
// - No target on entry (none, destroyed, an empty variable): an error in the machine's log; the
//   shake runs its time as usual with nothing to move and no random draws, so `exit` still
//   follows on time. A target destroyed during the shake is handled the same way from then on.
// - `Curve` mode with `lerpCurve` none reads the curve as none reads (0 everywhere): the object
//   stays still, its pose is still restored at the end; one line in the machine's log says so.
// - A glide factor that is not a finite number (DoubleSine with `setTime` 0, a non-finite
//   `shakeSpeed`) counts as 0: the object stands still instead of jumping to a NaN pose.
// - Leaving the state while the shake is under way (a looping shake, or a transition before the
//   time is up) puts the starting pose back in the exit pass, as the end of a shake does: the
//   object is never left displaced, and the next entry does not take a displaced pose as its
//   centre.
// - A wobble rotation that is not finite (a non-finite `rotationAmount`) is not written, so the
//   rotation never snaps to the identity; a non-finite point is refused by the transform.
#pragma once

#include "platform/core/math.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"
#include "platform/state/state_action.h"
#include "platform/state/vars.h"

#include <string>

namespace p2d::actions {

class GameObjectShake2D final : public StateAction {
 public:
  enum class LerpInterpolationType : int {
    Off = 0,
    Linear = 1,
    Quadratic = 2,
    EaseIn = 3,
    EaseOut = 4,
    Smoothstep = 5,
    Smootherstep = 6,
    DeltaTime = 7,
    SimpleSine = 8,
    DoubleSine = 9,
    DoubleByHalfSine = 10,
    Curve = 11
  };

  // [SECTION] Inputs, in declaration order; defaults as the editor's reset sets them.
  /// The object to shake. Default not set.
  TargetRef gameObject;
  /// Shake duration in seconds. Default 1.
  FloatVar setTime = 1.0f;
  /// Radius, in local units, of the random offsets around the starting position. Default 0.02.
  FloatVar shakeAmount = 0.02f;
  /// Interpolation mode. Default Off (direct: a fresh random point every frame).
  LerpInterpolationType interpolation = LerpInterpolationType::Off;
  /// Speed input: the interpolation's input is abs(shakeSpeed / 30). Default 1.
  FloatVar shakeSpeed = 1.0f;
  /// Curve sampled with the remaining shake time in Curve mode. Default none.
  CurveVar lerpCurve;
  /// Starting amplitude of the rotation wobble. Default 0.3.
  FloatVar rotationAmount = 0.3f;
  /// When set, the end of the shake sends `exit` and finishes the action. Default false.
  BoolVar exitOnFinish = false;
  /// Event sent when the shake ends with exitOnFinish. Default not set.
  StateEvent exit;
  /// Shake until the state is left. Default false.
  BoolVar loop = false;

  // [SECTION] Passes
  void reset() override;
  void preprocess() override { request_late_frame(); }
  void on_enter() override;
  void on_frame() override;
  void on_late_frame() override;
  void on_exit() override;
  std::string error_check() const override;
  // exitOnFinish on without an exit event: the end of the shake sends nothing.
  std::string stall_check() const override;
  void target_needs(std::vector<TargetNeed>& out) const override {
    out.push_back({&gameObject, "gameObject", ""});
  }

  // The glide factor of `kind` for the input x (abs(shakeSpeed / 30)), with `since_load` the
  // seconds since the scene was loaded, `dt` the last frame's duration and `set_time` the shake's
  // duration; sets `lerp_on` and `curve_on` as the kind does (Linear and unknown kinds leave
  // them as they are). A result that is not finite is 0.
  static float interpolate(float x, LerpInterpolationType kind, float since_load, float dt,
                           float set_time, bool& lerp_on, bool& curve_on);

  // Working state, for tools and tests.
  float remaining_time() const { return shakeTime; }
  float glide_factor() const { return t; }
  float wobble_amplitude() const { return rotationIntent; }
  bool lerp_mode() const { return lerpOn; }
  bool curve_mode() const { return animationCurvebool; }
  bool camera_target() const { return isCamera; }
  bool rotation_on() const { return rotation; }

 private:
  friend void register_types(Registry&);
  // The target as resolved on entry, while it lives.
  SceneObject* target() const { return gameObject2.get(); }
  void frame_step();
  void shake_step();
  void direct_step();
  void lerp_step();
  void rotation_step();
  float curve_factor() const { return lerpCurve.get().evaluate(shakeTime); }
  void restore();

  Vec2 originalPos;
  Vec3 originalPosFirstPass;
  Vec2 newPos;
  Quat newPosRot;
  bool lerpOn = true;
  bool animationCurvebool = false;
  // objTransform is the transform of gameObject2: reached through it, so that a destroyed
  // target is never written.
  Ref<SceneObject> gameObject2;
  float shakeTime = 0;
  Quat OriginalRot;
  float lerpFactor = 0.5f;
  bool rotation = false;
  float rotationIntent = 0;
  bool isCamera = false;
  float t = 0;
  bool moved_ = false;  // the pose was changed since the entry and not put back yet
};

}  // namespace p2d::actions
