// Collider display settings: their defaults, the contact flag the physics keeps, and what the
// painter draws from them (filled or outlined, in which colour, for which colliders).
#include "colliders/show_collider.h"

#include "colliders_scene.h"
#include "test_support.h"

#include "platform/painter/painter.h"
#include "platform/physics/box_collider_2d.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace p2d::colliders {
namespace {

using test::scene_of;
using testing::run_frames;

TEST(ShowCollider, DefaultsAsDesigned) {
  Show_2D_Collider fresh;
  EXPECT_TRUE(fresh.show);
  EXPECT_TRUE(fresh.volume);
  EXPECT_TRUE(fresh.color_in_collision);
  EXPECT_EQ(fresh.Collider_Type, _2D_Collider_Type::Box);
  EXPECT_EQ(fresh.static_color, (Color{0, 1, 0, 0.3f}));
  EXPECT_EQ(fresh.collision_color, (Color{1, 0, 0, 0.3f}));
  EXPECT_FALSE(fresh.trans);
  EXPECT_FALSE(fresh.in_collision);
}

constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr std::uint32_t kGreen = 0xFF00FF00u;
constexpr std::uint32_t kRed = 0xFFFF0000u;

// A 2 by 2 box at the centre of a black view 18 units wide (54 pixels per unit), drawn with
// these settings, and a ball resting on it when `touching`.
struct Picture {
  std::uint32_t centre, edge;  // the box's centre, and a point on its right side
  bool in_collision;
};

Picture paint(const std::string& settings, bool touching) {
  const std::string objects =
      R"({"name": "cam", "position": [0, 0, -10], "components": [{"type": "Camera"}]},
         {"name": "box", "components": [{"type": "BoxCollider2D", "size": [2, 2]},
           {"type": "Show_2D_Collider", "static_color": "#00ff00", "collision_color": "#ff0000")" +
      settings + "}]}" + (touching ? ", " + testing::ball_json("ball", {0, 1.26f}) : std::string());
  auto s = scene_of(objects, true, R"({"background": "#000000"})");
  run_frames(*s, 10);
  Painter p(960, 540);
  p.paint(*s);
  return {p.pixel(480, 270), p.pixel(480 + 53, 270),
          s->find("box")->get_component<Show_2D_Collider>()->in_collision};
}

TEST(ShowCollider, ThePainterDrawsTheShownColliderInItsColours) {
  const struct {
    const char* what;
    const char* settings;
    bool touching;
    std::uint32_t centre, edge;
  } cases[] = {
      {"filled at rest", "", false, kGreen, kGreen},
      {"in contact", "", true, kRed, kRed},
      {"in contact without collision colour", R"(, "color_in_collision": false)", true, kGreen,
       kGreen},
      {"outlined", R"(, "volume": false)", false, kBlack, kGreen},
      {"hidden", R"(, "show": false)", true, kBlack, kBlack},
      {"another kind", R"(, "Collider_Type": "Circle")", false, kBlack, kBlack},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Picture p = paint(c.settings, c.touching);
    EXPECT_EQ(p.centre, c.centre);
    EXPECT_EQ(p.edge, c.edge);
    EXPECT_EQ(p.in_collision, c.touching);
  }
}

// Settings on a sprite with a bound collider show the box fitted on its child; a camera's frame,
// on the camera's own object, is drawn along the view's edges.
TEST(ShowCollider, ShowsTheChildsFittedBoxAndTheCamerasFrame) {
  auto s = scene_of(R"({"name": "cam", "position": [0, 0, -10], "components": [{"type": "Camera"},
      {"type": "_2D_Camera_Collider"},
      {"type": "Show_2D_Collider", "Collider_Type": "Edge", "static_color": "#ff0000"}]},
      {"name": "m", "rotation": 45, "components": [
      {"type": "SpriteRenderer", "size": [2, 0.2], "color": "#000000"},
      {"type": "_2D_Bound_Collider"},
      {"type": "Show_2D_Collider", "static_color": "#00ff00"}]})",
                    true, R"({"background": "#000000"})");
  run_frames(*s, 2);
  Painter p(960, 540);
  p.paint(*s);
  // Inside the axis-aligned box around the turned sprite, away from the sprite itself.
  EXPECT_EQ(p.pixel(480 + 30, 270 + 30), kGreen);
  EXPECT_EQ(p.pixel(480 + 60, 270 + 60), kBlack);  // outside it
  EXPECT_EQ(p.pixel(1, 270), kRed);
  EXPECT_EQ(p.pixel(480, 1), kRed);
}

}  // namespace
}  // namespace p2d::colliders
