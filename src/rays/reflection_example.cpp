/*
 * Turns the two ray hooks into pairs of animation clips, the button's first and then the door's.
 * Both hook methods go through play, which resolves its reference anew on each call, so an absent
 * animation does not keep the other from playing. on_validate checks the same two references and
 * four clip names ahead of time, from a table of its own: a clip renamed in a hook method must be
 * renamed there too.
 */
#include "rays/reflection_example.h"

#include "platform/core/log.h"
#include "platform/scene/scene.h"

namespace p2d::rays {

void Reflection_Example::OnRaycast() {
  play(button_anim, "button_anim", "button_on");
  play(door_anim, "door_anim", "door_open");
}

void Reflection_Example::OnRaycastStop() {
  play(button_anim, "button_anim", "button_off");
  play(door_anim, "door_anim", "door_close");
}

void Reflection_Example::play(const Ref<Animation>& anim, const char* field,
                              const std::string& clip) {
  if (Animation* a = anim.get()) {
    // A clip that the animation's object lacks is reported by the animation itself.
    a->play(clip);
    return;
  }
  scene().log().once(LogLevel::Warning, this,
                     object().path() + ": Reflection_Example has no " + field + "; \"" + clip +
                         "\" is not played");
}

void Reflection_Example::on_validate() {
  struct Check {
    const Ref<Animation>* anim;
    const char* field;
    const char* clips[2];
  };
  const Check checks[] = {{&door_anim, "door_anim", {"door_open", "door_close"}},
                          {&button_anim, "button_anim", {"button_on", "button_off"}}};
  for (const Check& c : checks) {
    Animation* anim = c.anim->get();
    if (anim == nullptr) {
      scene().log().once(LogLevel::Warning, this,
                         object().path() + ": Reflection_Example has no " + c.field);
      // Without an animation there is no object to search for clips, so the check moves on to the
      // other field.
      continue;
    }
    // The clips are the animation object's AnimationClips, by name.
    for (const char* clip : c.clips) {
      // An object that holds only "door_open" passes the first round and is reported for
      // "door_close" alone.
      bool found = false;
      for (AnimationClip* a : anim->object().get_components<AnimationClip>()) {
        found = found || a->clip_name() == clip;
      }
      if (!found) {
        scene().log().once(LogLevel::Warning, this,
                           object().path() + ": Reflection_Example " + c.field + " on '" +
                               anim->object().path() + "' has no clip named \"" + clip + "\"");
      }
    }
  }
}

}  // namespace p2d::rays
