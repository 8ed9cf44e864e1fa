// Trajectory_Controller driven frame by frame with scripted pointer and keys: aiming at the
// pointer, the pointer over the ball, Space (once, twice, with R) and missing references. The demo
// scene is checked with the others in tests/app/demo_scenes_test.cpp.
#include "test_support.h"
#include "throw_scene.h"

#include "platform/physics/rigid_body_2d.h"
#include "platform/render/camera.h"

namespace p2d::throwing::test {
namespace {

using testing::component_at;
using testing::log_problems;

// World point to the test screen's pixels (10 per unit, origin at pixel (100, 50)).
Vec2 px(Vec2 world) { return {100 + 10 * world.x, 50 + 10 * world.y}; }

struct Played {
  std::unique_ptr<Scene> scene;
  ManualInput input;
  explicit Played(const std::string& objects, const std::string& gravity = "[0, 0]")
      : scene(load(objects, gravity)) {
    if (scene) scene->input().set_source(&input);
  }
  void frame() { scene->frame(kStep); }
  void point_at(Vec2 world) { input.move(px(world)); }
  void key(Key k) {
    input.key_down(k);
    input.key_up(k);
  }
  _2D_Throw_Object& ball() { return component_at<_2D_Throw_Object>(*scene, "ball"); }
  _2D_Line_Trajectory& line() { return component_at<_2D_Line_Trajectory>(*scene, "trajectory"); }
  Trajectory_Controller& controller() {
    return component_at<Trajectory_Controller>(*scene, "controller");
  }
  Vec2 up() { return ball().transform().up().xy(); }
};

std::string standard(float force = 250) {
  return ball(0, 0, 0, force) + ",\n" + trajectory() + ",\n" + controller();
}

void expect_dir(Vec2 got, Vec2 want) {
  EXPECT_NEAR(got.x, want.x, 1e-4f);
  EXPECT_NEAR(got.y, want.y, 1e-4f);
}

TEST(TrajectoryController, AimsTheBallAndThePreviewAtThePointer) {
  Played p(standard());
  ASSERT_TRUE(p.scene);
  struct Case {
    Vec2 pointer;
    Vec2 up;
  } cases[] = {
      {{3, 0}, {1, 0}},
      {{0, -2}, {0, -1}},  // straight down: half a turn
      {{-1, 1}, {-0.70710678f, 0.70710678f}},
      {{0, 4}, {0, 1}},
      {{-7, -3.5f}, Vec2{-7, -3.5f}.normalized()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pointer.x) + ", " + std::to_string(c.pointer.y));
    p.point_at(c.pointer);
    p.frame();
    expect_dir(p.up(), c.up);
    expect_dir(p.line().cached_direction(), c.up);
    EXPECT_NEAR(p.line().cached_force(), 250, 1e-3f);
    // The next physics step draws from that aim: with no gravity the first vertex lies one
    // point_distance along it.
    p.frame();
    ASSERT_EQ(p.line().path_line()->vertex_count(), 14);
    expect_dir(p.line().path_line()->position(0).xy(), c.up);
    EXPECT_TRUE(p.line().path_line()->enabled());
    EXPECT_TRUE(p.controller().aiming());
  }

  // The pointer exactly over the ball gives no direction: the last aim stays.
  p.point_at({0, 0});
  for (int i = 0; i < 3; ++i) p.frame();
  expect_dir(p.up(), cases[4].up);
  for (const Vec3& v : p.line().path_line()->positions()) EXPECT_TRUE(is_finite(v));
  EXPECT_EQ(log_problems(*p.scene).size(), 0u);
}

TEST(TrajectoryController, PointerOverTheBallFromTheStartKeepsTheAuthoredRotation) {
  Played p(ball(0, 0, 30, 250) + ",\n" + trajectory() + ",\n" + controller());
  ASSERT_TRUE(p.scene);
  p.point_at({0, 0});
  for (int i = 0; i < 3; ++i) p.frame();
  EXPECT_NEAR(p.ball().transform().euler_degrees().z, 30, 1e-3f);
  EXPECT_EQ(log_problems(*p.scene).size(), 0u);
}

TEST(TrajectoryController, AimsThroughAPerspectiveCameraAtTheBallsPlane) {
  Played p(standard());
  ASSERT_TRUE(p.scene);
  p.scene->main_camera()->set_orthographic(false);
  p.point_at({3, 0});  // pixel (130, 50): right of the centre
  p.frame();
  const Vec3 under = p.scene->main_camera()->screen_to_world({px({3, 0}).x, px({3, 0}).y, 10});
  expect_dir(p.up(), under.xy().normalized());
  EXPECT_GT(p.up().x, 0.99f);
}

TEST(TrajectoryController, SpaceThrowsWithThisFramesAimAndHidesThePath) {
  Played p(standard());
  ASSERT_TRUE(p.scene);
  RigidBody2D& body = *p.ball().rigid_body();
  p.point_at({-1, 1});
  p.frame();
  p.frame();
  // The aim moves in the frame of the press: the throw takes the new one.
  p.point_at({2, 2});
  p.key(Key::Space);
  p.frame();
  const Vec2 dir{0.70710678f, 0.70710678f};
  expect_dir(p.up(), dir);
  EXPECT_FALSE(p.controller().aiming());
  EXPECT_FALSE(p.line().is_shown());
  EXPECT_FALSE(p.line().path_line()->enabled());
  EXPECT_EQ(body.body_type(), BodyType::Dynamic);
  p.frame();
  expect_dir(body.velocity(), dir * 5);

  // Thrown: the pointer no longer turns the ball, and the path stays hidden.
  const std::vector<Vec3> hidden = p.line().path_line()->positions();
  p.point_at({-3, 0});
  for (int i = 0; i < 3; ++i) p.frame();
  expect_dir(p.up(), dir);
  EXPECT_EQ(p.line().path_line()->positions(), hidden);

  // A second press adds a second launch along the ball's current up axis.
  p.key(Key::Space);
  p.frame();
  p.frame();
  expect_dir(body.velocity(), dir * 10);
  EXPECT_FALSE(p.line().path_line()->enabled());
  EXPECT_FALSE(p.scene->reload_requested());
  EXPECT_EQ(log_problems(*p.scene).size(), 0u);
}

TEST(TrajectoryController, RReloadsTheSceneAlsoInTheFrameOfAThrow) {
  {
    Played p(standard());
    ASSERT_TRUE(p.scene);
    p.frame();
    p.key(Key::R);
    p.frame();
    EXPECT_TRUE(p.scene->reload_requested());
    EXPECT_EQ(p.scene->reload_index(), -1);  // the current scene
    EXPECT_TRUE(p.controller().aiming());
  }
  {
    Played p(standard());
    ASSERT_TRUE(p.scene);
    p.point_at({0, 3});
    p.frame();
    p.key(Key::R);
    p.key(Key::Space);
    p.frame();
    EXPECT_TRUE(p.scene->reload_requested());
    EXPECT_FALSE(p.controller().aiming());
    EXPECT_EQ(p.ball().rigid_body()->body_type(), BodyType::Dynamic);
    p.frame();
    expect_dir(p.ball().rigid_body()->velocity(), {0, 5});
  }
}

TEST(TrajectoryController, MissingReferencesAreToldOnceAndTheRestStillWorks) {
  const std::string no_trajectory =
      "controller: Trajectory_Controller has no trajectory (a _2D_Line_Trajectory); nothing "
      "previews the throw";
  const std::string no_ball =
      "controller: Trajectory_Controller has no ball (a _2D_Throw_Object); nothing is aimed or "
      "thrown";
  struct Case {
    const char* what;
    std::string controller_fields;
    std::vector<std::string> told;
    bool aimed;      // the ball turns toward the pointer and is thrown
    bool previewed;  // the trajectory shows a path
  } cases[] = {
      {"neither", "", {no_trajectory, no_ball}, false, false},
      {"no trajectory", R"(, "ball": "ball")", {no_trajectory}, true, false},
      // The trajectory keeps its own throw object, so it still previews the ball.
      {"no ball", R"(, "trajectory": "trajectory")", {no_ball}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Played p(ball(0, 0, 0, 250) + ",\n" + trajectory() + ",\n" + controller(c.controller_fields));
    ASSERT_TRUE(p.scene);
    p.point_at({3, 0});
    for (int i = 0; i < 5; ++i) p.frame();
    EXPECT_EQ(p.line().path_line()->vertex_count() > 0, c.previewed);
    expect_dir(p.up(), c.aimed ? Vec2{1, 0} : Vec2{0, 1});
    p.key(Key::Space);
    for (int i = 0; i < 5; ++i) p.frame();
    EXPECT_EQ(p.ball().rigid_body()->body_type(),
              c.aimed ? BodyType::Dynamic : BodyType::Kinematic);
    EXPECT_FALSE(p.controller().aiming());
    EXPECT_FALSE(p.line().path_line()->enabled());
    for (const std::string& text : c.told) EXPECT_EQ(p.scene->log().count(text), 1u) << text;
    EXPECT_EQ(log_problems(*p.scene).size(), c.told.size());
  }
  {
    SCOPED_TRACE("the ball destroyed while aiming");
    Played p(standard());
    ASSERT_TRUE(p.scene);
    p.point_at({3, 0});
    p.frame();
    p.scene->destroy(p.ball().object());
    p.key(Key::Space);
    for (int i = 0; i < 5; ++i) p.frame();
    EXPECT_EQ(p.scene->log().count(no_ball), 1u);
    EXPECT_EQ(log_problems(*p.scene).size(), 1u);
  }
  {
    SCOPED_TRACE("no camera to aim with");
    Played p(standard());
    ASSERT_TRUE(p.scene);
    p.scene->destroy(*p.scene->find("camera"));
    p.point_at({3, 0});
    for (int i = 0; i < 5; ++i) p.frame();
    expect_dir(p.up(), {0, 1});  // not aimed, but still previewed and thrown
    EXPECT_EQ(p.line().path_line()->vertex_count(), 14);
    p.key(Key::Space);
    p.frame();
    EXPECT_EQ(p.ball().rigid_body()->body_type(), BodyType::Dynamic);
    EXPECT_EQ(p.scene->log().count("controller: Trajectory_Controller needs a camera to aim with"),
              1u);
    EXPECT_EQ(log_problems(*p.scene).size(), 1u);
  }
}

}  // namespace
}  // namespace p2d::throwing::test
