// Hooks raised by the contacts of the colliders on this component's object: a designer wires a
// reaction (an animation, a colour, a sound) to a body entering or leaving a trigger, or to a
// collision, without code. The trigger hooks pass the other collider, the collision hooks the
// collision record.
#pragma once

#include "platform/physics/physics.h"
#include "platform/scene/component.h"
#include "platform/scene/event_hook.h"

namespace p2d {

class ContactHooks2D final : public Component {
 public:
  EventHook<Collider2D*>& trigger_begins() { return trigger_begins_; }
  EventHook<Collider2D*>& trigger_ends() { return trigger_ends_; }
  EventHook<Collision2D>& collision_begins() { return collision_begins_; }
  EventHook<Collision2D>& collision_ends() { return collision_ends_; }

  void on_trigger_begin(Collider2D& other) override { trigger_begins_.invoke(&other); }
  void on_trigger_end(Collider2D& other) override { trigger_ends_.invoke(&other); }
  void on_collision_begin(const Collision2D& c) override { collision_begins_.invoke(c); }
  void on_collision_end(const Collision2D& c) override { collision_ends_.invoke(c); }

 private:
  friend void register_physics_types(class Registry&);
  EventHook<Collider2D*> trigger_begins_;
  EventHook<Collider2D*> trigger_ends_;
  EventHook<Collision2D> collision_begins_;
  EventHook<Collision2D> collision_ends_;
};

}  // namespace p2d
