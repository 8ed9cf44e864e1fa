/*
 * Scales an object by percentages of the local scale it had on entry. Entry stores the object and
 * that scale, and apply() then works from both in either the normal or the late frame pass, as
 * lateUpdate selects.
 */
#include "actions/set_scale_by_percentage.h"

#include "actions/var_helpers.h"
#include "platform/scene/transform.h"

namespace p2d::actions {

namespace {
constexpr const char* kEmptyTarget =
    "<b>[SetScaleByPercentage]</b><color=#FF9900ff> Empty GameObject - Please review!</color>";
constexpr const char* kBelowZero =
    "<b>[SetScaleByPercentage]</b><color=#FF9900ff> Does not go below 0% - Please "
    "review!</color>";
}  // namespace

void SetScaleByPercentage::reset() {
  gameObject.set_none();
  global = 100.0f;
  x.set_none();
  y.set_none();
  z.set_none();
  everyFrame = false;
  lateUpdate = false;
  vector.set_none();
}

void SetScaleByPercentage::preprocess() {
  if (lateUpdate) request_late_frame();
}

void SetScaleByPercentage::on_enter() {
  go.reset(resolve(gameObject));
  if (!go) {
    log_warning(kEmptyTarget, &owner());
    finish();
    return;
  }
  // Captured once per entry, so repeated passes do not compound: 50 percent stays half. A later
  // entry starts from the scale it finds then.
  originalScale = go->transform().local_scale();
  apply();
  if (!everyFrame.get()) finish();
}

void SetScaleByPercentage::on_frame() {
  if (!lateUpdate) apply();
}

void SetScaleByPercentage::on_late_frame() {
  if (lateUpdate) apply();
}

void SetScaleByPercentage::apply() {
  if (!go) return;
  // Done before the axes are read, since an axis left none falls back to global: global 50 with x
  // 200 turns (2, 2, 2) into (4, 1, 1).
  if (global.get() < 0) {
    log_warning(kBelowZero, &owner());
    // Into the variable (or the literal): it stays 0 for later passes and for its other readers.
    global.set(0.0f);
  }
  const float px = reads_none(x) ? global.get() : x.get();
  const float py = reads_none(y) ? global.get() : y.get();
  const float pz = reads_none(z) ? global.get() : z.get();
  // Each product before its division, as designers' percentages are written.
  const Vec3 s{originalScale.x * px / 100, originalScale.y * py / 100, originalScale.z * pz / 100};
  Transform& tr = go->transform();
  tr.set_local_scale(s);
  vector.set(tr.local_scale());
}

}  // namespace p2d::actions
