// State machines from real scene files: the order of the passes and the requests, finishing and
// re-entry, events in the middle of a pass, global transitions and hooks, the loop cut, inputs
// that are none, literals or variables, dead objects, and files with mistakes.
#include "registry_expectations.h"
#include "state_test_support.h"

#include "platform/io/scene_file.h"
#include "platform/io/state_codecs.h"
#include "platform/render/text_label.h"
#include "platform/render/ui_button.h"
#include "platform/scene/texture.h"
#include "platform/state/value.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace p2d {
namespace {

using testing::load_fixture;
using testing::machine_named;
using testing::probe_calls;
using Calls = std::vector<std::string>;

constexpr float kDt = 1.0f / 60;

bool logged(const StateMachine& m, const std::string& piece) {
  return std::any_of(m.log_entries().begin(), m.log_entries().end(), [&](const MachineLogEntry& e) {
    return e.text.find(piece) != std::string::npos;
  });
}

TEST(StateMachine, PassesComeInOrderAndOnlyAsRequested) {
  probe_calls().clear();
  auto scene = load_fixture("passes.json");
  ASSERT_TRUE(scene);
  // Frame 0: every action is preprocessed before any state is entered. No fixed step is due yet
  // (1/60 s of a 0.02 s step). "busy" asked for the late pass (a) and the fixed step (c): the
  // late pass reaches a, which finishes in it; with b finished on entry, FINISHED takes "busy"
  // to "two" at once. "quiet" asked for nothing and gets neither pass.
  scene->frame(kDt);
  EXPECT_EQ(probe_calls(),
            (Calls{"q:preprocess", "q:enter", "a:preprocess", "b:preprocess", "c:preprocess",
                   "a:enter", "b:enter", "q:frame", "a:frame", "a:late", "c:enter"}));
  // Frame 1: one fixed step, then the frame and the late pass; c finishes on its third pass and
  // FINISHED enters "one" again, whose actions start afresh (b finishes on entry again).
  probe_calls().clear();
  scene->frame(kDt);
  EXPECT_EQ(probe_calls(),
            (Calls{"c:fixed", "q:frame", "c:frame", "c:late", "a:enter", "b:enter"}));
  // Frame 2: the fixed step goes to "one" too; a finishes in the frame pass; the late pass goes
  // to "two", entered in that frame pass.
  probe_calls().clear();
  scene->frame(kDt);
  EXPECT_EQ(probe_calls(), (Calls{"a:fixed", "q:frame", "a:frame", "c:enter", "c:late"}));

  const StateMachine* busy = machine_named(*scene, "busy");
  EXPECT_EQ(busy->transition_count(), 3);
  EXPECT_TRUE(busy->late_frame_requested());
  EXPECT_TRUE(busy->fixed_step_requested());
  EXPECT_FALSE(machine_named(*scene, "quiet")->late_frame_requested());
  // The machine's own log: the start and each change of state, with frame and state.
  ASSERT_GE(busy->log_entries().size(), 4u);
  EXPECT_EQ(busy->log_entries()[0].text, "entered 'one' (start)");
  EXPECT_EQ(busy->log_entries()[1].text, "'one' -> 'two' on 'FINISHED'");
  EXPECT_EQ(busy->log_entries()[1].frame, 0);
  EXPECT_EQ(busy->log_entries()[2].frame, 1);
  EXPECT_EQ(busy->log_entries()[2].state, "one");
  EXPECT_TRUE(machine_named(*scene, "quiet")->log_entries().empty());  // logging is off
}

TEST(StateMachine, EventsMidPassGlobalTransitionsAndHooks) {
  probe_calls().clear();
  auto scene = load_fixture("events.json");
  ASSERT_TRUE(scene);
  StateMachine* m = machine_named(*scene, "flow");
  // x sends "go" on entry: the transition waits until x returns, then y gets no call; "other",
  // sent while the transition waits, is dropped. In "two", z's "stay" re-enters it (its own
  // transition to itself).
  scene->frame(kDt);
  EXPECT_EQ(probe_calls(), (Calls{"x:preprocess", "y:preprocess", "z:preprocess", "x:enter",
                                  "z:enter", "z:frame", "z:enter"}));
  EXPECT_EQ(m->current_state_name(), "s2");
  EXPECT_TRUE(logged(*m, "event 'other' dropped: already leaving 's1' for 's2'"));

  // A button's hook sends "home": s1 has no transition for it of its own, the global one is
  // taken; s1's own "go" wins over the global "go".
  probe_calls().clear();
  scene->find("restart button")->get_component<UIButton>()->click();
  EXPECT_EQ(probe_calls(), (Calls{"x:enter", "z:enter"}));
  ASSERT_FALSE(scene->hook_calls().empty());
  EXPECT_EQ(scene->hook_calls().back().operation, "SendEvent");
  // s2 has no "go": the global one leads to s3, which has no actions and so finishes at once;
  // FINISHED has no transition there. Unknown and empty events change nothing.
  m->send_event("go");
  EXPECT_EQ(m->current_state_name(), "s3");
  m->send_event("nothing");
  m->send_event("");
  EXPECT_EQ(m->current_state_name(), "s3");
  EXPECT_TRUE(logged(*m, "event 'nothing' has no transition from 's3'"));
  EXPECT_EQ(m->transition_count(), 5);
}

TEST(StateMachine, LeavingAStateRunsTheExitPassOfEachOfItsActions) {
  probe_calls().clear();
  SceneLoad l = load_scene_text(R"({"format": "puzzle2d-scene", "version": 1, "objects": [
      {"name": "level", "components": [{"type": "StateMachine", "name": "exits", "logging": true,
        "start": "s1", "states": [
          {"name": "s1", "actions": [
             {"type": "Probe", "label": "x", "exits": true, "finishAfter": 0},
             {"type": "Probe", "label": "y", "exits": true, "onExit": "other"}],
           "transitions": {"go": "s2", "other": "s3"}},
          {"name": "s2", "actions": [{"type": "Probe", "label": "z", "exits": true,
                                       "onFrame": "again"}],
           "transitions": {"again": "s2"}},
          {"name": "s3"}]}]}]})",
                                "exits.json", ".", testing::state_test_registry());
  ASSERT_TRUE(l.scene) << (l.errors.empty() ? "" : l.errors[0].to_string());
  Scene& scene = *l.scene;
  StateMachine* m = machine_named(scene, "exits");
  scene.frame(kDt);
  probe_calls().clear();
  // Every action of the state left, the finished x too, before the next state's entry; y's event
  // from its exit is dropped.
  m->send_event("go");
  EXPECT_EQ(probe_calls(), (Calls{"x:exit", "y:exit", "z:enter"}));
  EXPECT_TRUE(logged(*m, "event 'other' dropped: already leaving 's1' for 's2'"));
  // A transition into the same state leaves it too.
  probe_calls().clear();
  scene.frame(kDt);
  EXPECT_EQ(probe_calls(), (Calls{"z:frame", "z:exit", "z:enter"}));
  EXPECT_EQ(m->current_state_name(), "s2");
}

TEST(StateMachine, FormatTextWritesValuesIntoAPattern) {
  SceneLoad l = load_scene_text(R"({"format": "puzzle2d-scene", "version": 1, "objects": [
      {"name": "crate"},
      {"name": "level", "components": [{"type": "StateMachine", "name": "texts", "start": "s",
        "variables": [{"name": "n", "kind": "int", "value": 3}, {"name": "out", "kind": "string"}],
        "states": [{"name": "s", "actions": [{"type": "FormatText",
          "format": "{0} of {1}, {2} {3} {4} {5} {6}; {7} {x} {",
          "values": [{"var": "n"}, 0.5, true, "text", {"kind": "vec2", "value": [1, 2.5]},
                     {"kind": "object", "value": "crate"},
                     {"kind": "enum", "names": ["Low", "High"], "value": "High"}],
          "storeResult": {"var": "out"}, "everyFrame": true}]}]}]}]})",
                                "texts.json", ".", testing::state_test_registry());
  ASSERT_TRUE(l.scene) << (l.errors.empty() ? "" : l.errors[0].to_string());
  Scene& scene = *l.scene;
  StateMachine* m = machine_named(scene, "texts");
  scene.frame(kDt);
  // A placeholder without a value and other braces stay as written.
  EXPECT_EQ(*m->variable("out")->value.get_if<std::string>(),
            "3 of 0.5, true text (1, 2.5) crate High; {7} {x} {");
  m->set_value("n", Value(12));
  scene.frame(kDt);
  EXPECT_EQ(m->variable("out")->value.get_if<std::string>()->substr(0, 6), "12 of ");
}

TEST(StateMachine, TransitionLoopsAreCutWithOneWarning) {
  probe_calls().clear();
  auto scene = load_fixture("loop.json");
  ASSERT_TRUE(scene);
  scene->frame(kDt);
  // 100 entries in the frame (the start's included), then the loop is cut.
  EXPECT_EQ(std::count(probe_calls().begin(), probe_calls().end(), "p:enter") +
                std::count(probe_calls().begin(), probe_calls().end(), "q:enter"),
            kMaxTransitionsPerFrame);
  std::vector<std::string> warnings;
  for (const LogEntry& e : scene->log().entries()) {
    if (e.level == LogLevel::Warning) warnings.push_back(e.text);
  }
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0],
            "looper: 100 transitions in one frame; the loop through 'ping', 'pong' is cut and "
            "the machine stays in 'pong'");
  // States without actions finish at once: FINISHED back and forth is a loop as well.
  EXPECT_NE(warnings[1].find("the loop through 'empty', 'void' is cut"), std::string::npos);
  // No state is entered by itself in the next frames, and no second warning comes.
  probe_calls().clear();
  for (int i = 0; i < 3; ++i) scene->frame(kDt);
  EXPECT_EQ(probe_calls(), (Calls{"q:frame", "q:frame", "q:frame"}));
  EXPECT_EQ(scene->log().entries().size(), 2u);
}

TEST(StateMachine, InputsAreNoneLiteralsOrVariablesAndDeadObjectsReadAsNone) {
  auto scene = load_fixture("inputs.json");
  ASSERT_TRUE(scene);
  StateMachine* m = machine_named(*scene, "inputs");
  scene->frame(kDt);
  const auto value = [&](const char* name) -> const Value& { return m->variable(name)->value; };
  EXPECT_EQ(*value("out").get_if<float>(), 2.5f);     // from a variable
  EXPECT_EQ(*value("lit").get_if<float>(), 7.0f);     // from a literal
  EXPECT_EQ(*value("unread").get_if<float>(), 0.0f);  // a none input reads 0
  EXPECT_EQ(*value("n").get_if<int>(), 4);
  EXPECT_EQ(*value("copy").get_if<bool>(), true);
  const auto text_of = [&](const char* object) {
    return scene->find(object)->get_component<TextLabel>()->text();
  };
  EXPECT_EQ(text_of("label"), "literal");  // a literal path
  EXPECT_EQ(text_of("level"), "owner");    // the owner
  // The object variable: set to "hello", then every frame to "watching" in the next state.
  EXPECT_EQ(m->current_state_name(), "watch");
  EXPECT_EQ(text_of("box"), "watching");

  // Every kind reads from the file.
  EXPECT_EQ(*value("tint").get_if<Color>(), (Color{1, 128.0f / 255, 0, 1}));
  EXPECT_EQ(*value("mode").get_if<int>(), 1);
  EXPECT_EQ(value("marks").get_if<Value::List>()->size(), 2u);
  EXPECT_EQ((*value("picture").get_if<std::shared_ptr<const Texture>>())->path, "images/crate.png");
  EXPECT_EQ(value("body").engine_object(), scene->find("label")->get_component<TextLabel>());
  EXPECT_EQ(value("ease").get_if<Curve>()->evaluate(0.5f), 0.5f);

  // A destroyed object reads as none: the action that targets it logs and goes on.
  scene->destroy(*scene->find("box"));
  scene->frame(kDt);
  EXPECT_EQ(value("target").scene_object(), nullptr);
  EXPECT_TRUE(logged(*m, "SetText: gameObject is none (missing or destroyed)"));
  EXPECT_EQ(m->current_state_name(), "watch");
}

TEST(StateMachine, BadFilesGiveEveryErrorAtItsPlace) {
  const SceneLoad r =
      load_scene(testing::fixture("bad_machine.json"), testing::state_test_registry());
  EXPECT_FALSE(r.scene);
  struct Expected {
    const char* path;
    const char* says;
  } expected[] = {
      {"/variables/2/kind", "unknown kind 'flaot' (did you mean 'float'?)"},
      {"/states/0/actions/0/time/var",
       "'count' is a variable of kind int; this input takes a float variable"},
      {"/states/0/actions/1/type", "unknown state action 'Wiat' (did you mean 'Wait'?)"},
      {"/states/0/actions/2/tme", "unknown input 'tme' of Wait (did you mean 'time'?)"},
      {"/states/0/actions/3/variable/var",
       "no variable 'sped' in this state machine (did you mean 'speed'?)"},
      {"/states/0/transitions/go", "no state 'wating' (did you mean 'waiting'?)"},
      {"/states/2/name", "the state 'intro' is listed twice"},
      {"/objects/0/components/1", "needs \"start\", the state it begins in"},
  };
  std::string all;
  for (const auto& e : r.errors) all += e.to_string() + "\n";
  EXPECT_EQ(r.errors.size(), std::size(expected)) << all;
  for (const Expected& want : expected) {
    const bool found = std::any_of(r.errors.begin(), r.errors.end(), [&](const SceneFileError& e) {
      return e.path.ends_with(want.path) && e.message.find(want.says) != std::string::npos &&
             e.line > 1;
    });
    EXPECT_TRUE(found) << want.path << ": " << want.says << "\n" << all;
  }
}

TEST(StateMachine, EditorChecksAreReportedAtTheirActions) {
  auto scene = load_fixture("checks.json", false);
  ASSERT_TRUE(scene);
  scene->validate_all();
  struct Expected {
    LogLevel level;
    const char* source;
    const char* text;
  } expected[] = {
      {LogLevel::Warning, ":11:13: /objects/0/components/0/states/0/actions/1",
       "SendEvent in state 'intro': sendEvent sends 'exti', which no transition takes (did you "
       "mean 'exit'?)"},
      {LogLevel::Error, ":12:13: /objects/0/components/0/states/0/actions/2",
       "SendEvent in state 'intro': sendEvent is not set: nothing would be sent"},
      {LogLevel::Error, ":13:13: /objects/0/components/0/states/0/actions/3",
       "Probe in state 'intro': Need GameObject"},
  };
  const auto& entries = scene->log().entries();
  ASSERT_EQ(entries.size(), std::size(expected));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(entries[i].level, expected[i].level);
    EXPECT_EQ(entries[i].text, expected[i].text);
    EXPECT_TRUE(entries[i].source.starts_with(testing::fixture("checks.json")));
    EXPECT_TRUE(entries[i].source.ends_with(expected[i].source)) << entries[i].source;
  }
}

TEST(StateMachine, ActionsCannotEditTheMachineOrOutliveItsObject) {
  const std::string text = R"({"format": "puzzle2d-scene", "version": 1, "objects": [
    {"name": "level", "components": [{"type": "StateMachine", "start": "a", "states": [
      {"name": "a", "actions": [{"type": "Probe", "label": "editor", "editOnEnter": true}],
       "transitions": {"end": "b"}},
      {"name": "b", "actions": [{"type": "Probe", "label": "ender", "destroyOwner": true},
                                {"type": "Probe", "label": "after"}]}]}]}]})";
  SceneLoad r = load_scene_text(text, "inline.json", "", testing::state_test_registry());
  ASSERT_TRUE(r.scene);
  probe_calls().clear();
  r.scene->frame(kDt);
  EXPECT_TRUE(
      r.scene->log().contains("level: cannot add a state while the machine runs its actions"));
  StateMachine* m = r.scene->find_components<StateMachine>().front();
  EXPECT_EQ(m->states().size(), 2u);
  // Outside a frame an action destroys the machine's own object: the machine stops there.
  m->send_event("end");
  EXPECT_EQ(probe_calls().back(), "ender:enter");
  EXPECT_EQ(r.scene->find("level"), nullptr);
  r.scene->frame(kDt);
}

std::string saved(const std::string& text, const std::string& name) {
  SceneLoad r =
      load_scene_text(text, name, "", testing::state_test_registry(), SceneLoadOptions{false});
  for (const auto& e : r.errors) ADD_FAILURE() << e.to_string();
  return r.scene ? save_scene(*r.scene) : "";
}

TEST(StateMachine, MachinesSaveAsTheyLoad) {
  for (const char* name : {"passes.json", "events.json", "inputs.json", "lists.json"}) {
    SCOPED_TRACE(name);
    std::ifstream in(testing::fixture(name));
    std::stringstream text;
    text << in.rdbuf();
    const std::string once = saved(text.str(), name);
    ASSERT_FALSE(once.empty());
    EXPECT_EQ(saved(once, "saved.json"), once);
  }
  std::ifstream in(testing::fixture("inputs.json"));
  std::stringstream text;
  text << in.rdbuf();
  const std::string once = saved(text.str(), "inputs.json");
  // Inputs keep their form; those equal to the action's defaults are left out.
  for (const char* piece :
       {"\"value\": {\n", "\"var\": \"speed\"", "\"value\": 7.0", "\"gameObject\": \"label\"",
        "\"names\": [\"Low\", \"High\"]", "\"value\": \"High\""}) {
    EXPECT_NE(once.find(piece), std::string::npos) << piece << "\n" << once;
  }
  EXPECT_EQ(once.find("\"everyFrame\": false"), std::string::npos);
}

TEST(StateMachine, TypesAreRegisteredWithTheirFieldsInputsAndOperation) {
  const Registry& r = engine_registry();
  testing::expect_registered(
      r, {.name = "StateMachine",
          .fields = {{.name = "name",
                      .kind = "string",
                      .json_default = "\"\"",
                      .tooltip = "How logs and traces name the machine; empty: the object's path"},
                     {.name = "logging",
                      .kind = "bool",
                      .json_default = "false",
                      .tooltip = "Keep the machine's own log: state changes, events, its actions' "
                                 "lines"},
                     {.name = "variables", .kind = "variables", .json_default = "[]"},
                     {.name = "start", .kind = "state name", .json_default = "\"\""},
                     {.name = "states", .kind = "states", .json_default = "[]"},
                     {.name = "global_transitions",
                      .kind = "transitions",
                      .json_default = "{}",
                      .tooltip = "Transitions that every state takes, unless it has its own for "
                                 "the event"},
                     testing::working("state")},
          .operations = {{.name = "SendEvent", .argument = "string"}}});
  testing::expect_registered(
      r,
      {.name = "ListProxy",
       .fields = {{.name = "reference",
                   .kind = "string",
                   .json_default = "\"\"",
                   .tooltip = "Name that list actions use when the object carries several lists"},
                  {.name = "items", .kind = "list of value of any kind", .json_default = "[]"}}});
  // Action types: inputs with the defaults of their reset, as `puzzle2d components` shows them.
  struct Defaults {
    const char* action;
    const char* json;
  } defaults[] = {
      {"Wait", R"({"time":1.0,"finishEvent":null})"},
      {"SendEvent", R"({"sendEvent":null,"delay":0.0})"},
      {"KeyPress", R"({"key":"Space","sendEvent":null})"},
      {"ActivateObject", R"({"gameObject":"owner","activate":true})"},
      {"Touching", R"({"gameObject":"owner","layers":4294967295,"sendEvent":null})"},
      {"SetFloat", R"({"variable":null,"value":null,"everyFrame":false})"},
  };
  for (const Defaults& d : defaults) {
    const ActionTypeInfo* t = r.find_action(d.action);
    ASSERT_NE(t, nullptr) << d.action;
    EXPECT_EQ(action_defaults(r, *t).dump(), d.json) << d.action;
  }
}

}  // namespace
}  // namespace p2d
