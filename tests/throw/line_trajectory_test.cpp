// _2D_Line_Trajectory against real colliders: the worked bounce off a wall, the edge cases of the
// simulation (no launch values, no speed, no layers, few points, a launch inside an obstacle),
// hiding and showing, bad settings, and how far a real throw strays from the drawn preview.
#include "test_support.h"
#include "throw_scene.h"

#include "platform/physics/box_collider_2d.h"
#include "platform/physics/rigid_body_2d.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace p2d::throwing::test {
namespace {

using testing::component_at;
using testing::log_problems;

void expect_vertices(const LineRenderer& line, const std::vector<Vec2>& expected, float tol) {
  ASSERT_EQ(line.vertex_count(), static_cast<int>(expected.size()));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("vertex " + std::to_string(i));
    const Vec3 p = line.position(static_cast<int>(i));
    EXPECT_NEAR(p.x, expected[i].x, tol);
    EXPECT_NEAR(p.y, expected[i].y, tol);
    EXPECT_EQ(p.z, 0.0f);
  }
}

// Starts the scene and shows the path from the throw object's current launch values; after this
// one physics step has drawn it.
void show_path(Scene& scene, _2D_Line_Trajectory& line) {
  scene.frame(0);
  line.Update_Values();
  line.Show();
  scene.frame(kStep);
}

// Zero gravity, a launch from (0, 0) along +x at 5 units per second (throwForce 250, mass 1, a
// 0.02 s step) and a wall whose face is the line x = 2.5.
std::unique_ptr<Scene> worked_example(const std::string& fields = R"(, "pointCount": 8)") {
  return load(ball(0, 0, -90, 250) + ",\n" + wall("wall", 3, 0, 1, 4) + ",\n" + trajectory(fields));
}

TEST(LineTrajectory, BouncesOffAWallAtNinetyTwoPercentOfTheHitDistance) {
  auto scene = worked_example();
  ASSERT_TRUE(scene);
  auto& line = component_at<_2D_Line_Trajectory>(*scene, "trajectory");
  show_path(*scene, line);
  EXPECT_NEAR(line.cached_force() * kStep, 5, 1e-5f);
  // The third point stops at 92 % of the 0.5 left to the wall; the path then runs back.
  expect_vertices(*line.path_line(),
                  {{1, 0}, {2, 0}, {2.46f, 0}, {1.46f, 0}, {0.46f, 0}, {-0.54f, 0}, {-1.54f, 0}},
                  1e-4f);
  EXPECT_EQ(line.hit_collider(), scene->find("wall")->get_component<Collider2D>());
  ASSERT_EQ(line.hit_points().size(), 1u);
  EXPECT_NEAR(line.hit_points()[0].x, 2.5f, 1e-4f);
  scene->draw_gizmos();  // the hit is marked
  EXPECT_EQ(std::count_if(scene->gizmos().shapes().begin(), scene->gizmos().shapes().end(),
                          [](const GizmoShape& g) {
                            return g.kind == GizmoShape::Kind::WireCircle &&
                                   std::abs(g.a.x - 2.5f) < 1e-4f;
                          }),
            1);
  EXPECT_TRUE(line.path_line()->enabled());
  EXPECT_EQ(line.line_points().size(), 7u);
  EXPECT_EQ(log_problems(*scene).size(), 0u);
}

TEST(LineTrajectory, EdgeCasesOfTheSimulation) {
  const std::string g10 = "[0, -10]";
  struct Case {
    const char* what;
    std::string objects;
    std::string gravity;
    bool update_values;
    std::vector<Vec2> first;  // expected first vertices (all of them when `count` matches)
    int count;
    const char* hit;  // name of the last collider met, or empty
  } cases[] = {
      {"Show before any Update_Values: every vertex at the origin",
       ball(3, 3, -90, 250) + ",\n" + trajectory(), g10, false, std::vector<Vec2>(14, Vec2{0, 0}),
       14, ""},
      {"throwForce 0: every vertex at the launch point", ball(3, 3, -90, 0) + ",\n" + trajectory(),
       g10, true, std::vector<Vec2>(14, Vec2{3, 3}), 14, ""},
      {"no speed inside an obstacle: the points stay put, the obstacle is met",
       ball(3, 0, -90, 0) + ",\n" + wall("wall", 3, 0, 1, 4) + ",\n" + trajectory(), g10, true,
       std::vector<Vec2>(14, Vec2{3, 0}), 14, "wall"},
      {"pointCount 3: two vertices",
       ball(0, 0, -90, 250) + ",\n" + trajectory(R"(, "pointCount": 3)"),
       "[0, 0]",
       true,
       {{1, 0}, {2, 0}},
       2,
       ""},
      // s = 1 / 5, v = (5, -2), P1 = v s.
      {"no layers: a ballistic arc through the wall",
       ball(0, 0, -90, 250) + ",\n" + wall("wall", 3, 0, 1, 4) + ",\n" + trajectory("", "[]"),
       g10,
       true,
       {{1, -0.4f}},
       14,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto scene = load(c.objects, c.gravity);
    ASSERT_TRUE(scene);
    auto& line = component_at<_2D_Line_Trajectory>(*scene, "trajectory");
    scene->frame(0);
    if (c.update_values) line.Update_Values();
    line.Show();
    for (int i = 0; i < 3; ++i) scene->frame(kStep);
    const LineRenderer& r = *line.path_line();
    ASSERT_EQ(r.vertex_count(), c.count);
    for (std::size_t i = 0; i < c.first.size(); ++i) {
      EXPECT_NEAR(r.position(static_cast<int>(i)).x, c.first[i].x, 1e-4f) << i;
      EXPECT_NEAR(r.position(static_cast<int>(i)).y, c.first[i].y, 1e-4f) << i;
    }
    for (const Vec3& p : r.positions()) EXPECT_TRUE(is_finite(p));
    if (*c.hit == '\0') {
      EXPECT_EQ(line.hit_collider(), nullptr);
    } else {
      EXPECT_EQ(line.hit_collider(), scene->find(c.hit)->get_component<Collider2D>());
    }
    EXPECT_EQ(log_problems(*scene).size(), 0u);
  }
  {
    SCOPED_TRACE("the arc without layers ends beyond the wall, falling all the way");
    auto scene =
        load(ball(0, 0, -90, 250) + ",\n" + wall("wall", 3, 0, 1, 4) + ",\n" + trajectory("", "[]"),
             g10);
    auto& line = component_at<_2D_Line_Trajectory>(*scene, "trajectory");
    show_path(*scene, line);
    const auto& p = line.path_line()->positions();
    EXPECT_GT(p.back().x, 3.5f);
    for (std::size_t i = 1; i < p.size(); ++i) EXPECT_LT(p[i].y, p[i - 1].y);
  }
}

TEST(LineTrajectory, BouncesSeveralTimesAndNeverCrossesTheFloor) {
  // Thrown down and to the right from 1 unit above a floor whose top is y = 0.
  auto scene = load(ball(0, 1, -135, 400) + ",\n" + wall("floor", 0, -0.5f, 60, 1) + ",\n" +
                        trajectory(R"(, "pointCount": 50, "point_distance": 0.5)"),
                    "[0, -9.81]");
  ASSERT_TRUE(scene);
  auto& line = component_at<_2D_Line_Trajectory>(*scene, "trajectory");
  show_path(*scene, line);
  const auto& p = line.path_line()->positions();
  ASSERT_EQ(p.size(), 49u);
  int bounces = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    EXPECT_GT(p[i].y, 0.0f) << i;
    if (i >= 2 && p[i - 1].y < p[i - 2].y && p[i].y > p[i - 1].y) ++bounces;
    if (i >= 1) {
      EXPECT_GT(p[i].x, p[i - 1].x) << i;  // a floor bounce keeps the forward motion
    }
  }
  EXPECT_GE(bounces, 2);
  EXPECT_EQ(line.hit_collider(), scene->find("floor")->get_component<Collider2D>());
}

TEST(LineTrajectory, AFallingStepLongerThanPointDistanceStillSeesTheFloor) {
  // Straight up at 5 units per second: the step after the slow apex lasts over 5 s and would
  // carry the point some 270 units down, through a thin floor 3.5 units below the apex that a
  // ray of point_distance never reaches.
  auto scene =
      load(ball(0, 0, 0, 250) + ",\n" + wall("floor", 0, -3.1f, 40, 0.2f) + ",\n" + trajectory(),
           "[0, -9.81]");
  ASSERT_TRUE(scene);
  auto& line = component_at<_2D_Line_Trajectory>(*scene, "trajectory");
  show_path(*scene, line);
  const auto& p = line.path_line()->positions();
  ASSERT_EQ(p.size(), 14u);
  EXPECT_NEAR(p[0].y, 5 * 0.2f - 9.81f * 0.2f * 0.2f, 1e-4f);
  // The third point stops at 92 % of the way from the second to the floor's top.
  EXPECT_NEAR(p[2].y, p[1].y - 0.92f * (p[1].y + 3), 1e-3f);
  for (const Vec3& v : p) {
    EXPECT_GT(v.y, -3.0f);
    EXPECT_NEAR(v.x, 0, 1e-4f);
  }
  EXPECT_EQ(line.hit_collider(), scene->find("floor")->get_component<Collider2D>());
  EXPECT_EQ(log_problems(*scene).size(), 0u);
}

TEST(LineTrajectory, HidingKeepsTheVerticesAndShowingRecomputesAtTheNextStep) {
  auto scene = worked_example();
  ASSERT_TRUE(scene);
  auto& line = component_at<_2D_Line_Trajectory>(*scene, "trajectory");
  LineRenderer& r = *line.path_line();
  // Hidden from creation until shown.
  EXPECT_FALSE(r.enabled());
  EXPECT_FALSE(line.is_shown());
  show_path(*scene, line);
  const std::vector<Vec3> before = r.positions();

  line.Hide();
  EXPECT_FALSE(r.enabled());
  EXPECT_FALSE(line.is_shown());
  line.throw_object()->transform().set_up({0, 1, 0});
  line.Update_Values();
  for (int i = 0; i < 3; ++i) scene->frame(kStep);
  EXPECT_EQ(r.positions(), before);  // not rebuilt while hidden

  line.Show();
  EXPECT_TRUE(r.enabled());
  EXPECT_EQ(r.positions(), before);  // back at once, as it was
  scene->frame(kStep);
  expect_vertices(r, {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {0, 7}}, 1e-4f);
  EXPECT_EQ(line.hit_collider(), nullptr);
}

// Destroys the target's object in its frame, then offers the target to the line trajectory.
class OfferDestroyed final : public Component {
 public:
  _2D_Line_Trajectory* line = nullptr;
  _2D_Throw_Object* target = nullptr;
  bool offered = false;
  void on_frame() override {
    if (offered) return;
    scene().destroy(target->object());
    line->Set_Throw_Object(target);
    offered = true;
  }
};

TEST(LineTrajectory, SetThrowObjectTakesOnlyLiveObjects) {
  auto scene = load(ball(1, 2, -90, 250) + ",\n" +
                    R"({"name": "other", "position": [4, 4], "components": [
                         {"type": "_2D_Throw_Object", "throwForce": 100}]},)" +
                    R"({"name": "trajectory", "components": [{"type": "_2D_Line_Trajectory"}]})");
  ASSERT_TRUE(scene);
  auto& line = component_at<_2D_Line_Trajectory>(*scene, "trajectory");
  auto& thrower = component_at<_2D_Throw_Object>(*scene, "ball");
  auto& other = component_at<_2D_Throw_Object>(*scene, "other");
  scene->frame(0);
  // No throw object: Update_Values leaves the cached values alone.
  line.Update_Values();
  EXPECT_EQ(line.cached_force(), 0.0f);
  EXPECT_EQ(line.cached_first_point(), (Vec2{}));
  line.Set_Throw_Object(nullptr);
  EXPECT_EQ(line.throw_object(), nullptr);
  line.Set_Throw_Object(&thrower);
  line.Update_Values();
  EXPECT_EQ(line.cached_force(), 250.0f);
  EXPECT_EQ(line.cached_first_point(), (Vec2{1, 2}));
  EXPECT_NEAR(line.cached_direction().x, 1, 1e-6f);
  line.Set_Throw_Object(nullptr);
  EXPECT_EQ(line.throw_object(), &thrower);
  // An object destroyed during a frame is still in memory until the frame ends, but not live.
  auto* offer = scene->find("camera")->add_component<OfferDestroyed>();
  offer->line = &line;
  offer->target = &other;
  scene->frame(0);
  EXPECT_TRUE(offer->offered);
  EXPECT_EQ(line.throw_object(), &thrower);
  scene->destroy(thrower.object());
  line.Update_Values();  // the reference now reads as none: values stay
  EXPECT_EQ(line.cached_force(), 250.0f);
  line.Show();
  for (int i = 0; i < 3; ++i) scene->frame(kStep);
  EXPECT_EQ(line.path_line()->vertex_count(), 14);
  EXPECT_EQ(log_problems(*scene).size(), 0u);
}

TEST(LineTrajectory, BadSettingsDrawNothingAndSaySoOnce) {
  struct Case {
    const char* what;
    std::string fields;
    int vertices;
    const char* warning;
  } cases[] = {
      {"pointCount 1", R"(, "pointCount": 1)", 0,
       "trajectory: _2D_Line_Trajectory pointCount 1 draws no line; it needs 2 or more"},
      {"pointCount 0", R"(, "pointCount": 0)", 0,
       "trajectory: _2D_Line_Trajectory pointCount 0 draws no line; it needs 2 or more"},
      {"point_distance 0", R"(, "point_distance": 0)", 0,
       "trajectory: _2D_Line_Trajectory point_distance must be above 0 and finite"},
      {"point_distance -1", R"(, "point_distance": -1)", 0,
       "trajectory: _2D_Line_Trajectory point_distance must be above 0 and finite"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto scene = worked_example(c.fields);
    ASSERT_TRUE(scene);
    auto& line = component_at<_2D_Line_Trajectory>(*scene, "trajectory");
    show_path(*scene, line);
    for (int i = 0; i < 5; ++i) scene->frame(kStep);
    EXPECT_EQ(line.path_line()->vertex_count(), c.vertices);
    EXPECT_EQ(scene->log().count(c.warning), 1u);
    EXPECT_EQ(log_problems(*scene).size(), 1u);
  }
  {
    SCOPED_TRACE("a count set beyond the limit is cut");
    auto scene = worked_example();
    auto& line = component_at<_2D_Line_Trajectory>(*scene, "trajectory");
    const FieldInfo* f = scene->registry().find("_2D_Line_Trajectory")->field("pointCount");
    ASSERT_TRUE(f->set(line, FieldValue(100000)));
    show_path(*scene, line);
    EXPECT_EQ(line.path_line()->vertex_count(), _2D_Line_Trajectory::kMaxPointCount - 1);
    EXPECT_EQ(
        scene->log().count("trajectory: _2D_Line_Trajectory pointCount 100000 is cut to 1000"), 1u);
  }
  {
    SCOPED_TRACE("a scene file cannot hold a negative count");
    SceneLoad l = load_scene_text(
        R"({"format": "puzzle2d-scene", "version": 1, "objects": [{"name": "t", "components": [
             {"type": "_2D_Line_Trajectory", "pointCount": -3}]}]})",
        "bad.json", ".", app::player_registry());
    EXPECT_FALSE(l);
    ASSERT_EQ(l.errors.size(), 1u);
    EXPECT_NE(l.errors[0].to_string().find("pointCount"), std::string::npos);
  }
  {
    SCOPED_TRACE("a line drawn in local space");
    auto scene = load(ball(0, 0, -90, 250) + ",\n" +
                      R"({"name": "trajectory", "position": [5, 5], "components": [
                           {"type": "_2D_Line_Trajectory", "Throw_Object": "ball"},
                           {"type": "LineRenderer", "use_world_space": false}]})");
    ASSERT_TRUE(scene);
    EXPECT_EQ(log_problems(*scene).size(), 1u);
    EXPECT_TRUE(scene->log().contains(
        "trajectory: the LineRenderer of _2D_Line_Trajectory draws in local space; the path is "
        "made of world points, so set use_world_space"));
  }
}

// [SECTION] How far a real throw strays from its preview

// Distance from p to the polyline through `line`.
float distance_to_polyline(Vec2 p, const std::vector<Vec2>& line) {
  float best = distance(p, line.front());
  for (std::size_t i = 1; i < line.size(); ++i) {
    const Vec2 a = line[i - 1], ab = line[i] - a;
    const float t = clamp01(dot(p - a, ab) / std::max(ab.length_squared(), 1e-12f));
    best = std::min(best, distance(p, a + ab * t));
  }
  return best;
}

struct Fidelity {
  float max_deviation = 0;  // largest distance of a body position from the drawn path
  float path_length = 0;
};

// Throws a body at `speed` along `angle_deg` (from +x) with nothing in the way and compares its
// positions after each physics step, as far as the preview reaches, with the preview.
Fidelity measure(float speed, float angle_deg, float point_distance, int point_count) {
  const std::string fields = R"(, "pointCount": )" + std::to_string(point_count) +
                             R"(, "point_distance": )" + std::to_string(point_distance);
  auto scene =
      load(ball(0, 0, angle_deg - 90, speed / kStep) + ",\n" + trajectory(fields), "[0, -9.81]");
  auto& line = component_at<_2D_Line_Trajectory>(*scene, "trajectory");
  show_path(*scene, line);
  std::vector<Vec2> path{{0, 0}};  // from the launch point, where the body starts
  for (const Vec3& p : line.path_line()->positions()) path.push_back(p.xy());
  Fidelity f;
  for (std::size_t i = 1; i < path.size(); ++i) f.path_length += distance(path[i], path[i - 1]);

  line.throw_object()->Throw();
  RigidBody2D& body = *line.throw_object()->rigid_body();
  float travelled = 0;
  Vec2 last = body.position();
  for (int step = 0; step < 2000; ++step) {
    scene->frame(kStep);
    travelled += distance(body.position(), last);
    last = body.position();
    if (travelled > f.path_length) break;
    f.max_deviation = std::max(f.max_deviation, distance_to_polyline(last, path));
  }
  EXPECT_EQ(log_problems(*scene).size(), 0u);
  return f;
}

TEST(LineTrajectory, AThrownBodyStaysNearItsPreview) {
  // The preview integrates with steps of s = point_distance / |v| seconds, the body with the
  // fixed 0.02 s step. Both are semi-implicit Euler, and each lies below the exact parabola by
  // about g t h / 2 for its step h, so after t seconds they are about g t |s - 0.02| / 2 apart:
  // the preview is truest when point_distance is near the launch speed x 0.02. The bounds are
  // the deviations measured on this machine rounded up by about 15 % (docs/throw.md has the
  // full table); the results are deterministic.
  struct Case {
    float speed, angle, point_distance;
    int points;
    float bound;
  } cases[] = {
      {8, 45, 1, 15, 0.65f},    {12, 45, 1, 15, 0.60f},    {12, 70, 1, 15, 0.95f},
      {20, 45, 1, 15, 0.16f},   {50, 45, 1, 15, 0.01f},    {12, 45, 0.5f, 29, 0.23f},
      {8, 70, 0.5f, 29, 0.45f}, {5, 45, 0.25f, 57, 0.13f}, {12, 45, 0.25f, 57, 0.05f},
  };
  for (const Case& c : cases) {
    const Fidelity f = measure(c.speed, c.angle, c.point_distance, c.points);
    std::printf(
        "  speed %5.1f angle %3.0f point_distance %.2f points %2d: path %5.2f, "
        "deviation %.4f\n",
        static_cast<double>(c.speed), static_cast<double>(c.angle),
        static_cast<double>(c.point_distance), c.points, static_cast<double>(f.path_length),
        static_cast<double>(f.max_deviation));
    EXPECT_LE(f.max_deviation, c.bound)
        << "speed " << c.speed << " angle " << c.angle << " point_distance " << c.point_distance;
  }
}

}  // namespace
}  // namespace p2d::throwing::test
