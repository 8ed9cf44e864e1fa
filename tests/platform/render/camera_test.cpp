// Cameras: screen points to world points and back, orthographic with viewports cut to the screen,
// and perspective.
#include "platform/render/camera.h"

#include "test_support.h"

#include "platform/scene/scene.h"

#include <gtest/gtest.h>

namespace p2d {
namespace {

using testing::expect_near;

constexpr float kNear = 1e-3f;

TEST(Camera, OrthographicScreenToWorldAndBack) {
  SceneSettings settings;
  settings.screen_width = 800;
  settings.screen_height = 400;
  Scene s(settings);
  SceneObject& o = s.create_object("cam");
  o.transform().set_position({1, 2, -10});
  Camera* cam = o.add_component<Camera>();
  cam->set_orthographic_size(5);
  EXPECT_EQ(cam->pixel_width(), 800);
  EXPECT_NEAR(cam->aspect(), 2.0f, 1e-6f);
  // Depth = minus the camera's z gives the plane z = 0.
  expect_near(cam->screen_to_world({400, 200, 10}), {1, 2, 0}, kNear);
  expect_near(cam->screen_to_world({0, 0, 10}), {1 - 10, 2 - 5, 0}, kNear);
  expect_near(cam->screen_to_world({800, 400, 10}), {1 + 10, 2 + 5, 0}, kNear);
  expect_near(cam->world_to_screen({11, 7, 0}), {800, 400, 10}, kNear);
  expect_near(o.transform().forward(), {0, 0, 1}, kNear);

  // A viewport of the right half: pixels count from the screen's bottom-left.
  cam->set_viewport({0.5f, 0, 0.5f, 1});
  EXPECT_EQ(cam->pixel_width(), 400);
  expect_near(cam->screen_to_world({600, 200, 10}), {1, 2, 0}, kNear);
  // Parts of a viewport outside the screen are cut off.
  cam->set_viewport({0.75f, 0, 0.5f, 1});
  EXPECT_EQ(cam->pixel_width(), 200);
}

TEST(Camera, PerspectivePointsGrowWithDepth) {
  SceneSettings settings;
  settings.screen_width = 100;
  settings.screen_height = 100;
  Scene s(settings);
  SceneObject& o = s.create_object("cam");
  Camera* cam = o.add_component<Camera>();
  cam->set_orthographic(false);
  cam->set_field_of_view(90);
  expect_near(cam->screen_to_world({100, 50, 1}), {1, 0, 1}, kNear);
  expect_near(cam->screen_to_world({100, 50, 4}), {4, 0, 4}, kNear);
  expect_near(cam->world_to_screen({4, 0, 4}), {100, 50, 4}, kNear);
}

}  // namespace
}  // namespace p2d
