// State machines worked through by hand: for each scene below the expected passes, states, values
// and texts are counted out from the rules of docs/state-machines.md (the pass order, FINISHED,
// transitions cut short mid-pass, global transitions, the loop cut, hooks, none inputs and
// outputs of every kind, variables set anew), and the scene-file side (every error at its line
// and column, every action's editor check at its place).
#include "state_test_support.h"

#include "platform/io/scene_file.h"
#include "platform/io/state_codecs.h"
#include "platform/physics/surface_material.h"
#include "platform/render/text_label.h"
#include "platform/render/ui_button.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/texture.h"
#include "platform/state/action_type.h"
#include "platform/state/standard_actions.h"
#include "platform/state/state_data.h"
#include "platform/state/value.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace p2d {
namespace {

using testing::probe_calls;
using Calls = std::vector<std::string>;

constexpr float kDt = 1.0f / 60;  // less than one fixed step of 0.02 s: frame 0 has none

// [SECTION] Actions of these tests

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
std::vector<DefaultsSeen>& defaults_seen() {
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

template <class V>
void add_echo(Registry& r, const char* name) {
  r.add_action<Echo<V>>(name)
      .field("in", &Echo<V>::in)
      .describe("the value read")
      .field("out", &Echo<V>::out)
      .describe("where it is stored");
}

const Registry& worked_registry() {
  static const Registry* r = [] {
    auto* reg = new Registry();
    register_engine_types(*reg);
    testing::register_probe(*reg);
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

// [SECTION] Helpers

std::unique_ptr<Scene> load(const std::string& text, const Registry& registry,
                            bool playing = true) {
  SceneLoad l = load_scene_text(text, "worked.json", ".", registry, SceneLoadOptions{playing});
  for (const auto& e : l.errors) ADD_FAILURE() << e.to_string();
  return std::move(l.scene);
}

std::string scene_text(const std::string& objects) {
  return R"({"format": "puzzle2d-scene", "version": 1, "objects": [)" + objects + "]}";
}

// "line:column" (from 1) of the n-th occurrence of `marker` in `text`.
std::string place_of(const std::string& text, const std::string& marker, int n = 0) {
  std::size_t at = text.find(marker);
  for (int i = 0; i < n && at != std::string::npos; ++i) at = text.find(marker, at + 1);
  if (at == std::string::npos) return "marker not found: " + marker;
  const std::size_t line_start = text.rfind('\n', at);
  const long line = std::count(text.begin(), text.begin() + static_cast<long>(at), '\n') + 1;
  const std::size_t column = line_start == std::string::npos ? at + 1 : at - line_start;
  return std::to_string(line) + ":" + std::to_string(column);
}

long count_of(const std::string& call) {
  return std::count(probe_calls().begin(), probe_calls().end(), call);
}

std::vector<std::string> warnings(Scene& scene) {
  std::vector<std::string> out;
  for (const LogEntry& e : scene.log().entries()) {
    if (e.level == LogLevel::Warning) out.push_back(e.text);
  }
  return out;
}

long machine_log_count(const StateMachine& m, const std::string& piece) {
  return std::count_if(
      m.log_entries().begin(), m.log_entries().end(),
      [&](const MachineLogEntry& e) { return e.text.find(piece) != std::string::npos; });
}

// [SECTION] Passes

TEST(StateMachineWorked, PreprocessingRunsOnceOverEveryStateBeforeTheStartStateIsEntered) {
  probe_calls().clear();
  // The start state is the last one: preprocessing still goes through the states in their order,
  // and only then is "b" entered. Its probe asked for the late pass; nobody asked for the fixed
  // step, so a frame of three fixed steps brings none.
  auto scene = load(scene_text(R"({"name": "level", "components": [{"type": "StateMachine",
      "start": "b", "states": [
        {"name": "a", "actions": [{"type": "Probe", "label": "a1"}, {"type": "Probe", "label": "a2"}]},
        {"name": "b", "actions": [{"type": "Probe", "label": "b1", "late": true}]}]}]})"),
                    worked_registry());
  ASSERT_TRUE(scene);
  scene->frame(kDt);
  EXPECT_EQ(probe_calls(), (Calls{"a1:preprocess", "a2:preprocess", "b1:preprocess", "b1:enter",
                                  "b1:frame", "b1:late"}));
  probe_calls().clear();
  scene->frame(0.06f);  // three fixed steps of 0.02 s
  scene->frame(kDt);
  EXPECT_EQ(probe_calls(), (Calls{"b1:frame", "b1:late", "b1:frame", "b1:late"}));
}

TEST(StateMachineWorked, EditorResetGivesTheInputsAndConstructionTheWorkingState) {
  defaults_seen().clear();
  // "speed" left out: the reset's 5; null: none, which reads 0; a literal: itself. The reset
  // also sets working state, which is not stored: every entry sees the construction value.
  auto scene = load(scene_text(R"({"name": "level", "components": [{"type": "StateMachine",
      "start": "s", "states": [{"name": "s", "actions": [
        {"type": "Defaults"}, {"type": "Defaults", "speed": null}, {"type": "Defaults", "speed": 2}]},
        {"name": "t"}], "global_transitions": {"t": "t"}}]})"),
                    worked_registry());
  ASSERT_TRUE(scene);
  scene->frame(kDt);
  StateMachine* m = scene->find_components<StateMachine>().front();
  // Added in code as the editor adds it: the reset's inputs, the construction's working state.
  State* t = m->find_state("t");
  ASSERT_NE(t->add_action<Defaults>(), nullptr);
  m->send_event("t");
  const std::vector<DefaultsSeen>& seen = defaults_seen();
  ASSERT_EQ(seen.size(), 4u);
  const float speeds[] = {5, 0, 2, 5};
  for (std::size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].speed, speeds[i]);
    EXPECT_FALSE(seen[i].resetRan);
  }
  EXPECT_EQ(action_defaults(worked_registry(), *worked_registry().find_action("Defaults")).dump(),
            R"({"speed":5.0})");
}

TEST(StateMachineWorked, FinishedFollowsTheLastActionToFinishThroughOwnOrGlobalTransitions) {
  probe_calls().clear();
  // s: x finishes on entry, y on its second frame pass: FINISHED in frame 1, to t (its own).
  // t: z finishes on its first frame pass (frame 2); t has no FINISHED of its own, the global
  // one leads to w. w has no actions: FINISHED at once, its own transition (not the global one,
  // which would lead back to w) leads to "end", whose action never finishes: no FINISHED there.
  auto scene = load(scene_text(R"({"name": "level", "components": [{"type": "StateMachine",
      "name": "done", "logging": true, "start": "s", "states": [
        {"name": "s", "actions": [{"type": "Probe", "label": "x", "finishAfter": 0},
                                  {"type": "Probe", "label": "y", "finishAfter": 2}],
         "transitions": {"FINISHED": "t"}},
        {"name": "t", "actions": [{"type": "Probe", "label": "z", "finishAfter": 1}]},
        {"name": "w", "transitions": {"FINISHED": "end"}},
        {"name": "end", "actions": [{"type": "Probe", "label": "e"}]}],
      "global_transitions": {"FINISHED": "w", "again": "s"}}]})"),
                    worked_registry());
  ASSERT_TRUE(scene);
  StateMachine* m = scene->find_components<StateMachine>().front();
  const struct {
    Calls calls;
    const char* state;
  } frames[] = {
      {{"x:preprocess", "y:preprocess", "z:preprocess", "e:preprocess", "x:enter", "y:enter",
        "y:frame"},
       "s"},
      {{"y:frame", "z:enter"}, "t"},
      {{"z:frame", "e:enter"}, "end"},
      {{"e:frame"}, "end"},
  };
  for (std::size_t i = 0; i < std::size(frames); ++i) {
    SCOPED_TRACE(i);
    probe_calls().clear();
    scene->frame(kDt);
    EXPECT_EQ(probe_calls(), frames[i].calls);
    EXPECT_EQ(m->current_state_name(), frames[i].state);
  }
  EXPECT_EQ(m->transition_count(), 3);
  const Calls changes = {"entered 's' (start)", "'s' -> 't' on 'FINISHED'",
                         "'t' -> 'w' on 'FINISHED'", "'w' -> 'end' on 'FINISHED'"};
  Calls logged;
  for (const MachineLogEntry& e : m->log_entries()) logged.push_back(e.text);
  EXPECT_EQ(logged, changes);
  // Entered again, s starts afresh: x finishes on its entry again and gets no frame pass.
  probe_calls().clear();
  m->send_event("again");
  scene->frame(kDt);
  EXPECT_EQ(probe_calls(), (Calls{"x:enter", "y:enter", "y:frame"}));
}

TEST(StateMachineWorked, ATransitionTakenMidPassCutsTheRestOfThatPass) {
  struct Case {
    const char* what;
    const char* objects;
    float dt;
    Calls calls;
  } cases[] = {
      // Frame pass: p2 sends "go", p3 gets no frame pass; b is entered in the frame pass, so its
      // late pass comes in this frame and its first frame pass in the next.
      {"frame pass",
       R"({"name": "level", "components": [{"type": "StateMachine", "start": "a", "states": [
           {"name": "a", "actions": [{"type": "Probe", "label": "p1"},
                                     {"type": "Probe", "label": "p2", "onFrame": "go"},
                                     {"type": "Probe", "label": "p3"}],
            "transitions": {"go": "b"}},
           {"name": "b", "actions": [{"type": "Probe", "label": "q", "late": true}]}]}]})",
       kDt,
       {"p1:preprocess", "p2:preprocess", "p3:preprocess", "q:preprocess", "p1:enter", "p2:enter",
        "p3:enter", "p1:frame", "p2:frame", "q:enter", "q:late"}},
      // 0.05 s: two fixed steps (0.05 - 0.02 - 0.02 = 0.01 left). r1 sends "go" in the first:
      // p gets no fixed step, b is entered, and the second step goes to r2. r2 sends "back" in
      // the late pass: a is entered again there.
      {"fixed step and late pass",
       R"({"name": "level", "components": [{"type": "StateMachine", "start": "a", "states": [
           {"name": "a", "actions": [{"type": "Relay", "label": "r1", "onFixed": "go"},
                                     {"type": "Probe", "label": "p"}],
            "transitions": {"go": "b"}},
           {"name": "b", "actions": [{"type": "Relay", "label": "r2", "onLate": "back"}],
            "transitions": {"back": "a"}}]}]})",
       0.05f,
       {"p:preprocess", "r1:enter", "p:enter", "r1:fixed", "r2:enter", "r2:fixed", "r2:frame",
        "r2:late", "r1:enter", "p:enter"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    probe_calls().clear();
    auto scene = load(scene_text(c.objects), worked_registry());
    ASSERT_TRUE(scene);
    scene->frame(c.dt);
    EXPECT_EQ(probe_calls(), c.calls);
  }
}

TEST(StateMachineWorked, ALoopIsCutAtOneHundredEntriesNamingOnlyTheStatesThatLoop) {
  probe_calls().clear();
  // Entries of frame 0: intro (1, the start), then ping on every even entry and pong on every
  // odd one from 3: the 100th is ping, and the transition to pong after it is cut. intro led into
  // the loop and is not part of it; the loop's states are named in the machine's order.
  auto scene = load(scene_text(R"(
      {"name": "level", "components": [{"type": "StateMachine", "name": "lead", "logging": true,
        "start": "intro", "states": [
          {"name": "intro", "actions": [{"type": "Probe", "label": "i", "onEnter": "next"}],
           "transitions": {"next": "ping"}},
          {"name": "pong", "actions": [{"type": "Probe", "label": "q", "onEnter": "next"}],
           "transitions": {"next": "ping"}},
          {"name": "ping", "actions": [{"type": "Probe", "label": "p", "onEnter": "next"}],
           "transitions": {"next": "pong"}}]}]},
      {"name": "calm", "components": [{"type": "StateMachine", "name": "calm", "start": "one",
        "states": [{"name": "one", "actions": [{"type": "Probe", "label": "c", "onFrame": "tick"}],
                    "transitions": {"tick": "two"}},
                   {"name": "two"}]}]})"),
                    worked_registry());
  ASSERT_TRUE(scene);
  StateMachine* lead = testing::machine_named(*scene, "lead");
  StateMachine* calm = testing::machine_named(*scene, "calm");
  scene->frame(kDt);
  EXPECT_EQ(count_of("i:enter"), 1);
  EXPECT_EQ(count_of("p:enter"), 50);
  EXPECT_EQ(count_of("q:enter"), 49);
  EXPECT_EQ(lead->current_state_name(), "ping");
  EXPECT_EQ(lead->transition_count(), 99);  // the start's entry is no transition
  const std::string cut =
      "lead: 100 transitions in one frame; the loop through 'pong', 'ping' is cut and the "
      "machine stays in 'ping'";
  EXPECT_EQ(warnings(*scene), (Calls{cut}));
  // The other machine counts its own transitions: its one change of state in this frame is taken.
  EXPECT_EQ(calm->current_state_name(), "two");
  EXPECT_EQ(calm->transition_count(), 1);

  // An event in the next frame goes round the same loop from ping: pong on the odd entries, ping
  // on the even ones, the 100th again ping. The same cut adds no second warning to the engine
  // log; the machine's own log records each.
  probe_calls().clear();
  lead->send_event("next");
  EXPECT_EQ(count_of("p:enter"), 50);
  EXPECT_EQ(count_of("q:enter"), 50);
  EXPECT_EQ(lead->current_state_name(), "ping");
  EXPECT_EQ(lead->transition_count(), 199);
  EXPECT_EQ(warnings(*scene).size(), 1u);
  EXPECT_EQ(machine_log_count(*lead, cut), 2);
}

TEST(StateMachineWorked, HooksDriveAMachineBeforeItsStartAndAnInactiveMachineIgnoresThem) {
  probe_calls().clear();
  auto scene = load(scene_text(R"(
      {"name": "level", "components": [{"type": "StateMachine", "name": "flow", "logging": true,
        "start": "a", "states": [
          {"name": "a", "actions": [{"type": "Probe", "label": "a1"}], "transitions": {"go": "b"}},
          {"name": "b", "actions": [{"type": "Probe", "label": "b1"}], "transitions": {"go": "a"}}]}]},
      {"name": "go button", "components": [{"type": "UIButton", "on_click": [
        {"object": "level", "component": "StateMachine", "operation": "SendEvent", "argument": "go"}]}]},
      {"name": "blank button", "components": [{"type": "UIButton", "on_click": [
        {"object": "level", "component": "StateMachine", "operation": "SendEvent", "argument": ""}]}]})"),
                    worked_registry());
  ASSERT_TRUE(scene);
  StateMachine* m = scene->find_components<StateMachine>().front();
  UIButton* go = scene->find("go button")->get_component<UIButton>();
  // Before the first frame: the click starts the machine (preprocessing, the start state's
  // entry), then its event is taken.
  go->click();
  EXPECT_EQ(probe_calls(), (Calls{"a1:preprocess", "b1:preprocess", "a1:enter", "b1:enter"}));
  EXPECT_EQ(m->current_state_name(), "b");
  EXPECT_EQ(m->transition_count(), 1);
  // An unset event does nothing, and says nothing.
  const long written = m->log_written();
  scene->find("blank button")->get_component<UIButton>()->click();
  EXPECT_EQ(m->log_written(), written);
  // The scene's start of the machine does not start it again.
  probe_calls().clear();
  scene->frame(kDt);
  EXPECT_EQ(probe_calls(), (Calls{"b1:frame"}));
  // Switched off: no passes, and events are ignored; switched on again it goes on in its state,
  // without a new entry.
  probe_calls().clear();
  scene->find("level")->set_active(false);
  scene->frame(kDt);
  go->click();  // a hook skips a listener on an inactive object
  m->send_event("go");
  EXPECT_EQ(m->current_state_name(), "b");
  EXPECT_EQ(machine_log_count(*m, "event 'go' ignored: the machine is not active"), 1);
  scene->find("level")->set_active(true);
  scene->frame(kDt);
  EXPECT_EQ(probe_calls(), (Calls{"b1:frame"}));
  EXPECT_EQ(m->transition_count(), 1);
}

// [SECTION] Inputs

template <class T>
std::function<bool(const Value&, Scene&)> holds(T want) {
  return [want](const Value& v, Scene&) {
    const T* p = v.get_if<T>();
    return p != nullptr && *p == want;
  };
}

std::function<bool(const Value&, Scene&)> curve_at(float time, float value) {
  return [=](const Value& v, Scene&) {
    const Curve* c = v.get_if<Curve>();
    return c != nullptr && c->evaluate(time) == value;
  };
}

std::function<bool(const Value&, Scene&)> material(const char* name) {
  return [=](const Value& v, Scene& s) {
    const auto* m = v.get_if<std::shared_ptr<SurfaceMaterial>>();
    return m != nullptr && *m != nullptr && *m == s.materials().at(name);
  };
}

std::function<bool(const Value&, Scene&)> texture(const char* path) {
  return [=](const Value& v, Scene& s) {
    const auto* t = v.get_if<std::shared_ptr<const Texture>>();
    return t != nullptr && *t != nullptr && *t == s.texture(path);
  };
}

std::function<bool(const Value&, Scene&)> object(const char* path) {
  return [=](const Value& v, Scene& s) { return v.scene_object() == s.find(path); };
}

// A none object, material or texture: empty, or a reference to nothing.
bool no_reference(const Value& v, Scene&) {
  if (v.empty()) return true;
  if (const auto* m = v.get_if<std::shared_ptr<SurfaceMaterial>>()) return *m == nullptr;
  if (const auto* t = v.get_if<std::shared_ptr<const Texture>>()) return *t == nullptr;
  return v.get_if<Ref<Object>>() != nullptr && v.engine_object() == nullptr;
}

TEST(StateMachineWorked, EveryInputKindReadsNoneAsItsDefaultLiteralsAndVariablesAsThemselves) {
  struct Row {
    const char* kind;
    const char* action;
    const char* stored;   // the value of the variable that the input names
    const char* literal;  // the input's literal
    std::function<bool(const Value&, Scene&)> is_stored, is_literal, is_default;
  } rows[] = {
      {"float", "EchoFloat", "2.5", "-1.25", holds(2.5f), holds(-1.25f), holds(0.0f)},
      {"int", "EchoInt", "7", "-3", holds(7), holds(-3), holds(0)},
      {"bool", "EchoBool", "true", "true", holds(true), holds(true), holds(false)},
      {"string", "EchoString", R"("ab")", R"("lit")", holds(std::string("ab")),
       holds(std::string("lit")), holds(std::string())},
      {"vec2", "EchoVec2", "[1, 2]", "[3, 4]", holds(Vec2{1, 2}), holds(Vec2{3, 4}),
       holds(Vec2{0, 0})},
      {"vec3", "EchoVec3", "[1, 2, 3]", "[4, 5, 6]", holds(Vec3{1, 2, 3}), holds(Vec3{4, 5, 6}),
       holds(Vec3{0, 0, 0})},
      {"color", "EchoColor", R"("#ff0000")", R"("#00ff00")", holds(Color{1, 0, 0, 1}),
       holds(Color{0, 1, 0, 1}), holds(Color{0, 0, 0, 0})},
      {"rect", "EchoRect", "[1, 2, 3, 4]", "[5, 6, 7, 8]", holds(Rect{1, 2, 3, 4}),
       holds(Rect{5, 6, 7, 8}), holds(Rect{0, 0, 0, 0})},
      {"quat", "EchoQuat", "[0, 0, 1, 0]", "[0, 1, 0, 0]", holds(Quat{0, 0, 1, 0}),
       holds(Quat{0, 1, 0, 0}), holds(Quat{0, 0, 0, 1})},
      // Two keys of two numbers make a straight line: 1 + (3 - 1) * 0.5 at the middle. One key:
      // its value everywhere. No keys: 0.
      {"curve", "EchoCurve", "[[0, 1], [1, 3]]", "[[0, 5]]", curve_at(0.5f, 2.0f),
       curve_at(0.5f, 5.0f), curve_at(0.5f, 0.0f)},
      {"material", "EchoMaterial", R"("ice")", R"("rubber")", material("ice"), material("rubber"),
       no_reference},
      {"texture", "EchoTexture", R"("images/a.png")", R"("images/b.png")", texture("images/a.png"),
       texture("images/b.png"), no_reference},
      {"object", "EchoObject", R"("box")", R"("label")", object("box"), object("label"),
       no_reference},
  };
  // Per kind: K_stored (named by an input), K_none (starts at the stored value and receives a
  // none input), K_literal and K_named (left at the kind's default, then receive a literal and
  // K_stored). A fourth action stores the literal into a none output: it goes nowhere.
  std::string variables, actions;
  for (const Row& r : rows) {
    const std::string k = r.kind;
    variables +=
        R"({"name": ")" + k + R"(_stored", "kind": ")" + k + R"(", "value": )" + r.stored + "},\n";
    variables +=
        R"({"name": ")" + k + R"(_none", "kind": ")" + k + R"(", "value": )" + r.stored + "},\n";
    variables += R"({"name": ")" + k + R"(_literal", "kind": ")" + k + "\"},\n";
    variables += R"({"name": ")" + k + R"(_named", "kind": ")" + k + "\"},\n";
    const std::string type = R"({"type": ")" + std::string(r.action) + "\", ";
    actions += type + R"("in": null, "out": {"var": ")" + k + "_none\"}},\n";
    actions += type + R"("in": )" + r.literal + R"(, "out": {"var": ")" + k + "_literal\"}},\n";
    actions +=
        type + R"("in": {"var": ")" + k + R"(_stored"}, "out": {"var": ")" + k + "_named\"}},\n";
    actions += type + R"("in": )" + r.literal + R"(, "out": null},)" + "\n";
  }
  // AnyVar: a value of any kind, also engine objects, arrays and enumerations. A none input has
  // no kind and a value of another kind than the output's is not stored: both leave the output.
  variables += R"(
      {"name": "body", "kind": "engine_object", "value": {"object": "label", "component": "TextLabel"}},
      {"name": "body_copy", "kind": "engine_object"},
      {"name": "marks", "kind": "array", "of": "vec2", "value": [[1, 2], [3, 4]]},
      {"name": "marks_copy", "kind": "array", "of": "vec2"},
      {"name": "mode", "kind": "enum", "names": ["Low", "High"], "value": "High"},
      {"name": "mode_copy", "kind": "enum", "names": ["Low", "High"]},
      {"name": "any_int", "kind": "int"},
      {"name": "any_keep", "kind": "float", "value": 4},
      {"name": "any_mismatch", "kind": "int", "value": 1})";
  actions += R"(
      {"type": "EchoAny", "in": {"var": "body"}, "out": {"var": "body_copy"}},
      {"type": "EchoAny", "in": {"var": "marks"}, "out": {"var": "marks_copy"}},
      {"type": "EchoAny", "in": {"var": "mode"}, "out": {"var": "mode_copy"}},
      {"type": "EchoAny", "in": 3, "out": {"var": "any_int"}},
      {"type": "EchoAny", "in": null, "out": {"var": "any_keep"}},
      {"type": "EchoAny", "in": 2.5, "out": {"var": "any_mismatch"}},
      {"type": "EchoAny", "in": {"kind": "rect", "value": [1, 2, 3, 4]}, "out": null})";
  const std::string text = R"({"format": "puzzle2d-scene", "version": 1,
    "materials": {"ice": {"friction": 0.1}, "rubber": {"friction": 0.9}},
    "objects": [
      {"name": "box"},
      {"name": "label", "components": [{"type": "TextLabel"}]},
      {"name": "level", "components": [{"type": "StateMachine", "start": "s",
        "variables": [)" + variables +
                           R"(],
        "states": [{"name": "s", "actions": [)" +
                           actions + "]}]}]}]}";
  auto scene = load(text, worked_registry());
  ASSERT_TRUE(scene);
  StateMachine* m = scene->find_components<StateMachine>().front();
  const auto value = [&](const std::string& name) -> const Value& {
    static const Value missing;
    const Variable* v = m->variable(name);
    EXPECT_NE(v, nullptr) << name;
    return v ? v->value : missing;
  };
  // A variable whose value is left out starts at its kind's default.
  for (const Row& r : rows) {
    EXPECT_TRUE(r.is_default(value(std::string(r.kind) + "_literal"), *scene)) << r.kind;
  }
  scene->frame(kDt);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.kind);
    const std::string k = r.kind;
    EXPECT_TRUE(r.is_stored(value(k + "_stored"), *scene));
    EXPECT_TRUE(r.is_default(value(k + "_none"), *scene));
    EXPECT_TRUE(r.is_literal(value(k + "_literal"), *scene));
    EXPECT_TRUE(r.is_stored(value(k + "_named"), *scene));
  }
  EXPECT_EQ(value("body_copy").engine_object(), scene->find("label")->get_component<TextLabel>());
  const auto* marks = value("marks_copy").get_if<Value::List>();
  ASSERT_NE(marks, nullptr);
  ASSERT_EQ(marks->size(), 2u);
  EXPECT_EQ(*(*marks)[1].get_if<Vec2>(), (Vec2{3, 4}));
  EXPECT_EQ(*value("mode_copy").get_if<int>(), 1);
  EXPECT_EQ(*value("any_int").get_if<int>(), 3);
  EXPECT_EQ(*value("any_keep").get_if<float>(), 4.0f);
  EXPECT_EQ(*value("any_mismatch").get_if<int>(), 1);
  // Every action finished on entry: FINISHED, without a transition for it; nothing was logged.
  EXPECT_TRUE(scene->log().entries().empty());
}

TEST(StateMachineWorked, VariablesSetAnewAreBoundBeforeTheNextPass) {
  auto scene = load(scene_text(R"({"name": "level", "components": [{"type": "StateMachine",
      "name": "m", "start": "s",
      "variables": [{"name": "a", "kind": "float", "value": 2}, {"name": "b", "kind": "float"},
                    {"name": "c", "kind": "vec3", "value": [1, 2, 3]}, {"name": "d", "kind": "vec3"}],
      "states": [{"name": "s", "actions": [
        {"type": "SetFloat", "variable": {"var": "b"}, "value": {"var": "a"}, "everyFrame": true},
        {"type": "EchoAny", "in": {"var": "c"}, "out": {"var": "d"}}]}],
      "global_transitions": {"again": "s"}}]})"),
                    worked_registry());
  ASSERT_TRUE(scene);
  StateMachine* m = scene->find_components<StateMachine>().front();
  scene->frame(kDt);
  EXPECT_EQ(*m->variable("b")->value.get_if<float>(), 2.0f);
  EXPECT_EQ(*m->variable("d")->value.get_if<Vec3>(), (Vec3{1, 2, 3}));
  // New variables, as an editor or a tool sets the field: a is 5 now, c is gone. The inputs
  // follow before the next pass reads them (they must not read the variables that were).
  auto vars = std::make_shared<VariablesData>();
  vars->variables = {{"a", FieldType{FieldKind::Float}, FieldValue(5.0f)},
                     {"b", FieldType{FieldKind::Float}, FieldValue(0.0f)},
                     {"d", FieldType{FieldKind::Vec3}, FieldValue(Vec3{})}};
  ASSERT_TRUE(m->set_variables_value(FieldValue(std::shared_ptr<const StructuredValue>(vars))));
  scene->frame(kDt);
  EXPECT_EQ(*m->variable("b")->value.get_if<float>(), 5.0f);
  // Entered again: the input that named c reads as none, of no kind, and d keeps its value.
  m->send_event("again");
  const auto* echo = dynamic_cast<const Echo<AnyVar>*>(m->states()[0]->actions()[1].get());
  ASSERT_NE(echo, nullptr);
  EXPECT_EQ(echo->in.kind(), FieldKind::None);
  EXPECT_TRUE(echo->in.value().empty());
  EXPECT_EQ(*m->variable("d")->value.get_if<Vec3>(), (Vec3{}));
  EXPECT_TRUE(scene->log().contains(
      "m: EchoAny in state 's' names the variable 'c', which the machine does not have; the "
      "input reads as none"));
  // An action added in code to a started machine: its variable input is bound before its
  // first pass.
  State* t = m->add_state("t");
  ASSERT_NE(t, nullptr);
  auto* set = t->add_action<SetFloatAction>();
  ASSERT_NE(set, nullptr);
  set->variable.use_variable("b");
  set->value = 9.0f;
  ASSERT_TRUE(m->add_global_transition("t", "t"));
  m->send_event("t");
  EXPECT_EQ(*m->variable("b")->value.get_if<float>(), 9.0f);
}

// [SECTION] Scene files

TEST(StateMachineWorked, EveryMistakeOfAMachineIsReportedAtItsLineAndColumn) {
  const std::string text = R"({"format": "puzzle2d-scene", "version": 1, "objects": [
  {"name": "label", "components": [{"type": "TextLabel"}]},
  {"name": "level", "components": [{"type": "StateMachine", "start": "intr",
    "variables": [
      {"name": "mode", "kind": "enum", "names": ["Easy", "Hard"], "value": "Hrad"},
      {"name": "marks", "kind": "array", "of": "vec", "value": []},
      {"name": "speed", "kind": "float", "vaule": 2},
      {"name": "out", "kind": "string"}
    ],
    "states": [
      {"name": "intro", "actions": [
        {"type": "SetText", "gameObject": "lable", "text": "hi"},
        {"type": "SetText", "gameObject": {"var": "speed"}, "text": "hi"},
        {"type": "FormatText", "format": "{0}", "values": [{"var": "sped"}], "storeResult": {"var": "out"}},
        {"type": "SendEvent", "sendEvent": 3}
      ], "transitons": {"go": "outro"}},
      {"name": "outro"}
    ],
    "global_transitions": {"back": "intor"}}]}]})";
  const std::string machine = "/objects/1/components/0";
  const struct {
    std::string path;
    std::string place;
    const char* says;
  } expected[] = {
      {machine + "/start", place_of(text, R"("intr")"), "no state 'intr' (did you mean 'intro'?)"},
      {machine + "/variables/0/value", place_of(text, R"("Hrad")"),
       "no value 'Hrad' (did you mean 'Hard'?)"},
      {machine + "/variables/1/of", place_of(text, R"("vec")"),
       "unknown kind 'vec' (did you mean 'vec2'?)"},
      {machine + "/variables/2/vaule", place_of(text, R"("vaule")"),
       "unknown key 'vaule' of a variable (did you mean 'value'?)"},
      {machine + "/states/0/actions/0/gameObject", place_of(text, R"("lable")"),
       "no object 'lable' (did you mean 'label'?)"},
      {machine + "/states/0/actions/1/gameObject/var", place_of(text, R"("speed")", 1),
       "'speed' is a variable of kind float; this input takes an object variable"},
      {machine + "/states/0/actions/2/values/0/var", place_of(text, R"("sped")"),
       "no variable 'sped' in this state machine (did you mean 'speed'?)"},
      {machine + "/states/0/actions/3/sendEvent", place_of(text, "3}\n"),
       "expected an event's name, or null"},
      {machine + "/states/0/transitons", place_of(text, R"("transitons")"),
       "unknown key 'transitons' of a state (did you mean 'transitions'?)"},
      {machine + "/global_transitions/back", place_of(text, R"("intor")"),
       "no state 'intor' (did you mean 'intro'?)"},
  };
  const SceneLoad r = load_scene_text(text, "worked.json", ".", worked_registry());
  EXPECT_FALSE(r.scene);  // nothing half-loaded
  std::string all;
  for (const auto& e : r.errors) all += e.to_string() + "\n";
  EXPECT_EQ(r.errors.size(), std::size(expected)) << all;
  for (const auto& want : expected) {
    const bool found = std::any_of(r.errors.begin(), r.errors.end(), [&](const SceneFileError& e) {
      return e.path == want.path &&
             std::to_string(e.line) + ":" + std::to_string(e.column) == want.place &&
             e.message.find(want.says) != std::string::npos;
    });
    EXPECT_TRUE(found) << want.place << ": " << want.path << ": " << want.says << "\n" << all;
  }
}

TEST(StateMachineWorked, EveryActionsEditorCheckIsReportedAtItsPlaceInEveryMachineAndState) {
  const std::string text = R"({"format": "puzzle2d-scene", "version": 1, "objects": [
  {"name": "level", "components": [{"type": "StateMachine", "name": "first", "start": "intro",
    "states": [
      {"name": "intro", "actions": [
        {"type": "Probe", "label": "fine"},
        {"type": "SendEvent"},
        {"type": "Probe", "label": "bad"}
      ], "transitions": {"exit": "outro"}},
      {"name": "outro", "actions": [
        {"type": "SetFloat", "value": 1},
        {"type": "KeyPress", "key": "Spcae", "sendEvent": "exti"}
      ]}]}]},
  {"name": "off", "active": false, "components": [{"type": "StateMachine", "name": "second",
    "start": "only", "states": [{"name": "only", "actions": [{"type": "FormatText", "format": "x"}]}]}]}]})";
  auto scene = load(text, worked_registry(), false);
  ASSERT_TRUE(scene);
  scene->validate_all();
  const std::string first = "/objects/0/components/0/states/";
  const struct {
    LogLevel level;
    std::string source;
    const char* text;
  } expected[] = {
      {LogLevel::Error, place_of(text, R"({"type": "SendEvent"})") + ": " + first + "0/actions/1",
       "SendEvent in state 'intro': sendEvent is not set: nothing would be sent"},
      {LogLevel::Error,
       place_of(text, R"({"type": "Probe", "label": "bad"})") + ": " + first + "0/actions/2",
       "Probe in state 'intro': Need GameObject"},
      {LogLevel::Error, place_of(text, R"({"type": "SetFloat")") + ": " + first + "1/actions/0",
       "SetFloat in state 'outro': variable is not set: the value would go nowhere"},
      {LogLevel::Error, place_of(text, R"({"type": "KeyPress")") + ": " + first + "1/actions/1",
       "KeyPress in state 'outro': no key named 'Spcae' (keys are named as input scripts name "
       "them: \"Space\", \"R\", \"Left\"...)"},
      {LogLevel::Warning, place_of(text, R"({"type": "KeyPress")") + ": " + first + "1/actions/1",
       "KeyPress in state 'outro': sendEvent sends 'exti', which no transition takes (did you "
       "mean 'exit'?)"},
      // A machine on an inactive object is checked too.
      {LogLevel::Error,
       place_of(text, R"({"type": "FormatText")") + ": /objects/1/components/0/states/0/actions/0",
       "FormatText in state 'only': storeResult is not set: the text would go nowhere"},
  };
  const auto& entries = scene->log().entries();
  ASSERT_EQ(entries.size(), std::size(expected));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(entries[i].level, expected[i].level);
    EXPECT_EQ(entries[i].text, expected[i].text);
    EXPECT_EQ(entries[i].source, "worked.json:" + expected[i].source);
  }
}

TEST(StateMachineWorked, MachinesOnOneObjectKeepTheirOwnVariablesStatesAndEvents) {
  // Two machines with the same names for everything: each writes its own v, and an event to
  // one moves that one only.
  std::string machines;
  for (const char* name : {"left", "right"}) {
    machines += std::string(machines.empty() ? "" : ",") + R"({"type": "StateMachine", "name": ")" +
                name + R"(", "start": "s",
        "variables": [{"name": "v", "kind": "float"}],
        "states": [{"name": "s", "actions": [{"type": "SetFloat", "variable": {"var": "v"},
                    "value": )" +
                (name[0] == 'l' ? "1" : "2") + R"(}]}, {"name": "t"}],
        "global_transitions": {"go": "t"}})";
  }
  auto scene =
      load(scene_text(R"({"name": "level", "components": [)" + machines + "]}"), worked_registry());
  ASSERT_TRUE(scene);
  StateMachine* left = testing::machine_named(*scene, "left");
  StateMachine* right = testing::machine_named(*scene, "right");
  scene->frame(kDt);
  EXPECT_EQ(*left->variable("v")->value.get_if<float>(), 1.0f);
  EXPECT_EQ(*right->variable("v")->value.get_if<float>(), 2.0f);
  left->send_event("go");
  EXPECT_EQ(left->current_state_name(), "t");
  EXPECT_EQ(right->current_state_name(), "s");
  EXPECT_EQ(right->transition_count(), 0);
}

}  // namespace
}  // namespace p2d
