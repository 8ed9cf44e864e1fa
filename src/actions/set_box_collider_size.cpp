/*
 * Each pass resolves the target again, merges the inputs into one size and hands it to the box
 * only when it is finite. Entry and the fixed step share apply(), and the two warned flags,
 * cleared on entry, keep a repeating action from logging the same error in every step.
 */
#include "actions/set_box_collider_size.h"

#include "actions/var_helpers.h"
#include "platform/core/text.h"
#include "platform/physics/box_collider.h"
#include "platform/scene/scene_object.h"

#include <cstdio>

namespace p2d::actions {

void SetBoxColliderSize::reset() {
  gameObject.set_none();
  vector.set_none();
  x.set_none();
  y.set_none();
  z.set_none();
  everyFrame = false;
}

void SetBoxColliderSize::on_enter() {
  warned_missing_ = false;
  warned_size_ = false;
  apply();
  if (!everyFrame.get()) finish();
}

void SetBoxColliderSize::apply() {
  SceneObject* o = resolve(gameObject);
  BoxCollider* box = o ? o->get_component<BoxCollider>() : nullptr;
  if (box == nullptr) {
    if (!warned_missing_) {
      log_error(o == nullptr
                    ? "SetBoxColliderSize: gameObject is " + missing_target_words(gameObject)
                    : "SetBoxColliderSize: " + in_quotes(o->path()) + " has no BoxCollider");
    }
    warned_missing_ = true;
    return;
  }
  // A none vector starts from (x, y, z) as they read: a none axis reads 0.
  Vec3 v = reads_none(vector) ? Vec3{x.get(), y.get(), z.get()} : vector.get();
  // The overrides come after the vector, so (1, 2, 3) with only y set, to 5, gives (1, 5, 3). With
  // the vector none and only y set, the result is (0, 5, 0).
  if (!reads_none(x)) v.x = x.get();
  if (!reads_none(y)) v.y = y.get();
  if (!reads_none(z)) v.z = z.get();
  if (!is_finite(v)) {
    if (!warned_size_) {
      char text[160];
      std::snprintf(text, sizeof text,
                    "SetBoxColliderSize: size (%g, %g, %g) is not finite; the box keeps its size",
                    static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z));
      log_error(text);
    }
    warned_size_ = true;
    return;
  }
  box->set_size(v);
}

}  // namespace p2d::actions
