// What the physics shows of its world for drawing: the pieces of the colliders' shapes in world
// coordinates, the state of their bodies, and the points where colliders touch.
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

#include <algorithm>
#include <cmath>
#include <vector>

namespace p2d {
namespace {

using testing::step_physics;
constexpr float kNear = 1e-4f;

Vec2 world_point(const SceneObject& o, Vec2 local) {
  return o.transform().transform_point(Vec3(local, 0)).xy();
}

bool has_point(const ColliderShape& s, Vec2 p) {
  return std::any_of(s.points, s.points + s.count, [&](Vec2 q) { return distance(p, q) < kNear; });
}

float signed_area(const ColliderShape& s) {
  float twice = 0;
  for (int i = 0; i < s.count; ++i) twice += cross(s.points[i], s.points[(i + 1) % s.count]);
  return twice / 2;
}

std::vector<ColliderShape> shapes_of(const Scene& s, const Collider2D& c) {
  std::vector<ColliderShape> out;
  const_cast<Scene&>(s).physics().collider_shapes(c, out);
  return out;
}

TEST(physics_shapes, EachKindLiesWhereItsObjectPutsIt) {
  Scene s;
  // A box with an offset on a turned, stretched dynamic body in front of the others.
  SceneObject& crate = s.create_object("crate");
  crate.transform().set_position({2, 3, -1.5f});
  crate.transform().set_euler_degrees({0, 0, 30});
  crate.transform().set_local_scale({2, 1, 1});
  crate.add_component<RigidBody2D>()->set_gravity_scale(0);
  auto* box = crate.add_component<BoxCollider2D>();
  box->set_size({1, 0.5f});
  box->set_offset({0.25f, 0});
  // A circle trigger on a turned static object; its radius grows with the larger scale.
  SceneObject& wheel = s.create_object("wheel");
  wheel.transform().set_position({-3, 1, 0});
  wheel.transform().set_euler_degrees({0, 0, 90});
  wheel.transform().set_local_scale({1, 3, 1});
  auto* circle = wheel.add_component<CircleCollider2D>();
  circle->set_radius(0.5f);
  circle->set_offset({1, 0});
  circle->set_trigger(true);
  // An edge of three stretches, one of them too short to keep.
  SceneObject& rail = s.create_object("rail");
  auto* edge = rail.add_component<EdgeCollider2D>();
  edge->set_points(std::vector<Vec2>{{-4, 0}, {0, -1}, {0.001f, -1}, {4, 0}});
  // A concave L: several convex pieces that together cover its area.
  SceneObject& ell = s.create_object("ell");
  ell.transform().set_position({0, 5, 0});
  auto* l = ell.add_component<PolygonCollider2D>();
  l->set_points(std::vector<Vec2>{{0, 0}, {2, 0}, {2, 0.5f}, {0.5f, 0.5f}, {0.5f, 2}, {0, 2}});
  s.physics().sync();

  const std::vector<ColliderShape> boxes = shapes_of(s, *box);
  ASSERT_EQ(boxes.size(), 1u);
  const ColliderShape& b = boxes[0];
  EXPECT_EQ(b.kind, ColliderShape::Kind::Polygon);
  EXPECT_EQ(b.collider, box);
  ASSERT_EQ(b.count, 4);
  for (Vec2 corner :
       {Vec2{-0.25f, -0.25f}, Vec2{0.75f, -0.25f}, Vec2{0.75f, 0.25f}, Vec2{-0.25f, 0.25f}}) {
    EXPECT_TRUE(has_point(b, world_point(crate, corner))) << corner.x << ", " << corner.y;
  }
  EXPECT_GT(signed_area(b), 0);  // counter-clockwise
  EXPECT_FLOAT_EQ(b.depth, -1.5f);
  EXPECT_FALSE(b.trigger);
  EXPECT_EQ(b.body_type, BodyType::Dynamic);
  EXPECT_TRUE(b.awake);

  const std::vector<ColliderShape> circles = shapes_of(s, *circle);
  ASSERT_EQ(circles.size(), 1u);
  const ColliderShape& c = circles[0];
  EXPECT_EQ(c.kind, ColliderShape::Kind::Circle);
  EXPECT_LT(distance(c.points[0], world_point(wheel, {1, 0})), kNear);
  EXPECT_NEAR(c.radius, 1.5f, kNear);
  EXPECT_LT(distance(c.axis, Vec2{0, 1}), kNear);  // the object's x axis, turned by 90 degrees
  EXPECT_TRUE(c.trigger);
  EXPECT_EQ(c.body_type, BodyType::Static);
  EXPECT_FALSE(c.awake);

  const std::vector<ColliderShape> segments = shapes_of(s, *edge);
  ASSERT_EQ(segments.size(), 2u);
  for (const ColliderShape& seg : segments) {
    EXPECT_EQ(seg.kind, ColliderShape::Kind::Segment);
    EXPECT_EQ(seg.count, 2);
  }
  EXPECT_LT(distance(segments[0].points[0], {-4, 0}), kNear);
  EXPECT_LT(distance(segments[0].points[1], {0, -1}), kNear);
  EXPECT_LT(distance(segments[1].points[0], {0, -1}), kNear);
  EXPECT_LT(distance(segments[1].points[1], {4, 0}), kNear);

  const std::vector<ColliderShape> pieces = shapes_of(s, *l);
  ASSERT_GE(pieces.size(), 2u);
  float area = 0;
  for (const ColliderShape& p : pieces) {
    EXPECT_EQ(p.kind, ColliderShape::Kind::Polygon);
    EXPECT_GE(p.count, 3);
    EXPECT_GT(signed_area(p), 0);
    area += signed_area(p);
  }
  EXPECT_NEAR(area, 0.5f * 2 + 0.5f * 1.5f, 1e-3f);
}

TEST(physics_shapes, WholeWorldListsTheCollidersInTheWorldInSceneOrder) {
  Scene s;
  std::vector<BoxCollider2D*> boxes;
  for (const char* name : {"a", "b", "c", "d", "e"}) {
    SceneObject& o = s.create_object(name);
    o.transform().set_position({static_cast<float>(boxes.size()) * 2, 0, 0});
    boxes.push_back(o.add_component<BoxCollider2D>());
  }
  boxes[1]->set_enabled(false);
  boxes[2]->object().set_active(false);
  s.destroy(boxes[3]->object());
  SceneObject& bad = s.create_object("bad");
  bad.add_component<BoxCollider2D>()->set_size({0, 1});  // no usable shape
  s.physics().sync();

  std::vector<ColliderShape> all;
  s.physics().collider_shapes(all);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].collider, boxes[0]);
  EXPECT_EQ(all[1].collider, boxes[4]);
  EXPECT_TRUE(shapes_of(s, *boxes[1]).empty());
  EXPECT_TRUE(shapes_of(s, *boxes[2]).empty());

  // Enabled again: back, in its place in the scene's order.
  boxes[1]->set_enabled(true);
  s.physics().sync();
  s.physics().collider_shapes(all);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[1].collider, boxes[1]);
}

TEST(physics_shapes, ShowBodiesAsTheLastStepLeftThem) {
  Scene s;
  SceneObject& floor = s.create_object("floor");
  floor.transform().set_position({0, -0.5f, 0});
  floor.add_component<BoxCollider2D>()->set_size({10, 1});
  SceneObject& crate = s.create_object("crate");
  crate.transform().set_position({0, 0.5f, 0});
  crate.add_component<RigidBody2D>();
  auto* box = crate.add_component<BoxCollider2D>();
  SceneObject& lift = s.create_object("lift");
  lift.transform().set_position({4, 3, 0});
  lift.add_component<RigidBody2D>()->set_kinematic(true);
  auto* platform = lift.add_component<BoxCollider2D>();
  step_physics(s, 200);  // the crate falls asleep on the floor

  std::vector<ColliderShape> crate_shape = shapes_of(s, *box);
  ASSERT_EQ(crate_shape.size(), 1u);
  EXPECT_EQ(crate_shape[0].body_type, BodyType::Dynamic);
  EXPECT_FALSE(crate_shape[0].awake);
  ASSERT_EQ(shapes_of(s, *platform).size(), 1u);
  EXPECT_EQ(shapes_of(s, *platform)[0].body_type, BodyType::Kinematic);

  // A move waits for the next step or query: asking for the shapes applies nothing, so a run
  // gives the same results whether or not it is drawn.
  // (Box2D starts a polygon at its rightmost corner, so the corners are compared by position.)
  auto lowest_left = [](const ColliderShape& shape) {
    Vec2 m = shape.points[0];
    for (int i = 1; i < shape.count; ++i) {
      m = {std::min(m.x, shape.points[i].x), std::min(m.y, shape.points[i].y)};
    }
    return m;
  };
  const Vec2 corner = lowest_left(crate_shape[0]);
  crate.transform().set_position(crate.transform().position() + Vec3{-2, 0, 0});
  EXPECT_EQ(lowest_left(shapes_of(s, *box)[0]), corner);
  s.physics().sync();
  crate_shape = shapes_of(s, *box);
  EXPECT_LT(distance(lowest_left(crate_shape[0]), corner + Vec2{-2, 0}), kNear);
  EXPECT_TRUE(crate_shape[0].awake);
}

TEST(physics_shapes, ContactMarksAreWhereSolidCollidersTouch) {
  Scene s;
  SceneObject& floor = s.create_object("floor");
  floor.transform().set_position({0, -0.5f, 0});
  auto* ground = floor.add_component<BoxCollider2D>();
  ground->set_size({10, 1});
  SceneObject& crate = s.create_object("crate");
  crate.transform().set_position({0, 1, 0});
  crate.add_component<RigidBody2D>();
  auto* box = crate.add_component<BoxCollider2D>();
  // A trigger the crate sits in: it touches, but has no contact points.
  SceneObject& zone = s.create_object("zone");
  zone.add_component<BoxCollider2D>()->set_trigger(true);
  // Far away: no contact.
  SceneObject& ball = s.create_object("ball");
  ball.transform().set_position({20, 5, 0});
  ball.add_component<RigidBody2D>()->set_gravity_scale(0);
  ball.add_component<CircleCollider2D>();
  step_physics(s, 60);

  std::vector<ContactMark> marks;
  s.physics().contact_marks(marks);
  ASSERT_EQ(marks.size(), 2u);  // the crate's two bottom corners
  for (const ContactMark& m : marks) {
    const bool crate_first = m.a == box;
    EXPECT_EQ(crate_first ? m.b : m.a, ground);
    EXPECT_EQ(crate_first ? m.a : m.b, box);
    // From a toward b: down from the crate, up from the floor.
    EXPECT_NEAR(m.normal.y, crate_first ? -1 : 1, kNear);
    EXPECT_NEAR(m.point.y, 0, 0.02f);
    // At the corners, or up to the two shapes' skins (0.01 each) beyond them: Box2D clips the
    // points to the side faces of whichever of the two it takes as the reference.
    EXPECT_NEAR(std::fabs(m.point.x), 0.5f, 0.021f);
    EXPECT_LE(m.separation, 0.01f);
  }
}

}  // namespace
}  // namespace p2d
