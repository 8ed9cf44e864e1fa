// Colliders in real scenes over Box2D: each shape, offsets, attachment to bodies, changes made
// while the game runs, invalid shapes, and physics materials.
#include "test_support.h"

#include "platform/physics/box_collider_2d.h"
#include "platform/physics/circle_collider_2d.h"
#include "platform/physics/edge_collider_2d.h"
#include "platform/physics/physics.h"
#include "platform/physics/polygon_collider_2d.h"
#include "platform/physics/rigid_body_2d.h"
#include "platform/physics/world_shapes.h"
#include "platform/scene/scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace p2d {
namespace {

using testing::kNaN;
using testing::step_physics;

// The scene owns the object and its components, so the returned reference is good only while the
// scene and the body live. Each body made here is called "ball", so a warning about one can't be
// told from a warning about another by name.
RigidBody2D& ball(Scene& s, Vec2 pos, float radius = 0.5f) {
  SceneObject& o = s.create_object("ball");
  o.transform().set_position(Vec3(pos, 0));
  auto* rb = o.add_component<RigidBody2D>();
  o.add_component<CircleCollider2D>()->set_radius(radius);
  return *rb;
}

// Counts warnings over the whole log of the scene, so a later call includes what an earlier one
// counted. The name is matched as a substring: an object whose name occurs inside another's name
// or in ordinary message text would be miscounted. The const_cast serves to reach log(); the
// entries are just read.
std::size_t warnings_naming(const Scene& s, const std::string& name) {
  std::size_t n = 0;
  for (const LogEntry& e : const_cast<Scene&>(s).log().entries()) {
    if (e.level == LogLevel::Warning && e.text.find(name) != std::string::npos) ++n;
  }
  return n;
}

// Each shape, as a static collider whose top is at y = 0 where the ball falls (x = 0).
TEST(physics_collider, EveryShapeStopsAFallingBall) {
  // build receives a fresh object named "ground" at the origin and may move or scale it, as long
  // as the surface under x = 0 ends up at y = 0.
  struct Case {
    const char* name;
    std::function<void(SceneObject&)> build;
  } cases[] = {
      {"box",
       [](SceneObject& o) {
         o.transform().set_position({0, -0.5f, 0});
         o.add_component<BoxCollider2D>()->set_size({6, 1});
       }},
      {"box with offset",
       [](SceneObject& o) {
         // The offset brings the box back under the ball: -3 + 3 = 0 in x, and its top is at -0.5
         // + 0.5 = 0. Were the offset ignored, the box would cover x from -4 to -2 and the ball
         // would miss it.
         o.transform().set_position({-3, 0, 0});
         auto* b = o.add_component<BoxCollider2D>();
         b->set_size({2, 1});
         b->set_offset({3, -0.5f});
       }},
      {"scaled box",
       [](SceneObject& o) {
         // The default 1 x 1 box becomes 3 x 2 through the scale, so a centre at y = -1 puts its
         // top at 0.
         o.transform().set_position({0, -1, 0});
         o.transform().set_local_scale({3, 2, 1});
         o.add_component<BoxCollider2D>();
       }},
      {"circle",
       [](SceneObject& o) {
         o.transform().set_position({0, -3, 0});
         o.add_component<CircleCollider2D>()->set_radius(3);
       }},
      {"open edge chain",
       [](SceneObject& o) {
         // A valley with a flat bottom from x = -2 to 2; the ball has to land on the middle
         // segment, not at a joint.
         o.add_component<EdgeCollider2D>()->set_points(
             std::vector<Vec2>{{-6, 3}, {-2, 0}, {2, 0}, {6, 3}});
       }},
      {"convex polygon",
       [](SceneObject& o) {
         o.add_component<PolygonCollider2D>()->set_points(
             std::vector<Vec2>{{-3, -1}, {3, -1}, {1, 0}, {-1, 0}});
       }},
      {"polygon with a doubled corner",
       [](SceneObject& o) {
         // The corners at x = 1 and x = 1.001 are almost the same point. The polygon must still
         // hold the ball and log no warning, unlike the polygons further down whose points leave
         // no usable area.
         o.add_component<PolygonCollider2D>()->set_points(
             std::vector<Vec2>{{-3, -1}, {3, -1}, {1, 0}, {1.001f, 0}, {-1, 0}});
       }},
      {"concave polygon (a cup)",
       [](SceneObject& o) {
         // Tells a real concave shape from its convex hull: inside the cup the ball rests at 0.5,
         // while a hull filled up to the rims at y = 2 would hold it at 2.5.
         o.add_component<PolygonCollider2D>()->set_points(std::vector<Vec2>{
             {-3, -1}, {3, -1}, {3, 2}, {2, 2}, {2, 0}, {-2, 0}, {-2, 2}, {-3, 2}});
       }},
      {"convex polygon of 12 corners",
       [](SceneObject& o) {
         // Box2D's polygon shape takes 8 vertices by default, so 12 corners can't go into it as
         // they are, even though the outline is convex.
         std::vector<Vec2> pts;
         // Corners at 15, 45, ... degrees: a flat top edge at y = 0.
         const float centre_y = -3 * std::sin(75 * kDegToRad);
         for (int i = 0; i < 12; ++i) {
           // i = 2 and i = 3 give 75 and 105 degrees, which have the same sine. Both corners
           // therefore land at y = 0 and form a flat edge from x = -0.78 to 0.78 for the ball to
           // rest on.
           const float a = (static_cast<float>(i) * 30 + 15) * kDegToRad;
           pts.push_back({3 * std::cos(a), 3 * std::sin(a) + centre_y});
         }
         o.add_component<PolygonCollider2D>()->set_points(pts);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    SceneObject& ground = s.create_object("ground");
    c.build(ground);
    RigidBody2D& b = ball(s, {0, 3});
    // 150 steps of 0.02 s are 3 s. The fall from 3 to 0.5 takes about 0.7 s, and the rest lets the
    // ball settle.
    step_physics(s, 150);
    // The ball's radius above a surface at 0. The tolerance takes in the small gap or overlap that
    // Box2D leaves between resting shapes.
    EXPECT_NEAR(b.position().y, 0.5f, 0.03f);
    EXPECT_NEAR(b.position().x, 0, 0.03f);
    // The shapes in this table are all valid, so a warning here means that one was refused or
    // reported by mistake.
    EXPECT_EQ(warnings_naming(s, "ground"), 0u);
  }
}

// One ball falls on the chain and another is shot at it from below; an edge that collides on one
// side would let one of them through.
TEST(physics_collider, EdgeChainStopsBallsFromBothSides) {
  Scene s;
  SceneObject& ground = s.create_object("ground");
  ground.add_component<EdgeCollider2D>()->set_points(std::vector<Vec2>{{-4, 0}, {0, 0}, {4, 0.5f}});
  RigidBody2D& from_above = ball(s, {-1, 2});
  RigidBody2D& from_below = ball(s, {-2, -3});
  // Fast enough to pass the chain if nothing stopped it: 12 x 12 / (2 x 9.81) is a rise of 7.3
  // units, from -3 to about 4.3.
  from_below.set_velocity({0, 12});
  float highest_below = -10;
  for (int i = 0; i < 150; ++i) {
    step_physics(s, 1);
    // The peak is sampled after each step because the final position alone can't show how high the
    // ball got. The start value of -10 lies below the ball's starting height, so the first sample
    // replaces it.
    highest_below = std::max(highest_below, from_below.position().y);
  }
  EXPECT_NEAR(from_above.position().y, 0.5f, 0.03f);
  // With a radius of 0.5 the ball touches the underside when its centre is at -0.5; the bound
  // allows 0.05 of penetration.
  EXPECT_LT(highest_below, -0.45f);
  EXPECT_LT(from_below.position().y, -1);  // fell back after hitting the underside
}

TEST(physics_collider, ColliderOnAChildBelongsToTheNearestBody) {
  Scene s;
  SceneObject& parent = s.create_object("parent");
  parent.transform().set_position({0, 10, 0});
  auto* rb = parent.add_component<RigidBody2D>();
  parent.add_component<BoxCollider2D>();
  SceneObject& child = s.create_object("child", &parent);
  child.transform().set_local_position({2, 0, 0});
  auto* child_box = child.add_component<BoxCollider2D>();
  // Without a body above it, a collider is static.
  SceneObject& plain = s.create_object("plain");
  // The parent "plain" has no body, so the search up the hierarchy finds none and the collider
  // must stay static, though it is a child like the other one.
  SceneObject& loose = s.create_object("loose", &plain);
  loose.transform().set_local_position({10, 10, 0});
  auto* loose_box = loose.add_component<BoxCollider2D>();

  // Attachment is checked before any sync or step: it must be right as soon as the components
  // exist.
  EXPECT_EQ(child_box->attached_body(), rb);
  EXPECT_EQ(loose_box->attached_body(), nullptr);
  s.physics().sync();
  // The boxes are centred at local x = 0 and x = 2, which averages to 1. A value of 0 would mean
  // that the child's box had not joined the body.
  EXPECT_NEAR(rb->center_of_mass().x, 1, 1e-5f);  // two equal boxes
  // 25 steps drop the body by 9.81 x 0.0004 x 25 x 26 / 2 = 1.28, from 10 to about 8.7, which the
  // bound of 9 below relies on.
  step_physics(s, 25);
  const Rect r = child_box->world_bounds();
  // A Rect starts at its lower left corner, so half the width is added to get the centre. The
  // child keeps its distance of 2 from the falling body.
  EXPECT_NEAR(r.x + r.width / 2, 2 + rb->position().x, 1e-4f);
  EXPECT_NEAR(r.y + r.height / 2, rb->position().y, 1e-4f);
  EXPECT_LT(rb->position().y, 9);
  const Rect loose_bounds = loose_box->world_bounds();
  // Still 10 - 0.5 after the same 25 steps: gravity did not move the collider that has no body.
  EXPECT_NEAR(loose_bounds.y, 9.5f, 1e-5f);
  EXPECT_NEAR(loose_bounds.width, 1, 1e-5f);

  // Removing the body leaves the child's collider static where it is.
  s.destroy(*rb);
  // The destroyed body is settled by this sync before the child is asked for its body again.
  s.physics().sync();
  EXPECT_EQ(child_box->attached_body(), nullptr);
  const Rect before = child_box->world_bounds();
  step_physics(s, 10);
  // Compared exactly, since a static collider must not drift at all, not even by a rounding error.
  EXPECT_EQ(child_box->world_bounds(), before);
}

// A box rests on a floor whose top is at 0.5 until it sleeps; then the floor changes so that its
// top moves (to 1.0 unless the case says otherwise), and the box must follow.
TEST(physics_collider, ChangesToAFloorReachTheBodiesRestingOnIt) {
  // build must leave the floor's top at 0.5 and change must move it to top_after. Cases that leave
  // out the last field get 1 from its default initializer.
  struct Case {
    const char* name;
    std::function<void(SceneObject&)> build;
    std::function<void(SceneObject&)> change;
    float top_after = 1;
  } cases[] = {
      {"object moved",
       [](SceneObject& o) {
         o.add_component<BoxCollider2D>()->set_size({20, 1});
       },
       [](SceneObject& o) {
         o.transform().set_position({0, 0.5f, 0});
       }},
      {"static body moved",
       [](SceneObject& o) {
         o.add_component<RigidBody2D>()->set_body_type(BodyType::Static);
         o.add_component<BoxCollider2D>()->set_size({20, 1});
       },
       [](SceneObject& o) {
         o.transform().set_position({0, 0.5f, 0});
       }},
      {"kinematic body moved",
       [](SceneObject& o) {
         o.add_component<RigidBody2D>()->set_kinematic(true);
         o.add_component<BoxCollider2D>()->set_size({20, 1});
       },
       [](SceneObject& o) {
         o.transform().set_position({0, 0.5f, 0});
       }},
      {"box size",
       [](SceneObject& o) {
         o.add_component<BoxCollider2D>()->set_size({20, 1});
       },
       [](SceneObject& o) {
         // The box grows around its centre, so one more unit of height raises the top by half a
         // unit, from 0.5 to 1.
         o.get_component<BoxCollider2D>()->set_size({20, 2});
       }},
      {"offset",
       [](SceneObject& o) {
         o.add_component<BoxCollider2D>()->set_size({20, 1});
       },
       [](SceneObject& o) {
         o.get_component<Collider2D>()->set_offset({0, 0.5f});
       }},
      {"object scale",
       [](SceneObject& o) {
         o.add_component<BoxCollider2D>()->set_size({20, 1});
       },
       [](SceneObject& o) {
         o.transform().set_local_scale({1, 2, 1});
       }},
      {"circle radius",
       [](SceneObject& o) {
         // The top is at -19.5 + 20 = 0.5. The large radius makes the circle almost flat under the
         // box: it falls away by only about 0.006 at the box's edges.
         o.transform().set_position({0, -19.5f, 0});
         o.add_component<CircleCollider2D>()->set_radius(20);
       },
       [](SceneObject& o) { o.get_component<CircleCollider2D>()->set_radius(20.5f); }},
      {"edge points",
       [](SceneObject& o) {
         o.add_component<EdgeCollider2D>()->set_points(std::vector<Vec2>{{-10, 0.5f}, {10, 0.5f}});
       },
       [](SceneObject& o) {
         o.get_component<EdgeCollider2D>()->set_points(std::vector<Vec2>{{-10, 1}, {10, 1}});
       }},
      {"polygon points",
       [](SceneObject& o) {
         o.add_component<PolygonCollider2D>()->set_points(
             std::vector<Vec2>{{-10, -0.5f}, {10, -0.5f}, {10, 0.5f}, {-10, 0.5f}});
       },
       [](SceneObject& o) {
         o.get_component<PolygonCollider2D>()->set_points(
             std::vector<Vec2>{{-10, -0.5f}, {10, -0.5f}, {10, 1}, {-10, 1}});
       }},
      // A static collider made while the box sleeps enters Box2D at the next step.
      {"collider added",
       [](SceneObject& o) {
         o.add_component<BoxCollider2D>()->set_size({20, 1});
       },
       [](SceneObject& o) {
         // The old floor stays and a second one is added half a unit higher. It covers y from 0 to
         // 1 and so overlaps the lower half of the sleeping box, which has to be pushed up onto
         // the new top.
         SceneObject& raised = o.scene().create_object("raised", &o);
         raised.transform().set_local_position({0, 0.5f, 0});
         raised.add_component<BoxCollider2D>()->set_size({20, 1});
       }},
      {"collider on a child of a body, child moved",
       [](SceneObject& o) {
         o.add_component<RigidBody2D>()->set_kinematic(true);
         SceneObject& part = o.scene().create_object("part", &o);
         part.add_component<BoxCollider2D>()->set_size({20, 1});
       },
       [](SceneObject& o) {
         // The body's own transform is left alone; only the child moves, so the change must be
         // noticed on the collider's object and not just on the object with the body.
         o.find_child("part")->transform().set_local_position({0, 0.5f, 0});
       }},
      // Lowered or shrunk from under it: the box must not float.
      {"object moved down",
       [](SceneObject& o) {
         o.add_component<BoxCollider2D>()->set_size({20, 1});
       },
       [](SceneObject& o) {
         o.transform().set_position({0, -0.5f, 0});
       },
       0},
      {"static body moved down",
       [](SceneObject& o) {
         o.add_component<RigidBody2D>()->set_body_type(BodyType::Static);
         o.add_component<BoxCollider2D>()->set_size({20, 1});
       },
       [](SceneObject& o) {
         o.transform().set_position({0, -0.5f, 0});
       },
       0},
      {"kinematic body moved down",
       [](SceneObject& o) {
         o.add_component<RigidBody2D>()->set_kinematic(true);
         o.add_component<BoxCollider2D>()->set_size({20, 1});
       },
       [](SceneObject& o) {
         o.transform().set_position({0, -0.5f, 0});
       },
       0},
      {"box size shrunk",
       [](SceneObject& o) {
         o.add_component<BoxCollider2D>()->set_size({20, 1});
       },
       [](SceneObject& o) {
         // A height of 0.5 around y = 0 puts the top at 0.25, and the box should come to rest at
         // 0.75.
         o.get_component<BoxCollider2D>()->set_size({20, 0.5f});
       },
       0.25f},
      {"circle radius shrunk",
       [](SceneObject& o) {
         o.transform().set_position({0, -19.5f, 0});
         o.add_component<CircleCollider2D>()->set_radius(20);
       },
       [](SceneObject& o) { o.get_component<CircleCollider2D>()->set_radius(19.5f); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    SceneObject& floor = s.create_object("floor");
    c.build(floor);
    SceneObject& box = s.create_object("box");
    box.transform().set_position({0, 1, 0});
    auto* rb = box.add_component<RigidBody2D>();
    box.add_component<BoxCollider2D>();
    // The loop ends as soon as the box sleeps, or after 6 s. An awake box would react to the floor
    // by itself and prove nothing about waking.
    for (int i = 0; i < 300 && rb->is_awake(); ++i) step_physics(s, 1);
    // An ASSERT leaves the whole test, so one case that never falls asleep also skips the cases
    // after it.
    ASSERT_FALSE(rb->is_awake());
    EXPECT_NEAR(rb->position().y, 1, 0.02f);
    c.change(floor);
    // 0.8 s is ample for the largest drop in the table: half a unit takes about 0.32 s.
    step_physics(s, 40);
    EXPECT_NEAR(rb->position().y, c.top_after + 0.5f, 0.02f);
  }
}

// Shapes Box2D would abort on: each is refused with one warning that names the object, even
// while the object keeps moving, and the collider collides with nothing until it is fixed.
TEST(physics_collider, InvalidShapesWarnOnceAndCollideWithNothingUntilFixed) {
  // add_bad puts the faulty collider on an object that already has a body; fix repairs that same
  // collider, or the scale it depends on, without replacing it.
  struct Case {
    const char* name;
    std::function<void(SceneObject&)> add_bad;
    std::function<void(SceneObject&)> fix;
  } cases[] = {
      {"box of size 0",
       [](SceneObject& o) {
         o.add_component<BoxCollider2D>()->set_size({0, 0});
       },
       [](SceneObject& o) {
         o.get_component<BoxCollider2D>()->set_size({4, 1});
       }},
      {"box of negative size",
       [](SceneObject& o) {
         o.add_component<BoxCollider2D>()->set_size({-4, 1});
       },
       [](SceneObject& o) {
         o.get_component<BoxCollider2D>()->set_size({4, 1});
       }},
      {"box of size 1e-4",
       [](SceneObject& o) {
         // Positive, so a test for sizes at or below zero would pass it, yet its corners lie so
         // close together that no polygon is left.
         o.add_component<BoxCollider2D>()->set_size({1e-4f, 1e-4f});
       },
       [](SceneObject& o) {
         o.get_component<BoxCollider2D>()->set_size({4, 1});
       }},
      {"box of zero scale",
       [](SceneObject& o) {
         // The collider's own size is valid; the width becomes 4 x 0 = 0 through the object. The
         // fix changes nothing but the scale, so the shape must be built anew from the transform.
         o.transform().set_local_scale({0, 1, 1});
         o.add_component<BoxCollider2D>()->set_size({4, 1});
       },
       [](SceneObject& o) {
         o.transform().set_local_scale({1, 1, 1});
       }},
      {"circle of radius 0",
       [](SceneObject& o) { o.add_component<CircleCollider2D>()->set_radius(0); },
       [](SceneObject& o) { o.get_component<CircleCollider2D>()->set_radius(1); }},
      {"circle of negative radius",
       [](SceneObject& o) { o.add_component<CircleCollider2D>()->set_radius(-1); },
       [](SceneObject& o) { o.get_component<CircleCollider2D>()->set_radius(1); }},
      {"polygon with a NaN point",
       [](SceneObject& o) {
         // Comparisons with NaN are false, so a check of the form "too small" lets it through; it
         // needs a test of its own.
         o.add_component<PolygonCollider2D>()->set_points(
             std::vector<Vec2>{{-2, -0.5f}, {2, -0.5f}, {kNaN, 0.5f}, {-2, 0.5f}});
       },
       [](SceneObject& o) {
         o.get_component<PolygonCollider2D>()->set_points(
             std::vector<Vec2>{{-2, -0.5f}, {2, -0.5f}, {2, 0.5f}, {-2, 0.5f}});
       }},
      {"concave polygon with a NaN point",
       [](SceneObject& o) {
         // The dent at (0, 0) makes this outline concave, so the NaN must also be caught where
         // polygons are split into convex parts.
         o.add_component<PolygonCollider2D>()->set_points(std::vector<Vec2>{
             {-2, -0.5f}, {2, -0.5f}, {2, 0.5f}, {0, 0}, {kNaN, 0.5f}, {-2, 0.5f}});
       },
       [](SceneObject& o) {
         o.get_component<PolygonCollider2D>()->set_points(
             std::vector<Vec2>{{-2, -0.5f}, {2, -0.5f}, {2, 0.5f}, {0, 0}, {-2, 0.5f}});
       }},
      {"polygon with collinear points",
       [](SceneObject& o) {
         // Four distinct points on one line, with the last going back between the others: the area
         // is zero although no two points coincide.
         o.add_component<PolygonCollider2D>()->set_points(
             std::vector<Vec2>{{-2, 0}, {0, 0}, {2, 0}, {1, 0}});
       },
       [](SceneObject& o) {
         o.get_component<PolygonCollider2D>()->set_points(
             std::vector<Vec2>{{-2, 0}, {2, 0}, {2, 0.5f}, {-2, 0.5f}});
       }},
      {"polygon with points closer than 0.0025",
       [](SceneObject& o) {
         // The sides are 0.002, 0.0022 and 0.0022 long, so every pair of corners is closer than
         // 0.0025 and no triangle is left once close points are merged.
         o.add_component<PolygonCollider2D>()->set_points(
             std::vector<Vec2>{{0, 0}, {0.002f, 0}, {0.001f, 0.002f}});
       },
       [](SceneObject& o) {
         o.get_component<PolygonCollider2D>()->set_points(
             std::vector<Vec2>{{-2, 0}, {2, 0}, {2, 0.5f}, {-2, 0.5f}});
       }},
      {"polygon whose outline crosses itself (a bow tie)",
       [](SceneObject& o) {
         // The second side, from (-2, 0.5) to (2, -0.5), and the closing side, from (-2, -0.5) to
         // (2, 0.5), cross at the origin. The signed areas of the two halves cancel to zero.
         o.add_component<PolygonCollider2D>()->set_points(
             std::vector<Vec2>{{2, 0.5f}, {-2, 0.5f}, {2, -0.5f}, {-2, -0.5f}});
       },
       [](SceneObject& o) {
         o.get_component<PolygonCollider2D>()->set_points(
             std::vector<Vec2>{{-2, 0}, {2, 0}, {2, 0.5f}, {-2, 0.5f}});
       }},
      {"polygon of 2 points",
       [](SceneObject& o) {
         o.add_component<PolygonCollider2D>()->set_points(std::vector<Vec2>{{-2, 0}, {2, 0}});
       },
       [](SceneObject& o) {
         o.get_component<PolygonCollider2D>()->set_points(
             std::vector<Vec2>{{-2, 0}, {2, 0}, {2, 0.5f}, {-2, 0.5f}});
       }},
      {"edge of 1 point",
       [](SceneObject& o) {
         o.add_component<EdgeCollider2D>()->set_points(std::vector<Vec2>{{0, 0}});
       },
       [](SceneObject& o) {
         o.get_component<EdgeCollider2D>()->set_points(std::vector<Vec2>{{-2, 0}, {2, 0}});
       }},
      {"edge of duplicate points",
       [](SceneObject& o) {
         // The first two points are equal and the third is 0.001 away, so three points are given
         // but not one usable segment.
         o.add_component<EdgeCollider2D>()->set_points(
             std::vector<Vec2>{{1, 0}, {1, 0}, {1.001f, 0}});
       },
       [](SceneObject& o) {
         o.get_component<EdgeCollider2D>()->set_points(std::vector<Vec2>{{-2, 0}, {2, 0}});
       }},
      {"edge with a NaN point",
       [](SceneObject& o) {
         o.add_component<EdgeCollider2D>()->set_points(std::vector<Vec2>{{-2, 0}, {kNaN, 0}});
       },
       [](SceneObject& o) {
         o.get_component<EdgeCollider2D>()->set_points(std::vector<Vec2>{{-2, 0}, {2, 0}});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    // The bad collider is on a dynamic body held in place (the case where Box2D's mass
    // computation would abort).
    SceneObject& bad = s.create_object("bad");
    bad.transform().set_position({0, 0, 0});
    auto* holder = bad.add_component<RigidBody2D>();
    // Without gravity, and with rotation frozen, the holder stays where it is put while it has no
    // shape. Its mass is set explicitly, so the body has one even though its only collider is
    // refused.
    holder->set_gravity_scale(0);
    holder->set_freeze_rotation(true);
    holder->set_mass(5);
    c.add_bad(bad);
    RigidBody2D& b = ball(s, {0, 2});
    // In 50 steps a free ball falls about 5 units, from 2 to -3, well past the bound of -1. The
    // same steps give the warning 50 chances to repeat.
    for (int i = 0; i < 50; ++i) {
      bad.transform().set_position({0, 0, 0});  // rebuilds the shape every step
      step_physics(s, 1);
    }
    EXPECT_LT(b.position().y, -1) << "the ball fell through";
    // The ray reaches from y = 5 to y = -5 and may well hit the ball that fell through, so the
    // test asks that the hit is not the bad collider rather than that there is no hit.
    EXPECT_FALSE(s.physics().raycast({0, 5}, {0, -1}, 10, LayerMask::all()).collider ==
                 bad.get_component<Collider2D>());
    EXPECT_EQ(warnings_naming(s, "bad"), 1u);

    c.fix(bad);
    b.transform().set_position({0, 2, 0});
    // Moving the transform does not stop the ball, and after a second of falling it would hit the
    // repaired collider at nearly 10 units per second.
    b.set_velocity({0, 0});
    for (int i = 0; i < 100; ++i) {
      bad.transform().set_position({0, 0, 0});
      // The holder is dynamic, so the ball's landing pushes it; its velocity is cleared along with
      // its position or it would carry the ball down.
      bad.get_component<RigidBody2D>()->set_velocity({0, 0});
      step_physics(s, 1);
    }
    // The repaired shapes have their tops at different heights, from 0 for the edges to 1 for the
    // circle. The lowest resting height is therefore 0.5, and 0.4 lies just under it for every
    // case.
    EXPECT_GT(b.position().y, 0.4f) << "the fixed collider holds the ball";
    // Still one: neither the repair nor the rebuilds after it may add a warning.
    EXPECT_EQ(warnings_naming(s, "bad"), 1u);
  }
}

// Box2D pairs the edges of one chain with one another before it drops the pairs of one body, in
// the same memory as every other pair: a chain whose edges cross one another by the thousand
// (a crowded spiral) counts against the crowd budget as a pile does, and is refused whole.
TEST(physics_collider, AChainWhoseOwnEdgesCrowdIsRefusedLikeAPile) {
  // 2,000 chords of a circle of radius 2, each crossing most of the others: about 2 million
  // pairs among its own edges.
  std::vector<Vec2> star;
  for (int i = 0; i < 2000; ++i) {
    // Steps of 3.3 radians are a little more than half a turn, so each chord is almost a diameter
    // (3.99 of 4) and passes near the centre, where the others pass too.
    star.push_back(
        {2 * std::cos(3.3f * static_cast<float>(i)), 2 * std::sin(3.3f * static_cast<float>(i))});
  }
  // 50,000 points along a line: each edge meets only its neighbours.
  std::vector<Vec2> line;
  // 25 times as many points as the star, yet this chain must be accepted: what counts is
  // overlapping pairs, not the length of the chain.
  for (int i = 0; i < 50000; ++i) line.push_back({-5 + 0.0002f * static_cast<float>(i), 0});
  // Tried both ways because the edges of one body never collide with one another, yet their pairs
  // must count whether or not a body is there.
  for (const bool dynamic : {false, true}) {
    SCOPED_TRACE(dynamic ? "on a dynamic body" : "static");
    Scene s;
    SceneObject& o = s.create_object("star");
    // Without gravity the star stays around the origin, clear of the ball and the floor, whether
    // its shape is refused or not.
    if (dynamic) o.add_component<RigidBody2D>()->set_gravity_scale(0);
    auto* edge = o.add_component<EdgeCollider2D>();
    edge->set_points(star);
    SceneObject& floor = s.create_object("floor");
    floor.transform().set_position({0, -10, 0});
    floor.add_component<EdgeCollider2D>()->set_points(line);
    RigidBody2D& b = ball(s, {0, -8}, 0.25f);
    step_physics(s, 60);
    std::vector<ColliderShape> shapes;
    s.physics().collider_shapes(*edge, shapes);
    // Refused whole means that no part of the chain is kept, not even the edges that would have
    // fitted into the budget.
    EXPECT_TRUE(shapes.empty());
    EXPECT_TRUE(s.log().contains(
        "star: EdgeCollider2D gets no shape: more than 1000000 pairs of colliders came to "
        "overlap since the last physics step; it collides with nothing until its shape or place "
        "changes"));
    // The long line took its shape and holds the ball.
    EXPECT_NEAR(b.transform().position().y, -10 + 0.25f + 0.01f, 0.02f);
    // A chain that is no crowd takes its shape again.
    edge->set_points(std::vector<Vec2>{{-1, 0}, {0, 1}, {1, 0}});
    // The new points take effect in this step, so the shapes are read after it.
    step_physics(s, 1);
    s.physics().collider_shapes(*edge, shapes);
    // Three points make two segments, and each segment is reported as a shape of its own.
    EXPECT_EQ(shapes.size(), 2u);
  }
}

TEST(physics_collider, MaterialsSetFrictionAndBounciness) {
  Scene s;
  SceneObject& floor = s.create_object("floor");
  floor.transform().set_position({0, -0.5f, 0});
  floor.add_component<BoxCollider2D>()->set_size({100, 1});

  // The two numbers are friction and bounciness, in that order.
  auto bouncy = std::make_shared<SurfaceMaterial>(SurfaceMaterial{"bouncy", 0.4f, 0.9f});
  auto slippery = std::make_shared<SurfaceMaterial>(SurfaceMaterial{"ice", 0, 0});
  auto rough = std::make_shared<SurfaceMaterial>(SurfaceMaterial{"rubber", 1, 0});
  RigidBody2D& dead = ball(s, {-10, 4});
  RigidBody2D& live = ball(s, {-5, 4});
  live.object().get_component<Collider2D>()->set_material(bouncy);
  // Starts resting on the floor at 4 units per second. Rotation is frozen so that friction slows
  // the box instead of tipping it over, and the distance covered depends on the material.
  auto slider = [&](float x, const std::shared_ptr<SurfaceMaterial>& m) -> RigidBody2D& {
    SceneObject& o = s.create_object("slider");
    o.transform().set_position({x, 0.5f, 0});
    auto* rb = o.add_component<RigidBody2D>();
    rb->set_freeze_rotation(true);
    rb->set_velocity({4, 0});
    o.add_component<BoxCollider2D>()->set_material(m);
    return *rb;
  };
  // The sliders start 20 units apart. The icy one covers at most 4 x 3 = 12 units in the run, so
  // it can't reach the other.
  RigidBody2D& ice = slider(0, slippery);
  RigidBody2D& rubber = slider(20, rough);

  float dead_rebound = 0, live_rebound = 0;
  for (int i = 0; i < 150; ++i) {
    step_physics(s, 1);
    // Heights count only while the ball moves up; otherwise the starting height of 4 would be
    // taken for a rebound. A ball that never rises keeps 0.
    if (dead.velocity().y > 0) dead_rebound = std::max(dead_rebound, dead.position().y);
    if (live.velocity().y > 0) live_rebound = std::max(live_rebound, live.position().y);
  }
  EXPECT_LT(dead_rebound, 0.6f);
  // Bounciness 0.9 keeps 0.81 of the height: of the 3.5 units fallen, about 2.8 come back, which
  // puts the centre near 3.3.
  EXPECT_GT(live_rebound, 2.5f);
  // Without friction the box covers nearly 4 x 3 = 12 units.
  EXPECT_GT(ice.position().x, 11);
  // With a friction of 1 the box would stop after 16 / (2 x 9.81) = 0.82 units. The floor has a
  // share in the friction too, so the bound of 1.6 allows for a combined value down to about 0.51.
  EXPECT_LT(rubber.position().x - 20, 1.6f);
}

}  // namespace
}  // namespace p2d
