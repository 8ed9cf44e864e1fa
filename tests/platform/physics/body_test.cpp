// Rigid bodies in real scenes over Box2D: gravity, mass, forces, driven moves, transforms set by
// game code, angular velocity, centre of mass and type changes.
#include "test_support.h"

#include "platform/physics/box2d_access.h"
#include "platform/physics/box_collider_2d.h"
#include "platform/physics/circle_collider_2d.h"
#include "platform/physics/effectors_2d.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body_2d.h"
#include "platform/scene/scene.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace p2d {
namespace {

constexpr float kDt = testing::kFixedStep;  // one physics step
using testing::step_physics;

SceneSettings no_gravity() {
  SceneSettings st;
  st.gravity = {0, 0};
  return st;
}

RigidBody2D& box_body(Scene& s, const std::string& name, Vec2 pos,
                      BodyType type = BodyType::Dynamic) {
  SceneObject& o = s.create_object(name);
  o.transform().set_position(Vec3(pos, 0));
  auto* rb = o.add_component<RigidBody2D>();
  rb->set_body_type(type);
  o.add_component<BoxCollider2D>();
  return *rb;
}

// A static 20 x 1 floor whose top is at y = 0.
SceneObject& floor_at_zero(Scene& s) {
  SceneObject& f = s.create_object("floor");
  f.transform().set_position({0, -0.5f, 0});
  f.add_component<BoxCollider2D>()->set_size({20, 1});
  return f;
}

TEST(physics_body, GravityMovesDynamicBodiesByTheirScale) {
  struct Case {
    BodyType type;
    float gravity_scale;
    float fall_per_g;  // drop in units of the free fall of a scale-1 body
  } cases[] = {
      {BodyType::Dynamic, 1, 1},   {BodyType::Dynamic, 2, 2},   {BodyType::Dynamic, 0, 0},
      {BodyType::Dynamic, -1, -1}, {BodyType::Kinematic, 1, 0}, {BodyType::Static, 1, 0},
  };
  // Box2D integrates velocity before position: after n steps the drop is g dt^2 n (n + 1) / 2.
  const int n = 50;
  const float free_fall = 9.81f * kDt * kDt * n * (n + 1) / 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "type " << static_cast<int>(c.type) << " scale " << c.gravity_scale);
    Scene s;
    RigidBody2D& rb = box_body(s, "b", {0, 10}, c.type);
    rb.set_gravity_scale(c.gravity_scale);
    step_physics(s, n);
    EXPECT_NEAR(rb.position().y, 10 - free_fall * c.fall_per_g, 1e-3f);
    EXPECT_NEAR(rb.transform().position().y, rb.position().y, 1e-6f);
    EXPECT_NEAR(rb.velocity().y, -9.81f * kDt * n * c.fall_per_g, 1e-3f);
  }
}

// Box2D replaces a set mass by one computed from the fixtures after fixture, type and rotation
// changes; the body must keep the designer's mass, which a force shows: dv = F / m * dt.
TEST(physics_body, KeepsItsMassThroughChangesThatMakeBox2DRecomputeIt) {
  struct Case {
    const char* name;
    std::function<void(Scene&, RigidBody2D&)> change;
  } cases[] = {
      {"nothing", [](Scene&, RigidBody2D&) {}},
      {"collider added",
       [](Scene&, RigidBody2D& rb) { rb.object().add_component<CircleCollider2D>(); }},
      {"collider on a child added",
       [](Scene& s, RigidBody2D& rb) {
         SceneObject& c = s.create_object("child", &rb.object());
         c.transform().set_local_position({3, 0, 0});
         c.add_component<BoxCollider2D>()->set_size({2, 2});
       }},
      {"collider removed",
       [](Scene& s, RigidBody2D& rb) { s.destroy(*rb.object().get_component<Collider2D>()); }},
      {"collider resized",
       [](Scene&, RigidBody2D& rb) {
         rb.object().get_component<BoxCollider2D>()->set_size({3, 0.5f});
       }},
      {"kinematic and back",
       [](Scene&, RigidBody2D& rb) {
         rb.set_kinematic(true);
         rb.set_kinematic(false);
       }},
      {"static and back",
       [](Scene&, RigidBody2D& rb) {
         rb.set_body_type(BodyType::Static);
         rb.set_body_type(BodyType::Dynamic);
       }},
      {"rotation frozen", [](Scene&, RigidBody2D& rb) { rb.set_freeze_rotation(true); }},
      {"rotation frozen and freed",
       [](Scene&, RigidBody2D& rb) {
         rb.set_freeze_rotation(true);
         rb.set_freeze_rotation(false);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s(no_gravity());
    RigidBody2D& rb = box_body(s, "b", {0, 0});
    rb.set_mass(3);
    c.change(s, rb);
    s.physics().sync();
    rb.add_force({6, -1.5f});
    step_physics(s, 1);
    EXPECT_NEAR(rb.velocity().x, 6.0f / 3 * kDt, 1e-6f);
    EXPECT_NEAR(rb.velocity().y, -1.5f / 3 * kDt, 1e-6f);
    // The force lasts one step.
    step_physics(s, 1);
    EXPECT_NEAR(rb.velocity().x, 6.0f / 3 * kDt, 1e-6f);
  }
}

TEST(physics_body, MassAtOrBelowZeroBecomesTinyWithOneWarning) {
  for (float mass : {0.0f, -5.0f}) {
    SCOPED_TRACE(mass);
    Scene s(no_gravity());
    RigidBody2D& rb = box_body(s, "light", {0, 0});
    rb.set_mass(mass);
    rb.set_mass(mass);
    EXPECT_FLOAT_EQ(rb.mass(), 1e-4f);
    std::size_t warnings = 0;
    for (const LogEntry& e : s.log().entries()) {
      if (e.level == LogLevel::Warning && e.text.find("light") != std::string::npos) ++warnings;
    }
    EXPECT_EQ(warnings, 1u);
    rb.add_force({0.5e-4f, 0});
    step_physics(s, 1);
    EXPECT_NEAR(rb.velocity().x, 0.5f * kDt, 1e-5f);
  }
}

TEST(physics_body, MovePositionArrivesInTheNextStep) {
  struct Case {
    const char* name;
    BodyType type;
    float linear_damping;
    Vec2 target;
  } cases[] = {
      {"kinematic", BodyType::Kinematic, 0, {0.5f, 0.3f}},
      {"dynamic under gravity", BodyType::Dynamic, 0, {1, 0.5f}},
      {"dynamic with damping", BodyType::Dynamic, 3, {-0.4f, 0.8f}},
      {"kinematic, 10 units", BodyType::Kinematic, 0, {10, 0}},
      {"dynamic, 7.6 units", BodyType::Dynamic, 0, {-7, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    RigidBody2D& rb = box_body(s, "mover", {0, 0}, c.type);
    rb.set_linear_damping(c.linear_damping);
    rb.move_position(c.target);
    step_physics(s, 1);
    EXPECT_NEAR(rb.position().x, c.target.x, 1e-4f);
    EXPECT_NEAR(rb.position().y, c.target.y, 1e-4f);
    EXPECT_NEAR(rb.transform().position().x, c.target.x, 1e-4f);
    EXPECT_NEAR(rb.transform().position().y, c.target.y, 1e-4f);
    // A kinematic body stops where it was sent.
    if (c.type == BodyType::Kinematic) {
      step_physics(s, 5);
      EXPECT_NEAR(rb.position().x, c.target.x, 1e-4f);
      EXPECT_NEAR(rb.position().y, c.target.y, 1e-4f);
    }
  }
}

TEST(physics_body, MovePositionPushesWhatItMeets) {
  Scene s(no_gravity());
  RigidBody2D& pusher = box_body(s, "pusher", {0, 0}, BodyType::Kinematic);
  RigidBody2D& box = box_body(s, "box", {1.5f, 0});
  // 5 units per second for 0.6 s: the pusher reaches the box after 0.1 s.
  for (int i = 1; i <= 30; ++i) {
    pusher.move_position({0.1f * static_cast<float>(i), 0});
    step_physics(s, 1);
  }
  EXPECT_NEAR(pusher.position().x, 3, 1e-4f);
  EXPECT_GT(box.velocity().x, 4);
  EXPECT_GT(box.position().x - pusher.position().x, 0.95f);
}

TEST(physics_body, SettingTheTransformMovesTheBodyAtOnceAndWakesIt) {
  Scene s;
  floor_at_zero(s);
  RigidBody2D& rb = box_body(s, "box", {0, 0.5f});
  for (int i = 0; i < 300 && rb.is_awake(); ++i) step_physics(s, 1);
  ASSERT_FALSE(rb.is_awake());

  rb.transform().set_position({5, 3, 0});
  const RayHit2D hit = s.physics().raycast({5, 10}, {0, -1});
  EXPECT_EQ(hit.collider.get(), rb.object().get_component<Collider2D>());
  EXPECT_NEAR(hit.point.y, 3.5f, 1e-4f);
  step_physics(s, 10);
  EXPECT_LT(rb.position().y, 2.9f);
  EXPECT_NEAR(rb.position().x, 5, 1e-4f);
}

TEST(physics_body, AngularVelocityIsInDegreesPerSecond) {
  Scene s(no_gravity());
  RigidBody2D& rb = box_body(s, "spinner", {0, 0});
  rb.set_angular_velocity(90);
  step_physics(s, 50);
  EXPECT_NEAR(rb.angular_velocity(), 90, 1e-3f);
  EXPECT_NEAR(rb.rotation(), 90, 0.01f);
  EXPECT_NEAR(rb.transform().euler_degrees().z, 90, 0.01f);
}

TEST(physics_body, CentreOfMassFollowsTheColliders) {
  Scene s(no_gravity());
  SceneObject& o = s.create_object("b");
  o.transform().set_position({2, 3, 0});
  o.transform().set_euler_degrees({0, 0, 90});
  o.transform().set_local_scale({2, 2, 1});
  auto* rb = o.add_component<RigidBody2D>();
  auto* circle = o.add_component<CircleCollider2D>();
  circle->set_offset({1, 0});
  s.physics().sync();
  EXPECT_NEAR(rb->center_of_mass().x, 1, 1e-5f);
  EXPECT_NEAR(rb->center_of_mass().y, 0, 1e-5f);
  // Local (1, 0) scaled by 2 and turned by 90 degrees.
  EXPECT_NEAR(rb->world_center_of_mass().x, 2, 1e-5f);
  EXPECT_NEAR(rb->world_center_of_mass().y, 5, 1e-5f);

  // A second, equal circle at local (-1, 2) puts the centre half-way.
  SceneObject& child = s.create_object("c", &o);
  child.transform().set_local_position({-1, 2, 0});
  child.add_component<CircleCollider2D>();
  s.physics().sync();
  EXPECT_NEAR(rb->center_of_mass().x, 0, 1e-5f);
  EXPECT_NEAR(rb->center_of_mass().y, 1, 1e-5f);
}

TEST(physics_body, MadeKinematicInFlightStops) {
  Scene s;
  RigidBody2D& rb = box_body(s, "b", {0, 10});
  rb.set_velocity({3, 0});
  step_physics(s, 20);
  rb.set_kinematic(true);
  const Vec2 at = rb.position();
  step_physics(s, 20);
  EXPECT_EQ(rb.position(), at);
  EXPECT_EQ(rb.velocity(), Vec2(0, 0));
}

}  // namespace
}  // namespace p2d

namespace p2d {
namespace {

// The step in which a body falls asleep still moves it: its object shows where the physics left
// it, not the pose of the step before.
TEST(physics_body, ABodyThatFallsAsleepShowsItsLastPose) {
  Scene s;
  floor_at_zero(s);
  RigidBody2D& box = box_body(s, "box", {0.3f, 2});
  box.object().transform().set_euler_degrees({0, 0, 10});
  int steps = 0;
  while (box.is_awake() && steps < 2000) {
    step_physics(s, 1);
    ++steps;
  }
  ASSERT_FALSE(box.is_awake());
  const b2Vec2 p = Box2DAccess::body(box)->GetPosition();
  EXPECT_EQ(box.object().transform().position().x, p.x);
  EXPECT_EQ(box.object().transform().position().y, p.y);
}

// A body whose numbers stop being finite (here a NaN velocity put into Box2D directly, as a
// simulation that blows up leaves one) is reported once, put back where it last stood and taken
// out: the transform never sees the NaN, and what it rested on no longer touches it.
TEST(physics_body, ABodyThatLeavesTheFiniteNumbersIsTakenOutWhereItLastStood) {
  Scene s;
  SceneObject& floor = floor_at_zero(s);
  RigidBody2D& ball = box_body(s, "ball", {0, 0.5f});
  // On a floor of its own: a body that blows up drags along the bodies solved with it.
  SceneObject& shelf = s.create_object("shelf");
  shelf.transform().set_position({30, -0.5f, 0});
  shelf.add_component<BoxCollider2D>()->set_size({4, 1});
  RigidBody2D& other = box_body(s, "other", {30, 0.5f});
  step_physics(s, 20);
  const Vec3 stood = ball.transform().position();
  Box2DAccess::body(ball)->SetLinearVelocity(b2Vec2(std::nanf(""), 0));
  step_physics(s, 20);
  EXPECT_TRUE(ball.taken_out());
  EXPECT_FALSE(ball.is_awake());
  EXPECT_EQ(ball.transform().position(), stood);
  EXPECT_EQ(ball.velocity(), Vec2{});
  EXPECT_EQ(s.log().count("ball: RigidBody2D left the finite numbers (its position, angle or "
                          "velocity); it is put back where it last stood and taken out of the "
                          "simulation"),
            1u);
  // Out of the broad phase: a ray down through it meets the floor.
  EXPECT_EQ(s.physics().raycast({0, 5}, {0, -1}).object.get(), &floor);
  // The floor it stood on, which Box2D's solver left at 0 x NaN, is back in place; the others
  // go on as before.
  EXPECT_NEAR(s.physics().raycast({-3, 5}, {0, -1}).point.y, 0, 1e-5f);
  EXPECT_FALSE(other.taken_out());
  // Enabled again, it is simulated again from where it stands.
  ball.set_enabled(false);
  ball.set_enabled(true);
  step_physics(s, 5);
  EXPECT_FALSE(ball.taken_out());
  EXPECT_TRUE(is_finite(ball.transform().position()));

  // Found by the soak: a force zone on a body taken out asked Box2D for the zone's box in the
  // search tree, where a disabled body has none, and Box2D aborted.
  SceneObject& zone = s.create_object("zone");
  zone.transform().set_position({-5, 0.5f, 0});
  auto* zone_body = zone.add_component<RigidBody2D>();
  zone.add_component<BoxCollider2D>()->set_used_by_effector(true);
  zone.add_component<ForceZone2D>();
  step_physics(s, 1);
  Box2DAccess::body(*zone_body)->SetLinearVelocity(b2Vec2(std::nanf(""), 0));
  step_physics(s, 5);
  EXPECT_TRUE(zone_body->taken_out());
}

}  // namespace
}  // namespace p2d
