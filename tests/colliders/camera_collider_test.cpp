// The camera-edge collider in real scenes: the loop it builds at creation and its points, how it
// follows the view, the difference between SetCollider and Update_Collider_Size on a turned or
// scaled camera, triggers and solid frames with their material, and a camera that is missing.
#include "colliders/camera_collider.h"

#include "colliders_scene.h"
#include "test_support.h"

#include "platform/physics/contact_hooks_2d.h"
#include "platform/physics/edge_collider_2d.h"
#include "platform/physics/rigid_body_2d.h"
#include "platform/render/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace p2d::colliders {
namespace {

using test::frame_of;
using test::scene_of;
using testing::expect_near;
using testing::log_problems;
using testing::run_frames;

constexpr float kHalfW = 5 * (960.0f / 540.0f);  // half the view of an orthographic size 5

std::unique_ptr<Scene> camera(const std::string& keys, const std::string& collider_fields = "",
                              const std::string& camera_fields = "", const std::string& more = "") {
  return scene_of(R"({"name": "cam")" + keys + R"(, "components": [
      {"type": "Camera")" +
                  camera_fields + R"(}, {"type": "_2D_Camera_Collider")" + collider_fields + "}]}" +
                  more);
}

std::vector<Vec2> loop(float w, float h, Vec2 at = {}) {
  return {at + Vec2{-w, -h}, at + Vec2{-w, h}, at + Vec2{w, h}, at + Vec2{w, -h},
          at + Vec2{-w, -h}};
}

TEST(CameraCollider, BuildsATriggerLoopAroundTheViewAtCreation) {
  auto s = camera(R"(, "position": [3, -2, -10])");
  auto edges = s->find("cam")->get_components<EdgeCollider2D>();
  ASSERT_EQ(edges.size(), 1u);
  EXPECT_EQ(frame_of(*s)->edge_collider(), edges[0]);
  EXPECT_TRUE(edges[0]->is_trigger());
  EXPECT_FALSE(edges[0]->used_by_effector());
  expect_near(edges[0]->points(), loop(kHalfW, 5));  // relative to the camera's position
  EXPECT_TRUE(edges[0]->transient());
}

TEST(CameraCollider, FollowsTheViewsSizeWhileDynamic) {
  for (const bool dynamic : {true, false}) {
    SCOPED_TRACE(dynamic);
    auto s = camera("", dynamic ? "" : R"(, "is_dynamic": false)");
    s->find("cam")->get_component<Camera>()->set_orthographic_size(2.5f);
    run_frames(*s, 1);
    const float f = dynamic ? 0.5f : 1;
    expect_near(frame_of(*s)->edge_collider()->points(), loop(kHalfW * f, 5 * f));
  }
  // A second loop: the first keeps its last points, only the newest follows.
  auto s = camera("");
  EdgeCollider2D* first = frame_of(*s)->edge_collider();
  frame_of(*s)->SetCollider(false, true, nullptr);
  EdgeCollider2D* second = frame_of(*s)->edge_collider();
  ASSERT_NE(first, second);
  EXPECT_EQ(s->find("cam")->get_components<EdgeCollider2D>().size(), 2u);
  EXPECT_FALSE(second->is_trigger());
  EXPECT_TRUE(second->used_by_effector());
  s->find("cam")->get_component<Camera>()->set_orthographic_size(1);
  run_frames(*s, 1);
  expect_near(first->points(), loop(kHalfW, 5));
  expect_near(second->points(), loop(kHalfW / 5, 1));
}

// A SetCollider wired to a hook that fires every frame stops adding loops at kMaxLoops.
TEST(CameraCollider, MakesAtMostItsBoundOfLoops) {
  auto s = camera("");
  for (int i = 0; i < 150; ++i) frame_of(*s)->SetCollider(false, false, nullptr);
  auto edges = s->find("cam")->get_components<EdgeCollider2D>();
  EXPECT_EQ(edges.size(), _2D_Camera_Collider::kMaxLoops);  // the creation's loop among them
  EXPECT_EQ(log_problems(*s),
            (std::vector<std::string>{"cam: _2D_Camera_Collider has made 100 edge colliders "
                                      "with SetCollider; it makes no more"}));
  // The newest keeps following the view; a loop destroyed makes room for one more.
  EXPECT_EQ(frame_of(*s)->edge_collider(), edges.back());
  s->destroy(*edges.front());
  s->frame(1.0f / 60);
  frame_of(*s)->SetCollider(false, false, nullptr);
  EXPECT_EQ(s->find("cam")->get_components<EdgeCollider2D>().size(),
            _2D_Camera_Collider::kMaxLoops);
  EXPECT_NE(frame_of(*s)->edge_collider(), edges.back());
}

TEST(CameraCollider, SwitchesTheCameraToOrthographicWhetherOrNotItBuilds) {
  auto s = camera("", R"(, "set_collider_at_start": false)", R"(, "orthographic": false)");
  EXPECT_TRUE(s->find("cam")->get_component<Camera>()->orthographic());
  EXPECT_TRUE(s->find("cam")->get_components<EdgeCollider2D>().empty());
  // Before any loop the per-step recomputation has nothing to do.
  run_frames(*s, 3);
  EXPECT_TRUE(s->find("cam")->get_components<EdgeCollider2D>().empty());
  EXPECT_TRUE(log_problems(*s).empty());
}

// SetCollider keeps the world corners minus the position; Update_Collider_Size undoes rotation
// and scale too. They agree on a plain camera and differ on a turned or scaled one, and the first
// physics step replaces the points built at creation.
TEST(CameraCollider, SetColliderAndUpdateColliderSizeDifferOnTurnedOrScaledCameras) {
  const float c = std::cos(30 * kDegToRad), sn = std::sin(30 * kDegToRad);
  const auto turned = [&](Vec2 p) { return Vec2{p.x * c - p.y * sn, p.x * sn + p.y * c}; };
  std::vector<Vec2> turned_loop;
  for (Vec2 p : loop(kHalfW, 5)) turned_loop.push_back(turned(p));
  const struct {
    const char* keys;
    std::vector<Vec2> at_creation;
    std::vector<Vec2> after_a_step;
  } cases[] = {
      {R"(, "position": [1, 1, -10])", loop(kHalfW, 5), loop(kHalfW, 5)},
      {R"(, "rotation": 30)", turned_loop, loop(kHalfW, 5)},
      {R"(, "scale": 2)", loop(kHalfW, 5), loop(kHalfW / 2, 2.5f)},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.keys);
    auto s = camera(k.keys);
    expect_near(frame_of(*s)->edge_collider()->points(), k.at_creation);
    run_frames(*s, 1);
    expect_near(frame_of(*s)->edge_collider()->points(), k.after_a_step);
    // Either way the frame the physics holds lies on the view's edges.
    const Rect b = frame_of(*s)->edge_collider()->world_bounds();
    const Vec3 p = s->find("cam")->transform().position();
    if (std::string(k.keys).find("rotation") == std::string::npos) {
      EXPECT_NEAR(b.x, p.x - kHalfW, 1e-3f);
      EXPECT_NEAR(b.width, 2 * kHalfW, 1e-3f);
    }
  }
}

TEST(CameraCollider, TriggerFramesReportCrossingsAndSolidOnesBounceWithTheirMaterial) {
  // A trigger frame: a ball falling out of the view crosses its bottom edge.
  auto s = camera("", "", R"(, "orthographic_size": 2)",
                  R"(, {"name": "ball", "position": [0, -1.5], "components": [
                     {"type": "RigidBody2D"}, {"type": "CircleCollider2D", "radius": 0.25},
                     {"type": "ContactHooks2D"}]})");
  std::vector<std::string> crossings;
  auto* hooks = s->find("ball")->get_component<ContactHooks2D>();
  hooks->trigger_begins().add_listener(
      [&](Collider2D* const& c) { crossings.push_back("begins " + c->object().name()); });
  hooks->trigger_ends().add_listener(
      [&](Collider2D* const& c) { crossings.push_back("ends " + c->object().name()); });
  run_frames(*s, 40);
  EXPECT_EQ(crossings, (std::vector<std::string>{"begins cam", "ends cam"}));
  EXPECT_LT(s->find("ball")->transform().position().y, -2.5f);

  // A solid frame with a bouncy material: the ball thrown at the right edge comes back as fast.
  auto solid = camera("", R"(, "is_triggert": false, "physics_Material_2D": "bouncy")",
                      R"(, "orthographic_size": 2)",
                      R"(, {"name": "ball", "position": [0, 0], "components": [
                         {"type": "RigidBody2D", "gravity_scale": 0, "velocity": [6, 0]},
                         {"type": "CircleCollider2D", "radius": 0.25, "material": "bouncy"}]})");
  EXPECT_NE(frame_of(*solid)->edge_collider()->material(), nullptr);
  run_frames(*solid, 40);
  auto* body = solid->find("ball")->get_component<RigidBody2D>();
  EXPECT_NEAR(body->velocity().x, -6, 0.05f);
  EXPECT_LT(std::fabs(solid->find("ball")->transform().position().x), 2 * 16.0f / 9.0f);
}

TEST(CameraCollider, OnAnObjectWithoutACameraItFramesNothing) {
  auto s = scene_of(R"({"name": "cam", "components": [{"type": "_2D_Camera_Collider"}]})");
  run_frames(*s, 2);
  frame_of(*s)->SetCollider(true, false, nullptr);
  frame_of(*s)->Update_Collider_Size();
  EXPECT_TRUE(s->find("cam")->get_components<EdgeCollider2D>().empty());
  EXPECT_EQ(log_problems(*s), std::vector<std::string>{
                                  "cam: _2D_Camera_Collider has no Camera on its object; it frames "
                                  "nothing"});
  auto edited =
      scene_of(R"({"name": "cam", "components": [{"type": "_2D_Camera_Collider"}]})", false);
  edited->validate_all();
  EXPECT_EQ(log_problems(*edited).size(), 1u);
}

}  // namespace
}  // namespace p2d::colliders
