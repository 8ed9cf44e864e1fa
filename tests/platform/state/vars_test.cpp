// Inputs and variables of state machines: every input kind read as none, a literal or a variable
// (none reads the kind's default, a none output stores nothing), object inputs that are paths,
// the owner or dead objects, and variables set anew while the machine runs.
#include "platform/state/vars.h"

#include "state_test_support.h"

#include "platform/physics/surface_material.h"
#include "platform/render/text_label.h"
#include "platform/scene/texture.h"
#include "platform/state/standard_actions.h"
#include "platform/state/state_data.h"
#include "platform/state/value.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace p2d {
namespace {

using testing::Echo;
using testing::kFrame;
using testing::load_fixture;
using testing::load_text;
using testing::machine_log_count;
using testing::machine_named;
using testing::scene_text;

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

// Every input kind, through echo actions that copy an input into an output: a none input reads
// as the kind's default, a literal and a variable as themselves, a none output stores nothing;
// then the standard actions of inputs.json: inputs that are none, literals or variables, object
// paths, the owner, every kind a file holds, and a destroyed object that reads as none.
TEST(StateMachine, InputsAreNoneLiteralsOrVariablesAndDeadObjectsReadAsNone) {
  {
    SCOPED_TRACE("every kind");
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
        {"texture", "EchoTexture", R"("images/a.png")", R"("images/b.png")",
         texture("images/a.png"), texture("images/b.png"), no_reference},
        {"object", "EchoObject", R"("box")", R"("label")", object("box"), object("label"),
         no_reference},
    };
    // Per kind: K_stored (named by an input), K_none (starts at the stored value and receives a
    // none input), K_literal and K_named (left at the kind's default, then receive a literal and
    // K_stored). A fourth action stores the literal into a none output: it goes nowhere.
    std::string variables, actions;
    for (const Row& r : rows) {
      const std::string k = r.kind;
      variables += R"({"name": ")" + k + R"(_stored", "kind": ")" + k + R"(", "value": )" +
                   r.stored + "},\n";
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
    auto scene = load_text(text);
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
    scene->frame(kFrame);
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
  {
    SCOPED_TRACE("inputs.json");
    auto scene = load_fixture("inputs.json");
    ASSERT_TRUE(scene);
    StateMachine* m = machine_named(*scene, "inputs");
    scene->frame(kFrame);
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
    EXPECT_EQ((*value("picture").get_if<std::shared_ptr<const Texture>>())->path,
              "images/crate.png");
    EXPECT_EQ(value("body").engine_object(), scene->find("label")->get_component<TextLabel>());
    EXPECT_EQ(value("ease").get_if<Curve>()->evaluate(0.5f), 0.5f);

    // A destroyed object reads as none: the action that targets it logs and goes on.
    scene->destroy(*scene->find("box"));
    scene->frame(kFrame);
    EXPECT_EQ(value("target").scene_object(), nullptr);
    EXPECT_GT(machine_log_count(*m, "SetText: gameObject is none (missing or destroyed)"), 0);
    EXPECT_EQ(m->current_state_name(), "watch");
  }
}

TEST(StateMachineWorked, VariablesSetAnewAreBoundBeforeTheNextPass) {
  auto scene = load_text(scene_text(R"({"name": "level", "components": [{"type": "StateMachine",
      "name": "m", "start": "s",
      "variables": [{"name": "a", "kind": "float", "value": 2}, {"name": "b", "kind": "float"},
                    {"name": "c", "kind": "vec3", "value": [1, 2, 3]}, {"name": "d", "kind": "vec3"}],
      "states": [{"name": "s", "actions": [
        {"type": "SetFloat", "variable": {"var": "b"}, "value": {"var": "a"}, "everyFrame": true},
        {"type": "EchoAny", "in": {"var": "c"}, "out": {"var": "d"}}]}],
      "global_transitions": {"again": "s"}}]})"));
  ASSERT_TRUE(scene);
  StateMachine* m = scene->find_components<StateMachine>().front();
  scene->frame(kFrame);
  EXPECT_EQ(*m->variable("b")->value.get_if<float>(), 2.0f);
  EXPECT_EQ(*m->variable("d")->value.get_if<Vec3>(), (Vec3{1, 2, 3}));
  // New variables, as an editor or a tool sets the field: a is 5 now, c is gone. The inputs
  // follow before the next pass reads them (they must not read the variables that were).
  auto vars = std::make_shared<VariablesData>();
  vars->variables = {{"a", FieldType{FieldKind::Float}, FieldValue(5.0f)},
                     {"b", FieldType{FieldKind::Float}, FieldValue(0.0f)},
                     {"d", FieldType{FieldKind::Vec3}, FieldValue(Vec3{})}};
  ASSERT_TRUE(m->set_variables_value(FieldValue(std::shared_ptr<const StructuredValue>(vars))));
  scene->frame(kFrame);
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

}  // namespace
}  // namespace p2d
