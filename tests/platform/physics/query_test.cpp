// Ray and point queries over Box2D: nearest-first hits, layer masks, depth ranges, unlimited and
// zero-length rays, the reported object, rays that start inside colliders, edge normals and
// invalid input.
#include "test_support.h"

#include "platform/physics/box_collider_2d.h"
#include "platform/physics/circle_collider_2d.h"
#include "platform/physics/edge_collider_2d.h"
#include "platform/physics/physics.h"
#include "platform/physics/polygon_collider_2d.h"
#include "platform/physics/rigid_body_2d.h"
#include "platform/scene/scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace p2d {
namespace {

using testing::kNaN;

// A scene and builders for static colliders.
struct World {
  // The z of pos is the depth that the queries' depth range tests, which is why this builder takes
  // a Vec3. The scene keeps the object and its collider; the returned pointer serves to compare
  // hits with.
  Collider2D* box(const std::string& name, Vec3 pos, Vec2 size = {1, 1}, int layer = 0) {
    SceneObject& o = s.create_object(name);
    o.transform().set_position(pos);
    o.set_layer(layer);
    auto* b = o.add_component<BoxCollider2D>();
    b->set_size(size);
    return b;
  }
  Collider2D* circle(const std::string& name, Vec2 pos, float radius) {
    SceneObject& o = s.create_object(name);
    o.transform().set_position(Vec3(pos, 0));
    auto* c = o.add_component<CircleCollider2D>();
    c->set_radius(radius);
    return c;
  }
  // The object is never moved, so the points, which are local to it, can be read as world
  // coordinates. The same goes for polygon below.
  Collider2D* edge(const std::string& name, std::vector<Vec2> points) {
    auto* e = s.create_object(name).add_component<EdgeCollider2D>();
    e->set_points(points);
    return e;
  }
  Collider2D* polygon(const std::string& name, std::vector<Vec2> points) {
    auto* p = s.create_object(name).add_component<PolygonCollider2D>();
    p->set_points(points);
    return p;
  }
  // Reduces the hits to their colliders in the order reported, so that one comparison with a list
  // checks which were hit, how many and in what order. The defaults ask for an unlimited ray, the
  // default mask and any depth.
  std::vector<Collider2D*> all_hits(Vec2 origin, Vec2 direction, float distance = kInfinity,
                                    LayerMask mask = LayerMask::default_raycast(),
                                    float min_depth = -kInfinity, float max_depth = kInfinity) {
    std::vector<Collider2D*> out;
    for (const RayHit2D& h :
         s.physics().raycast_all(origin, direction, distance, mask, min_depth, max_depth)) {
      out.push_back(h.collider.get());
    }
    return out;
  }
  // Shared by the builders and all_hits. The order in which a test calls the builders matters,
  // because it decides ties between hits at equal distance.
  Scene s;
};

// Lets the tests use s and the builders by their bare names. GoogleTest makes a new fixture for
// each test, so each starts with an empty scene. Tests that need a new scene per case make their
// own World instead.
class physics_query : public ::testing::Test, protected World {};

// An empty hit must have its fields cleared too, not only convert to false, so that a caller
// reading them finds zeros and null pointers.
void expect_empty(const RayHit2D& h) {
  EXPECT_FALSE(h);
  EXPECT_EQ(h.point, Vec2(0, 0));
  EXPECT_EQ(h.normal, Vec2(0, 0));
  EXPECT_EQ(h.distance, 0);
  EXPECT_EQ(h.fraction, 0);
  EXPECT_EQ(h.collider.get(), nullptr);
  EXPECT_EQ(h.object.get(), nullptr);
}

TEST_F(physics_query, ReportTheNearestHitAndAllHitsNearestFirst) {
  // Created out of order so that Box2D's tree order differs from the distance order.
  Collider2D* far = box("far", {9, 0, 0});
  // A box of size 1 at x = 3 has its left face at 2.5, the distance expected below; in the same
  // way 6 gives 5.5 and 9 gives 8.5.
  Collider2D* near = box("near", {3, 0, 0});
  Collider2D* middle = box("middle", {6, 0, 0});
  // A zigzag chain whose interior vertex (12, 0) lies on the ray: two segments, one hit.
  Collider2D* chain = edge("chain", {{11, -1}, {12, 0}, {11, 1}});

  // The direction is 2 long on purpose: the hit distance must still come out as 2.5 world units
  // and not be measured in lengths of the direction.
  const RayHit2D hit = s.physics().raycast({0, 0}, {2, 0});
  EXPECT_EQ(hit.collider.get(), near);
  EXPECT_EQ(hit.object.get(), &near->object());
  EXPECT_NEAR(hit.point.x, 2.5f, 1e-4f);
  EXPECT_NEAR(hit.point.y, 0, 1e-6f);
  EXPECT_EQ(hit.normal, Vec2(-1, 0));
  EXPECT_NEAR(hit.distance, 2.5f, 1e-4f);
  EXPECT_NEAR(hit.fraction * kMaxRayLength, 2.5f, 1e-4f);  // unlimited rays are capped

  const std::vector<RayHit2D> hits = s.physics().raycast_all({0, 0}, {1, 0});
  // An ASSERT, because the loop below indexes four hits and must not run on a shorter list.
  ASSERT_EQ(hits.size(), 4u);
  const Collider2D* order[] = {near, middle, far, chain};
  const float distances[] = {2.5f, 5.5f, 8.5f, 12};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(hits[i].collider.get(), order[i]);
    EXPECT_NEAR(hits[i].distance, distances[i], 1e-4f);
    EXPECT_TRUE(std::isfinite(hits[i].fraction));
  }
  // A finite length stops short of what lies beyond it.
  EXPECT_EQ(all_hits({0, 0}, {1, 0}, 6), (std::vector<Collider2D*>{near, middle}));
  // Ends 0.1 short of the nearest face at 2.5.
  EXPECT_EQ(s.physics().raycast({0, 0}, {1, 0}, 2.4f).collider.get(), nullptr);
}

// Two boxes whose left faces line up where the ray meets them: the same fraction for both. Box2D
// reports them in the order of its search tree, which has nothing to do with the scene; the
// query gives the one made first, whichever that is and wherever it lies.
TEST(physics_query_ties, GoToTheColliderMadeFirst) {
  // Both orders are run because a query that simply passed on Box2D's order could get one of them
  // right by chance.
  for (bool upper_first : {true, false}) {
    SCOPED_TRACE(upper_first ? "upper made first" : "lower made first");
    World w;
    // Both boxes have their left face at x = 4. The upper one spans y from -0.5 to 1.5 and the
    // lower one from -1.5 to 0.5, so the ray along y = 0 enters both at (4, 0).
    Collider2D* first = w.box("first", {5, upper_first ? 0.5f : -0.5f, 0}, {2, 2});
    Collider2D* second = w.box("second", {5, upper_first ? -0.5f : 0.5f, 0}, {2, 2});
    const RayHit2D hit = w.s.physics().raycast({0, 0}, {1, 0});
    EXPECT_EQ(hit.collider.get(), first);
    EXPECT_EQ(hit.point, Vec2(4, 0));
    EXPECT_EQ(w.all_hits({0, 0}, {1, 0}), (std::vector<Collider2D*>{first, second}));
  }
}

// The three boxes stand in a row along the ray and differ in layer (2, 3 and 0) and in depth (0,
// -1 and 5), so each case can pick them out by mask or by depth.
TEST_F(physics_query, ApplyLayerMasksAndDepthRanges) {
  Collider2D* ignored = box("ignored", {2, 0, 0}, {1, 1}, kIgnoreRaycastLayer);
  Collider2D* front = box("front", {4, 0, -1}, {1, 1}, 3);
  Collider2D* back = box("back", {6, 0, 5});
  struct Case {
    const char* name;
    LayerMask mask;
    // Both ends count as inside: the range 0 to 10 takes in the box at depth 0, and -2 to -1 the
    // one at depth -1.
    float min_depth, max_depth;
    std::vector<Collider2D*> expected;
  } cases[] = {
      {"default mask skips layer 2",
       LayerMask::default_raycast(),
       -kInfinity,
       kInfinity,
       {front, back}},
      {"every layer", LayerMask::all(), -kInfinity, kInfinity, {ignored, front, back}},
      {"layer 2 only", LayerMask::only(kIgnoreRaycastLayer), -kInfinity, kInfinity, {ignored}},
      {"no layer", LayerMask::none(), -kInfinity, kInfinity, {}},
      {"layers 0 and 2",
       LayerMask::only(0) | LayerMask::only(2),
       -kInfinity,
       kInfinity,
       {ignored, back}},
      {"depth 0 to 10", LayerMask::all(), 0, 10, {ignored, back}},
      {"depth -2 to -1", LayerMask::all(), -2, -1, {front}},
      {"depth above everything", LayerMask::all(), 6, kInfinity, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(all_hits({0, 0}, {1, 0}, kInfinity, c.mask, c.min_depth, c.max_depth), c.expected);
    // The single query must apply the same filters as the full one and so agree with its first
    // hit, or report null where the list is empty.
    const RayHit2D first =
        s.physics().raycast({0, 0}, {1, 0}, kInfinity, c.mask, c.min_depth, c.max_depth);
    EXPECT_EQ(first.collider.get(), c.expected.empty() ? nullptr : c.expected.front());
  }
}

// No step runs between the changes of layer and the queries, so a query has to take notice of a
// new layer by itself.
TEST_F(physics_query, SeeALayerChangedAfterTheColliderWasBuilt) {
  Collider2D* b = box("box", {2, 0, 0});
  Collider2D* inner = box("inner", {2, 5, 0});
  // This query needs the collider's shape, so the changes of layer below meet one that has already
  // been built.
  EXPECT_EQ(s.physics().raycast({0, 0}, {1, 0}).collider.get(), b);
  b->object().set_layer(kIgnoreRaycastLayer);
  EXPECT_EQ(s.physics().raycast({0, 0}, {1, 0}).collider.get(), nullptr);
  std::vector<Collider2D*> at;
  // The point is the box's centre, but the mask asks for layer 0, which the box has just left.
  s.physics().overlap_point({2, 0}, LayerMask::only(0), at);
  EXPECT_TRUE(at.empty());
  b->object().set_layer(7);
  EXPECT_EQ(s.physics().raycast({0, 0}, {1, 0}, kInfinity, LayerMask::only(7)).collider.get(), b);
  EXPECT_EQ(s.physics().raycast({2, 3}, {0, 1}).collider.get(), inner);  // others unchanged
}

// Such a ray acts as a point query at its origin. Everything it finds is at distance 0, so the
// order is that of creation: the box, then the circle.
TEST_F(physics_query, ZeroDirectionOrLengthReportsTheCollidersContainingTheOrigin) {
  Collider2D* b = box("box", {0, 0, 0}, {2, 2});
  Collider2D* c = circle("circle", {0.5f, 0}, 1);
  edge("edge", {{-3, 0}, {3, 0}});  // through the origin: edges contain nothing
  box("elsewhere", {5, 0, 0});
  // Two ways to get a ray that goes nowhere: no direction with unlimited length, and a proper
  // direction with length 0.
  for (auto [direction, distance] : {std::pair{Vec2{0, 0}, kInfinity}, {Vec2{1, 0}, 0.0f}}) {
    EXPECT_EQ(all_hits({0, 0}, direction, distance), (std::vector<Collider2D*>{b, c}));
    const RayHit2D hit = s.physics().raycast({0, 0}, direction, distance);
    EXPECT_EQ(hit.collider.get(), b);
    EXPECT_EQ(hit.point, Vec2(0, 0));
    EXPECT_EQ(hit.distance, 0);
  }
  std::vector<Collider2D*> at;
  // The box ends at x = 1 and the circle reaches 0.5 + 1 = 1.5, so 1.3 lies in the circle alone.
  s.physics().overlap_point({1.3f, 0}, LayerMask::all(), at);
  EXPECT_EQ(at, std::vector<Collider2D*>{c});
  // No collider contains (3, 3), so even a query of this kind can come back empty.
  expect_empty(s.physics().raycast({3, 3}, {0, 0}));
}

// A hit names two things: the collider itself, and the object that carries its rigid body. Without
// a body above it, as for the piece under a plain group, the object is the collider's own.
TEST_F(physics_query, ReportTheBodysObjectForACollidersOnItsChildren) {
  SceneObject& body = s.create_object("body");
  body.transform().set_position({5, 0, 0});
  body.add_component<RigidBody2D>()->set_kinematic(true);
  SceneObject& part = s.create_object("part", &body);
  auto* part_box = part.add_component<BoxCollider2D>();
  SceneObject& group = s.create_object("group");
  group.transform().set_position({10, 0, 0});
  SceneObject& piece = s.create_object("piece", &group);
  piece.add_component<BoxCollider2D>();

  const std::vector<RayHit2D> hits = s.physics().raycast_all({0, 0}, {1, 0});
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].collider.get(), part_box);
  EXPECT_EQ(hits[0].object.get(), &body);
  EXPECT_EQ(hits[1].object.get(), &piece);
  EXPECT_EQ(s.physics().raycast({0, 0}, {1, 0}).object.get(), &body);
}

// A ray reports only colliders it enters after leaving its origin; each holder below contains the
// origin (0, 0) or has its surface through it, and the target box lies beyond.
TEST_F(physics_query, SkipCollidersThatContainTheOriginOrPassThroughIt) {
  struct Case {
    const char* name;
    // Builds the holder in the World of the running case, so the cases cannot get in each other's
    // way.
    std::function<Collider2D*(World&)> holder;
  } cases[] = {
      {"inside a box",
       [](World& t) {
         return t.box("holder", {0, 0, 0}, {2, 2});
       }},
      {"on a box face, leaving",
       [](World& t) {
         // Centred at -1 and 2 wide, the box spans x from -2 to 0: the origin lies on its right
         // face and the ray leads away from it.
         return t.box("holder", {-1, 0, 0}, {2, 2});
       }},
      {"on a box face, entering",
       [](World& t) {
         // Here the box spans x from 0 to 2, so the ray runs right through it. It is skipped all
         // the same, since its surface passes through the origin.
         return t.box("holder", {1, 0, 0}, {2, 2});
       }},
      {"inside a circle",
       [](World& t) {
         return t.circle("holder", {0, 0}, 1);
       }},
      {"on a circle, leaving",
       [](World& t) {
         return t.circle("holder", {-1, 0}, 1);
       }},
      {"on a circle, entering",
       [](World& t) {
         return t.circle("holder", {1, 0}, 1);
       }},
      {"on an edge",
       [](World& t) {
         return t.edge("holder", {{0, -1}, {0, 1}});
       }},
      {"on an edge chain that the ray crosses again",
       [](World& t) {
         // The chain passes through the origin and comes back across the ray at (5, 0). The rule
         // holds for the collider as a whole, so the second crossing is not reported either.
         return t.edge("holder", {{0, -1}, {0, 1}, {5, 1}, {5, -1}});
       }},
      {"inside a concave polygon",
       [](World& t) {
         // Box2D's polygons are convex, so this shape takes several pieces. A ray that leaves the
         // piece around the origin may enter a neighbouring one, which must not count as entering
         // the collider.
         return t.polygon("holder", {{-1, -1}, {4, -1}, {4, 3}, {3, 3}, {3, 1}, {-1, 1}});
       }},
      {"inside a polygon of 12 corners",
       [](World& t) {
         // More corners than the 8 that one Box2D polygon takes by default, so again several
         // pieces. The 0.1 turns the shape so that no corner lies on the ray.
         std::vector<Vec2> pts;
         for (int i = 0; i < 12; ++i) {
           const float a = static_cast<float>(i) * kPi / 6 + 0.1f;
           pts.push_back({3 * std::cos(a), 3 * std::sin(a)});
         }
         return t.polygon("holder", pts);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    Collider2D* holder = c.holder(w);
    // Its left face is at 9.5, beyond every holder, so a holder wrongly reported would come first
    // and fail both checks below.
    Collider2D* target = w.box("target", {10, 0, 0});
    const RayHit2D hit = w.s.physics().raycast({0, 0}, {1, 0});
    EXPECT_EQ(hit.collider.get(), target);
    EXPECT_NEAR(hit.distance, 9.5f, 1e-4f);
    EXPECT_EQ(w.all_hits({0, 0}, {1, 0}), std::vector<Collider2D*>{target});
    // From outside, the holder is reported.
    EXPECT_EQ(w.s.physics().raycast({-20, 0.5f}, {1, 0}).collider.get(), holder);
  }
}

TEST_F(physics_query, TurnEdgeNormalsToFaceTheRay) {
  edge("edge", {{-3, 0}, {3, 0}});
  for (float from : {2.0f, -2.0f}) {
    SCOPED_TRACE(from);
    const Vec2 origin{0.5f, from};
    // Points from the origin back to the edge, down from y = 2 and up from y = -2. It is 2 long,
    // and the distance must be 2 world units all the same.
    const Vec2 dir{0, -from};
    // The normal points back to the side the ray came from: (0, 1) for a ray from above, (0, -1)
    // for one from below.
    const Vec2 facing{0, from > 0 ? 1.0f : -1.0f};
    EXPECT_EQ(s.physics().raycast(origin, dir).normal, facing);
    const std::vector<RayHit2D> hits = s.physics().raycast_all(origin, dir);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].normal, facing);
    EXPECT_NEAR(hits[0].distance, 2, 1e-5f);
  }
}

// A ray reflected where it hit a mirror starts on (or a rounding error off) that mirror, and must
// go on to what lies beyond instead of hitting the mirror again.
TEST_F(physics_query, AReflectedRayLeavesItsMirror) {
  // Both mirrors are slanted, so that the hit points are rounded and fall slightly to either side
  // of the surface. A straight edge and a box cannot be met twice by a straight ray reflected off
  // them, so a second hit would be a false one.
  Collider2D* edge_mirror = edge("edge mirror", {{-20, -3}, {20, 4}});
  SceneObject& turned = s.create_object("box mirror");
  turned.transform().set_position({40, 0, 0});
  turned.transform().set_euler_degrees({0, 0, 37});
  auto* box_mirror = turned.add_component<BoxCollider2D>();
  box_mirror->set_size({30, 2});
  int edge_reflections = 0, box_reflections = 0;
  for (int i = 0; i < 60; ++i) {
    // The origins run from x = -15 to about 65.8 at height 30, which covers both mirrors; the sine
    // tilts the rays by up to 45 degrees to either side.
    const Vec2 origin{-15 + static_cast<float>(i) * 1.37f, 30};
    const Vec2 dir = Vec2{std::sin(static_cast<float>(i) * 0.3f), -1}.normalized();
    const RayHit2D hit = s.physics().raycast(origin, dir);
    // Some rays pass both mirrors by and prove nothing. The counts after the loop make sure that
    // enough of the others hit each mirror.
    if (!hit) continue;
    edge_reflections += hit.collider.get() == edge_mirror;
    box_reflections += hit.collider.get() == box_mirror;
    const Vec2 bounce = reflect(dir, hit.normal);
    EXPECT_NE(s.physics().raycast(hit.point, bounce).collider.get(), hit.collider.get())
        << "ray " << i;
    // The full query must leave the mirror out as well, at whatever place in its list.
    for (const RayHit2D& h : s.physics().raycast_all(hit.point, bounce)) {
      EXPECT_NE(h.collider.get(), hit.collider.get()) << "ray " << i;
    }
  }
  EXPECT_GT(edge_reflections, 15);
  EXPECT_GT(box_reflections, 10);
}

TEST_F(physics_query, NonFiniteInputGivesAnEmptyHitAndOneError) {
  // Large enough to lie in the way of the rays from x = -20, so an empty answer to those comes
  // from the bad value and not from a miss.
  box("box", {0, 0, 0}, {10, 10});
  expect_empty(s.physics().raycast({kNaN, 0}, {1, 0}));
  expect_empty(s.physics().raycast({-20, 0}, {1, kNaN}));
  expect_empty(s.physics().raycast({-20, 0}, {1, 0}, kNaN));
  // An infinite direction is refused, although an infinite length is allowed and is even the
  // default.
  expect_empty(s.physics().raycast({-20, 0}, {kInfinity, 0}));
  EXPECT_TRUE(s.physics().raycast_all({0, kNaN}, {1, 0}).empty());
  std::vector<Collider2D*> at;
  s.physics().overlap_point({kNaN, 0}, LayerMask::all(), at);
  EXPECT_TRUE(at.empty());
  // Six bad queries were made, five rays and one point, and together they may log a single error.
  std::size_t errors = 0;
  for (const LogEntry& e : s.log().entries()) errors += e.level == LogLevel::Error;
  EXPECT_EQ(errors, 1u);
  // A miss is empty too.
  expect_empty(s.physics().raycast({-20, 0}, {-1, 0}));
}

}  // namespace
}  // namespace p2d
