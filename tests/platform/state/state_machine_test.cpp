// State machines from real scene files and scene text, with the expected passes, states and log
// lines counted out from the rules of docs/state-machines.md: the order of the passes and the
// requests, FINISHED through own or global transitions, the exit pass, transitions taken in the
// middle of a pass, global transitions and hooks, the loop cut, several machines on one object,
// actions that try to edit their machine or destroy its object, and the editor checks at their
// places in the file, and what a machine grows while it plays at its bounds.
//
// [SECTION] Index
//   Passes                  - the pass order, requests, FINISHED, the exit pass
//   Transitions and events  - mid-pass transitions, global transitions, hooks, the loop cut
//   The machine's object    - edits while it runs, its object destroyed
//   Editor checks           - every action's check at its place
//   Bounds                  - a text that grows every frame, the machine's log in entries and bytes
#include "platform/state/state_machine.h"

#include "state_test_support.h"
#include "test_support.h"

#include "platform/io/scene_file.h"
#include "platform/render/ui_button.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace p2d {
namespace {

using testing::count_of;
using testing::fixture;
using testing::kFrame;
using testing::load_fixture;
using testing::load_text;
using testing::log_lines;
using testing::machine_log_count;
using testing::machine_named;
using testing::place_of;
using testing::probe_calls;
using testing::scene_text;
using testing::state_test_registry;
using Calls = std::vector<std::string>;

// [SECTION] Passes

// The frames of a scene run in a row, and the passes the probes recorded in them.
struct PassFrame {
  std::vector<float> dts;
  Calls calls;
};

TEST(StateMachine, PassesComeInOrderAndOnlyAsRequested) {
  const struct {
    const char* what;
    std::function<std::unique_ptr<Scene>()> load;
    std::vector<PassFrame> frames;
    std::function<void(Scene&)> then;  // what else this scene shows after its frames
  } cases[] = {
      {"passes.json",
       [] { return load_fixture("passes.json"); },
       {// Frame 0: every action is preprocessed before any state is entered. No fixed step is
        // due yet (1/60 s of a 0.02 s step). "busy" asked for the late pass (a) and the fixed
        // step (c): the late pass reaches a, which finishes in it; with b finished on entry,
        // FINISHED takes "busy" to "two" at once. "quiet" asked for nothing and gets neither
        // pass.
        {{kFrame},
         {"q:preprocess", "q:enter", "a:preprocess", "b:preprocess", "c:preprocess", "a:enter",
          "b:enter", "q:frame", "a:frame", "a:late", "c:enter"}},
        // Frame 1: one fixed step, then the frame and the late pass; c finishes on its third
        // pass and FINISHED enters "one" again, whose actions start afresh (b finishes on entry
        // again).
        {{kFrame}, {"c:fixed", "q:frame", "c:frame", "c:late", "a:enter", "b:enter"}},
        // Frame 2: the fixed step goes to "one" too; a finishes in the frame pass; the late pass
        // goes to "two", entered in that frame pass.
        {{kFrame}, {"a:fixed", "q:frame", "a:frame", "c:enter", "c:late"}}},
       [](Scene& scene) {
         const StateMachine* busy = machine_named(scene, "busy");
         EXPECT_EQ(busy->transition_count(), 3);
         EXPECT_TRUE(busy->late_frame_requested());
         EXPECT_TRUE(busy->fixed_step_requested());
         EXPECT_FALSE(machine_named(scene, "quiet")->late_frame_requested());
         // The machine's own log: the start and each change of state, with frame and state.
         ASSERT_GE(busy->log_entries().size(), 4u);
         EXPECT_EQ(busy->log_entries()[0].text, "entered 'one' (start)");
         EXPECT_EQ(busy->log_entries()[1].text, "'one' -> 'two' on 'FINISHED'");
         EXPECT_EQ(busy->log_entries()[1].frame, 0);
         EXPECT_EQ(busy->log_entries()[2].frame, 1);
         EXPECT_EQ(busy->log_entries()[2].state, "one");
         EXPECT_TRUE(machine_named(scene, "quiet")->log_entries().empty());  // logging is off
       }},
      // The start state is the last one: preprocessing still goes through the states in their
      // order, and only then is "b" entered. Its probe asked for the late pass; nobody asked for
      // the fixed step, so a frame of three fixed steps brings none.
      {"start state last",
       [] {
         return load_text(scene_text(R"({"name": "level", "components": [{"type": "StateMachine",
      "start": "b", "states": [
        {"name": "a", "actions": [{"type": "Probe", "label": "a1"}, {"type": "Probe", "label": "a2"}]},
        {"name": "b", "actions": [{"type": "Probe", "label": "b1", "late": true}]}]}]})"));
       },
       {{{kFrame},
         {"a1:preprocess", "a2:preprocess", "b1:preprocess", "b1:enter", "b1:frame", "b1:late"}},
        {{0.06f, kFrame}, {"b1:frame", "b1:late", "b1:frame", "b1:late"}}},
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    probe_calls().clear();
    auto scene = c.load();
    ASSERT_TRUE(scene);
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
      SCOPED_TRACE(i);
      if (i > 0) probe_calls().clear();
      for (float dt : c.frames[i].dts) scene->frame(dt);
      EXPECT_EQ(probe_calls(), c.frames[i].calls);
    }
    if (c.then) c.then(*scene);
  }
}

TEST(StateMachineWorked, FinishedFollowsTheLastActionToFinishThroughOwnOrGlobalTransitions) {
  probe_calls().clear();
  // s: x finishes on entry, y on its second frame pass: FINISHED in frame 1, to t (its own).
  // t: z finishes on its first frame pass (frame 2); t has no FINISHED of its own, the global
  // one leads to w. w has no actions: FINISHED at once, its own transition (not the global one,
  // which would lead back to w) leads to "end", whose action never finishes: no FINISHED there.
  auto scene = load_text(scene_text(R"({"name": "level", "components": [{"type": "StateMachine",
      "name": "done", "logging": true, "start": "s", "states": [
        {"name": "s", "actions": [{"type": "Probe", "label": "x", "finishAfter": 0},
                                  {"type": "Probe", "label": "y", "finishAfter": 2}],
         "transitions": {"FINISHED": "t"}},
        {"name": "t", "actions": [{"type": "Probe", "label": "z", "finishAfter": 1}]},
        {"name": "w", "transitions": {"FINISHED": "end"}},
        {"name": "end", "actions": [{"type": "Probe", "label": "e"}]}],
      "global_transitions": {"FINISHED": "w", "again": "s"}}]})"));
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
    scene->frame(kFrame);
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
  scene->frame(kFrame);
  EXPECT_EQ(probe_calls(), (Calls{"x:enter", "y:enter", "y:frame"}));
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
                                "exits.json", ".", state_test_registry());
  ASSERT_TRUE(l.scene) << (l.errors.empty() ? "" : l.errors[0].to_string());
  Scene& scene = *l.scene;
  StateMachine* m = machine_named(scene, "exits");
  scene.frame(kFrame);
  probe_calls().clear();
  // Every action of the state left, the finished x too, before the next state's entry; y's event
  // from its exit is dropped.
  m->send_event("go");
  EXPECT_EQ(probe_calls(), (Calls{"x:exit", "y:exit", "z:enter"}));
  EXPECT_GT(machine_log_count(*m, "event 'other' dropped: already leaving 's1' for 's2'"), 0);
  // A transition into the same state leaves it too.
  probe_calls().clear();
  scene.frame(kFrame);
  EXPECT_EQ(probe_calls(), (Calls{"z:frame", "z:exit", "z:enter"}));
  EXPECT_EQ(m->current_state_name(), "s2");
}

// [SECTION] Transitions and events

TEST(StateMachine, EventsMidPassGlobalTransitionsAndHooks) {
  const struct {
    const char* what;
    std::function<std::unique_ptr<Scene>()> load;
    float dt;
    Calls calls;
    std::function<void(Scene&)> then;  // what else this scene shows after its frame
  } cases[] = {
      // Entry pass: x sends "go" on entry: the transition waits until x returns, then y gets no
      // call; "other", sent while the transition waits, is dropped. In "two", z's "stay"
      // re-enters it (its own transition to itself).
      {"entry pass (events.json)",
       [] { return load_fixture("events.json"); },
       kFrame,
       {"x:preprocess", "y:preprocess", "z:preprocess", "x:enter", "z:enter", "z:frame", "z:enter"},
       [](Scene& scene) {
         StateMachine* m = machine_named(scene, "flow");
         EXPECT_EQ(m->current_state_name(), "s2");
         EXPECT_GT(machine_log_count(*m, "event 'other' dropped: already leaving 's1' for 's2'"),
                   0);
         // A button's hook sends "home": s1 has no transition for it of its own, the global one
         // is taken; s1's own "go" wins over the global "go".
         probe_calls().clear();
         scene.find("restart button")->get_component<UIButton>()->click();
         EXPECT_EQ(probe_calls(), (Calls{"x:enter", "z:enter"}));
         ASSERT_FALSE(scene.hook_calls().empty());
         EXPECT_EQ(scene.hook_calls().back().operation, "SendEvent");
         // s2 has no "go": the global one leads to s3, which has no actions and so finishes at
         // once; FINISHED has no transition there. Unknown and empty events change nothing.
         m->send_event("go");
         EXPECT_EQ(m->current_state_name(), "s3");
         m->send_event("nothing");
         m->send_event("");
         EXPECT_EQ(m->current_state_name(), "s3");
         EXPECT_GT(machine_log_count(*m, "event 'nothing' has no transition from 's3'"), 0);
         EXPECT_EQ(m->transition_count(), 5);
       }},
      // Frame pass: p2 sends "go", p3 gets no frame pass; b is entered in the frame pass, so its
      // late pass comes in this frame and its first frame pass in the next.
      {"frame pass",
       [] {
         return load_text(scene_text(
             R"({"name": "level", "components": [{"type": "StateMachine", "start": "a", "states": [
           {"name": "a", "actions": [{"type": "Probe", "label": "p1"},
                                     {"type": "Probe", "label": "p2", "onFrame": "go"},
                                     {"type": "Probe", "label": "p3"}],
            "transitions": {"go": "b"}},
           {"name": "b", "actions": [{"type": "Probe", "label": "q", "late": true}]}]}]})"));
       },
       kFrame,
       {"p1:preprocess", "p2:preprocess", "p3:preprocess", "q:preprocess", "p1:enter", "p2:enter",
        "p3:enter", "p1:frame", "p2:frame", "q:enter", "q:late"},
       nullptr},
      // 0.05 s: two fixed steps (0.05 - 0.02 - 0.02 = 0.01 left). r1 sends "go" in the first:
      // p gets no fixed step, b is entered, and the second step goes to r2. r2 sends "back" in
      // the late pass: a is entered again there.
      {"fixed step and late pass",
       [] {
         return load_text(scene_text(
             R"({"name": "level", "components": [{"type": "StateMachine", "start": "a", "states": [
           {"name": "a", "actions": [{"type": "Relay", "label": "r1", "onFixed": "go"},
                                     {"type": "Probe", "label": "p"}],
            "transitions": {"go": "b"}},
           {"name": "b", "actions": [{"type": "Relay", "label": "r2", "onLate": "back"}],
            "transitions": {"back": "a"}}]}]})"));
       },
       0.05f,
       {"p:preprocess", "r1:enter", "p:enter", "r1:fixed", "r2:enter", "r2:fixed", "r2:frame",
        "r2:late", "r1:enter", "p:enter"},
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    probe_calls().clear();
    auto scene = c.load();
    ASSERT_TRUE(scene);
    scene->frame(c.dt);
    EXPECT_EQ(probe_calls(), c.calls);
    if (c.then) c.then(*scene);
  }
}

// Transitions go to the state their target names as the machine stands at the event: a state,
// a transition or a global transition added in code after earlier events counts from the next.
TEST(StateMachine, TransitionsFollowStatesAndTransitionsAddedInCode) {
  auto scene = load_text(scene_text(
      R"({"name": "level", "components": [{"type": "StateMachine", "start": "a", "states": [
        {"name": "a", "transitions": {"go": "b"}}, {"name": "b"}]}]})"));
  ASSERT_TRUE(scene);
  scene->frame(kFrame);
  StateMachine* m = scene->find("level")->get_component<StateMachine>();
  m->send_event("go");
  EXPECT_EQ(m->current_state_name(), "b");
  // A target the machine does not have yet: the event is not taken, with one error.
  State* b = m->find_state("b");
  ASSERT_TRUE(b->add_transition("next", "c"));
  m->send_event("next");
  EXPECT_EQ(m->current_state_name(), "b");
  const auto errors = [&] {
    return std::count_if(scene->log().entries().begin(), scene->log().entries().end(),
                         [](const LogEntry& e) {
                           return e.text.find(
                                      "names the state 'c', which the machine does not "
                                      "have") != std::string::npos;
                         });
  };
  EXPECT_EQ(errors(), 1);
  ASSERT_NE(m->add_state("c"), nullptr);
  m->send_event("next");
  EXPECT_EQ(m->current_state_name(), "c");
  // A global transition added now, and one whose target is added after it.
  ASSERT_TRUE(m->add_global_transition("home", "a"));
  ASSERT_TRUE(m->add_global_transition("away", "d"));
  m->send_event("home");
  EXPECT_EQ(m->current_state_name(), "a");
  m->send_event("away");
  EXPECT_EQ(m->current_state_name(), "a");
  ASSERT_NE(m->add_state("d"), nullptr);
  m->send_event("away");
  EXPECT_EQ(m->current_state_name(), "d");
  // The state's own transition still wins over a global one of the same event.
  ASSERT_TRUE(m->find_state("d")->add_transition("home", "b"));
  m->send_event("home");
  EXPECT_EQ(m->current_state_name(), "b");
  EXPECT_EQ(errors(), 1);
  EXPECT_EQ(m->transition_count(), 5);
}

// A frame holds at most kMaxTransitionsPerFrame entries of one machine (the start's included);
// then the loop is cut with one warning in the engine log that names the states that loop.
TEST(StateMachine, TransitionLoopsAreCutWithOneWarning) {
  const std::string lead_cut =
      "lead: 100 transitions in one frame; the loop through 'pong', 'ping' is cut and the "
      "machine stays in 'ping'";
  const struct {
    const char* what;
    std::function<std::unique_ptr<Scene>()> load;
    std::vector<std::pair<const char*, long>> entries;  // the probes' entries in the first frame
    Calls warnings;                                     // the engine log's after it
    std::function<void(Scene&)> then;  // what else this scene shows after the first frame
  } cases[] = {
      // Two machines: one loops through its two states, the other's states have no actions and
      // finish at once, so that FINISHED back and forth is a loop as well.
      {"loop.json",
       [] { return load_fixture("loop.json"); },
       {{"p:enter", 50}, {"q:enter", 50}},
       {"looper: 100 transitions in one frame; the loop through 'ping', 'pong' is cut and the "
        "machine stays in 'pong'",
        "hollow: 100 transitions in one frame; the loop through 'empty', 'void' is cut and the "
        "machine stays in 'void'"},
       [](Scene& scene) {
         // No state is entered by itself in the next frames, and no second warning comes.
         probe_calls().clear();
         for (int i = 0; i < 3; ++i) scene.frame(kFrame);
         EXPECT_EQ(probe_calls(), (Calls{"q:frame", "q:frame", "q:frame"}));
         EXPECT_EQ(scene.log().entries().size(), 2u);
       }},
      // Entries of frame 0: intro (1, the start), then ping on every even entry and pong on
      // every odd one from 3: the 100th is ping, and the transition to pong after it is cut.
      // intro led into the loop and is not part of it; the loop's states are named in the
      // machine's order.
      {"a loop led into",
       [] {
         return load_text(scene_text(R"(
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
                   {"name": "two"}]}]})"));
       },
       {{"i:enter", 1}, {"p:enter", 50}, {"q:enter", 49}},
       {lead_cut},
       [&lead_cut](Scene& scene) {
         StateMachine* lead = machine_named(scene, "lead");
         StateMachine* calm = machine_named(scene, "calm");
         EXPECT_EQ(lead->current_state_name(), "ping");
         EXPECT_EQ(lead->transition_count(), 99);  // the start's entry is no transition
         // The other machine counts its own transitions: its one change of state in this frame
         // is taken.
         EXPECT_EQ(calm->current_state_name(), "two");
         EXPECT_EQ(calm->transition_count(), 1);
         // An event in the next frame goes round the same loop from ping: pong on the odd
         // entries, ping on the even ones, the 100th again ping. The same cut adds no second
         // warning to the engine log; the machine's own log records each.
         probe_calls().clear();
         lead->send_event("next");
         EXPECT_EQ(count_of("p:enter"), 50);
         EXPECT_EQ(count_of("q:enter"), 50);
         EXPECT_EQ(lead->current_state_name(), "ping");
         EXPECT_EQ(lead->transition_count(), 199);
         EXPECT_EQ(log_lines(scene, LogLevel::Warning).size(), 1u);
         EXPECT_EQ(machine_log_count(*lead, lead_cut), 2);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    probe_calls().clear();
    auto scene = c.load();
    ASSERT_TRUE(scene);
    scene->frame(kFrame);
    long entries = 0;
    for (const auto& [call, count] : c.entries) {
      EXPECT_EQ(count_of(call), count) << call;
      entries += count_of(call);
    }
    EXPECT_EQ(entries, kMaxTransitionsPerFrame);
    EXPECT_EQ(log_lines(*scene, LogLevel::Warning), c.warnings);
    if (c.then) c.then(*scene);
  }
}

TEST(StateMachineWorked, HooksDriveAMachineBeforeItsStartAndAnInactiveMachineIgnoresThem) {
  probe_calls().clear();
  auto scene = load_text(scene_text(R"(
      {"name": "level", "components": [{"type": "StateMachine", "name": "flow", "logging": true,
        "start": "a", "states": [
          {"name": "a", "actions": [{"type": "Probe", "label": "a1"}], "transitions": {"go": "b"}},
          {"name": "b", "actions": [{"type": "Probe", "label": "b1"}], "transitions": {"go": "a"}}]}]},
      {"name": "go button", "components": [{"type": "UIButton", "on_click": [
        {"object": "level", "component": "StateMachine", "operation": "SendEvent", "argument": "go"}]}]},
      {"name": "blank button", "components": [{"type": "UIButton", "on_click": [
        {"object": "level", "component": "StateMachine", "operation": "SendEvent", "argument": ""}]}]})"));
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
  scene->frame(kFrame);
  EXPECT_EQ(probe_calls(), (Calls{"b1:frame"}));
  // Switched off: no passes, and events are ignored; switched on again it goes on in its state,
  // without a new entry.
  probe_calls().clear();
  scene->find("level")->set_active(false);
  scene->frame(kFrame);
  go->click();  // a hook skips a listener on an inactive object
  m->send_event("go");
  EXPECT_EQ(m->current_state_name(), "b");
  EXPECT_EQ(machine_log_count(*m, "event 'go' ignored: the machine is not active"), 1);
  scene->find("level")->set_active(true);
  scene->frame(kFrame);
  EXPECT_EQ(probe_calls(), (Calls{"b1:frame"}));
  EXPECT_EQ(m->transition_count(), 1);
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
  auto scene = load_text(scene_text(R"({"name": "level", "components": [)" + machines + "]}"));
  ASSERT_TRUE(scene);
  StateMachine* left = machine_named(*scene, "left");
  StateMachine* right = machine_named(*scene, "right");
  scene->frame(kFrame);
  EXPECT_EQ(*left->variable("v")->value.get_if<float>(), 1.0f);
  EXPECT_EQ(*right->variable("v")->value.get_if<float>(), 2.0f);
  left->send_event("go");
  EXPECT_EQ(left->current_state_name(), "t");
  EXPECT_EQ(right->current_state_name(), "s");
  EXPECT_EQ(right->transition_count(), 0);
}

// [SECTION] The machine's object

TEST(StateMachine, ActionsCannotEditTheMachineOrOutliveItsObject) {
  const std::string text = R"({"format": "puzzle2d-scene", "version": 1, "objects": [
    {"name": "level", "components": [{"type": "StateMachine", "start": "a", "states": [
      {"name": "a", "actions": [{"type": "Probe", "label": "editor", "editOnEnter": true}],
       "transitions": {"end": "b"}},
      {"name": "b", "actions": [{"type": "Probe", "label": "ender", "destroyOwner": true},
                                {"type": "Probe", "label": "after"}]}]}]}]})";
  SceneLoad r = load_scene_text(text, "inline.json", "", state_test_registry());
  ASSERT_TRUE(r.scene);
  probe_calls().clear();
  r.scene->frame(kFrame);
  EXPECT_TRUE(
      r.scene->log().contains("level: cannot add a state while the machine runs its actions"));
  StateMachine* m = r.scene->find_components<StateMachine>().front();
  EXPECT_EQ(m->states().size(), 2u);
  // Outside a frame an action destroys the machine's own object: the machine stops there.
  m->send_event("end");
  EXPECT_EQ(probe_calls().back(), "ender:enter");
  EXPECT_EQ(r.scene->find("level"), nullptr);
  r.scene->frame(kFrame);
}

// [SECTION] Editor checks

// Validation reports each action's editor check at the action's place in the file, in every
// machine and state, a machine on an inactive object too.
TEST(StateMachine, EditorChecksAreReportedAtTheirActions) {
  struct Expected {
    LogLevel level;
    std::string source;  // "line:column: JSON path" of the action
    const char* text;
  };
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
  const std::string first = "/objects/0/components/0/states/";
  const struct {
    const char* what;
    std::string file;  // as the log's sources name it
    std::function<std::unique_ptr<Scene>()> load;
    std::vector<Expected> expected;
  } cases[] = {
      {"checks.json",
       fixture("checks.json"),
       [] { return load_fixture("checks.json", false); },
       {{LogLevel::Warning, "11:13: /objects/0/components/0/states/0/actions/1",
         "SendEvent in state 'intro': sendEvent sends 'exti', which no transition takes (did you "
         "mean 'exit'?)"},
        {LogLevel::Error, "12:13: /objects/0/components/0/states/0/actions/2",
         "SendEvent in state 'intro': sendEvent is not set: nothing would be sent"},
        {LogLevel::Error, "13:13: /objects/0/components/0/states/0/actions/3",
         "Probe in state 'intro': Need GameObject"},
        // The slip also leaves the transition on 'exit' with nothing to send it.
        {LogLevel::Warning, "8:10: /objects/0/components/0/states/0",
         "state 'intro': the transition on 'exit' is never taken: no action, hook or FINISHED "
         "sends 'exit' (did you mean 'exti'?)"}}},
      {"two machines, one on an inactive object",
       "worked.json",
       [&text] { return load_text(text, false); },
       {{LogLevel::Error, place_of(text, R"({"type": "SendEvent"})") + ": " + first + "0/actions/1",
         "SendEvent in state 'intro': sendEvent is not set: nothing would be sent"},
        {LogLevel::Error,
         place_of(text, R"({"type": "Probe", "label": "bad"})") + ": " + first + "0/actions/2",
         "Probe in state 'intro': Need GameObject"},
        {LogLevel::Warning, place_of(text, R"({"name": "intro")") + ": " + first + "0",
         "state 'intro': the transition on 'exit' is never taken: no action, hook or FINISHED "
         "sends 'exit' (did you mean 'exti'?)"},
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
         place_of(text, R"({"type": "FormatText")") +
             ": /objects/1/components/0/states/0/actions/0",
         "FormatText in state 'only': neither storeResult nor label is set: the text would go "
         "nowhere"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto scene = c.load();
    ASSERT_TRUE(scene);
    scene->validate_all();
    const auto& entries = scene->log().entries();
    ASSERT_EQ(entries.size(), c.expected.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(entries[i].level, c.expected[i].level);
      EXPECT_EQ(entries[i].text, c.expected[i].text);
      EXPECT_EQ(entries[i].source, c.file + ":" + c.expected[i].source);
    }
  }
}

// [SECTION] Bounds

std::unique_ptr<Scene> machine_scene(const std::string& components) {
  return load_text(scene_text(R"({"name": "level", "components": [)" + components + "]}"));
}

Calls errors_of(Scene& scene) {
  Calls out;
  for (const LogEntry& e : scene.log().entries()) {
    if (e.level == LogLevel::Error) out.push_back(e.text);
  }
  return out;
}

TEST(StateMachine, ATextThatGrowsEveryFrameStopsAtTheBoundWithOneError) {
  // The text doubles every frame: "ab", "abab"... until the next one would pass 1 MiB.
  auto scene = machine_scene(R"({"type": "StateMachine", "name": "doubler", "start": "grow",
      "variables": [{"name": "s", "kind": "string", "value": "ab"}],
      "states": [{"name": "grow", "actions": [{"type": "FormatText", "format": "{0}{0}",
        "values": [{"var": "s"}], "storeResult": {"var": "s"}, "everyFrame": true}]}]})");
  ASSERT_TRUE(scene);
  StateMachine* m = machine_named(*scene, "doubler");
  for (int i = 0; i < 25; ++i) scene->frame(kFrame);
  const std::string& s = *m->variable("s")->value.get_if<std::string>();
  EXPECT_EQ(s.size(), kMaxMachineTextBytes);  // 2 x 2^19: the last that fits
  EXPECT_EQ(errors_of(*scene),
            (Calls{"doubler: FormatText in state 'grow': made a text longer than 1048576 bytes "
                   "for the variable 's'; it is not stored, and the input keeps its value"}));
  EXPECT_EQ(m->current_state_name(), "grow");  // and the machine goes on
}

TEST(StateMachine, TheMachineLogIsBoundedInEntriesAndInBytes) {
  const auto run = [](const std::string& actions, int frames) {
    auto scene = machine_scene(R"({"type": "StateMachine", "name": "m", "logging": true,
        "start": "s", "states": [{"name": "s", "actions": [)" +
                               actions + R"(], "transitions": {"FINISHED": "s"}}]})");
    for (int i = 0; i < frames; ++i) scene->frame(kFrame);
    return scene;
  };
  // An event sent in every frame that no transition takes is logged each time.
  const auto every_frame = [](const std::string& event) {
    return R"({"type": "CompareBool", "boolVariable": true, "isTrue": ")" + event +
           R"(", "everyFrame": true})";
  };
  auto events = run(every_frame("go"), 1100);
  const StateMachine* m = machine_named(*events, "m");
  EXPECT_EQ(m->log_entries().size(), kMachineLogKept);
  EXPECT_EQ(m->log_written(), 1102);  // the start, the entry's comparison and 1100 frames'
  EXPECT_EQ(m->log_entries().back().text, "event 'go' has no transition from 's'");
  // A name of 1 MiB is cut in the line, which still says what became of the event.
  auto long_event = run(every_frame(std::string(1 << 20, 'e')), 3);
  const std::string& line = machine_named(*long_event, "m")->log_entries().back().text;
  EXPECT_LE(line.size(), kMachineLogEntryBytes);
  EXPECT_EQ(line.substr(0, 8), "event 'e");
  EXPECT_NE(line.find(" more bytes)' has no transition from 's'"), std::string::npos) << line;
  // Texts of 1 MiB, three actions logging them on each of the 100 entries of the first frame
  // (the loop of FINISHED is cut there): each entry is cut to 4 KiB, and the entries kept hold
  // at most 1 MiB together.
  const std::string log = R"({"type": "Log", "text": ")" + std::string(1 << 20, 't') + R"("})";
  auto texts = run(log + "," + log + "," + log, 2);
  m = machine_named(*texts, "m");
  std::size_t bytes = 0;
  for (const MachineLogEntry& e : m->log_entries()) {
    EXPECT_LE(e.text.size(), kMachineLogEntryBytes);
    bytes += e.text.size() + e.state.size();
  }
  EXPECT_LE(bytes, kMachineLogBytes);
  EXPECT_GT(bytes, kMachineLogBytes - kMachineLogEntryBytes - 8);
  // The bytes, not the count, held it.
  EXPECT_LT(m->log_entries().size(), kMachineLogKept);
  EXPECT_GT(static_cast<std::size_t>(m->log_written()), m->log_entries().size());
}

}  // namespace
}  // namespace p2d
