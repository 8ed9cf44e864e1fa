// _2D_Throw_Object in real scenes over Box2D: the launch velocity that a throw gives, GetForce
// and the direction following the object's rotation, Reset and Save_Pos, and bodies without a
// usable mass or without a rigid body at all.
#include "test_support.h"
#include "throw_scene.h"

#include "platform/physics/rigid_body_2d.h"

#include <cmath>

namespace p2d::throwing::test {
namespace {

using testing::component_at;
using testing::log_problems;

constexpr float kG = 9.81f;

TEST(ThrowObject, ThrowLaunchesAlongTheUpAxisAtForceOverMassTimesTheStep) {
  struct Case {
    const char* what;
    float force, mass, rotation;
    Vec2 up;
  } cases[] = {
      {"throwForce 0 only releases the body", 0, 1, 0, {0, 1}},
      {"straight up", 300, 1, 0, {0, 1}},
      {"three times heavier, a third of the speed", 300, 3, 0, {0, 1}},
      {"turned a quarter left: along -x", 300, 1, 90, {-1, 0}},
      {"turned 45 degrees right", 500, 2, -45, {0.70710678f, 0.70710678f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto scene = load(ball(0, 0, c.rotation, c.force, R"(, "mass": )" + std::to_string(c.mass)),
                      "[0, -9.81]");
    ASSERT_TRUE(scene);
    auto& thrower = component_at<_2D_Throw_Object>(*scene, "ball");
    scene->frame(0);  // start
    EXPECT_NEAR(thrower.GetForce(), c.force / c.mass, 1e-3f);
    const Vec2 dir = thrower.GetDircetion();
    EXPECT_NEAR(dir.x, c.up.x, 1e-5f);
    EXPECT_NEAR(dir.y, c.up.y, 1e-5f);

    thrower.Throw();
    RigidBody2D* body = thrower.rigid_body();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->body_type(), BodyType::Dynamic);
    scene->frame(kStep);  // one physics step: the force acts for exactly that step
    const Vec2 launch = c.up * (c.force / c.mass * kStep);
    const Vec2 expected = launch + Vec2{0, -kG * kStep};
    EXPECT_NEAR(body->velocity().x, expected.x, 1e-4f);
    EXPECT_NEAR(body->velocity().y, expected.y, 1e-4f);
    // The force lasts one step only: the next one adds gravity alone.
    scene->frame(kStep);
    EXPECT_NEAR(body->velocity().x, expected.x, 1e-4f);
    EXPECT_NEAR(body->velocity().y, expected.y - kG * kStep, 1e-4f);
    EXPECT_EQ(log_problems(*scene).size(), 0u);
  }
}

TEST(ThrowObject, ResetPutsTheBodyBackMotionlessButLeavesItDynamic) {
  auto scene = load(ball(1, 2, 30, 400), "[0, -9.81]");
  ASSERT_TRUE(scene);
  auto& thrower = component_at<_2D_Throw_Object>(*scene, "ball");
  Transform& t = thrower.transform();
  scene->frame(0);
  EXPECT_EQ(thrower.saved_position(), (Vec3{1, 2, 0}));
  EXPECT_NEAR(thrower.saved_rotation().z, 30, 1e-3f);

  t.set_up({1, 1, 0});  // aimed, as the controller does
  thrower.Throw();
  for (int i = 0; i < 30; ++i) scene->frame(kStep);
  RigidBody2D& body = *thrower.rigid_body();
  body.set_angular_velocity(200);
  ASSERT_GT(distance(t.position().xy(), {1, 2}), 1.0f);

  thrower.Reset();
  EXPECT_NEAR(t.position().x, 1, 1e-5f);
  EXPECT_NEAR(t.position().y, 2, 1e-5f);
  EXPECT_NEAR(t.euler_degrees().z, 30, 1e-3f);
  EXPECT_EQ(body.velocity(), (Vec2{0, 0}));
  EXPECT_EQ(body.angular_velocity(), 0.0f);
  EXPECT_EQ(body.body_type(), BodyType::Dynamic);
  // The body itself was moved: the next step starts from the saved pose, and falls.
  scene->frame(kStep);
  EXPECT_NEAR(body.position().x, 1, 1e-4f);
  EXPECT_LT(body.position().y, 2.0f);
  EXPECT_GT(body.position().y, 2.0f - 0.01f);

  // Save_Pos takes a new pose to come back to.
  t.set_position({-3, 0.5f, 0});
  t.set_euler_degrees({0, 0, 100});
  thrower.Save_Pos();
  for (int i = 0; i < 10; ++i) scene->frame(kStep);
  thrower.Reset();
  EXPECT_NEAR(t.position().x, -3, 1e-5f);
  EXPECT_NEAR(t.position().y, 0.5f, 1e-5f);
  EXPECT_NEAR(t.euler_degrees().z, 100, 1e-3f);

  // A throw and a reset before the next step: the throw is taken back.
  thrower.Throw();
  thrower.Reset();
  scene->frame(kStep);
  EXPECT_NEAR(body.velocity().x, 0, 1e-6f);
  EXPECT_NEAR(body.velocity().y, -9.81f * kStep, 1e-4f);  // gravity alone
  EXPECT_EQ(log_problems(*scene).size(), 0u);
}

TEST(ThrowObject, MassZeroAndAMissingBodyGiveFiniteValues) {
  // The engine simulates a mass of 0 as 1e-4 (and warns once); GetForce divides by that same
  // mass, so the preview starts from the speed the throw really gives.
  {
    auto scene = load(ball(0, 0, -90, 0.01f, R"(, "mass": 0)") + ",\n" + trajectory());
    ASSERT_TRUE(scene);
    auto& thrower = component_at<_2D_Throw_Object>(*scene, "ball");
    auto& line = component_at<_2D_Line_Trajectory>(*scene, "trajectory");
    scene->frame(0);
    EXPECT_NEAR(thrower.GetForce(), 0.01f / 1e-4f, 1e-2f);
    line.Update_Values();
    line.Show();
    scene->frame(kStep);
    ASSERT_EQ(line.path_line()->vertex_count(), 14);
    EXPECT_NEAR(line.path_line()->position(13).x, 14, 1e-3f);
    thrower.Throw();
    scene->frame(kStep);
    EXPECT_NEAR(thrower.rigid_body()->velocity().x, 0.01f / 1e-4f * kStep, 1e-3f);
    EXPECT_EQ(scene->log().count("ball: mass at or below 0 becomes 0.0001"), 1u);
  }
  {
    auto scene = load(ball(2, 1, 0, 300) + ",\n" + trajectory());
    ASSERT_TRUE(scene);
    auto& thrower = component_at<_2D_Throw_Object>(*scene, "ball");
    auto& line = component_at<_2D_Line_Trajectory>(*scene, "trajectory");
    scene->frame(0);
    scene->destroy(*thrower.rigid_body());
    EXPECT_EQ(thrower.GetForce(), 0.0f);
    thrower.Throw();
    line.Update_Values();
    line.Show();
    for (int i = 0; i < 5; ++i) scene->frame(kStep);
    // No speed: every vertex at the launch point.
    ASSERT_EQ(line.path_line()->vertex_count(), 14);
    for (const Vec3& p : line.path_line()->positions()) EXPECT_EQ(p, (Vec3{2, 1, 0}));
    thrower.transform().set_position({5, 5, 0});
    thrower.Reset();
    EXPECT_EQ(thrower.transform().position(), (Vec3{2, 1, 0}));
    EXPECT_EQ(scene->log().count(
                  "ball: _2D_Throw_Object has no RigidBody2D on its object; it cannot be thrown "
                  "(GetForce gives 0, Reset moves the object only)"),
              1u);
    EXPECT_EQ(log_problems(*scene).size(), 1u);
  }
  {
    // An infinite force cannot reach Box2D: the throw only releases the body.
    auto scene = load(R"({"name": "ball", "components": [
                           {"type": "_2D_Throw_Object", "throwForce": "Infinity"},
                           {"type": "RigidBody2D", "body_type": "Kinematic"}]},)" +
                      trajectory());
    ASSERT_TRUE(scene);
    auto& thrower = component_at<_2D_Throw_Object>(*scene, "ball");
    auto& line = component_at<_2D_Line_Trajectory>(*scene, "trajectory");
    scene->frame(0);
    EXPECT_EQ(thrower.GetForce(), 0.0f);
    line.Update_Values();
    line.Show();
    thrower.Throw();
    for (int i = 0; i < 5; ++i) scene->frame(kStep);
    for (const Vec3& p : line.path_line()->positions()) EXPECT_EQ(p, (Vec3{}));
    EXPECT_EQ(thrower.rigid_body()->body_type(), BodyType::Dynamic);
    EXPECT_TRUE(is_finite(thrower.rigid_body()->velocity()));
    EXPECT_EQ(scene->log().count("ball: throwForce / mass is not finite; GetForce gives 0"), 1u);
    EXPECT_EQ(scene->log().count("ball: throwForce is not finite; the throw adds no force"), 1u);
  }
}

}  // namespace
}  // namespace p2d::throwing::test
