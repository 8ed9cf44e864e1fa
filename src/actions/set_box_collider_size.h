// SetBoxColliderSize: a state action that sets the size of the 3D box collider (BoxCollider) on an
// object from `vector` and single-axis overrides `x`, `y`, `z` (each used when it is not none; with
// `vector` none the axes left none read 0). It applies on entry and, with `everyFrame`, again in
// every fixed physics step while its state is active (it asks for that pass).
//
// [SECTION] Decisions
// - No target or no BoxCollider on it: an error in the machine's log, once per entry; nothing is
//   sized. The action goes on as it would: it finishes on entry unless `everyFrame`, and with
//   `everyFrame` it tries again in every fixed step, so a target variable set later or a
//   collider added later is sized from then on.
// - A size with a component that is not finite is not applied (the box keeps its size), with an
//   error in the machine's log once per entry.
#pragma once

#include "platform/core/math.h"
#include "platform/scene/registry.h"
#include "platform/state/state_action.h"
#include "platform/state/vars.h"

namespace p2d::actions {

class SetBoxColliderSize final : public StateAction {
 public:
  /// Object that carries the box collider. Default not set.
  TargetRef gameObject;
  /// Size for all three axes, in the object's local units. Default not set.
  Vec3Var vector;
  /// Size on x, y and z; each overrides that component of vector when set. Default none.
  FloatVar x;
  FloatVar y;
  FloatVar z;
  /// Repeat in every fixed physics step while the state is active. Default false.
  BoolVar everyFrame = false;

  void reset() override;
  void preprocess() override { request_fixed_step(); }
  void target_needs(std::vector<TargetNeed>& out) const override {
    out.push_back({&gameObject, "gameObject", "BoxCollider"});
  }
  void on_enter() override;
  void on_fixed_step() override { apply(); }

 private:
  friend void register_types(Registry&);
  void apply();
  bool warned_missing_ = false;  // a missing target or collider was logged this entry
  bool warned_size_ = false;     // a size that is not finite was logged this entry
};

}  // namespace p2d::actions
