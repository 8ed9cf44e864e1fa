// The kinematic drag against real scenes and real Box2D: following the drag point with the grab
// offset, the tint while touching an obstacle (static walls included), the return when dropped
// onto one, and every flag given back at the release.
#include "drag/kinematic_drag.h"

#include "drag_scene.h"

#include "platform/physics/collider_2d.h"
#include "platform/physics/rigid_body_2d.h"
#include "platform/render/sprite_renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace p2d::drag::test {
namespace {

constexpr const char* kNoGravity = "[0, 0]";
constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kRed{1, 0, 0, 1};
const std::string kObstacles = R"("collide_layers": ["Obstacles"], "drag_color": [1, 0, 0, 1])";

// The dragged piece: a 1 x 1 box with a body, a white sprite and the kinematic drag.
std::string piece(const std::string& drag_fields = kObstacles,
                  const std::string& body = R"({"type": "RigidBody2D"})",
                  const std::string& pos = "[0, 0, 0.5]") {
  return box("piece", pos,
             body + R"(, {"type": "SpriteRenderer", "color": "#ffffff"},
                       {"type": "_2D_Kinematic_Drag")" +
                 (drag_fields.empty() ? "" : ", " + drag_fields) + "}");
}
// A static wall (no rigid body) on the obstacle layer, spanning x 3.5 to 4.5.
std::string wall() { return box("wall", "[4, 0]", "", R"(, "layer": "Obstacles")"); }

TEST(KinematicDrag, FollowsWithItsGrabOffsetAndStaysWhereDroppedClear) {
  DragScene d(rig() + "," + piece() + "," + wall(), kNoGravity);
  ASSERT_TRUE(d);
  auto& body = d.get<RigidBody2D>("piece");
  auto& sprite = d.get<SpriteRenderer>("piece");
  d.press({0.3f, 0.2f});
  d.frame();
  // Grabbed off-centre: the body does not jump; z becomes 0 for the drag.
  expect_near(d.pos("piece"), {0, 0, 0}, kNear);
  EXPECT_TRUE(body.is_kinematic());
  EXPECT_TRUE(body.freeze_rotation());
  d.move({1.3f, 1.2f});
  d.frame();
  expect_near(d.pos("piece"), {1, 1, 0}, kNear);
  EXPECT_EQ(sprite.color(), kWhite);
  d.release();
  d.frame();
  expect_near(d.pos("piece"), {1, 1, 0}, kNear);
  EXPECT_EQ(body.body_type(), BodyType::Dynamic);
  EXPECT_FALSE(body.freeze_rotation());
  EXPECT_EQ(sprite.color(), kWhite);
  EXPECT_FALSE(d.get<_2D_Kinematic_Drag>("piece").collided());
  EXPECT_TRUE(d.problems().empty());
}

TEST(KinematicDrag, DroppedOntoAnObstacle) {
  struct Case {
    const char* name;
    std::string layers;
    bool obstacle;
  } cases[] = {
      {"wall on collide_layers", R"(["Obstacles"])", true},
      {"empty collide_layers", "[]", false},
      {"wall on another layer", R"(["Other"])", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DragScene d(rig() + "," +
                    piece(R"("collide_layers": )" + c.layers + R"(, "drag_color": [1, 0, 0, 1])") +
                    "," + wall(),
                kNoGravity);
    ASSERT_TRUE(d);
    auto& sprite = d.get<SpriteRenderer>("piece");
    auto& drag = d.get<_2D_Kinematic_Drag>("piece");
    d.press({0, 0});
    d.frame();
    d.move({3.2f, 0});  // overlaps the wall by 0.2
    d.frames(2);
    EXPECT_EQ(drag.collided(), c.obstacle);
    EXPECT_EQ(sprite.color(), c.obstacle ? kRed : kWhite);
    d.release();
    d.frame();
    // Back where the drag began, z included, or left where it was dropped.
    expect_near(d.pos("piece"), c.obstacle ? Vec3{0, 0, 0.5f} : Vec3{3.2f, 0, 0}, kNear);
    EXPECT_EQ(sprite.color(), kWhite);
    EXPECT_FALSE(drag.collided());
  }
}

TEST(KinematicDrag, TintFollowsTheLastUpdateOnly) {
  DragScene d(rig() + "," + piece() + "," + wall(), kNoGravity);
  ASSERT_TRUE(d);
  auto& sprite = d.get<SpriteRenderer>("piece");
  d.press({0, 0});
  d.frame();
  d.move({3.2f, 0});
  d.frame();
  EXPECT_EQ(sprite.color(), kRed);
  d.move({1, 0});  // clear again before the release
  d.frame();
  EXPECT_EQ(sprite.color(), kWhite);
  d.release();
  d.frame();
  expect_near(d.pos("piece"), {1, 0, 0}, kNear);
}

TEST(KinematicDrag, TriggerFlagForTheDragOnly) {
  for (bool trigger_before : {true, false}) {
    SCOPED_TRACE(trigger_before ? "trigger, solid while dragged" : "solid, trigger while dragged");
    DragScene d(rig() + "," +
                    box("piece", "[0, 0]",
                        std::string(R"({"type": "RigidBody2D"}, {"type": "SpriteRenderer"},
                                       {"type": "_2D_Kinematic_Drag", "trigger_when_drag": )") +
                            (trigger_before ? "false" : "true") + "}"),
                kNoGravity);
    ASSERT_TRUE(d);
    auto& coll = d.get<Collider2D>("piece");
    coll.set_trigger(trigger_before);
    d.press({0, 0});
    d.frame();
    EXPECT_EQ(coll.is_trigger(), !trigger_before);
    d.release();
    d.frame();
    EXPECT_EQ(coll.is_trigger(), trigger_before);
  }
}

TEST(KinematicDrag, SnapCenterShrinksTheGrabOffset) {
  for (float lerp : {1.0f, 0.1f}) {
    SCOPED_TRACE("lerp_speed " + std::to_string(lerp));
    DragScene d(
        rig() + "," + piece(R"("snap_center": true, "lerp_speed": )" + std::to_string(lerp)),
        kNoGravity);
    ASSERT_TRUE(d);
    auto& drag = d.get<_2D_Kinematic_Drag>("piece");
    const Vec2 grab{0.3f, 0.2f};
    d.press(grab);
    d.frame();
    float kept = 1 - lerp;
    expect_near(drag.grab_offset(), grab * kept, 1e-5f);
    expect_near(d.pos("piece").xy(), grab - grab * kept, 1e-4f);
    d.frames(4);
    for (int i = 0; i < 4; ++i) kept *= 1 - lerp;
    expect_near(drag.grab_offset(), grab * kept, 1e-5f);
    expect_near(d.pos("piece").xy(), grab - grab * kept, 1e-4f);
  }
}

// Kinematic with rotation frozen for the drag; the body's own type and rotation freeze after it.
// (A static piece is static again: the kinematic flag alone would leave it dynamic.)
TEST(KinematicDrag, GivesBackTheBodyTypeAndRotationFreeze) {
  struct Case {
    const char* type;
    bool freeze;
    BodyType expected;
  } cases[] = {{"Dynamic", false, BodyType::Dynamic},
               {"Kinematic", false, BodyType::Kinematic},
               {"Static", false, BodyType::Static},
               {"Dynamic", true, BodyType::Dynamic}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + (c.freeze ? ", rotation frozen" : ""));
    DragScene d(rig() + "," +
                    piece(kObstacles, std::string(R"({"type": "RigidBody2D", "body_type": ")") +
                                          c.type + R"(", "freeze_rotation": )" +
                                          (c.freeze ? "true" : "false") + "}"),
                kNoGravity);
    ASSERT_TRUE(d);
    auto& body = d.get<RigidBody2D>("piece");
    d.press({0, 0});
    d.frame();
    EXPECT_EQ(body.body_type(), BodyType::Kinematic);
    EXPECT_TRUE(body.freeze_rotation());
    d.move({-2, 1});
    d.frame();
    d.release();
    d.frame();
    EXPECT_EQ(body.body_type(), c.expected);
    EXPECT_EQ(body.freeze_rotation(), c.freeze);
    expect_near(d.pos("piece"), {-2, 1, 0}, kNear);
  }
}

TEST(KinematicDrag, TintsTheRendererNamedInSpriteRend) {
  DragScene d(rig() + "," + piece(kObstacles + R"(, "sprite_rend": "marker")") + "," + wall() +
                  R"(, {"name": "marker", "position": [0, 4],
                        "components": [{"type": "SpriteRenderer"}]})",
              kNoGravity);
  ASSERT_TRUE(d);
  d.press({0, 0});
  d.frame();
  d.move({3.2f, 0});
  d.frame();
  EXPECT_EQ(d.get<SpriteRenderer>("marker").color(), kRed);
  EXPECT_EQ(d.get<SpriteRenderer>("piece").color(), kWhite);
  d.release();
  d.frame();
  EXPECT_EQ(d.get<SpriteRenderer>("marker").color(), kWhite);
}

// Without a collider the manager cannot pick the body, but code can still drag it; without a
// sprite renderer the drag and the return work and nothing is tinted. One warning each.
TEST(KinematicDrag, WithoutColliderOrSpriteRenderer) {
  DragScene d(rig() + "," + R"({"name": "ghost", "components": [
                  {"type": "RigidBody2D"}, {"type": "SpriteRenderer"},
                  {"type": "_2D_Kinematic_Drag", "collide_layers": ["Obstacles"]}]},)" +
                  box("plain", "[-3, 0]",
                      R"({"type": "RigidBody2D"},
                         {"type": "_2D_Kinematic_Drag", "collide_layers": ["Obstacles"]})") +
                  "," + wall(),
              kNoGravity);
  ASSERT_TRUE(d);
  d.frame();
  auto& ghost = d.get<_2D_Kinematic_Drag>("ghost");
  d.press({0, 0});
  d.frame();
  EXPECT_EQ(d.manager().dragged(), nullptr);
  d.release();
  d.frame();
  ghost.Start_Drag({1, 1}, nullptr);
  ghost.Update_Drag({2.5f, 2});
  d.frame();
  expect_near(d.pos("ghost"), {1.5f, 1, 0}, kNear);
  EXPECT_FALSE(ghost.collided());
  ghost.Stop_Drag();
  EXPECT_FALSE(d.get<RigidBody2D>("ghost").is_kinematic());

  d.press({-3, 0});
  d.frame();
  d.move({3.2f, 0});
  d.frames(2);
  EXPECT_TRUE(d.get<_2D_Kinematic_Drag>("plain").collided());
  d.release();
  d.frame();
  expect_near(d.pos("plain"), {-3, 0, 0}, kNear);

  EXPECT_EQ(d.problems(),
            (std::vector<std::string>{
                "ghost: _2D_Kinematic_Drag has no Collider2D on its object: the drag manager "
                "cannot pick it and it sees no obstacles",
                "plain: _2D_Kinematic_Drag has no SpriteRenderer to tint (sprite_rend is none and "
                "its object has none); touching an obstacle shows no colour"}));
}

// Code that drives a draggable itself: a second start without a stop keeps the flags saved at
// the first (saving again would save the drag's own flags), and a stop or an update outside a
// drag changes nothing.
TEST(Draggables, StartTwiceThenStopGivesBackTheFirstFlags) {
  DragScene d(rig() + "," + piece(kObstacles, R"({"type": "RigidBody2D", "body_type": "Static"})") +
                  R"(, {"name": "bar", "position": [0, 3], "components": [
                       {"type": "RigidBody2D", "body_type": "Kinematic", "freeze_rotation": true},
                       {"type": "BoxCollider2D", "size": [2, 0.4]}, {"type": "HingeJoint2D"},
                       {"type": "_2D_Hinge_Drag"}]})",
              kNoGravity);
  ASSERT_TRUE(d);
  d.frame();
  std::vector<_2D_IDraggable*> draggables{&d.get<_2D_IDraggable>("piece"),
                                          &d.get<_2D_IDraggable>("bar")};
  for (_2D_IDraggable* drag : draggables) {
    SCOPED_TRACE(drag->object().name());
    auto& body = *drag->object().get_component<RigidBody2D>();
    const BodyType type = body.body_type();
    const bool frozen = body.freeze_rotation();
    const Vec3 at = drag->transform().position();
    drag->Stop_Drag();
    drag->Update_Drag({5, 5});
    EXPECT_EQ(body.body_type(), type);
    expect_near(drag->transform().position(), at, kNear);
    drag->Start_Drag(at.xy(), &d.drag_body());
    drag->Start_Drag(at.xy(), &d.drag_body());
    EXPECT_NE(body.body_type(), type);
    drag->Stop_Drag();
    EXPECT_EQ(body.body_type(), type);
    EXPECT_EQ(body.freeze_rotation(), frozen);
  }
  EXPECT_TRUE(d.problems().empty());
}

}  // namespace
}  // namespace p2d::drag::test
