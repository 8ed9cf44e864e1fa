// SetScaleByPercentage: a state action that scales an object relative to the local scale it had
// when the state was entered: by a percentage per axis (`x`, `y`, `z`) or one percentage for every
// axis whose own is none (`global`). Every pass starts from the entry scale, so repeating never
// compounds: 50 % in every frame keeps the object at half its entry size. The scale set is copied
// into `vector`. With `everyFrame` it applies again in every frame, or in the late-frame pass with
// `lateUpdate`.
//
// [SECTION] Decisions
// - `global` below 0 is written back as 0 (into its variable, so it stays 0) with a warning;
//   a negative axis percentage is used as it is and mirrors that axis (stated behaviour).
// - A target destroyed while the action repeats: the passes do nothing from then on.
// - A scale that is not finite (a NaN or infinite percentage) is refused by the transform, which
//   keeps its scale; `vector` receives the scale the object has after the pass, so it never
//   holds a value the object does not have.
#pragma once

#include "platform/core/math.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"
#include "platform/state/state_action.h"
#include "platform/state/vars.h"

namespace p2d::actions {

class SetScaleByPercentage final : public StateAction {
 public:
  /// Object to scale. Default not set.
  TargetRef gameObject;
  /// Percentage for every axis whose own percentage is none. Default 100.
  FloatVar global = 100.0f;
  /// Percentages for x, y and z. Default none (global applies).
  FloatVar x;
  FloatVar y;
  FloatVar z;
  /// Repeat while the state is active. Default false.
  BoolVar everyFrame = false;
  /// Repeat in the late-frame pass instead of the frame pass. Default false.
  bool lateUpdate = false;
  /// Output: receives the scale that was set. Default not set.
  Vec3Var vector;

  void reset() override;
  void preprocess() override;
  void target_needs(std::vector<TargetNeed>& out) const override {
    out.push_back({&gameObject, "gameObject", ""});
  }
  void on_enter() override;
  void on_frame() override;
  void on_late_frame() override;

 private:
  friend void register_types(Registry&);
  void apply();

  Vec3 originalScale;
  Ref<SceneObject> go;
};

}  // namespace p2d::actions
