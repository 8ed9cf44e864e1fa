// The reflection tracer against real scene files and real Box2D queries: the path it casts, the
// chamfered line it draws, where obstacles stop it, the hooks of ray-activated objects and the
// step that raises them, and the example reaction that plays the door and button clips.
#include "rays/reflection.h"

#include "test_support.h"

#include "app/registry.h"
#include "platform/io/scene_file.h"
#include "platform/physics/collider_2d.h"
#include "platform/render/animation.h"
#include "platform/render/ui_button.h"
#include "rays/active_object.h"
#include "rays/reflection_example.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace p2d::rays {
namespace {

using testing::expect_near;
using testing::hit_name;

constexpr float kNear = 1e-3f;

// Layer 8 reflects, layer 9 stops the ray. One frame of 0.02 s is one fixed step.
std::unique_ptr<Scene> load(const std::string& objects) {
  const std::string text = std::string(R"({"format": "puzzle2d-scene", "version": 1,
    "settings": {"layers": {"8": "Mirrors", "9": "Walls", "10": "Other"}, "fixed_step": 0.02,
                 "sorting_layers": ["Default", "Rays"]},
    "objects": [)") + objects +
                           "]}";
  SceneLoad l = load_scene_text(text, "reflection.json", ".", app::player_registry());
  for (const auto& e : l.errors) ADD_FAILURE() << e.to_string();
  return std::move(l.scene);
}

void step(Scene& s, int n = 1) {
  for (int i = 0; i < n; ++i) s.frame(0.02f);
}

// A box collider object; `extra` adds object keys (tag, layer) and `components` more components.
std::string box(const std::string& name, float x, float y, float rotation, Vec2 size,
                const std::string& extra = R"(, "layer": "Mirrors")",
                const std::string& components = "") {
  std::ostringstream o;
  o << R"({"name": ")" << name << R"(", "position": [)" << x << ", " << y << R"(], "rotation": )"
    << rotation << extra << R"(, "components": [{"type": "BoxCollider2D", "size": [)" << size.x
    << ", " << size.y << "]}" << components << "]}";
  return o.str();
}

// Thin 45-degree planks: "/" turns +x into +y and -x into -y, "\" turns +y into -x.
std::string plank(const std::string& name, float x, float y, float rotation,
                  const std::string& extra = R"(, "layer": "Mirrors")") {
  return box(name, x, y, rotation, {2, 0.1f}, extra);
}

// A target that the tracer lights: tagged, with a _2D_Active_Object.
std::string target(const std::string& name, float x, float y, const std::string& layer = "Mirrors",
                   const std::string& tag = "Player") {
  return box(name, x, y, 0, {1, 1}, R"(, "layer": ")" + layer + R"(", "tag": ")" + tag + "\"",
             R"(, {"type": "_2D_Active_Object"})");
}

std::string tracer(const std::string& fields, const std::string& extra = "") {
  return R"({"name": "tracer")" + extra + R"(, "components": [{"type": "_2D_Reflection",
      "reflection_layers": ["Mirrors"], "obstacle_layers": ["Walls"])" +
         fields + "}]}";
}

_2D_Reflection& tracer_of(Scene& s, const std::string& path = "tracer") {
  return *s.find(path)->get_component<_2D_Reflection>();
}

_2D_Active_Object& active_of(Scene& s, const std::string& path) {
  return *s.find(path)->get_component<_2D_Active_Object>();
}

std::vector<std::string> names(const std::vector<RayHit2D>& hits) {
  std::vector<std::string> out;
  for (const RayHit2D& h : hits) out.push_back(hit_name(h));
  return out;
}

// Records, per active object, the trace in which each hook was raised.
struct HookLog {
  std::vector<std::string> calls;  // "name+@trace" or "name-@trace"
  void watch(Scene& s, const std::string& name, const _2D_Reflection& t) {
    _2D_Active_Object& a = active_of(s, name);
    a.On_Raycast.add_listener(
        [this, name, &t] { calls.push_back(name + "+@" + std::to_string(t.trace_count())); });
    a.On_Raycast_Stop.add_listener(
        [this, name, &t] { calls.push_back(name + "-@" + std::to_string(t.trace_count())); });
  }
};

// Log lines that contain `text`.
std::size_t lines_with(Scene& s, const std::string& text) {
  std::size_t n = 0;
  for (const LogEntry& e : s.log().entries()) n += e.text.find(text) != std::string::npos;
  return n;
}

void move(Scene& s, const std::string& name, Vec2 to) {
  s.find(name)->transform().set_position(Vec3(to, 0));
}

// [SECTION] Set-up

TEST(Reflection, StartSetsUpTheLineAndMask) {
  auto s = load(R"({"name": "source", "position": [3, 1]},)" +
                tracer(R"(, "sorting_layer_name": "Rays", "sorting_order": 7,
      "activate_at_start": false, "ray_source": "source")",
                       R"(, "position": [2, 1])"));
  step(*s);
  _2D_Reflection& t = tracer_of(*s);
  LineRenderer* line = t.line();
  ASSERT_NE(line, nullptr);
  EXPECT_FALSE(line->use_world_space());
  EXPECT_EQ(line->sorting_layer_name(), "Rays");
  EXPECT_EQ(line->sorting_order(), 7);
  // Not active: the collapsed start line of 60 vertices on the source (1 unit right of the
  // tracer, in the tracer's space) stays.
  EXPECT_FALSE(t.is_active());
  EXPECT_EQ(t.trace_count(), 0);
  ASSERT_EQ(line->vertex_count(), 60);
  for (const Vec3& v : line->positions()) EXPECT_EQ(v, (Vec3{1, 0, 0}));
  EXPECT_EQ(t.mask(), LayerMask((1u << 8) | (1u << 9)));
  EXPECT_EQ(t.hit_slots().size(), 30u);
  ASSERT_EQ(t.path_points().size(), 1u);
  EXPECT_EQ(t.path_points()[0], (Vec2{3, 1}));

  // Unset ray_source: the tracer's own object.
  auto own = load(tracer("", R"(, "position": [2, 1])"));
  step(*own);
  EXPECT_EQ(tracer_of(*own).ray_source.get(), own->find("tracer"));
  EXPECT_EQ(tracer_of(*own).path_points()[0], (Vec2{2, 1}));
}

// [SECTION] The path and the line

TEST(Reflection, NothingAlongTheFirstCast) {
  auto s = load(tracer(R"(, "current_rays_count": 5)") + "," + target("t", 5, 0));
  _2D_Reflection& t = tracer_of(*s);
  HookLog hooks;
  hooks.watch(*s, "t", t);
  step(*s);
  ASSERT_EQ(t.path_points().size(), 2u);  // lit by the first trace
  move(*s, "t", {5, 20});
  step(*s);
  EXPECT_EQ(t.path_points().size(), 1u);
  ASSERT_EQ(t.line()->vertex_count(), 2);
  EXPECT_EQ(t.line()->position(0), (Vec3{}));
  EXPECT_EQ(t.line()->position(1), (Vec3{}));
  for (const RayHit2D& h : t.hit_slots()) EXPECT_FALSE(h.collider);
  EXPECT_TRUE(t.Get_All_Active_Hits().empty());
  EXPECT_FALSE(t.Get_Current_Obstacle_Hit().collider);
  EXPECT_EQ(hooks.calls, (std::vector<std::string>{"t+@1", "t-@2"}));
  EXPECT_EQ(t.lit_object(), nullptr);
}

TEST(Reflection, ThreeMirrorsGiveFourPointsAndAChamferedLineInTheTracersSpace) {
  // The tracer is moved, turned and scaled away from its source: the line is in its own space.
  auto s =
      load(R"({"name": "source"},)" +
           tracer(R"(, "ray_source": "source")",
                  R"(, "position": [-3, 2], "rotation": 30, "scale": 2)") +
           "," + plank("a", 5, 0, 45) + "," + plank("b", 5, 5, -45) + "," + plank("c", 0, 5, 45) +
           "," + box("wall", 0, -5, 0, {4, 0.5f}, R"(, "layer": "Walls")"));
  _2D_Reflection& t = tracer_of(*s);
  step(*s);
  // +x to a, up to b, left to c, then down towards the wall: the third cast ends the path.
  EXPECT_EQ(names(t.Get_All_Active_Hits()), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_FALSE(t.Get_Current_Obstacle_Hit().collider);
  const std::vector<Vec2>& p = t.path_points();
  ASSERT_EQ(p.size(), 4u);
  expect_near(p[0], {0, 0}, kNear);
  // a's face lies 0.05 / cos 45 short of x = 5 along y = 0; the point stops at 99.5 % of it.
  const float face = 5 - 0.05f * std::sqrt(2.0f);
  expect_near(p[1], {0.995f * face, 0}, kNear);
  const std::vector<RayHit2D> hits = t.Get_All_Active_Hits();
  for (std::size_t i = 0; i < 3; ++i)
    expect_near(p[i + 1], lerp(p[i], hits[i].point, 0.995f), kNear);
  EXPECT_GT(p[2].y, 4.5f);
  EXPECT_LT(p[3].x, 0.5f);

  const Transform& tt = s->find("tracer")->transform();
  std::vector<Vec2> L;
  for (Vec2 w : p) L.push_back(tt.inverse_transform_point(Vec3(w, 0)).xy());
  const std::vector<Vec3>& v = t.line()->positions();
  ASSERT_EQ(v.size(), 6u);
  const Vec2 expected[] = {L[0],
                           lerp(L[0], L[1], 0.985f),
                           lerp(L[1], L[2], 0.005f),
                           lerp(L[1], L[2], 0.985f),
                           lerp(L[2], L[3], 0.005f),
                           L[3]};
  for (std::size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    expect_near(v[i].xy(), expected[i], kNear);
    EXPECT_EQ(v[i].z, 0);
  }
  // Drawn where the path is: the last vertex back in world space is the last point.
  expect_near(tt.transform_point(v[5]).xy(), p[3], kNear);

  // A fourth cast reaches the wall.
  t.Set_Rays_Count(4);
  step(*s);
  EXPECT_EQ(hit_name(t.Get_Current_Obstacle_Hit()), "wall");
  EXPECT_EQ(t.path_points().size(), 5u);
  EXPECT_EQ(t.line()->vertex_count(), 8);
}

TEST(Reflection, GizmosShowTheAimTheHitsAndTheObstacle) {
  auto s = load(tracer(R"(, "activate_at_start": false)", R"(, "position": [1, 2])") + "," +
                plank("a", 5, 2, 45) + "," + box("wall", 5, 8, 0, {4, 1}, R"(, "layer": "Walls")"));
  _2D_Reflection& t = tracer_of(*s);
  step(*s);
  s->draw_gizmos();
  // Inactive: the aim only.
  ASSERT_EQ(s->gizmos().shapes().size(), 1u);
  EXPECT_EQ(s->gizmos().shapes()[0].a, (Vec3{1, 2, 0}));
  EXPECT_EQ(s->gizmos().shapes()[0].b, (Vec3{1.75f, 2, 0}));
  t.Activate();
  step(*s);
  s->draw_gizmos();
  std::vector<float> radii;
  for (const GizmoShape& g : s->gizmos().shapes()) {
    if (g.kind == GizmoShape::Kind::WireCircle) radii.push_back(g.radius);
  }
  // a and the wall as hits, the wall again as the obstacle.
  EXPECT_EQ(radii, (std::vector<float>{0.12f, 0.12f, 0.2f}));
}

TEST(Reflection, AnObstacleAtTheFirstCastEndsTheTraceAndLaterSlotsAreCleared) {
  auto s =
      load(tracer(R"(, "current_rays_count": 10)") + "," + plank("a", 5, 0, 45) + "," +
           plank("b", 5, 5, -45) + "," + box("wall", 8, 0, 0, {1, 4}, R"(, "layer": "Walls")"));
  _2D_Reflection& t = tracer_of(*s);
  step(*s);
  // a, b, then left to nothing: 8 empty casts follow.
  EXPECT_EQ(names(t.Get_All_Active_Hits()), (std::vector<std::string>{"a", "b"}));

  move(*s, "a", {20, 20});
  step(*s);
  const RayHit2D obstacle = t.Get_Current_Obstacle_Hit();
  EXPECT_EQ(hit_name(obstacle), "wall");
  expect_near(obstacle.point, {7.5f, 0}, kNear);
  ASSERT_EQ(t.path_points().size(), 2u);
  expect_near(t.path_points()[1], {7.5f * 0.995f, 0}, kNear);
  ASSERT_EQ(t.line()->vertex_count(), 2);
  expect_near(t.line()->position(1).xy(), {7.5f * 0.995f, 0}, kNear);
  // The earlier step's hit of b in slot 1 is gone: the getter lists the latest path only.
  EXPECT_EQ(names(t.Get_All_Active_Hits()), (std::vector<std::string>{"wall"}));
  EXPECT_EQ(names(t.hit_slots())[1], "");  // an empty slot
}

TEST(Reflection, TheObstacleLayerIsTheNearestIntegerToLog2OfTheMask) {
  struct Case {
    const char* what;
    std::uint32_t mask;
    int layer;
  } cases[] = {
      {"empty: nothing stops", 0, -1},   {"layer 0", 1u, 0},
      {"layer 9", 1u << 9, 9},           {"layers 8 and 9 give 10", (1u << 8) | (1u << 9), 10},
      {"layers 0 and 1 give 2", 3u, 2},  {"layer 31", 1u << 31, 31},
      {"every layer gives 32", ~0u, 32},
      // 2^28 sqrt 2 = 379625062.497: log2 rounds down just below it and up just above
      {"just below 2^28.5", 379625062u, 28},  {"just above 2^28.5", 379625063u, 29},
  };
  auto s = load(tracer(""));
  _2D_Reflection& t = tracer_of(*s);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    t.obstacle_layers = LayerMask(c.mask);
    EXPECT_EQ(t.obstacle_layer_index(), c.layer);
  }

  // Walls on 8 and 9 both selected: neither is layer 10, so the wall reflects like a mirror and
  // the ray goes on to the mirror behind the source.
  auto s2 = load(R"({"name": "tracer", "components": [{"type": "_2D_Reflection",
                    "obstacle_layers": [8, 9]}]},)" +
                 box("wall", 5, 0, 0, {1, 4}, R"(, "layer": "Walls")") + "," +
                 box("back", -5, 0, 0, {1, 4}, R"(, "layer": "Mirrors")"));
  _2D_Reflection& t2 = tracer_of(*s2);
  step(*s2);
  EXPECT_EQ(names(t2.Get_All_Active_Hits()), (std::vector<std::string>{"wall", "back", "wall"}));
  EXPECT_FALSE(t2.Get_Current_Obstacle_Hit().collider);
  EXPECT_EQ(lines_with(*s2, "only colliders on layer 10 (not one of them) stop the ray"), 1u);
  // Read afresh by every obstacle test: layer 9 alone stops at the wall from the next step.
  t2.obstacle_layers = LayerMask::only(9);
  step(*s2);
  EXPECT_EQ(names(t2.Get_All_Active_Hits()), (std::vector<std::string>{"wall"}));
}

TEST(Reflection, AMirrorPairThatSendsTheRayBackOnItselfIsBoundByTheCount) {
  // Two facing mirrors and a ray along their normal: every cast hits, and the count ends it.
  auto s = load(tracer(R"(, "current_rays_count": 30)") + "," + box("right", 3, 0, 0, {0.2f, 4}) +
                "," + box("left", -3, 0, 0, {0.2f, 4}));
  _2D_Reflection& t = tracer_of(*s);
  step(*s, 3);
  EXPECT_EQ(t.Get_All_Active_Hits().size(), 30u);
  EXPECT_EQ(t.path_points().size(), 31u);
  EXPECT_EQ(t.line()->vertex_count(), 60);
  for (const Vec3& v : t.line()->positions()) {
    EXPECT_TRUE(is_finite(v));
    EXPECT_LT(std::abs(v.x), 3.0f);
  }
}

TEST(Reflection, RaysCountIsClampedAndReadBeforeEveryCast) {
  auto s = load(tracer(R"(, "current_rays_count": 100)") + "," + box("right", 3, 0, 0, {0.2f, 4}) +
                "," + box("left", -3, 0, 0, {0.2f, 4}) + "," + target("t", 0, 8));
  _2D_Reflection& t = tracer_of(*s);
  struct Case {
    int given, kept;
  } cases[] = {{0, 1}, {31, 30}, {-5, 1}, {15, 15}, {1, 1}, {30, 30}};
  for (const Case& c : cases) {
    t.Set_Rays_Count(c.given);
    EXPECT_EQ(t.current_rays_count, c.kept) << c.given;
  }

  // A count above 30 from a scene file: 30 casts, and one warning over several steps.
  t.current_rays_count = 100;
  step(*s, 3);
  EXPECT_EQ(t.Get_All_Active_Hits().size(), 30u);
  EXPECT_EQ(lines_with(*s, "current_rays_count 100 is above 30"), 1u);

  // A hook that lowers the count acts within the same trace: the ray turned up onto the target
  // lights it at the first cast, and the trace stops after that one cast.
  s->find("tracer")->transform().set_euler_degrees({0, 0, 90});
  active_of(*s, "t").On_Raycast.add_listener([&t] { t.Set_Rays_Count(1); });
  t.Set_Rays_Count(30);
  step(*s);
  EXPECT_EQ(names(t.Get_All_Active_Hits()), (std::vector<std::string>{"t"}));
  EXPECT_EQ(t.path_points().size(), 2u);
}

TEST(Reflection, ACountBelowOneTracesWithoutCasts) {
  auto s = load(tracer("") + "," + target("t", 5, 0));
  _2D_Reflection& t = tracer_of(*s);
  HookLog hooks;
  hooks.watch(*s, "t", t);
  step(*s);
  t.current_rays_count = 0;
  step(*s);
  EXPECT_EQ(hooks.calls, (std::vector<std::string>{"t+@1", "t-@2"}));
  EXPECT_EQ(t.path_points().size(), 1u);
  EXPECT_EQ(t.line()->vertex_count(), 2);
  EXPECT_TRUE(t.Get_All_Active_Hits().empty());
  EXPECT_FALSE(t.Get_Current_Obstacle_Hit().collider);
}

TEST(Reflection, TheSourceMovesAndTurnsBetweenSteps) {
  auto s =
      load(R"({"name": "source", "position": [0, 0]},)" + tracer(R"(, "ray_source": "source")") +
           "," + box("east", 5, 0, 0, {1, 1}) + "," + box("north", 0, 5, 0, {1, 1}));
  _2D_Reflection& t = tracer_of(*s);
  step(*s);
  EXPECT_EQ(hit_name(t.Get_All_Active_Hits().at(0)), "east");
  SceneObject& source = *s->find("source");
  source.transform().set_position({0, -1, 0});
  source.transform().set_euler_degrees({0, 0, 90});
  step(*s);
  EXPECT_EQ(hit_name(t.Get_All_Active_Hits().at(0)), "north");
  expect_near(t.path_points()[0], {0, -1}, kNear);

  // A destroyed source: the tracer's own object, with one warning.
  s->destroy(source);
  step(*s, 2);
  expect_near(t.path_points()[0], {0, 0}, kNear);
  EXPECT_EQ(hit_name(t.Get_All_Active_Hits().at(0)), "east");
  EXPECT_EQ(lines_with(*s, "ray_source was destroyed"), 1u);
}

TEST(Reflection, StoresAreAllocatedOnceAndReused) {
  auto s = load(tracer(R"(, "current_rays_count": 30)") + "," + box("right", 3, 0, 0, {0.2f, 4}) +
                "," + box("left", -3, 0, 0, {0.2f, 4}));
  _2D_Reflection& t = tracer_of(*s);
  step(*s);
  const RayHit2D* slots = t.hit_slots().data();
  const Vec2* points = t.path_points().data();
  const Vec2* local = t.path_local_points().data();
  const Vec3* vertices = t.line()->positions().data();
  for (int i = 0; i < 20; ++i) {
    move(*s, "right", {i % 2 == 0 ? 30.0f : 3.0f, 0});  // long and short paths in turn
    step(*s);
  }
  EXPECT_EQ(t.hit_slots().data(), slots);
  EXPECT_EQ(t.path_points().data(), points);
  EXPECT_EQ(t.path_local_points().data(), local);
  EXPECT_EQ(t.line()->positions().data(), vertices);
}

// [SECTION] Active objects

TEST(Reflection, HooksOfActiveObjectsAndTheStepThatRaisesThem) {
  // Targets: a on the first cast's way, b and c to move in; the wall behind the source ends
  // every path that a reflects back.
  const std::string scene = tracer(R"(, "current_rays_count": 4)") + "," + target("a", 5, 0) + "," +
                            target("b", 5, 20) + "," + target("c", 5, 30) + "," +
                            box("wall", -5, 0, 0, {1, 4}, R"(, "layer": "Walls")");
  auto s = load(scene);
  _2D_Reflection& t = tracer_of(*s);
  HookLog hooks;
  for (const char* n : {"a", "b", "c"}) hooks.watch(*s, n, t);

  step(*s, 3);  // a lit once, in the first step, though hit in every step
  EXPECT_EQ(hooks.calls, (std::vector<std::string>{"a+@1"}));
  EXPECT_EQ(t.lit_object(), &active_of(*s, "a"));

  // The path moves from a straight to b: b's On_Raycast, no stop for a.
  move(*s, "a", {5, 40});
  move(*s, "b", {5, 0});
  step(*s);
  EXPECT_EQ(hooks.calls, (std::vector<std::string>{"a+@1", "b+@4"}));

  // Two active objects on one path (b ahead, c behind the source, so the ray bounces from one
  // to the other): both raised again every step, each replacing the other as the lit one.
  hooks.calls.clear();
  t.Set_Rays_Count(2);
  move(*s, "c", {-2, 0});
  step(*s, 2);
  EXPECT_EQ(hooks.calls, (std::vector<std::string>{"c+@5", "b+@6", "c+@6"}));

  // Nothing tagged on the path: the remembered object (c) gets its stop, once.
  hooks.calls.clear();
  move(*s, "b", {5, 50});
  move(*s, "c", {5, 60});
  step(*s, 2);
  EXPECT_EQ(hooks.calls, (std::vector<std::string>{"c-@7"}));
  EXPECT_EQ(t.lit_object(), nullptr);
}

TEST(Reflection, ATaggedObstacleIsLitOnceAndEndsTheTrace) {
  auto s = load(tracer(R"(, "current_rays_count": 5)") + "," + target("t", 5, 0, "Walls") + "," +
                box("back", -5, 0, 0, {1, 4}));
  _2D_Reflection& t = tracer_of(*s);
  HookLog hooks;
  hooks.watch(*s, "t", t);
  step(*s, 3);
  EXPECT_EQ(hooks.calls, (std::vector<std::string>{"t+@1"}));
  EXPECT_EQ(hit_name(t.Get_Current_Obstacle_Hit()), "t");
  EXPECT_EQ(names(t.Get_All_Active_Hits()), (std::vector<std::string>{"t"}));
}

TEST(Reflection, ATaggedColliderWithoutActiveObjectLightsNothingAndKeepsTheLitOne) {
  auto s = load(tracer(R"(, "current_rays_count": 2)") + "," + target("a", 5, 0) + "," +
                box("bare", 5, 20, 0, {1, 1}, R"(, "layer": "Mirrors", "tag": "Player")"));
  _2D_Reflection& t = tracer_of(*s);
  HookLog hooks;
  hooks.watch(*s, "a", t);
  step(*s);
  EXPECT_EQ(hooks.calls, (std::vector<std::string>{"a+@1"}));

  // Only the bare tagged object on the path: a stays lit, no hook either way.
  move(*s, "a", {5, 40});
  move(*s, "bare", {5, 0});
  step(*s, 3);
  EXPECT_EQ(hooks.calls, (std::vector<std::string>{"a+@1"}));
  EXPECT_EQ(t.lit_object(), &active_of(*s, "a"));
  EXPECT_EQ(t.current_object(), nullptr);
  // Back to a: still remembered, so no second On_Raycast.
  move(*s, "bare", {5, 20});
  move(*s, "a", {5, 0});
  step(*s);
  EXPECT_EQ(hooks.calls, (std::vector<std::string>{"a+@1"}));
  // The path empties: a's stop.
  move(*s, "a", {5, 40});
  step(*s);
  EXPECT_EQ(hooks.calls, (std::vector<std::string>{"a+@1", "a-@6"}));

  EXPECT_EQ(lines_with(*s, "'bare', which has the tag \"Player\" but no _2D_Active_Object"), 1u);

  // Nothing lit and only the bare object on the path: nothing raised, nothing remembered.
  move(*s, "bare", {5, 0});
  step(*s, 2);
  EXPECT_EQ(hooks.calls.size(), 2u);
  EXPECT_EQ(t.lit_object(), nullptr);
}

TEST(Reflection, DeactivateFreezesEverythingUntilActivate) {
  auto s = load(tracer("") + "," + target("t", 5, 0) + "," + target("u", 5, 20));
  _2D_Reflection& t = tracer_of(*s);
  HookLog hooks;
  hooks.watch(*s, "t", t);
  hooks.watch(*s, "u", t);
  step(*s);
  const std::vector<Vec3> line = t.line()->positions();
  t.Deactivate();
  move(*s, "t", {5, 40});
  step(*s, 3);
  // No stop hook, the line stays, the lit object is still remembered.
  EXPECT_EQ(hooks.calls, (std::vector<std::string>{"t+@1"}));
  EXPECT_EQ(t.line()->positions(), line);
  EXPECT_EQ(t.lit_object(), &active_of(*s, "t"));
  EXPECT_EQ(t.trace_count(), 1);

  // Back on the path when reactivated: no second On_Raycast.
  move(*s, "t", {5, 0});
  t.Activate();
  step(*s);
  EXPECT_EQ(hooks.calls, (std::vector<std::string>{"t+@1"}));
  // Off the path while frozen: its stop comes in the first trace after Activate.
  t.Deactivate();
  move(*s, "t", {5, 40});
  step(*s);
  t.Activate();
  step(*s);
  EXPECT_EQ(hooks.calls, (std::vector<std::string>{"t+@1", "t-@3"}));
}

TEST(Reflection, AHookThatDestroysTheTracerOrItsTargetIsSafe) {
  auto s = load(tracer("") + "," + target("t", 5, 0));
  active_of(*s, "t").On_Raycast.add_listener([&s] { s->destroy(*s->find("t")); });
  step(*s, 3);
  EXPECT_EQ(s->find("t"), nullptr);
  EXPECT_EQ(tracer_of(*s).lit_object(), nullptr);

  auto s2 = load(tracer("") + "," + target("t", 5, 0));
  active_of(*s2, "t").On_Raycast.add_listener([&s2] { s2->destroy(*s2->find("tracer")); });
  step(*s2, 3);
  EXPECT_EQ(s2->find("tracer"), nullptr);

  // The line renderer destroyed: traced on, not drawn, one warning.
  auto s3 = load(tracer("") + "," + target("t", 5, 0));
  step(*s3);
  s3->destroy(*tracer_of(*s3).line());
  step(*s3, 3);
  EXPECT_EQ(tracer_of(*s3).trace_count(), 4);
  EXPECT_EQ(lines_with(*s3, "lost its LineRenderer"), 1u);
}

// [SECTION] The example reaction

TEST(ReflectionExample, PlaysButtonThenDoorClipsThroughTheHooks) {
  const std::string clips = R"(
    {"type": "AnimationClip", "name": "button_on", "keys": [[0, 0], [0, 0]]},
    {"type": "AnimationClip", "name": "button_off", "keys": [[0, 0], [0, 0]]},
    {"type": "AnimationClip", "name": "door_open", "keys": [[0, 0], [0, 0]]},
    {"type": "AnimationClip", "name": "door_close", "keys": [[0, 0], [0, 0]]},
    {"type": "Animation"})";
  auto s = load(tracer("") + R"(,
    {"name": "anims", "components": [)" +
                clips + R"(]},
    {"name": "t", "position": [5, 0], "layer": "Mirrors", "tag": "Player", "components": [
      {"type": "BoxCollider2D"},
      {"type": "Reflection_Example", "door_anim": "anims", "button_anim": "anims"},
      {"type": "_2D_Active_Object",
       "On_Raycast": [{"object": "t", "component": "Reflection_Example", "operation": "OnRaycast"}],
       "On_Raycast_Stop": [{"object": "t", "component": "Reflection_Example",
                            "operation": "OnRaycastStop"}]}]})");
  Animation& anim = *s->find("anims")->get_component<Animation>();
  step(*s);
  EXPECT_EQ(anim.played(), (std::vector<std::string>{"button_on", "door_open"}));
  move(*s, "t", {5, 10});
  step(*s);
  EXPECT_EQ(anim.played(),
            (std::vector<std::string>{"button_on", "door_open", "button_off", "door_close"}));
  EXPECT_EQ(s->log().entries().size(), 0u);

  // An unset animation: one warning naming it, the other clip still plays.
  Reflection_Example& e = *s->find("t")->get_component<Reflection_Example>();
  e.door_anim.reset();
  e.OnRaycast();
  e.OnRaycast();
  EXPECT_EQ(anim.played().back(), "button_on");
  EXPECT_EQ(lines_with(*s, "Reflection_Example has no door_anim"), 1u);
}

}  // namespace
}  // namespace p2d::rays
