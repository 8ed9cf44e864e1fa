// The type registry: fields and their editor presentation, reading and writing them, bases and
// companions resolved in any order, descriptions, and names suggested for typos.
#include "platform/scene/registry.h"

#include "gadget.h"
#include "registry_expectations.h"

#include "platform/physics/box_collider_2d.h"
#include "platform/scene/scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace p2d {
namespace {

using testing::Gadget;
using testing::make_registry;
using testing::Mood;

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

  Scene s(SceneSettings{}, &r);
  SceneObject& o = s.create_object("o");
  auto* g = o.add_component<Gadget>();
  ASSERT_NE(o.get_component<BoxCollider2D>(), nullptr);  // the companion
  EXPECT_EQ(std::get<int>(t->field("count")->get(*g).v), 3);
  EXPECT_TRUE(t->field("count")->set(*g, FieldValue(7)));
  EXPECT_EQ(g->count, 7);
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
  EXPECT_TRUE(t->field("steps")->set(*g, FieldValue(std::vector<FieldValue>{1.0f, 2})));
  EXPECT_EQ(g->steps, (std::vector<float>{1, 2}));

  // Engine fields go through their setters, so the physics sees them.
  const TypeInfo* box = r.find("BoxCollider2D");
  auto fields = r.all_fields(*box);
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
  missing.add<Gadget>("Gadget").requires_component<BoxCollider2D>().base<Collider2D>();
  missing.add<Gadget>("Gadget");
  try {
    missing.finish();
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
  for (const FieldInfo& f : r.find("Gadget")->fields) {
    if (f.stored) want.push_back("Gadget." + f.name + ": no description");
  }
  EXPECT_EQ(p2d::testing::description_problems(r), want);
}

TEST(Registry, NearestNameForTypos) {
  const Registry r = make_registry();
  EXPECT_EQ(r.nearest_name("BoxColider2D"), "BoxCollider2D");
  EXPECT_EQ(r.nearest_name("Gadgte"), "Gadget");
  EXPECT_EQ(r.nearest_name("Completely different"), "");
}

}  // namespace
}  // namespace p2d
