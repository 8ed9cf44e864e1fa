// The bound collider in real scenes: its child and box, the fitting to the sprite's bounds as
// the object moves, turns and scales, the hooks its child's contacts raise through stored
// listeners, the setters, the layer list, and what it does before start or without a sprite.
#include "colliders/bound_collider.h"

#include "colliders_scene.h"
#include "test_support.h"

#include "colliders/bound_slave_collider.h"
#include "platform/physics/box_collider_2d.h"
#include "platform/physics/rigid_body_2d.h"
#include "platform/render/sprite_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace p2d::colliders {
namespace {

using test::bound;
using test::Listener;
using test::scene_of;
using testing::expect_near;
using testing::log_problems;
using testing::run_frames;

// A sprite 2 by 1 with a bound collider, and these object keys and fields.
std::unique_ptr<Scene> master(const std::string& keys, const std::string& fields = "",
                              const std::string& more = "") {
  return scene_of(R"({"name": "m")" + keys + R"(, "components": [
      {"type": "SpriteRenderer", "size": [2, 1]},
      {"type": "_2D_Bound_Collider")" +
                  fields + "}]}" + more);
}

TEST(BoundCollider, MakesItsChildAtStartWithABoxAndTheSlave) {
  auto s = master(R"(, "rotation": 30, "scale": [2, 3])", R"(, "selected_layer": 9)");
  EXPECT_EQ(bound(*s)->box(), nullptr);  // not before start
  EXPECT_EQ(bound(*s)->Get_Bound_Collider(), nullptr);
  s->frame(0.001f);  // start, no fixed step: not fitted yet
  SceneObject* child = s->find("m/bounds_collider_2D");
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->layer(), 9);
  EXPECT_EQ(child->transform().local_position(), (Vec3{0, 0, 0}));
  // Zero world rotation and unit world scale whatever the master's.
  EXPECT_NEAR(child->transform().rotation().angle_z(), 0, 1e-6f);
  EXPECT_NEAR(child->transform().lossy_scale().x, 1, 1e-6f);
  EXPECT_NEAR(child->transform().lossy_scale().y, 1, 1e-6f);
  ASSERT_EQ(child->components().size(), 2u);
  auto* box = dynamic_cast<BoxCollider2D*>(child->components()[0].get());
  auto* slave = dynamic_cast<Bound_Slave_Collider*>(child->components()[1].get());
  ASSERT_NE(box, nullptr);
  ASSERT_NE(slave, nullptr);
  EXPECT_EQ(slave->Get_Collider(), box);
  EXPECT_EQ(slave->master(), bound(*s));
  EXPECT_EQ(bound(*s)->Get_Bound_Collider(), box);
  EXPECT_EQ(box->size(), (Vec2{1, 1}));
  // Made while playing: a saved scene does not keep it.
  EXPECT_EQ(save_scene(*s).find("bounds_collider_2D"), std::string::npos);
}

TEST(BoundCollider, FitsTheBoxToTheSpritesWorldBoundsEveryStep) {
  const float d = 1.5f * std::sqrt(2.0f);  // the 2 by 1 sprite turned 45 degrees: (2 + 1) / sqrt 2
  const struct {
    const char* keys;
    Vec2 size;
  } cases[] = {
      {R"(, "position": [3, 1])", {2, 1}},
      {R"(, "rotation": 45)", {d, d}},
      // The size divided by the master's local scale (half of the 4 by 2 bounds), the offset
      // not.
      {R"(, "scale": [2, 2])", {2, 1}},
      {R"(, "scale": [-1, 1])", {2, 1}},  // mirrored: the same box
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    auto s = master(c.keys);
    run_frames(*s, 2);
    BoxCollider2D* box = bound(*s)->box();
    expect_near(box->size(), c.size, 1e-5f);
    expect_near(box->offset(), {0, 0}, 1e-5f);
    EXPECT_NEAR(box->transform().rotation().angle_z(), 0, 1e-6f);
  }
  // The master turns (its parent swings it): the box stays axis-aligned around it.
  auto s = scene_of(R"({"name": "arm", "children": [{"name": "m", "position": [2, 0],
      "components": [{"type": "SpriteRenderer", "size": [2, 1]}, {"type": "_2D_Bound_Collider"}]}]})");
  run_frames(*s, 1);
  s->find("arm")->transform().set_euler_degrees({0, 0, 90});
  run_frames(*s, 1);
  BoxCollider2D* box = s->find("arm/m")->get_component<_2D_Bound_Collider>()->box();
  expect_near(box->size(), {1, 2}, 1e-5f);
  const Rect b = box->world_bounds();
  EXPECT_NEAR(b.x, -0.5f, 1e-4f);
  EXPECT_NEAR(b.y, 1, 1e-4f);
  EXPECT_NEAR(b.width, 1, 1e-4f);
}

// The child is turned back to zero world rotation only when something turned it since the last
// step: whichever of its ancestors or the child itself turns after the box was fitted at rest,
// the next step gives the child zero world rotation and the box the turned sprite's bounds.
TEST(BoundCollider, TheChildTurnsBackWhateverTurnedItAfterRest) {
  const float d = 1.5f * std::sqrt(2.0f);  // the 2 by 1 sprite turned 45 degrees
  const struct {
    const char* turned;
    Vec2 size;
  } cases[] = {
      {"arm", {d, d}},
      {"arm/m", {d, d}},
      {"arm/m/bounds_collider_2D", {2, 1}},  // the sprite is as it was
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.turned);
    auto s = scene_of(R"({"name": "arm", "children": [{"name": "m", "position": [2, 0],
        "components": [{"type": "SpriteRenderer", "size": [2, 1]},
                       {"type": "_2D_Bound_Collider"}]}]})");
    run_frames(*s, 3);  // fitted, then at rest
    s->find(c.turned)->transform().set_euler_degrees({0, 0, 45});
    run_frames(*s, 1);
    BoxCollider2D* box = s->find("arm/m")->get_component<_2D_Bound_Collider>()->box();
    EXPECT_NEAR(box->transform().rotation().angle_z(), 0, 1e-6f);
    expect_near(box->size(), c.size, 1e-5f);
    const Rect b = box->world_bounds();
    const Bounds sprite = s->find("arm/m")->get_component<SpriteRenderer>()->bounds();
    EXPECT_NEAR(b.x + b.width / 2, sprite.center.x, 1e-4f);
    EXPECT_NEAR(b.y + b.height / 2, sprite.center.y, 1e-4f);
    EXPECT_NEAR(b.width, sprite.size.x, 1e-4f);
    // Turned back again: the same as before the turn.
    s->find(c.turned)->transform().set_euler_degrees({0, 0, 0});
    run_frames(*s, 1);
    EXPECT_NEAR(box->transform().rotation().angle_z(), 0, 1e-6f);
    expect_near(box->size(), {2, 1}, 1e-5f);
  }
}

TEST(BoundCollider, StaticBoxesKeepTheirShape) {
  auto s = master(R"(, "scale": 3)", R"(, "_dynamic": false)");
  run_frames(*s, 3);
  EXPECT_EQ(bound(*s)->box()->size(), (Vec2{1, 1}));  // as the box was added
  EXPECT_EQ(bound(*s)->box()->offset(), (Vec2{0, 0}));
  bound(*s)->Start_Update();
  run_frames(*s, 1);
  expect_near(bound(*s)->box()->size(), {2, 1}, 1e-5f);
  bound(*s)->Stop_Update();
  s->find("m")->get_component<SpriteRenderer>()->set_size({4, 4});
  run_frames(*s, 2);
  expect_near(bound(*s)->box()->size(), {2, 1}, 1e-5f);
}

// The child's contacts reach the master's hooks through stored listeners; contacts of colliders on
// the master's own object do not.
TEST(BoundCollider, TheChildsContactsRaiseTheMastersHooks) {
  const std::string hooks = R"(,
      "OnTriggerEnter_2D": [{"object": "ear", "component": "Listener", "operation": "Touched"}],
      "OnTriggerExit_2D": [{"object": "ear", "component": "Listener", "operation": "Touched"}],
      "OnCollisionEnter_2D": [{"object": "ear", "component": "Listener", "operation": "Hit"}],
      "OnCollisionStay_2D": [{"object": "ear", "component": "Listener", "operation": "Hit"}],
      "OnCollisionExit_2D": [{"object": "ear", "component": "Listener", "operation": "Left"}])";
  const std::string others = R"(, {"name": "ear", "components": [{"type": "Listener"}]}, )" +
                             testing::ball_json("ball", {0, 2}) +
                             R"(, {"name": "own", "position": [6, 0],
      "components": [{"type": "BoxCollider2D", "size": [3, 1]}]}, )" +
                             testing::ball_json("other ball", {6, 2});
  auto s = master("", hooks, others);
  // The master's own object gets a collider too: a ball on it raises nothing.
  auto* own = s->find("m")->add_component<BoxCollider2D>();
  own->set_offset({6, 0});
  Listener* ear = s->find("ear")->get_component<Listener>();
  run_frames(*s, 60);
  ASSERT_FALSE(ear->calls.empty());
  EXPECT_EQ(ear->calls.front(), "hit ball");
  EXPECT_GT(ear->count("hit ball"), 10);  // stay, every step
  EXPECT_EQ(ear->count("left ball"), 0);
  for (const std::string& c : ear->calls) EXPECT_EQ(c.find("other ball"), std::string::npos) << c;

  // Set_Trigger makes the box a trigger and leaves is_trigger alone: the ball falls through,
  // and the trigger hooks hear it instead.
  ear->calls.clear();
  bound(*s)->Set_Trigger(true);
  EXPECT_TRUE(bound(*s)->box()->is_trigger());
  EXPECT_FALSE(bound(*s)->is_trigger);
  run_frames(*s, 60);
  EXPECT_EQ(ear->calls.front(), "left ball");
  EXPECT_EQ(ear->count("touched ball"), 2);  // enter, exit
  EXPECT_LT(s->find("ball")->transform().position().y, -1);
}

TEST(BoundCollider, SettersApplyToTheBoxAndThoseBeforeStartWaitForIt) {
  auto s = master("", R"(, "is_trigger": true, "physical_material_2D": "bouncy")");
  _2D_Bound_Collider* b = bound(*s);
  // Before start there is no box: the calls are kept and win over the designer fields.
  b->Set_Trigger(false);
  b->Use_Effector(true);
  s->frame(0.001f);
  BoxCollider2D* box = b->box();
  EXPECT_FALSE(box->is_trigger());
  EXPECT_TRUE(box->used_by_effector());
  ASSERT_NE(box->material(), nullptr);
  EXPECT_EQ(box->material()->name, "bouncy");
  b->Set_Physical_Material(nullptr);
  b->Use_Effector(false);
  EXPECT_EQ(box->material(), nullptr);
  EXPECT_FALSE(box->used_by_effector());
  EXPECT_TRUE(b->is_trigger);  // the fields stay as the designer set them
  ASSERT_NE(b->physical_material_2D, nullptr);
}

TEST(BoundCollider, WithoutASpriteOrALayerItStillMakesItsChild) {
  auto s = master("", R"(, "_dynamic": true)");
  s->destroy(*s->find("m")->get_component<SpriteRenderer>());
  bound(*s)->selected_layer = 40;  // code can; a scene file cannot
  run_frames(*s, 3);
  ASSERT_NE(bound(*s)->box(), nullptr);
  EXPECT_EQ(bound(*s)->box()->size(), (Vec2{1, 1}));
  EXPECT_EQ(s->find("m/bounds_collider_2D")->layer(), 0);
  EXPECT_EQ(log_problems(*s),
            (std::vector<std::string>{
                "m: _2D_Bound_Collider has no SpriteRenderer on its object; its box "
                "is never fitted",
                "m: _2D_Bound_Collider selected_layer 40 is not a layer (0 to 31); "
                "the child goes on layer 0"}));
}

TEST(BoundCollider, AnEffectorOnTheMasterActsThroughTheBoxAndIsNotAFalseAlarm) {
  // A force zone on the master pushes up what overlaps the fitted (trigger) box; a camera's
  // frame with use_effector is its zone's collider once the scene plays.
  const std::string objects = R"(
    {"name": "lift", "components": [
      {"type": "SpriteRenderer", "size": [4, 4]},
      {"type": "_2D_Bound_Collider", "is_trigger": true, "used_by_effector": true},
      {"type": "ForceZone2D", "force_angle": 90, "force_magnitude": 40}]},
    {"name": "camera", "position": [0, 0, -10], "components": [
      {"type": "Camera", "orthographic_size": 5},
      {"type": "_2D_Camera_Collider", "use_effector": true},
      {"type": "ConveyorSurface2D", "speed": 2}]},
    )" + testing::ball_json("rider", {0, 0});
  auto edited = scene_of(objects, false);
  ASSERT_TRUE(edited);
  edited->validate_all();
  EXPECT_EQ(log_problems(*edited), std::vector<std::string>{});

  auto s = scene_of(objects);
  ASSERT_TRUE(s);
  run_frames(*s, 25);
  // Gravity alone would have taken it down 1.2; the zone's 40 N lifts it.
  EXPECT_GT(s->find("rider")->transform().position().y, 0.5f);
}

TEST(BoundCollider, LayerListsOfTheFixedEntriesAndTheNamedUserLayers) {
  const auto invoke = [](Scene& s, const char* op) {
    _2D_Bound_Collider* b = bound(s);
    s.registry().find_operation(*s.registry().type_of(*b), op)->invoke(*b, nullptr);
    return b->layers;
  };
  const std::vector<std::string> fixed = {
      "Default", "Transparent", "Ignore Raycast", "", "Water", "UI", "", ""};
  auto plain = master("");
  EXPECT_EQ(invoke(*plain, "Set_Layers"), fixed);
  std::vector<std::string> ten = fixed;
  ten.push_back("Walls");
  ten.push_back("Mirrors");
  auto named = scene_of(R"({"name": "m", "components": [{"type": "_2D_Bound_Collider"}]})", true,
                        R"({"layers": {"8": "Walls", "12": "Mirrors"}})");
  EXPECT_EQ(invoke(*named, "Set_Layers"), ten);
  // Layers 3, 6 and 7 unnamed: the counts never agree, so Update_Layers always rebuilds.
  bound(*named)->layers = {"stale"};
  EXPECT_EQ(invoke(*named, "Update_Layers"), ten);
  // All of 0 to 7 named, and the list as long as the named layers: kept while it matches.
  auto all = scene_of(R"({"name": "m", "components": [{"type": "_2D_Bound_Collider"}]})", true,
                      R"({"layers": {"3": "Three", "6": "Six", "7": "Seven", "8": "Eight"}})");
  std::vector<std::string> matching = {"Default", "Transparent", "Ignore Raycast", "Three", "Water",
                                       "UI",      "Six",         "Seven",          "Eight"};
  bound(*all)->layers = matching;
  EXPECT_EQ(invoke(*all, "Update_Layers"), matching);
  bound(*all)->layers[8] = "Old";
  std::vector<std::string> rebuilt = fixed;
  rebuilt.push_back("Eight");
  EXPECT_EQ(invoke(*all, "Update_Layers"), rebuilt);
  // Editor validation keeps the list up to date, so a saved scene holds it.
  auto edited = scene_of(R"({"name": "m", "components": [{"type": "_2D_Bound_Collider"}]})", false,
                         R"({"layers": {"8": "Walls", "12": "Mirrors"}})");
  edited->validate_all();
  EXPECT_EQ(bound(*edited)->layers, ten);
}

}  // namespace
}  // namespace p2d::colliders
