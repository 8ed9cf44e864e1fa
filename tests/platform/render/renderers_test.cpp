// Drawing data: a sprite's world bounds under rotation and scale, a line's vertices in local or
// world space.
#include "test_support.h"

#include "platform/render/line_renderer.h"
#include "platform/render/sprite_renderer.h"
#include "platform/scene/scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace p2d {
namespace {

using testing::expect_near;

constexpr float kNear = 1e-3f;

TEST(Drawing, SpriteBoundsFollowRotationAndScale) {
  Scene s;
  SceneObject& o = s.create_object("sprite");
  auto* sprite = o.add_component<SpriteRenderer>();
  sprite->set_size({2, 1});
  o.transform().set_position({3, 4, 1});
  Bounds b = sprite->bounds();
  expect_near(b.center, {3, 4, 1}, kNear);
  expect_near(b.size, {2, 1, 0}, kNear);
  o.transform().set_local_scale({2, 2, 1});
  o.transform().set_euler_degrees({0, 0, 90});
  b = sprite->bounds();
  expect_near(b.size, {2, 4, 0}, kNear);
  o.transform().set_euler_degrees({0, 0, 45});
  b = sprite->bounds();
  const float d = 3 * std::sqrt(2.0f);  // (4 + 2) / sqrt 2
  expect_near(b.size, {d, d, 0}, kNear);
}

TEST(Drawing, LineVerticesInLocalOrWorldSpace) {
  Scene s;
  SceneObject& o = s.create_object("line");
  o.transform().set_position({10, 0, 0});
  auto* line = o.add_component<LineRenderer>();
  line->set_vertex_count(2);
  line->set_position(1, {1, 1, 0});
  line->set_position(2, {9, 9, 9});  // outside: ignored with one warning
  line->set_position(2, {8, 8, 8});  // the same fault again: no second line
  EXPECT_EQ(s.log().entries().size(), 1u);
  std::vector<Vec3> w;
  line->world_positions(w);
  EXPECT_EQ(w, (std::vector<Vec3>{{0, 0, 0}, {1, 1, 0}}));
  line->set_use_world_space(false);
  line->world_positions(w);
  EXPECT_EQ(w, (std::vector<Vec3>{{10, 0, 0}, {11, 1, 0}}));
  line->set_vertex_count(-3);
  EXPECT_EQ(line->vertex_count(), 0);
}

}  // namespace
}  // namespace p2d
