// The plan of a frame, apart from any drawing: which cameras, renderers and buttons a frame
// shows, in which order, and where a world point lands on the image.
#include "platform/render/frame_plan.h"

#include "platform/io/scene_file.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/collider_2d.h"
#include "platform/render/camera.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/ui_button.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// The records of a frame: what each drawable becomes, in which layer and order, in image pixels.
TEST(FramePlan, GivesEveryDrawableAsARecordInImagePixels) {
  const std::string text = R"({"format": "puzzle2d-scene", "version": 1,
    "settings": {"screen_size": [200, 100], "gravity": [0, 0]},
    "objects": [
      {"name": "cam", "position": [0, 0, -10], "components": [{"type": "Camera", "orthographic_size": 5}]},
      {"name": "sprite", "position": [1, 0, 0],
       "components": [{"type": "SpriteRenderer", "size": [2, 2], "color": [1, 0, 0, 1]}]},
      {"name": "line", "components": [{"type": "LineRenderer", "positions": [[0, 0, 0], [2, 0, 0]],
        "width": 0.5, "start_color": [1, 1, 1, 1], "end_color": [0, 0, 0, 0.5]}]},
      {"name": "label", "position": [0, 2, 0], "components": [{"type": "TextLabel", "text": "hi\nthere", "align": "Left"}]},
      {"name": "box", "position": [-2, 0, 0], "components": [{"type": "BoxCollider2D", "size": [1, 1]},
        {"type": "BoxCollider", "size": [1, 1, 1]}]},
      {"name": "button", "components": [{"type": "UIButton", "label": "go"}]}
    ]})";
  SceneLoad l = load_scene_text(text, "records.json", "", engine_registry());
  for (const auto& e : l.errors) ADD_FAILURE() << e.to_string();
  ASSERT_TRUE(l.scene);
  Scene& scene = *l.scene;
  FramePlan plan;
  plan_frame(scene, 200, 100, plan);

  // One view: the camera's layer, then the buttons' layer; no overlays unless asked.
  ASSERT_EQ(plan.layers.size(), 2u);
  const PlanLayer& view = plan.layers[0];
  EXPECT_TRUE(view.clip && view.background);
  EXPECT_EQ((std::vector<double>{view.x0, view.y0, view.x1, view.y1}),
            (std::vector<double>{0, 0, 200, 100}));
  ASSERT_EQ(view.count, 3u);
  // 10 pixels per unit, the image's y down from the top: the sprite's corners tl, tr, br, bl.
  const DrawItem& sprite = plan.items[view.first];
  EXPECT_EQ(sprite.kind, DrawItem::Kind::Fill);
  EXPECT_EQ(sprite.source, scene.find("sprite")->get_component<SpriteRenderer>());
  ASSERT_EQ(sprite.count, 5u);
  const PathPoint& tl = plan.path[sprite.first];
  const PathPoint& br = plan.path[sprite.first + 2];
  EXPECT_EQ((std::vector<double>{tl.x, tl.y, br.x, br.y}), (std::vector<double>{100, 40, 120, 60}));
  EXPECT_EQ(plan.path[sprite.first + 4].op, PathOp::Close);
  // The line's colour runs from start to end: one gradient segment, translucent at its end.
  const DrawItem& line = plan.items[view.first + 1];
  EXPECT_EQ(line.kind, DrawItem::Kind::Gradient);
  EXPECT_TRUE(line.translucent);
  EXPECT_DOUBLE_EQ(line.width, 5);
  ASSERT_EQ(line.count, 1u);
  EXPECT_DOUBLE_EQ(plan.segments[line.first].b.x, 120);
  EXPECT_FLOAT_EQ(plan.segments[line.first].color_b.a, 0.5f);
  // The label: its text, its point and its line height in pixels; the rasteriser lays it out.
  const DrawItem& label = plan.items[view.first + 2];
  EXPECT_EQ(label.kind, DrawItem::Kind::Text);
  EXPECT_EQ(plan.text_of(label), "hi\nthere");
  EXPECT_EQ(label.align, DrawItem::Align::Left);
  EXPECT_DOUBLE_EQ(label.x, 100);
  EXPECT_DOUBLE_EQ(label.y, 30);
  EXPECT_DOUBLE_EQ(label.width, 5);  // 0.5 units
  // The button, in screen space after every view.
  const DrawItem& button = plan.items[plan.layers[1].first];
  EXPECT_EQ(button.kind, DrawItem::Kind::Button);
  EXPECT_EQ(plan.text_of(button), "go");
  EXPECT_FALSE(plan.layers[1].clip);

  // Asked for: the collider's outline and the 3D box's face in a layer of overlays per view.
  PlanOptions options;
  options.colliders = true;
  options.frame_label = "frame 1";
  plan_frame(scene, 200, 100, options, plan);
  ASSERT_EQ(plan.layers.size(), 3u);
  const PlanLayer& overlay = plan.layers[2];
  EXPECT_TRUE(overlay.clip && !overlay.background);
  ASSERT_EQ(overlay.count, 2u);
  const DrawItem& outline = plan.items[overlay.first];
  EXPECT_EQ(outline.kind, DrawItem::Kind::Stroke);
  EXPECT_EQ(outline.source, scene.find("box")->get_component<Collider2D>());
  EXPECT_EQ(plan.items[overlay.first + 1].source, scene.find("box")->get_component<BoxCollider>());
  EXPECT_EQ(plan.frame_label, "frame 1");
}

// A scene loaded for editing has no colliders in the physics: the outlines come from the
// colliders' own data, where the physics puts them once the scene plays.
TEST(FramePlan, OutlinesCollidersFromTheirDataWhileTheSceneIsOnlyEdited) {
  const std::string text = R"({"format": "puzzle2d-scene", "version": 1,
    "settings": {"screen_size": [200, 100]},
    "objects": [
      {"name": "cam", "position": [0, 0, -10], "components": [{"type": "Camera", "orthographic_size": 5}]},
      {"name": "box", "position": [-2, 1, 0], "rotation": 30, "scale": [2, 1, 1],
       "components": [{"type": "BoxCollider2D", "size": [1, 0.5], "offset": [0.25, 0]}]},
      {"name": "ball", "position": [2, 0, 0], "rotation": 40, "components": [{"type": "RigidBody2D"},
        {"type": "CircleCollider2D", "radius": 0.75, "is_trigger": true}],
       "children": [{"name": "arm", "position": [1, 0.5, 0], "rotation": 15,
         "components": [{"type": "PolygonCollider2D", "points": [[0, 0], [1, 0], [0.5, 0.8]]}]}]},
      {"name": "floor", "components": [{"type": "EdgeCollider2D", "points": [[-4, -3], [0, -4], [4, -3]]}]}
    ]})";
  const auto outlines = [&](bool playing) {
    SceneLoad l =
        load_scene_text(text, "edit.json", "", engine_registry(), SceneLoadOptions{playing});
    for (const auto& e : l.errors) ADD_FAILURE() << e.to_string();
    FramePlan plan;
    PlanOptions options;
    options.colliders = true;
    plan_frame(*l.scene, 200, 100, options, plan);
    std::vector<std::vector<double>> out;
    const PlanLayer& overlay = plan.layers.back();
    for (std::uint32_t i = overlay.first; i < overlay.first + overlay.count; ++i) {
      const DrawItem& d = plan.items[i];
      std::vector<double> pts;
      for (std::uint32_t k = d.first; k < d.first + d.count; ++k) {
        if (plan.path[k].op == PathOp::Close) continue;
        pts.push_back(plan.path[k].x);
        pts.push_back(plan.path[k].y);
      }
      out.push_back(pts);
    }
    return out;
  };
  const auto edited = outlines(false);
  const auto played = outlines(true);
  // The box, the ball's circle and its spoke, the arm on the ball's body, the floor's two
  // segments.
  ASSERT_EQ(edited.size(), 6u);
  ASSERT_EQ(played.size(), edited.size());
  for (std::size_t i = 0; i < edited.size(); ++i) {
    ASSERT_EQ(edited[i].size(), played[i].size()) << "outline " << i;
    for (std::size_t k = 0; k < edited[i].size(); ++k) {
      EXPECT_NEAR(edited[i][k], played[i][k], 1e-3) << "outline " << i << ", number " << k;
    }
  }
}

// A plan of one clipped layer of filled triangles, one at each x, the colour's red from its
// value, and a text record "t" last.
FramePlan triangles(const std::vector<int>& xs, const std::string& text = "t") {
  FramePlan p;
  p.image_w = 100, p.image_h = 50;
  p.layers.push_back({true, 0, 0, 100, 50, true, 0, 0});
  for (int x : xs) {
    DrawItem d;
    d.kind = DrawItem::Kind::Fill;
    d.first = static_cast<std::uint32_t>(p.path.size());
    d.count = 4;
    d.color = Color{static_cast<float>(x) / 100, 0, 0, 1};
    p.path.push_back({double(x), 10, PathOp::Move});
    p.path.push_back({double(x) + 5, 10, PathOp::Line});
    p.path.push_back({double(x), 20, PathOp::Line});
    p.path.push_back({0, 0, PathOp::Close});
    p.items.push_back(d);
  }
  DrawItem t;
  t.kind = DrawItem::Kind::Text;
  t.text = 0;
  t.width = 12;
  p.texts.push_back(text);
  p.text_count = 1;
  p.items.push_back(t);
  p.layers[0].count = static_cast<std::uint32_t>(p.items.size());
  return p;
}

TEST(FramePlan, MatchesTheRecordsThatDrawTheSameInDrawingOrder) {
  struct Case {
    const char* what;
    FramePlan after;
    std::vector<std::int32_t> matches;
  };
  FramePlan moved_layer = triangles({10, 20, 30});
  moved_layer.layers[0].x1 = 90;
  const auto scene = load();
  ASSERT_TRUE(scene);
  FramePlan other_source = triangles({10, 20, 30});
  other_source.items[1].source = scene->components().front();
  const FramePlan before = triangles({10, 20, 30});
  const std::vector<Case> cases = {
      {"the same plan", triangles({10, 20, 30}), {0, 1, 2, 3}},
      {"another component, the same pixels", other_source, {0, 1, 2, 3}},
      {"one changed", triangles({10, 25, 30}), {0, -1, 2, 3}},
      {"one added in the middle", triangles({10, 15, 20, 30}), {0, -1, 1, 2, 3}},
      {"one gone", triangles({10, 30}), {0, 2, 3}},
      {"two swapped: one stays matched, in order", triangles({20, 10, 30}), {-1, 0, 2, 3}},
      {"the text changed", triangles({10, 20, 30}, "u"), {0, 1, 2, -1}},
      {"another layout", moved_layer, {-1, -1, -1, -1}},
  };
  for (const Case& c : cases) {
    std::vector<std::int32_t> m;
    const bool comparable = match_records(before, c.after, m);
    EXPECT_EQ(comparable, std::string(c.what) != "another layout") << c.what;
    // Swapped records: either may keep its match; what matters is the order.
    if (std::string(c.what).starts_with("two swapped")) {
      ASSERT_EQ(m.size(), 4u);
      EXPECT_EQ(std::count(m.begin(), m.end(), -1), 1) << c.what;
      EXPECT_EQ(m[2], 2);
      EXPECT_EQ(m[3], 3);
      continue;
    }
    EXPECT_EQ(m, c.matches) << c.what;
  }
}

}  // namespace
}  // namespace p2d
