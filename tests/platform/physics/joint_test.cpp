// Hinge joints over Box2D: holding two anchors together, anchors in local coordinates, enable and
// disable, the world as the connected body, and bad or vanishing connections.
#include "test_support.h"

#include "platform/physics/box_collider_2d.h"
#include "platform/physics/hinge_joint_2d.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body_2d.h"
#include "platform/scene/scene.h"

#include <gtest/gtest.h>

#include <string>

namespace p2d {
namespace {

constexpr float kDt = testing::kFixedStep;  // one physics step
using testing::step_physics;

RigidBody2D& body(Scene& s, const std::string& name, Vec2 pos, BodyType type = BodyType::Dynamic) {
  SceneObject& o = s.create_object(name);
  o.transform().set_position(Vec3(pos, 0));
  auto* rb = o.add_component<RigidBody2D>();
  rb->set_body_type(type);
  o.add_component<BoxCollider2D>()->set_size({0.5f, 0.5f});
  return *rb;
}

// A pendulum hung off-centre from a kinematic pivot at (0, 5): its anchor is 2 units left of its
// centre (in world units), whatever the scale and rotation the two objects have.
TEST(physics_joint, KeepsTheAnchorsTogetherInLocalCoordinates) {
  struct Case {
    const char* name;
    float bob_scale;
    Vec2 anchor;
    float pivot_degrees;
    Vec2 connected_anchor;
  } cases[] = {
      {"plain", 1, {-2, 0}, 0, {0, 0}},
      {"scaled bob", 2, {-1, 0}, 0, {0, 0}},
      {"turned pivot, anchor off its centre", 1, {-2, 0}, 90, {0, 0.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    RigidBody2D& pivot =
        body(s, "pivot", {c.pivot_degrees == 0 ? 0 : 0.5f, 5}, BodyType::Kinematic);
    pivot.transform().set_euler_degrees({0, 0, c.pivot_degrees});
    RigidBody2D& bob = body(s, "bob", {2, 5});
    bob.transform().set_local_scale({c.bob_scale, c.bob_scale, 1});
    auto* hinge = bob.object().add_component<HingeJoint2D>();
    hinge->set_connected_body(&pivot);
    hinge->set_anchor(c.anchor);
    hinge->set_connected_anchor(c.connected_anchor);
    s.physics().sync();
    ASSERT_TRUE(hinge->is_active());
    EXPECT_NEAR(hinge->world_anchor().x, 0, 1e-4f);
    EXPECT_NEAR(hinge->world_anchor().y, 5, 1e-4f);
    float lowest = 5;
    for (int i = 0; i < 60; ++i) {
      step_physics(s, 1);
      EXPECT_LT(distance(hinge->world_anchor(), hinge->world_connected_anchor()), 0.01f);
      lowest = std::min(lowest, bob.position().y);
    }
    EXPECT_LT(lowest, 3.5f);  // it swung down
    EXPECT_NEAR(distance(bob.position(), {0, 5}), 2, 0.02f);
    // It follows its pivot when the pivot is dragged.
    for (int i = 1; i <= 25; ++i) {
      pivot.move_position({0.04f * static_cast<float>(i) + (c.pivot_degrees == 0 ? 0 : 0.5f), 5});
      step_physics(s, 1);
    }
    EXPECT_LT(distance(hinge->world_anchor(), hinge->world_connected_anchor()), 0.02f);
    EXPECT_NEAR(distance(bob.position(), {1, 5}), 2, 0.03f);
  }
}

TEST(physics_joint, DisableReleasesAndEnableRebuildsFromTheSettings) {
  Scene s;
  RigidBody2D& bob = body(s, "bob", {2, 5});
  auto* hinge = bob.object().add_component<HingeJoint2D>();
  hinge->set_anchor({-2, 0});
  hinge->set_connected_anchor({0, 5});  // a world point
  step_physics(s, 30);
  EXPECT_NEAR(distance(bob.position(), {0, 5}), 2, 0.02f);
  hinge->set_enabled(false);
  EXPECT_FALSE(hinge->is_active());
  step_physics(s, 30);
  EXPECT_GT(distance(bob.position(), {0, 5}), 3);  // it fell free
  // Back where it hung, the rebuilt joint holds it again at the same anchors.
  bob.transform().set_position({2, 5, 0});
  bob.transform().set_euler_degrees({0, 0, 0});
  bob.set_velocity({0, 0});
  bob.set_angular_velocity(0);
  hinge->set_enabled(true);
  step_physics(s, 60);
  EXPECT_TRUE(hinge->is_active());
  EXPECT_NEAR(distance(bob.position(), {0, 5}), 2, 0.02f);
  EXPECT_NEAR(hinge->world_connected_anchor().x, 0, 1e-4f);
  EXPECT_NEAR(hinge->world_connected_anchor().y, 5, 1e-4f);
}

TEST(physics_joint, ConnectedToItsOwnBodyWarnsOnceAndHoldsNothing) {
  Scene s;
  RigidBody2D& bob = body(s, "bob", {0, 5});
  auto* hinge = bob.object().add_component<HingeJoint2D>();
  hinge->set_connected_body(&bob);
  step_physics(s, 30);
  hinge->set_anchor({1, 0});  // rebuilt with the same problem
  step_physics(s, 30);
  EXPECT_FALSE(hinge->is_active());
  EXPECT_LT(bob.position().y, 0);
  std::size_t warnings = 0;
  for (const LogEntry& e : s.log().entries()) {
    warnings += e.level == LogLevel::Warning && e.text.find("bob") != std::string::npos;
  }
  EXPECT_EQ(warnings, 1u);
}

// The body it hung from is gone: the bob falls instead of being pinned to some world point.
TEST(physics_joint, ConnectedBodyDestroyedReleasesTheJoint) {
  for (BodyType pivot_type : {BodyType::Kinematic, BodyType::Dynamic}) {
    SCOPED_TRACE(static_cast<int>(pivot_type));
    Scene s;
    RigidBody2D& pivot = body(s, "pivot", {0, 5}, pivot_type);
    RigidBody2D& bob = body(s, "bob", {2, 5});
    auto* hinge = bob.object().add_component<HingeJoint2D>();
    hinge->set_connected_body(&pivot);
    hinge->set_anchor({-2, 0});
    step_physics(s, 5);
    ASSERT_TRUE(hinge->is_active());
    s.destroy(pivot.object());
    step_physics(s, 10);
    EXPECT_FALSE(hinge->is_active());
    EXPECT_EQ(hinge->connected_body(), nullptr);
    // Free fall: gravity alone changes its velocity.
    const Vec2 v0 = bob.velocity();
    step_physics(s, 10);
    EXPECT_NEAR(bob.velocity().x, v0.x, 1e-4f);
    EXPECT_NEAR(bob.velocity().y - v0.y, -9.81f * kDt * 10, 1e-3f);
  }
}

// A hinge with limits stays within them when other bodies come and go in the scene.
TEST(physics_joint, LimitsHoldWhileTheSceneChanges) {
  Scene s;
  RigidBody2D& bob = body(s, "bob", {2, 5});
  auto* hinge = bob.object().add_component<HingeJoint2D>();
  hinge->set_anchor({-2, 0});
  hinge->set_connected_anchor({0, 5});
  hinge->set_limits(true, -10, 10);
  step_physics(s, 100);
  EXPECT_NEAR(bob.rotation(), -10, 2);
  body(s, "newcomer", {10, 0});
  step_physics(s, 100);
  EXPECT_NEAR(bob.rotation(), -10, 2);
}

}  // namespace
}  // namespace p2d
