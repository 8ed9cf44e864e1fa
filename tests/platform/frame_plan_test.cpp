// The plan of a frame, apart from any drawing: which cameras, renderers and buttons a frame
// shows, in which order, and where a world point lands on the image.
#include "platform/render/frame_plan.h"

#include "platform/io/scene_file.h"
#include "platform/render/camera.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/ui_button.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace p2d {
namespace {

std::unique_ptr<Scene> load() {
  const std::string text = R"({"format": "puzzle2d-scene", "version": 1,
    "settings": {"screen_size": [200, 100], "sorting_layers": ["Back", "Default", "Front"]},
    "objects": [
      {"name": "wide", "position": [0, 0, -10], "components": [{"type": "Camera", "depth": 1}]},
      {"name": "inset", "position": [3, 0, -10],
       "components": [{"type": "Camera", "depth": -1, "viewport": [0.5, 0.5, 0.5, 0.5]}]},
      {"name": "off", "components": [{"type": "Camera", "enabled": false}]},
      {"name": "flat", "components": [{"type": "Camera", "viewport": [0, 0, 0, 1]}]},
      {"name": "front", "components": [{"type": "SpriteRenderer", "sorting_layer": "Front"}]},
      {"name": "back 2", "components": [{"type": "SpriteRenderer", "sorting_layer": "Back", "sorting_order": 2}]},
      {"name": "back 1", "components": [{"type": "SpriteRenderer", "sorting_layer": "Back", "sorting_order": 1}]},
      {"name": "default", "components": [{"type": "TextLabel", "text": "t"}]},
      {"name": "back 1 too", "components": [{"type": "LineRenderer", "sorting_layer": "Back", "sorting_order": 1}]},
      {"name": "hidden", "active": false,
       "components": [{"type": "SpriteRenderer"}, {"type": "UIButton"}]},
      {"name": "button", "components": [{"type": "UIButton"}]}
    ]})";
  SceneLoad l = load_scene_text(text, "plan.json", "", engine_registry());
  for (const auto& e : l.errors) ADD_FAILURE() << e.to_string();
  return std::move(l.scene);
}

std::vector<std::string> names(const std::vector<const SortedRenderer*>& rs) {
  std::vector<std::string> out;
  for (const SortedRenderer* r : rs) out.push_back(r->object().name());
  return out;
}

TEST(FramePlan, OrdersCamerasRenderersAndButtonsAndProjectsOntoTheImage) {
  const auto scene = load();
  ASSERT_TRUE(scene);
  FramePlan plan;
  plan_frame(*scene, 400, 300, plan);

  // Enabled cameras with a viewport, by depth; the disabled and the flat one are left out.
  ASSERT_EQ(plan.views.size(), 2u);
  EXPECT_EQ(plan.views[0].camera->object().name(), "inset");
  EXPECT_EQ(plan.views[1].camera->object().name(), "wide");
  // Sorting layer, then order in the layer, then creation; the inactive object's sprite is out.
  EXPECT_EQ(names(plan.renderers),
            (std::vector<std::string>{"back 1", "back 1 too", "back 2", "default", "front"}));
  ASSERT_EQ(plan.buttons.size(), 1u);
  EXPECT_EQ(plan.buttons[0]->object().name(), "button");
  EXPECT_DOUBLE_EQ(plan.screen_to_image_x, 2.0);
  EXPECT_DOUBLE_EQ(plan.screen_to_image_y, 3.0);

  // The wide camera: 100 screen pixels for 10 units, the screen stretched 2 x 3 onto the image;
  // y runs down on the image. Its viewport is the whole image.
  PixelPoint p;
  ASSERT_TRUE(plan.views[1].project({1, 2, 0}, p));
  EXPECT_DOUBLE_EQ(p.x, (100 + 10) * 2.0);
  EXPECT_DOUBLE_EQ(p.y, (100 - (50 + 20)) * 3.0);
  EXPECT_DOUBLE_EQ(plan.views[1].pixels_per_unit({0, 0, 0}), 10 * std::sqrt(6.0));
  // Behind the camera (nearer than its near plane) nothing is projected.
  EXPECT_FALSE(plan.views[1].project({0, 0, -20}, p));
  // The inset: the top-right quarter of the image, centred on its camera at x = 3.
  double x0, y0, x1, y1;
  plan.views[0].pixel_box(x0, y0, x1, y1);
  EXPECT_EQ((std::vector<double>{x0, y0, x1, y1}), (std::vector<double>{200, 0, 400, 150}));
  ASSERT_TRUE(plan.views[0].project({3, 0, 0}, p));
  EXPECT_DOUBLE_EQ(p.x, 300);
  EXPECT_DOUBLE_EQ(p.y, 75);

  // Taken again into the same plan after a change: nothing of the last frame stays.
  scene->find("front")->set_active(false);
  plan_frame(*scene, 400, 300, plan);
  EXPECT_EQ(names(plan.renderers),
            (std::vector<std::string>{"back 1", "back 1 too", "back 2", "default"}));
  EXPECT_EQ(plan.views.size(), 2u);
}

}  // namespace
}  // namespace p2d
