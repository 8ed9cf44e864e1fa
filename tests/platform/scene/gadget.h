// Gadget, a component with a field of each kind the registry handles and operations of none,
// one and several arguments, and the registry of the engine's types with it: for the tests of
// the registry and of hooks.
#pragma once

#include "platform/physics/box_collider_2d.h"
#include "platform/scene/component.h"
#include "platform/scene/event_hook.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"

#include <string>
#include <vector>

namespace p2d::testing {

enum class Mood { Calm = 0, Angry = 1 };

// A component with a field of each kind the registry handles and a few operations.
class Gadget final : public Component {
 public:
  int count = 3;
  float speed = 1.5f;
  bool on = true;
  std::string label = "x";
  Vec2 point{1, 2};
  Color tint{1, 0, 0, 1};
  LayerMask layers;
  Mood mood = Mood::Calm;
  Ref<SceneObject> target;
  Ref<BoxCollider2D> box;
  std::vector<float> steps;
  EventHook<> on_fire;
  EventHook<Collider2D*> on_touch;

  std::vector<std::string> calls;
  void Fire() { calls.push_back("Fire"); }
  void Set_Count(int n) { calls.push_back("Set_Count " + std::to_string(n)); }
  void Touched(Collider2D& c) { calls.push_back("Touched " + c.object().name()); }
  void Aim(float angle, Vec2 at, int times) {
    calls.push_back("Aim " + std::to_string(angle) + " " + std::to_string(at.x) + "," +
                    std::to_string(at.y) + " x" + std::to_string(times));
  }
};

inline Registry make_registry() {
  Registry r;
  register_engine_types(r);
  r.add<Gadget>("Gadget")
      .menu("Test/Gadget")
      .requires_component<BoxCollider2D>()
      .blank_line()
      .field("count", &Gadget::count)
      .range(0, 10)
      .header("Motion")
      .field("speed", &Gadget::speed)
      .tooltip("how fast")
      .gap_before(15)
      .field("on", &Gadget::on)
      .field("label", &Gadget::label)
      .hidden()
      .field("point", &Gadget::point)
      .field("tint", &Gadget::tint)
      .field("layers", &Gadget::layers)
      .field("mood", &Gadget::mood)
      .enum_names({"Calm", "Angry"})
      .field("target", &Gadget::target)
      .field("box", &Gadget::box)
      .field("steps", &Gadget::steps)
      .field("on_fire", &Gadget::on_fire)
      .field("on_touch", &Gadget::on_touch)
      .hook_type("TriggerEvent")
      .working("calls", "operations called so far")
      .operation("Fire", &Gadget::Fire)
      .operation("Set_Count", &Gadget::Set_Count)
      .operation("Touched", &Gadget::Touched)
      .operation("Aim", &Gadget::Aim, {"angle", "at", "times"});
  r.finish();
  return r;
}

}  // namespace p2d::testing
