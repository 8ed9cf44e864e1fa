// State actions that record what state machines do with them, the registry of the engine's
// types with them, and the loading and reading helpers of the state machine tests (here, and
// the machine files' tests in io/). Scenes come from real scene files: fixtures/ beside this
// header, or scene text written in a test.
//
// [SECTION] Index
//   Actions   - Probe (records its passes, finishes, sends events), Echo (copies an input of
//               each kind into an output), Relay (fixed-step and late passes), Defaults (an
//               editor reset that differs from construction)
//   Registry  - the engine's types with these actions
//   Loading   - fixtures and scene text, loaded to play or to edit
//   Reading   - machines by name, probe calls, a machine's log, the place of a marker in a text
#pragma once

#include "platform/io/scene_file.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "platform/state/action_type.h"
#include "platform/state/state_machine.h"
#include "platform/state/vars.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <type_traits>
#include <vector>

namespace p2d::testing {

// [SECTION] Actions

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

// Copies `in` into `out` on entry and finishes: a none input shows what it reads as, a none
// output where a value goes.
template <class V>
class Echo final : public StateAction {
 public:
  V in;
  V out;
  void on_enter() override {
    if constexpr (std::is_same_v<V, AnyVar>) {
      out.set(in.value());
    } else {
      out.set(in.get());
    }
    finish();
  }
};

// Asks for the fixed-step and late-frame passes and sends an event in either; records its passes
// beside the probes'.
class Relay final : public StateAction {
 public:
  std::string label = "relay";
  StateEvent onFixed;
  StateEvent onLate;
  void preprocess() override {
    request_fixed_step();
    request_late_frame();
  }
  void on_enter() override { record("enter"); }
  void on_fixed_step() override {
    record("fixed");
    send_event(onFixed);
  }
  void on_frame() override { record("frame"); }
  void on_late_frame() override {
    record("late");
    send_event(onLate);
  }

 private:
  void record(const char* pass) { probe_calls().push_back(label + ":" + pass); }
};

// An input whose editor reset differs from its construction value, and working state that the
// reset sets: what an entry sees tells which of the two made the action.
struct DefaultsSeen {
  float speed;
  bool resetRan;
};
inline std::vector<DefaultsSeen>& defaults_seen() {
  static std::vector<DefaultsSeen> seen;
  return seen;
}
class Defaults final : public StateAction {
 public:
  FloatVar speed = 1.0f;
  void reset() override {
    speed = 5.0f;
    resetRan = true;
  }
  void on_enter() override { defaults_seen().push_back({speed.get(), resetRan}); }

 private:
  bool resetRan = false;  // working state
};

// [SECTION] Registry

template <class V>
void add_echo(Registry& r, const char* name) {
  r.add_action<Echo<V>>(name)
      .field("in", &Echo<V>::in)
      .describe("the value read")
      .field("out", &Echo<V>::out)
      .describe("where it is stored");
}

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
    add_echo<FloatVar>(*reg, "EchoFloat");
    add_echo<IntVar>(*reg, "EchoInt");
    add_echo<BoolVar>(*reg, "EchoBool");
    add_echo<StringVar>(*reg, "EchoString");
    add_echo<Vec2Var>(*reg, "EchoVec2");
    add_echo<Vec3Var>(*reg, "EchoVec3");
    add_echo<ColorVar>(*reg, "EchoColor");
    add_echo<RectVar>(*reg, "EchoRect");
    add_echo<QuatVar>(*reg, "EchoQuat");
    add_echo<CurveVar>(*reg, "EchoCurve");
    add_echo<MaterialVar>(*reg, "EchoMaterial");
    add_echo<TextureVar>(*reg, "EchoTexture");
    add_echo<SceneObjectVar>(*reg, "EchoObject");
    add_echo<AnyVar>(*reg, "EchoAny");
    reg->add_action<Relay>("Relay")
        .field("label", &Relay::label)
        .describe("name in the record")
        .field("onFixed", &Relay::onFixed)
        .describe("sent in each fixed step")
        .field("onLate", &Relay::onLate)
        .describe("sent in each late pass");
    reg->add_action<Defaults>("Defaults").field("speed", &Defaults::speed).describe("a speed");
    reg->finish();
    return reg;
  }();
  return *r;
}

// [SECTION] Loading

// The frame of the state tests: less than one fixed step of 0.02 s, so that frame 0 has none.
constexpr float kFrame = 1.0f / 60;

// A file of fixtures/ beside this header.
inline std::string fixture(const std::string& name) {
  return std::string(P2D_STATE_FIXTURES) + "/" + name;
}

// Loads a fixture to play (or to edit, for the editor checks); fails the test on errors.
inline std::unique_ptr<Scene> load_fixture(const std::string& name, bool playing = true) {
  SceneLoad r = load_scene(fixture(name), state_test_registry(), SceneLoadOptions{playing});
  for (const auto& e : r.errors) ADD_FAILURE() << e.to_string();
  return std::move(r.scene);
}

// Loads scene text (as the file "worked.json") to play or to edit; fails the test on errors.
inline std::unique_ptr<Scene> load_text(const std::string& text, bool playing = true) {
  SceneLoad l =
      load_scene_text(text, "worked.json", ".", state_test_registry(), SceneLoadOptions{playing});
  for (const auto& e : l.errors) ADD_FAILURE() << e.to_string();
  return std::move(l.scene);
}

// A scene file of these objects (JSON, without the brackets of the list).
inline std::string scene_text(const std::string& objects) {
  return R"({"format": "puzzle2d-scene", "version": 1, "objects": [)" + objects + "]}";
}

// [SECTION] Reading

inline StateMachine* machine_named(const Scene& scene, const std::string& name) {
  for (StateMachine* m : scene.find_components<StateMachine>()) {
    if (m->name() == name) return m;
  }
  ADD_FAILURE() << "no machine " << name;
  return nullptr;
}

// How often the probes recorded this call ("label:pass").
inline long count_of(const std::string& call) {
  return std::count(probe_calls().begin(), probe_calls().end(), call);
}

// How many entries of the machine's own log hold this piece of text.
inline long machine_log_count(const StateMachine& m, const std::string& piece) {
  return std::count_if(
      m.log_entries().begin(), m.log_entries().end(),
      [&](const MachineLogEntry& e) { return e.text.find(piece) != std::string::npos; });
}

// "line:column" (from 1) of the n-th occurrence of `marker` in `text`.
inline std::string place_of(const std::string& text, const std::string& marker, int n = 0) {
  std::size_t at = text.find(marker);
  for (int i = 0; i < n && at != std::string::npos; ++i) at = text.find(marker, at + 1);
  if (at == std::string::npos) return "marker not found: " + marker;
  const std::size_t line_start = text.rfind('\n', at);
  const long line = std::count(text.begin(), text.begin() + static_cast<long>(at), '\n') + 1;
  const std::size_t column = line_start == std::string::npos ? at + 1 : at - line_start;
  return std::to_string(line) + ":" + std::to_string(column);
}

}  // namespace p2d::testing
