// The actions a level flow needs: a PlayAnimation that waits for its clip, list proxies that
// raise hooks when they change, fields read and set by name, "at least" and "at most" in one
// comparison, and FormatText into a label.
#include "state_test_support.h"

#include "platform/physics/collider_2d.h"
#include "platform/physics/rigid_body_2d.h"
#include "platform/render/camera.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/text_label.h"
#include "platform/state/list_proxy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace p2d {
namespace {

// Wraps a comma-separated list of objects in a scene header and loads it. With `errors` null, a
// load error fails the running test; otherwise the errors go to the caller, who expects them. The
// result is null when the text does not load, so callers check it before use.
std::unique_ptr<Scene> load(const std::string& objects,
                            std::vector<SceneFileError>* errors = nullptr) {
  SceneLoad r =
      load_scene_text(R"({"format": "puzzle2d-scene", "version": 1, "objects": [)" + objects + "]}",
                      "flow.json", "", testing::state_test_registry());
  if (errors != nullptr) {
    *errors = r.errors;
  } else {
    for (const auto& e : r.errors) ADD_FAILURE() << e.to_string();
  }
  // The scene is a member of a local, which a plain return would try to copy; a unique_ptr has to
  // be moved out explicitly.
  return std::move(r.scene);
}

// Gives "" when there is no such machine, so a comparison with a state's name fails with a
// readable message instead of following a null pointer.
std::string state_of(const Scene& s, const std::string& machine) {
  const StateMachine* m = testing::machine_named(s, machine);
  return m ? m->current_state_name() : "";
}

void frames(Scene& s, int n) {
  for (int i = 0; i < n; ++i) s.frame(1.0f / 60);
}

TEST(FlowActions, PlayAnimationWaitsForItsClipWhenAskedTo) {
  // The door's clip lasts 0.5 s: 30 frames show its keys, the 31st ends it.
  const std::string door = R"(
    {"name": "door", "components": [
      {"type": "AnimationClip", "name": "open", "keys": [[0, 0], [0, 3]], "duration": 0.5},
      {"type": "AnimationClip", "name": "spin", "property": "rotation",
       "keys": [[0, 0, 0], [0, 0, 360]], "loop": true},
      {"type": "Animation"}]},)";
  // Builds one object with a machine of the same name; `inputs` is pasted into the action as
  // further JSON members. Both FINISHED and "done" lead to "after", so a case need not care which
  // of the two ends the wait. The door's text ends in a comma so that this object can follow it
  // directly.
  const auto machine = [](const std::string& name, const std::string& inputs) {
    return R"({"name": ")" + name + R"(", "components": [{"type": "StateMachine", "name": ")" +
           name + R"(", "start": "play", "states": [
      {"name": "play", "actions": [{"type": "PlayAnimation", "gameObject": "door", )" +
           inputs +
           R"(}], "transitions": {"FINISHED": "after", "done": "after"}},
      {"name": "after"}]}]})";
  };
  auto s =
      load(door + machine("waits", R"("clip": "open", "waitForEnd": true, "finishEvent": "done")"));
  ASSERT_TRUE(s);
  // 30 frames of 1/60 s are exactly the clip's 0.5 s, and the machine must still be waiting. Two
  // more pass the 31st, which ends the clip.
  frames(*s, 30);
  EXPECT_EQ(state_of(*s, "waits"), "play");
  frames(*s, 2);
  EXPECT_EQ(state_of(*s, "waits"), "after");
  // The door rests exactly on the last key once the clip has ended; it does not spring back to the
  // first.
  EXPECT_EQ(s->find("door")->transform().local_position(), (Vec3{0, 3, 0}));

  // Without waiting, the flow goes on at once; a clip that is not there does not stall it; a
  // looping clip never ends.
  const struct {
    // `frames` is how long each case runs before its state is read: one frame is enough where the
    // flow must not wait, while 300 frames, or 5 s, give the looping clip ample time to end if it
    // wrongly could.
    std::string inputs;
    int frames;
    std::string state;
  } cases[] = {
      {R"("clip": "open")", 1, "after"},
      {R"("clip": "shut", "waitForEnd": true)", 1, "after"},
      {R"("clip": "spin", "waitForEnd": true)", 300, "play"},
  };
  for (const auto& c : cases) {
    auto t = load(door + machine("m", c.inputs));
    ASSERT_TRUE(t);
    frames(*t, c.frames);
    EXPECT_EQ(state_of(*t, "m"), c.state) << c.inputs;
  }
}

TEST(FlowActions, AListProxyRaisesAHookForEachChange) {
  // The counter waits for an added item, counts and compares in one step: three items win.
  auto s = load(R"(
    {"name": "bin", "components": [{"type": "ListProxy",
      "on_added": [{"object": "counter", "component": "StateMachine", "operation": "SendEvent",
                    "argument": "added"}],
      "on_cleared": [{"object": "counter", "component": "StateMachine", "operation": "SendEvent",
                      "argument": "emptied"}]}]},
    {"name": "counter", "components": [{"type": "StateMachine", "name": "counter",
      "variables": [{"name": "n", "kind": "int"}],
      "start": "watch",
      "states": [
        {"name": "watch", "transitions": {"added": "count", "emptied": "empty"}},
        {"name": "count", "actions": [
           {"type": "ListCount", "gameObject": "bin", "count": {"var": "n"}},
           {"type": "CompareInt", "integer1": {"var": "n"}, "integer2": 3, "atLeast": "win",
            "lessThan": "more"}],
         "transitions": {"win": "won", "more": "watch"}},
        {"name": "won"}, {"name": "empty"}]}]})");
  ASSERT_TRUE(s);
  // Components start in their first frame, so the machine gets one before the list sends it any
  // event.
  frames(*s, 1);
  ListProxy* bin = s->find("bin")->get_component<ListProxy>();
  int removed = 0, cleared = 0;
  // Removal and clearing are counted by listeners in code. The scene's own hooks on adding and
  // clearing drive the machine at the same time.
  bin->on_removed().add_listener([&] { ++removed; });
  bin->on_cleared().add_listener([&] { ++cleared; });
  std::string why;
  // The first two items give counts of 1 and 2, both below 3, so "more" leads back to "watch",
  // ready for the next item.
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(bin->add({FieldType{FieldKind::Bool}, Value(true)}, why));
    frames(*s, 1);
    EXPECT_EQ(state_of(*s, "counter"), "watch") << i;
  }
  EXPECT_TRUE(bin->add({FieldType{FieldKind::Bool}, Value(true)}, why));
  // No frame has run since the third add: the hook, the event, the count of 3 and the comparison
  // all finish inside add().
  EXPECT_EQ(state_of(*s, "counter"), "won");
  EXPECT_TRUE(bin->remove_at(0, why));
  // Two items are left, so index 7 is out of range; the call returns false and raises no hook,
  // which keeps `removed` at 1.
  EXPECT_FALSE(bin->remove_at(7, why));
  EXPECT_EQ(removed, 1);
  bin->clear();
  bin->clear();  // already empty: nothing changes, nothing is raised
  EXPECT_EQ(cleared, 1);
  // Clearing did send "emptied", but only "watch" has a transition for it, so the machine stays in
  // "won".
  EXPECT_EQ(state_of(*s, "counter"), "won");
}

TEST(FlowActions, FieldsAreReadAndSetByName) {
  // The actions run in the order listed, and the checks rest on that: the camera's size is read
  // before it is set, so the variable holds 4 while the camera ends at 7. The body type is read
  // back after it is set.
  auto s = load(R"(
    {"name": "camera", "components": [{"type": "Camera", "orthographic_size": 4}]},
    {"name": "box", "components": [{"type": "RigidBody2D"}, {"type": "SpriteRenderer"},
                                   {"type": "BoxCollider2D"}]},
    {"name": "flow", "components": [{"type": "StateMachine", "name": "flow",
      "variables": [{"name": "size", "kind": "float"}, {"name": "kind", "kind": "string"},
                    {"name": "tint", "kind": "color", "value": "#ff0000"},
                    {"name": "mode", "kind": "enum", "names": ["Static", "Dynamic"]}],
      "start": "go",
      "states": [{"name": "go", "actions": [
        {"type": "GetField", "gameObject": "camera", "component": "Camera",
         "field": "orthographic_size", "storeValue": {"var": "size"}},
        {"type": "SetField", "gameObject": "camera", "component": "Camera",
         "field": "orthographic_size", "value": 7},
        {"type": "SetField", "gameObject": "box", "component": "SpriteRenderer",
         "field": "color", "value": {"var": "tint"}},
        {"type": "SetField", "gameObject": "box", "component": "RigidBody2D",
         "field": "body_type", "value": "Kinematic"},
        {"type": "SetField", "gameObject": "box", "component": "RigidBody2D",
         "field": "gravity_scale", "value": 0.25},
        {"type": "GetField", "gameObject": "box", "component": "RigidBody2D",
         "field": "body_type", "storeValue": {"var": "kind"}},
        {"type": "SetField", "gameObject": "box", "component": "Collider2D",
         "field": "is_trigger", "value": true}]}]}]})");
  ASSERT_TRUE(s);
  frames(*s, 1);
  const StateMachine* flow = testing::machine_named(*s, "flow");
  EXPECT_EQ(*flow->variable("size")->value.get_if<float>(), 4.0f);
  EXPECT_EQ(s->find("camera")->get_component<Camera>()->orthographic_size(), 7.0f);
  // The colour text gives no alpha, and the tint comes out fully opaque.
  EXPECT_EQ(s->find("box")->get_component<SpriteRenderer>()->color(), (Color{1, 0, 0, 1}));
  RigidBody2D* body = s->find("box")->get_component<RigidBody2D>();
  EXPECT_TRUE(body->is_kinematic());
  EXPECT_EQ(body->gravity_scale(), 0.25f);
  // An enum field read into a string variable arrives as the value's name, not its number.
  EXPECT_EQ(*flow->variable("kind")->value.get_if<std::string>(), "Kinematic");
  // The action names the base type Collider2D, and the object's BoxCollider2D answers to it.
  EXPECT_TRUE(s->find("box")->get_component<Collider2D>()->is_trigger());

  // A number that is not finite (from a list or a field gone wrong) is refused with a message:
  // the field keeps its value and no NaN reaches the physics.
  auto g = load(R"({"name": "box", "components": [{"type": "RigidBody2D"},
    {"type": "StateMachine", "name": "g", "logging": true,
     "variables": [{"name": "scale", "kind": "float", "value": 0.5}], "start": "a",
     "states": [{"name": "a", "actions": [{"type": "SetField", "component": "RigidBody2D",
       "field": "gravity_scale", "value": {"var": "scale"}, "everyFrame": true}]}]}]})");
  ASSERT_TRUE(g);
  // The first frame writes the valid 0.5, which gives the field a known value to keep. SetField
  // names no object here and so acts on the machine's own.
  frames(*g, 1);
  StateMachine* gm = testing::machine_named(*g, "g");
  // Changed from outside between frames; the action picks it up because everyFrame makes it run
  // again in the next one.
  gm->variable("scale")->value = Value(std::numeric_limits<float>::quiet_NaN());
  frames(*g, 2);
  EXPECT_EQ(g->find("box")->get_component<RigidBody2D>()->gravity_scale(), 0.5f);
  ASSERT_FALSE(gm->log_entries().empty());
  EXPECT_EQ(gm->log_entries().back().text,
            "SetField: RigidBody2D.gravity_scale: the value is not a finite number; nothing is set");
  EXPECT_TRUE(std::isfinite(g->find("box")->transform().position().y));

  // Unknown components, fields and kinds are errors at their inputs.
  const std::string vars =
      R"("variables": [{"name": "v", "kind": "vec2"}, {"name": "i", "kind": "int"}],)";
  // `path_end` is the part of the error's path below the action, which names the input at fault.
  // `message` need only occur somewhere in the error's text.
  const struct {
    std::string action;
    std::string path_end, message;
  } cases[] = {
      {R"({"type": "GetField", "component": "Camra", "field": "depth", "storeValue": {"var": "i"}})",
       "/component", "GetField: no component type 'Camra' (did you mean 'Camera'?)"},
      {R"({"type": "GetField", "component": "Camera", "field": "orthographic_sise", "storeValue": {"var": "i"}})",
       "/field", "Camera has no field 'orthographic_sise' (did you mean 'orthographic_size'?)"},
      {R"({"type": "GetField", "component": "Camera", "field": "depth", "storeValue": {"var": "v"}})",
       "/storeValue",
       "'v': storeValue takes a value of kind float (the kind of depth); this one is vec2"},
      {R"({"type": "GetField", "component": "Camera", "field": "depth", "storeValue": 3})",
       "/storeValue", "takes a variable of the field's kind"},
      {R"({"type": "SetField", "component": "Camera", "field": "viewport", "value": 2.5})",
       "/value", "value takes a value of kind rect (the kind of viewport); this one is float"},
      {R"({"type": "SetField", "component": "UIButton", "field": "on_click", "value": 1})",
       "/field", "UIButton.on_click is a hook, which field actions do not reach"},
      {R"({"type": "SetField", "component": "Effector2D", "field": "body_layers", "value": 2.5})",
       "/value", "kind int (the mask's bits)"},
  };
  // One wrong input must give exactly one error and no scene. A misspelt component, for example,
  // is reported by itself, with no further complaints about a field or variable that could not be
  // checked without it.
  for (const auto& c : cases) {
    std::vector<SceneFileError> errors;
    auto bad =
        load(R"({"name": "m", "components": [{"type": "StateMachine", )" + vars +
                 R"("start": "a", "states": [{"name": "a", "actions": [)" + c.action + "]}]}]}",
             &errors);
    EXPECT_FALSE(bad) << c.action;
    ASSERT_EQ(errors.size(), 1u) << c.action;
    // The text holds a single object, component, state and action, so each index in the path is 0.
    // The misspelt field, for instance, is reported at
    // /objects/0/components/0/states/0/actions/0/field.
    EXPECT_EQ(errors[0].path, "/objects/0/components/0/states/0/actions/0" + c.path_end)
        << errors[0].to_string();
    EXPECT_NE(errors[0].message.find(c.message), std::string::npos) << errors[0].to_string();
  }
}

TEST(FlowActions, ComparisonsSendAtLeastAndAtMostInOneStep) {
  // The cases where several events fit fix which one is sent: with 3 and 3, "equal" goes before
  // "atLeast", and "atLeast" before "atMost". When none fits, as with 5 against an "atMost" of 3,
  // nothing is sent.
  const struct {
    int a, b;
    std::string events;  // the events the action gives
    std::string sent;
  } cases[] = {
      {3, 3, R"("atLeast": "yes", "lessThan": "no")", "yes"},
      {4, 3, R"("atLeast": "yes", "lessThan": "no")", "yes"},
      {2, 3, R"("atLeast": "yes", "lessThan": "no")", "no"},
      {3, 3, R"("atMost": "low", "greaterThan": "high")", "low"},
      {3, 3, R"("equal": "same", "atLeast": "yes", "atMost": "low")", "same"},
      {3, 3, R"("atLeast": "yes", "atMost": "low")", "yes"},
      {5, 3, R"("atMost": "low")", ""},
  };
  for (const auto& c : cases) {
    // Both actions must agree on every case. They differ in the names of their inputs, and the
    // float version also has to accept whole numbers, since std::to_string writes an int without a
    // decimal point.
    for (const char* type : {"CompareInt", "CompareFloat"}) {
      const bool is_int = std::string(type) == "CompareInt";
      const std::string a = is_int ? "integer1" : "float1", b = is_int ? "integer2" : "float2";
      // Every event leads to a state of its own name, so the state reached tells which event was
      // sent.
      auto s = load(R"({"name": "m", "components": [{"type": "StateMachine", "name": "m",
        "start": "test", "states": [
          {"name": "test", "actions": [{"type": ")" +
                    std::string(type) + R"(", ")" + a + R"(": )" + std::to_string(c.a) + R"(, ")" +
                    b + R"(": )" + std::to_string(c.b) + ", " + c.events + R"(}],
           "transitions": {"yes": "yes", "no": "no", "low": "low", "high": "high", "same": "same"}},
          {"name": "yes"}, {"name": "no"}, {"name": "low"}, {"name": "high"}, {"name": "same"}]}]})");
      ASSERT_TRUE(s) << type << " " << c.events;
      frames(*s, 1);
      // No event means no transition, so the machine is then expected to be in "test" still.
      EXPECT_EQ(state_of(*s, "m"), c.sent.empty() ? "test" : c.sent)
          << type << " " << c.a << " vs " << c.b << " " << c.events;
    }
  }
}

TEST(FlowActions, FormatTextWritesStraightIntoALabel) {
  // The label is given by its object's name, and the action finds the TextLabel there; {0} stands
  // for the first entry of "values". The second action points at an object without a label on
  // purpose.
  auto s = load(R"(
    {"name": "score", "components": [{"type": "TextLabel"}]},
    {"name": "m", "components": [{"type": "StateMachine", "name": "m", "logging": true,
      "variables": [{"name": "coins", "kind": "int", "value": 7}],
      "start": "show", "states": [{"name": "show", "actions": [
        {"type": "FormatText", "format": "coins {0}", "values": [{"var": "coins"}],
         "label": "score"},
        {"type": "FormatText", "format": "x", "label": "m"}]}]}]})");
  ASSERT_TRUE(s);
  frames(*s, 1);
  EXPECT_EQ(s->find("score")->get_component<TextLabel>()->text(), "coins 7");
  const StateMachine* m = testing::machine_named(*s, "m");
  // Guards the call to back(), which is undefined on an empty list. A missing label is a message
  // in the machine's log, and it does not undo the text that the first action wrote.
  ASSERT_FALSE(m->log_entries().empty());
  EXPECT_EQ(m->log_entries().back().text, "FormatText: 'm' has no TextLabel");
}

}  // namespace
}  // namespace p2d
