// Reflection_Example: a reaction to a ray-activated object, meant to be wired into the hooks of a
// _2D_Active_Object. While the ray touches the object it switches a button on and opens a door;
// when the ray leaves it switches the button off and closes the door, each by playing a named
// clip on an Animation component.
#pragma once

#include "platform/render/animation.h"
#include "platform/scene/component.h"
#include "rays/rays_types.h"

#include <string>

namespace p2d::rays {

class Reflection_Example final : public Component {
 public:
  /// Plays "door_open" and "door_close". Default none.
  Ref<Animation> door_anim;
  /// Plays "button_on" and "button_off". Default none.
  Ref<Animation> button_anim;

  // Plays "button_on" on button_anim, then "door_open" on door_anim.
  void OnRaycast();
  // Plays "button_off" on button_anim, then "door_close" on door_anim.
  void OnRaycastStop();

  // Reports a missing door_anim or button_anim.
  void on_validate() override;

 private:
  // Plays the clip on `anim`; an unset or destroyed animation warns once, naming the field, and
  // the other animation still plays.
  void play(const Ref<Animation>& anim, const char* field, const std::string& clip);
};

}  // namespace p2d::rays
