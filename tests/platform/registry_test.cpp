// The type registry, operations by name, and hooks.
#include "platform/scene/registry.h"

#include "registry_expectations.h"

#include "platform/io/scene_file.h"
#include "platform/physics/box_collider_2d.h"
#include "platform/scene/scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace p2d {
namespace {

// Tests how component types are described to a registry and then used by name. A builder function
// registers the engine's types and a test component; the tests read and write fields through the
// resulting descriptions, look up names, and check what finishing a registry resolves or refuses.
// The hook tests go from names to calls: a listener names an object, a component and an operation,
// and invoking the hook makes the test component write the call down in a list. Scenes here are
// given a registry that has already been finished.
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

  // The operations below append a line here, so a test can check which calls arrived, with which
  // values and in which order. It is registered as a working value, which makes it a field that is
  // not stored.
  std::vector<std::string> calls;
  void Fire() { calls.push_back("Fire"); }
  // Writes n down and leaves count alone, so a call made through a hook cannot be mistaken for a
  // write to the field.
  void Set_Count(int n) { calls.push_back("Set_Count " + std::to_string(n)); }
  void Touched(Collider2D& c) { calls.push_back("Touched " + c.object().name()); }
  // The arguments differ in kind and value, so one that lands in the wrong place shows in the
  // text. std::to_string prints a float with six decimals: an angle of 45 appears as 45.000000.
  void Aim(float angle, Vec2 at, int times) {
    calls.push_back("Aim " + std::to_string(angle) + " " + std::to_string(at.x) + "," +
                    std::to_string(at.y) + " x" + std::to_string(times));
  }
};

// The order of the chain matters. blank_line, header and gap_before apply to the field that
// follows them, while range, hidden, enum_names and hook_type apply to the field just named: the
// header "Motion" belongs to speed, the range 0 to 10 to count.
Registry make_registry() {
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
  // Required companions and bases are resolved here, so it has to come after the last add and
  // before a scene uses the registry.
  r.finish();
  return r;
}

TEST(Registry, DescribesFieldsAndReadsAndWritesThem) {
  const Registry r = make_registry();
  const TypeInfo* t = r.find("Gadget");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->required, std::vector<std::string>{"BoxCollider2D"});
  const FieldInfo* count = t->field("count");
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->type.kind, FieldKind::Int);
  EXPECT_TRUE(count->blank_line_before);
  EXPECT_EQ(count->range->max, 10);
  EXPECT_EQ(t->field("speed")->header, "Motion");
  EXPECT_EQ(t->field("on")->gap_before, 15);
  EXPECT_TRUE(t->field("label")->hidden);
  EXPECT_FALSE(t->field("calls")->stored);
  EXPECT_EQ(t->field("mood")->type.enum_names[1], "Angry");
  EXPECT_EQ(t->field("steps")->type.element->kind, FieldKind::Float);
  EXPECT_EQ(t->field("on_touch")->type.hook_name, "TriggerEvent");
  EXPECT_EQ(r.name_of(*t->field("box")->type.component_type), "BoxCollider2D");

  // The registry is declared before the scene that gets its address, so it is destroyed after the
  // scene.
  Scene s(SceneSettings{}, &r);
  SceneObject& o = s.create_object("o");
  auto* g = o.add_component<Gadget>();
  ASSERT_NE(o.get_component<BoxCollider2D>(), nullptr);  // the companion
  EXPECT_EQ(std::get<int>(t->field("count")->get(*g).v), 3);
  EXPECT_TRUE(t->field("count")->set(*g, FieldValue(7)));
  EXPECT_EQ(g->count, 7);
  // A value of the wrong kind is reported by the returned false, not by an exception.
  EXPECT_FALSE(t->field("count")->set(*g, FieldValue(std::string("seven"))));
  EXPECT_TRUE(t->field("speed")->set(*g, FieldValue(2)));  // an int is a float too
  EXPECT_EQ(g->speed, 2.0f);
  EXPECT_TRUE(t->field("mood")->set(*g, FieldValue(1)));
  EXPECT_EQ(g->mood, Mood::Angry);
  EXPECT_TRUE(t->field("target")->set(*g, FieldValue(&o)));
  EXPECT_EQ(g->target.get(), &o);
  // A component reference accepts only its own kind.
  EXPECT_FALSE(t->field("box")->set(*g, FieldValue(static_cast<Component*>(g))));
  EXPECT_TRUE(t->field("box")->set(
      *g, FieldValue(static_cast<Component*>(o.get_component<BoxCollider2D>()))));
  // The list mixes a float and an int: the rule that an int is accepted for a float holds for
  // elements too.
  EXPECT_TRUE(t->field("steps")->set(*g, FieldValue(std::vector<FieldValue>{1.0f, 2})));
  EXPECT_EQ(g->steps, (std::vector<float>{1, 2}));

  // Engine fields go through their setters, so the physics sees them.
  const TypeInfo* box = r.find("BoxCollider2D");
  auto fields = r.all_fields(*box);
  // Stops the test if the list is too short, because front() on an empty vector is undefined.
  ASSERT_GE(fields.size(), 5u);
  EXPECT_EQ(fields.front()->name, "is_trigger");  // base fields first
  EXPECT_TRUE(box->field("size")->set(*o.get_component<BoxCollider2D>(), FieldValue(Vec2{3, 4})));
  EXPECT_EQ(o.get_component<BoxCollider2D>()->size(), (Vec2{3, 4}));
}

TEST(Registry, ResolvesBasesAndCompanionsInAnyOrderAndRefusesMissingOnes) {
  // The game's types first, the engine's after: names resolve when the registry is finished.
  Registry reversed;
  reversed.add<Gadget>("Gadget").requires_component<BoxCollider2D>();
  register_engine_types(reversed);
  reversed.finish();
  EXPECT_EQ(reversed.find("Gadget")->required, std::vector<std::string>{"BoxCollider2D"});
  EXPECT_EQ(reversed.find("BoxCollider2D")->base_name, "Collider2D");

  // A companion or a base that is never registered stops the registry from being built.
  Registry missing;
  // No engine types are registered here, so both the companion and the base are unknown; the
  // second add repeats a name. One finish() has to report all three problems in a single message.
  missing.add<Gadget>("Gadget").requires_component<BoxCollider2D>().base<Collider2D>();
  missing.add<Gadget>("Gadget");
  try {
    missing.finish();
    // Reached only if finish() returns without throwing, which would otherwise let the test pass
    // with nothing checked.
    ADD_FAILURE() << "finish() accepted an incomplete registry";
  } catch (const RegistryError& e) {
    const std::string what = e.what();
    EXPECT_NE(
        what.find("Gadget requires the companion p2d::BoxCollider2D, which is not registered"),
        std::string::npos)
        << what;
    EXPECT_NE(what.find("Gadget names the base p2d::Collider2D, which is not registered"),
              std::string::npos)
        << what;
    EXPECT_NE(what.find("Gadget is registered twice"), std::string::npos) << what;
  }
}

TEST(Registry, EveryStoredFieldOfTheEngineTypesIsDescribed) {
  // Gadget describes none of its stored fields: the check names each of them and nothing else.
  const Registry r = make_registry();
  std::vector<std::string> want;
  // The expected list follows the order of registration. calls is left out as a working value,
  // while speed is in it although it has a tooltip: a tooltip does not count as a description.
  for (const FieldInfo& f : r.find("Gadget")->fields) {
    if (f.stored) want.push_back("Gadget." + f.name + ": no description");
  }
  // Comparing the whole list also requires that no engine type has a problem of its own.
  EXPECT_EQ(p2d::testing::description_problems(r), want);
}

TEST(Registry, NearestNameForTypos) {
  const Registry r = make_registry();
  // The three cases are a missing letter, two swapped letters, and a name too far from the
  // registered ones, for which the answer is an empty string and not the least bad match.
  EXPECT_EQ(r.nearest_name("BoxColider2D"), "BoxCollider2D");
  EXPECT_EQ(r.nearest_name("Gadgte"), "Gadget");
  EXPECT_EQ(r.nearest_name("Completely different"), "");
}

TEST(EventHook, CallsListenersInOrderWithOrWithoutArguments) {
  const Registry r = make_registry();
  Scene s(SceneSettings{}, &r);
  SceneObject& a = s.create_object("a");
  SceneObject& b = s.create_object("b");
  auto* ga = a.add_component<Gadget>();
  auto* gb = b.add_component<Gadget>();

  std::vector<std::string> order;
  ga->on_fire.add_listener(b, "Gadget", "Fire");
  // The value 4 is fixed when the listener is added. on_fire carries no argument of its own, so
  // this is where Set_Count gets its number.
  ga->on_fire.add_listener(b, "Gadget", "Set_Count", FieldValue(4));
  ga->on_fire.add_listener([&] { order.push_back("code"); });
  ga->on_fire.invoke();
  EXPECT_EQ(gb->calls, (std::vector<std::string>{"Fire", "Set_Count 4"}));
  EXPECT_EQ(order, std::vector<std::string>{"code"});

  // The hook's own argument goes to an operation that takes one.
  ga->on_touch.add_listener(b, "Gadget", "Touched");
  // a has a BoxCollider2D because adding a Gadget brings its required companion. The operation
  // takes a Collider2D reference, the hook passes a pointer.
  ga->on_touch.invoke(a.get_component<BoxCollider2D>());
  EXPECT_EQ(gb->calls.back(), "Touched a");

  // An empty hook does nothing; a listener on a destroyed object is skipped.
  EventHook<> empty;
  empty.invoke();
  s.destroy(b);
  ga->on_fire.invoke();
  // The lambda has now run twice. It is checked instead of gb, whose object has been destroyed.
  EXPECT_EQ(order.size(), 2u);

  // A listener naming an operation that does not exist warns once.
  ga->on_fire.add_listener(a, "Gadget", "Explode");
  ga->on_fire.invoke();
  ga->on_fire.invoke();
  EXPECT_EQ(s.log().count("hook listener: Gadget has no operation Explode"), 1u);
}

// An operation of several arguments: a listener gives them by name; the file is checked against
// their names and kinds, and written back as it was given.
TEST(EventHook, OperationsOfSeveralArgumentsTakeThemByName) {
  const Registry r = make_registry();
  // Puts the argument into the scene as raw JSON, so a case can pass an object, an array or a
  // wrong kind. The listener sits on the same object it aims at.
  auto scene_with = [](const std::string& argument) {
    return R"({"format": "puzzle2d-scene", "version": 1, "objects": [
      {"name": "a", "components": [{"type": "Gadget", "on_fire": [
        {"object": "a", "component": "Gadget", "operation": "Aim", "argument": )" +
           argument + "}]}]}]}";
  };
  // The keys come in another order than the parameters of Aim (angle, at, times), so the call
  // comes out right only if they are matched by name.
  SceneLoad ok = load_scene_text(scene_with(R"({"times": 2, "angle": 45, "at": [1, -1]})"),
                                 "aim.json", ".", r);
  for (const auto& e : ok.errors) ADD_FAILURE() << e.to_string();
  ASSERT_TRUE(ok);
  auto* g = ok.scene->find("a")->get_component<Gadget>();
  g->on_fire.invoke();
  EXPECT_EQ(g->calls, std::vector<std::string>{"Aim 45.000000 1.000000,-1.000000 x2"});
  // Written in the operation's order, and read back the same.
  const std::string saved = save_scene(*ok.scene);
  EXPECT_NE(saved.find(R"("argument": {)"), std::string::npos) << saved;
  SceneLoad again = load_scene_text(saved, "saved.json", ".", r);
  ASSERT_TRUE(again);
  // Saving the reloaded scene must give the same text, which shows that nothing was lost or
  // changed on the way.
  EXPECT_EQ(save_scene(*again.scene), saved);

  const struct {
    const char* argument;
    const char* message;
  } bad[] = {
      {R"({"angle": 45, "at": [1, -1]})", "missing argument 'times' (int)"},
      {R"({"angle": 45, "at": [1, -1], "times": 2, "tims": 3})",
       "unknown argument 'tims' (did you mean 'times'?)"},
      {R"({"angle": "up", "at": [1, -1], "times": 2})", "/argument/angle: expected a number"},
      {"[45, [1, -1], 2]", "expected the arguments by name"},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.argument);
    SceneLoad l = load_scene_text(scene_with(b.argument), "aim.json", ".", r);
    EXPECT_FALSE(l);
    std::string all;
    for (const auto& e : l.errors) all += e.to_string() + "\n";
    // The errors are joined first, so a case passes wherever its message stands among them.
    EXPECT_NE(all.find(b.message), std::string::npos) << all;
  }
}

}  // namespace
}  // namespace p2d
