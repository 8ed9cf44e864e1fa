// Input, camera conversions, drawing data and sorting layers.
#include "platform/render/camera.h"
#include "platform/render/line_renderer.h"
#include "platform/render/sprite_renderer.h"
#include "platform/scene/gizmos.h"
#include "platform/scene/scene.h"

#include <gtest/gtest.h>

#include <vector>

namespace p2d {
namespace {

void expect_near(Vec3 a, Vec3 b, float tol = 1e-3f) {
  // The tolerance is absolute and applies to each component separately, not to the distance
  // between the points.
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

TEST(Input, PointerAndKeysPerFrame) {
  Scene s;
  ManualInput in;
  s.input().set_source(&in);
  // Events given to the source show in the scene's input once frame() has run, so each step feeds
  // events first, then runs a frame, then checks.
  in.press({10, 20});
  s.frame(0.02f);
  EXPECT_TRUE(s.input().pointer_pressed());
  EXPECT_TRUE(s.input().pointer_held());
  EXPECT_FALSE(s.input().pointer_released());
  EXPECT_EQ(s.input().pointer_position(), (Vec2{10, 20}));
  // Moving with the button down keeps it held but is no new press: pressed is true just for the
  // frame in which the button went down.
  in.move({30, 40});
  s.frame(0.02f);
  EXPECT_FALSE(s.input().pointer_pressed());
  EXPECT_TRUE(s.input().pointer_held());
  in.release();
  in.key_down(Key::Space);
  s.frame(0.02f);
  EXPECT_TRUE(s.input().pointer_released());
  EXPECT_FALSE(s.input().pointer_held());
  EXPECT_TRUE(s.input().key_pressed(Key::Space));
  // No event arrives before this frame, so the key's pressed state lapses while held stays on
  // until a key-up.
  s.frame(0.02f);
  EXPECT_FALSE(s.input().key_pressed(Key::Space));
  EXPECT_TRUE(s.input().key_held(Key::Space));

  // A press and a release in one frame: both seen, the button ends up.
  in.press({1, 1});
  in.release();
  s.frame(0.02f);
  EXPECT_TRUE(s.input().pointer_pressed());
  EXPECT_TRUE(s.input().pointer_released());
  EXPECT_FALSE(s.input().pointer_held());
}

TEST(Input, ScriptedTimelineAndKeyNames) {
  Scene s;
  ScriptedInput script;
  InputEvent down{InputEvent::Kind::PointerDown};
  down.position = {5, 5};
  down.has_position = true;
  // The number is a frame index counted from 0, so this event shows in the third frame,
  // pressed[2]. The key event for frame 1 is added after it, which shows that events need not be
  // added in time order.
  script.add(2, down);
  InputEvent r{InputEvent::Kind::KeyDown};
  // key_from_name returns an optional, empty for an unknown name; the dereference relies on "r"
  // being known.
  r.key = *key_from_name("r");
  script.add(1, r);
  s.input().set_source(&script);
  std::vector<bool> pressed, r_down;
  for (int i = 0; i < 4; ++i) {
    s.frame(0.02f);
    pressed.push_back(s.input().pointer_pressed());
    r_down.push_back(s.input().key_pressed(Key::R));
  }
  EXPECT_EQ(pressed, (std::vector<bool>{false, false, true, false}));
  EXPECT_EQ(r_down, (std::vector<bool>{false, true, false, false}));
  EXPECT_EQ(key_from_name("F12"), Key::F12);
  EXPECT_EQ(key_from_name("Space"), Key::Space);
  EXPECT_FALSE(key_from_name("Hyperdrive").has_value());
}

TEST(Camera, OrthographicScreenToWorldAndBack) {
  SceneSettings settings;
  settings.screen_width = 800;
  settings.screen_height = 400;
  Scene s(settings);
  SceneObject& o = s.create_object("cam");
  o.transform().set_position({1, 2, -10});
  Camera* cam = o.add_component<Camera>();
  // The size is half the visible height: 10 units over 400 pixels make 40 pixels per unit, and the
  // aspect of 2 makes the view 20 units wide.
  cam->set_orthographic_size(5);
  EXPECT_EQ(cam->pixel_width(), 800);
  EXPECT_NEAR(cam->aspect(), 2.0f, 1e-6f);
  // Depth = minus the camera's z gives the plane z = 0.
  expect_near(cam->screen_to_world({400, 200, 10}), {1, 2, 0});
  // The corner is 400 pixels left of the centre and 200 below it, which at 40 pixels per unit is
  // 10 and 5 units.
  expect_near(cam->screen_to_world({0, 0, 10}), {1 - 10, 2 - 5, 0});
  expect_near(cam->screen_to_world({800, 400, 10}), {1 + 10, 2 + 5, 0});
  // The way back: (11, 7) is (10, 5) units from the camera, or (400, 200) pixels from the screen
  // centre. The returned z is the depth in front of the camera, 0 - (-10) = 10.
  expect_near(cam->world_to_screen({11, 7, 0}), {800, 400, 10});
  expect_near(o.transform().forward(), {0, 0, 1});

  // A viewport of the right half: pixels count from the screen's bottom-left.
  cam->set_viewport({0.5f, 0, 0.5f, 1});
  EXPECT_EQ(cam->pixel_width(), 400);
  // The viewport spans x from 400 to 800, so pixel 600 is its middle and maps to the camera's own
  // x and y.
  expect_near(cam->screen_to_world({600, 200, 10}), {1, 2, 0});
  // Parts of a viewport outside the screen are cut off.
  cam->set_viewport({0.75f, 0, 0.5f, 1});
  // The viewport starts at pixel 600 and would run to 1000; the screen ends at 800, which leaves
  // 200.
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
  // Half of 90 degrees has a tangent of 1, so the view reaches as far sideways as it is deep: the
  // right edge is at x = 1 for depth 1 and at x = 4 for depth 4. The square screen makes width and
  // height alike.
  cam->set_field_of_view(90);
  expect_near(cam->screen_to_world({100, 50, 1}), {1, 0, 1});
  expect_near(cam->screen_to_world({100, 50, 4}), {4, 0, 4});
  expect_near(cam->world_to_screen({4, 0, 4}), {100, 50, 4});
}

TEST(Drawing, SpriteBoundsFollowRotationAndScale) {
  Scene s;
  SceneObject& o = s.create_object("sprite");
  auto* sprite = o.add_component<SpriteRenderer>();
  sprite->set_size({2, 1});
  o.transform().set_position({3, 4, 1});
  Bounds b = sprite->bounds();
  expect_near(b.center, {3, 4, 1});
  expect_near(b.size, {2, 1, 0});
  o.transform().set_local_scale({2, 2, 1});
  o.transform().set_euler_degrees({0, 0, 90});
  b = sprite->bounds();
  // The scale makes the sprite 4 x 2 and the quarter turn swaps the two sides. The box is aligned
  // to the axes, so it has to be worked out from the turned corners.
  expect_near(b.size, {2, 4, 0});
  o.transform().set_euler_degrees({0, 0, 45});
  b = sprite->bounds();
  const float d = 3 * std::sqrt(2.0f);  // (4 + 2) / sqrt 2
  expect_near(b.size, {d, d, 0});
}

TEST(Drawing, LineVerticesInLocalOrWorldSpace) {
  Scene s;
  SceneObject& o = s.create_object("line");
  o.transform().set_position({10, 0, 0});
  auto* line = o.add_component<LineRenderer>();
  // Two vertices give the valid indices 0 and 1. Vertex 0 is not set below and reads as (0, 0, 0).
  line->set_vertex_count(2);
  line->set_position(1, {1, 1, 0});
  line->set_position(2, {9, 9, 9});  // outside: ignored with one warning
  line->set_position(2, {8, 8, 8});  // the same fault again: no second line
  EXPECT_EQ(s.log().entries().size(), 1u);
  std::vector<Vec3> w;
  line->world_positions(w);
  // Positions count as world space until told otherwise, so the object's x = 10 is not added here.
  EXPECT_EQ(w, (std::vector<Vec3>{{0, 0, 0}, {1, 1, 0}}));
  // The switch leaves the stored positions alone and changes how they are read: (1, 1, 0) now
  // comes out as (11, 1, 0). The reused vector is refilled, not appended to.
  line->set_use_world_space(false);
  line->world_positions(w);
  EXPECT_EQ(w, (std::vector<Vec3>{{10, 0, 0}, {11, 1, 0}}));
  // A negative count is taken as 0.
  line->set_vertex_count(-3);
  EXPECT_EQ(line->vertex_count(), 0);
}

TEST(Drawing, SortingLayersByNameAndId) {
  Scene s;
  s.sorting_layers().set_order({"Background", "Default", "Front"});
  const auto& layers = s.sorting_layers().layers();
  ASSERT_EQ(layers.size(), 3u);
  EXPECT_EQ(layers[0].name, "Background");
  // An id is not a rank: Default has id 0 though it stands second in the order. value_of() turns
  // an id into the place in the order, here 1 for Default and 2 for Front.
  EXPECT_EQ(s.sorting_layers().id_of("Default"), 0);
  const int front = s.sorting_layers().id_of("Front");
  EXPECT_EQ(s.sorting_layers().value_of(front), 2);
  EXPECT_EQ(s.sorting_layers().value_of(0), 1);

  auto* sprite = s.create_object("s").add_component<SpriteRenderer>();
  sprite->set_sorting_layer_name("Front");
  EXPECT_EQ(sprite->sorting_layer_id(), front);
  EXPECT_EQ(sprite->sorting_layer_value(), 2);
  // An unknown name puts the sprite on Default, even though it was on Front before, and logs one
  // line.
  sprite->set_sorting_layer_name("Nowhere");
  EXPECT_EQ(sprite->sorting_layer_name(), "Default");
  EXPECT_EQ(s.log().entries().size(), 1u);
}

TEST(Drawing, GizmosAreRecordedWithTheirColour) {
  Gizmos g;
  g.set_color({1, 0, 0, 1});
  g.line({0, 0, 0}, {1, 0, 0});
  // The colour is state that a shape copies when it is recorded, so this change must leave the red
  // line already recorded as it was.
  g.set_color({0, 1, 0, 1});
  g.wire_circle({1, 0, 0}, 0.25f);
  ASSERT_EQ(g.shapes().size(), 2u);
  EXPECT_EQ(g.shapes()[0].color, (Color{1, 0, 0, 1}));
  EXPECT_EQ(g.shapes()[1].kind, GizmoShape::Kind::WireCircle);
  EXPECT_EQ(g.shapes()[1].radius, 0.25f);
}

}  // namespace
}  // namespace p2d
