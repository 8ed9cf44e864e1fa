// A probe action that records the passes it receives, and a registry with it beside the engine's
// types, for the state machine tests. Scenes come from real scene files under
// fixtures/state/.
#pragma once

#include "platform/io/scene_file.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "platform/state/action_type.h"
#include "platform/state/state_machine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace p2d::testing {

// Every pass of every probe, as "label:pass", in order.
inline std::vector<std::string>& probe_calls() {
  static std::vector<std::string> calls;
  return calls;
}

class Probe final : public StateAction {
 public:
  std::string label = "probe";
  int finishAfter = -1;  // finish on the n-th pass after the entry (the entry is 0); -1: never
  bool late = false;     // request the late-frame pass in preprocess
  bool fixed = false;    // request the fixed-step pass in preprocess
  StateEvent onEnter;
  StateEvent alsoOnEnter;
  StateEvent onFrame;
  bool destroyOwner = false;  // destroys the machine's object on entry
  bool editOnEnter = false;   // tries to add a state on entry
  bool exits = false;         // records the exit pass
  StateEvent onExit;          // sent in the exit pass

  void preprocess() override {
    record("preprocess");
    if (late) request_late_frame();
    if (fixed) request_fixed_step();
  }
  void on_enter() override {
    passes_ = 0;
    record("enter");
    if (editOnEnter) machine().add_state("added");
    send_event(onEnter);
    send_event(alsoOnEnter);
    if (destroyOwner) scene().destroy(owner());
    step();
  }
  void on_frame() override {
    record("frame");
    send_event(onFrame);
    step();
  }
  void on_late_frame() override {
    record("late");
    step();
  }
  void on_fixed_step() override {
    record("fixed");
    step();
  }
  void on_exit() override {
    if (exits) record("exit");
    send_event(onExit);
  }
  std::string error_check() const override { return label == "bad" ? "Need GameObject" : ""; }

 private:
  void record(const char* pass) { probe_calls().push_back(label + ":" + pass); }
  void step() {
    if (passes_++ == finishAfter) finish();
  }
  int passes_ = 0;
};

inline void register_probe(Registry& reg) {
  reg.add_action<Probe>("Probe")
      .field("label", &Probe::label)
      .describe("name in the record")
      .field("finishAfter", &Probe::finishAfter)
      .describe("pass after the entry on which it finishes")
      .field("late", &Probe::late)
      .describe("requests the late-frame pass")
      .field("fixed", &Probe::fixed)
      .describe("requests the fixed-step pass")
      .field("onEnter", &Probe::onEnter)
      .describe("sent on entry")
      .field("alsoOnEnter", &Probe::alsoOnEnter)
      .describe("sent on entry after onEnter")
      .field("onFrame", &Probe::onFrame)
      .describe("sent in each frame pass")
      .field("destroyOwner", &Probe::destroyOwner)
      .describe("destroys the owner on entry")
      .field("editOnEnter", &Probe::editOnEnter)
      .describe("adds a state on entry")
      .field("exits", &Probe::exits)
      .describe("records the exit pass")
      .field("onExit", &Probe::onExit)
      .describe("sent in the exit pass");
}

inline const Registry& state_test_registry() {
  static const Registry* r = [] {
    auto* reg = new Registry();
    register_engine_types(*reg);
    register_probe(*reg);
    reg->finish();
    return reg;
  }();
  return *r;
}

inline std::string fixture(const std::string& name) {
  return std::string(P2D_TEST_FIXTURES) + "/state/" + name;
}

// Loads a fixture to play (or to edit, for the editor checks); fails the test on errors.
inline std::unique_ptr<Scene> load_fixture(const std::string& name, bool playing = true) {
  SceneLoad r = load_scene(fixture(name), state_test_registry(), SceneLoadOptions{playing});
  for (const auto& e : r.errors) ADD_FAILURE() << e.to_string();
  return std::move(r.scene);
}

inline StateMachine* machine_named(const Scene& scene, const std::string& name) {
  for (StateMachine* m : scene.find_components<StateMachine>()) {
    if (m->name() == name) return m;
  }
  ADD_FAILURE() << "no machine " << name;
  return nullptr;
}

}  // namespace p2d::testing
