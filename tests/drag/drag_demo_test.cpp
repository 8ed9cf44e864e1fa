// The demo scene scenes/drag.json run with its input script as `puzzle2d run` runs it: it loads
// with the player's registry, logs nothing, and shows what it is there to show.
#include "app/input_script.h"
#include "app/registry.h"
#include "drag/kinematic_drag.h"
#include "platform/io/scene_file.h"
#include "platform/physics/hinge_joint_2d.h"
#include "platform/physics/rigid_body_2d.h"
#include "platform/render/sprite_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace p2d::drag {
namespace {

TEST(DragDemo, RunsCleanAndShowsEveryKindOfDrag) {
  const std::string dir = std::string(P2D_SOURCE_DIR) + "/scenes/";
  SceneLoad l = load_scene(dir + "drag.json", app::player_registry());
  for (const auto& e : l.errors) ADD_FAILURE() << e.to_string();
  ASSERT_TRUE(l);
  Scene& s = *l.scene;
  app::InputScript script;
  std::vector<SceneFileError> errors;
  ASSERT_TRUE(app::load_input_script(dir + "drag.input.json", script, errors));
  script.attach(&s);
  s.input().set_source(&script);

  auto at = [&](const char* name) { return s.find(name)->transform().position(); };
  auto color = [&](const char* name) {
    return s.find(name)->get_component<SpriteRenderer>()->color();
  };
  const Vec3 crate1_start = at("crate 1");
  const Vec3 crate2_start = at("crate 2");
  const Color crate1_color = color("crate 1");
  const Color tint{1, 59.0f / 255, 48.0f / 255, 1};
  bool crate1_tinted = false, plank_hung = false, lantern_hung = false;
  float plank_turn = 0;
  for (long f = 0; f < script.frames; ++f) {
    s.frame(1.0f / 60);
    crate1_tinted = crate1_tinted || color("crate 1") == tint;
    auto* plank = s.find("plank")->get_component<HingeJoint2D>();
    if (plank->is_active()) {
      plank_hung = true;
      plank_turn = std::max(plank_turn,
                            std::fabs(s.find("plank")->get_component<RigidBody2D>()->rotation()));
    }
    lantern_hung = lantern_hung || s.find("lantern")->get_component<HingeJoint2D>()->is_active();
  }
  // Dropped onto the pillar: tinted while it touched, then back where it began.
  EXPECT_TRUE(crate1_tinted);
  EXPECT_NEAR(at("crate 1").x, crate1_start.x, 0.05f);
  EXPECT_NEAR(at("crate 1").y, crate1_start.y, 0.05f);
  EXPECT_EQ(color("crate 1"), crate1_color);
  // Dropped clear: it stayed there, and fell to the floor.
  EXPECT_GT(at("crate 2").x, crate2_start.x + 1.5f);
  EXPECT_NEAR(at("crate 2").y, crate2_start.y, 0.1f);
  EXPECT_FALSE(s.find("crate 2")->get_component<RigidBody2D>()->is_kinematic());
  // The plank swung on its hinge; both hinged bodies were let go.
  EXPECT_TRUE(plank_hung);
  EXPECT_GT(plank_turn, 30);
  EXPECT_TRUE(lantern_hung);
  EXPECT_FALSE(s.find("plank")->get_component<HingeJoint2D>()->is_active());
  EXPECT_FALSE(s.find("lantern")->get_component<HingeJoint2D>()->is_active());
  // The run ends while crate 3 is held against the pillar, tinted.
  EXPECT_TRUE(s.find("crate 3")->get_component<_2D_Kinematic_Drag>()->dragging());
  EXPECT_EQ(color("crate 3"), tint);
  for (const LogEntry& e : s.log().entries()) ADD_FAILURE() << e.context << ": " << e.text;
}

}  // namespace
}  // namespace p2d::drag
