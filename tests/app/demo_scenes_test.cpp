// Every demo scene of scenes/, run with its input script as `puzzle2d run` runs it, against one
// table: what its run must count (from the scene's components and log), what must hold on the
// way and at the end, and the stored hash of its trace. A new demo scene is one row.
//
// The trace hashes catch a run that drifts between builds: the sanitizer build and the optimised
// build (release_checks) both compare with the values stored here. When a change alters a
// scene's run on purpose, the failure gives the new value to store; P2D_PRINT_HASHES=1 prints
// every row's value.
#include "test_support.h"

#include "app/registry.h"
#include "app/run.h"
#include "colliders/arc_collider.h"
#include "colliders/bound_collider.h"
#include "colliders/skew_collider.h"
#include "colliders/spiral_collider.h"
#include "drag/kinematic_drag.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/hinge_joint_2d.h"
#include "platform/physics/rigid_body_2d.h"
#include "platform/render/animation.h"
#include "platform/render/camera.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/text_label.h"
#include "platform/render/ui_button.h"
#include "platform/state/list_proxy.h"
#include "platform/state/state_machine.h"
#include "rays/reflection.h"
#include "throw/line_trajectory.h"
#include "throw/throw_object.h"
#include "throw/trajectory_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace p2d::app {
namespace {

namespace fs = std::filesystem;

const fs::path kScenes = fs::path(P2D_SOURCE_DIR) / "scenes";

// Values a row notes on the way (a start position, the largest turn) for its checks at the end.
using Notes = std::map<std::string, float>;

using testing::component_at;

struct DemoScene {
  const char* name;  // scenes/NAME.json with scenes/NAME.input.json
  // Every count of the run's outcome, exactly: a new warning or a lost drag fails the row.
  std::vector<std::pair<std::string, long>> counts;
  // After every frame (the run's frame number; a reload gives a new scene), and at the end.
  std::function<void(Scene&, long, Notes&)> each_frame;
  std::function<void(Scene&, const Notes&)> at_end;
  std::uint64_t trace_hash;
};

const Color kDragTint{1, 59.0f / 255, 48.0f / 255, 1};

const std::vector<DemoScene>& demo_table() {
  static const std::vector<DemoScene> table = {
      {"actions",
       // A click on each kind's button shakes the crate in that kind; Space drops the ball, whose
       // landing shakes the camera; S splits the screen between the lab and the collector, whose
       // items fall into the basket and are counted from its list.
       {{"clicks", 12},
        {"transitions", 154},
        {"at rest", 11},
        {"presses", 12},
        {"keys", 2},
        {"hook calls", 12}},
       [](Scene& s, long frame, Notes& n) {
         const Transform& crate = s.find("lab/crate")->transform();
         const Transform& camera = s.find("camera")->transform();
         if (frame == 0) {
           const Vec3 p = crate.local_position();
           const Quat q = crate.local_rotation();
           n["crate x"] = p.x, n["crate y"] = p.y, n["crate z"] = p.z;
           n["crate qz"] = q.z, n["crate qw"] = q.w;
         }
         const std::string shaking = component_at<StateMachine>(s, "shaker").current_state_name();
         if (shaking == "idle" || shaking == "setup") {
           // Put back exactly after every shake.
           const Vec3 p = crate.local_position();
           const Quat q = crate.local_rotation();
           EXPECT_EQ(p, (Vec3{n["crate x"], n["crate y"], n["crate z"]})) << frame;
           EXPECT_EQ(q, (Quat{0, 0, n["crate qz"], n["crate qw"]})) << frame;
         } else {
           EXPECT_EQ(component_at<TextLabel>(s, "lab/kind label").text(), shaking) << frame;
           n["kind " + shaking] = 1;
           if (crate.local_position() != Vec3{n["crate x"], n["crate y"], n["crate z"]}) {
             n["kind moved " + shaking] = 1;
           }
         }
         const std::string hit = component_at<StateMachine>(s, "hit").current_state_name();
         if (hit == "shaking" && camera.local_position() != Vec3{0, 0, -10}) n["camera shook"] = 1;
         if (hit != "shaking") {
           EXPECT_EQ(camera.local_position(), (Vec3{0, 0, -10})) << frame;
           EXPECT_EQ(camera.local_rotation(), Quat::identity()) << frame;
         }
         // The pulse never compounds: 125 % of 1, then 80 % of that.
         const float pulse = s.find("lab/pulse")->transform().local_scale().x;
         EXPECT_TRUE(pulse == 1 || pulse == 1.25f) << pulse << ", frame " << frame;
       },
       [](Scene& s, const Notes& n) {
         for (const char* kind :
              {"Off", "Linear", "Quadratic", "EaseIn", "EaseOut", "Smoothstep", "Smootherstep",
               "DeltaTime", "SimpleSine", "DoubleSine", "DoubleByHalfSine", "Curve"}) {
           EXPECT_EQ(n.count(std::string("kind moved ") + kind), 1u) << kind;
         }
         EXPECT_EQ(n.count("camera shook"), 1u);
         EXPECT_EQ(component_at<Camera>(s, "camera").viewport(), (Rect{0, 0, 0.5f, 1}));
         EXPECT_EQ(component_at<Camera>(s, "camera 2").viewport(), (Rect{0.5f, 0, 0.5f, 1}));
         EXPECT_EQ(component_at<BoxCollider>(s, "lab/crate").size(), (Vec3{1.6f, 1.6f, 1.6f}));
         EXPECT_EQ(component_at<TextLabel>(s, "collector/counts").text(),
                   "coins 3    gems 2    stars 2");
         EXPECT_EQ(component_at<TextLabel>(s, "collector/total").text(),
                   "in the basket: 8    key: 1");
         EXPECT_EQ(component_at<ListProxy>(s, "collector/basket").count(), 8);
       },
       0x303ca2d6e8a5f985ull},
      {"collect",
       // Space lets the ball roll; each coin (a copy of scenes/templates/coin.json) it touches
       // adds itself to the bank's list, whose hook sends the referee "added"; the referee
       // counts, shows "coins N of 3" and at three opens the door, waiting for its clip; then it
       // tints the door with the ball's colour and widens the view by field access, and the
       // ball rolling home wins.
       {{"transitions", 15}, {"open", 1}, {"at rest", 1}, {"keys", 1}, {"hook calls", 11}},
       [](Scene& s, long frame, Notes& n) {
         const std::string state = component_at<StateMachine>(s, "referee").current_state_name();
         if (state == "open" && n.count("opening") == 0) n["opening"] = static_cast<float>(frame);
         if (state == "opened" && n.count("opened") == 0) n["opened"] = static_cast<float>(frame);
         // The door waits in "open" until its clip has ended.
         if (state == "open") {
           EXPECT_TRUE(component_at<Animation>(s, "door").is_playing()) << frame;
         }
       },
       [](Scene& s, const Notes& n) {
         // 0.8 s of clip at 60 frames per second, and the frame that ends it.
         EXPECT_EQ(n.at("opened") - n.at("opening"), 49);
         EXPECT_EQ(component_at<StateMachine>(s, "referee").current_state_name(), "won");
         EXPECT_EQ(component_at<TextLabel>(s, "score").text(), "coins 3 of 3");
         EXPECT_EQ(component_at<ListProxy>(s, "bank").count(), 5);
         EXPECT_EQ(component_at<SpriteRenderer>(s, "door").color(),
                   component_at<SpriteRenderer>(s, "ball").color());
         EXPECT_EQ(component_at<Camera>(s, "camera").orthographic_size(), 5.4f);
         for (const char* coin : {"coins/coin 1", "coins/coin 4", "coins/big coin"}) {
           EXPECT_FALSE(s.find(coin)->active_self()) << coin;
         }
       },
       0xd522bcbfe98b1352ull},
      {"colliders",
       {{"clicks", 2},
        {"swing", 1},
        {"pulse", 1},
        {"show", 3},
        {"at rest", 1},
        {"moving", 6},
        {"presses", 2},
        {"hook calls", 30}},
       [](Scene& s, long frame, Notes& n) {
         if (frame == 0) n["conveyed from"] = s.find("balls/ball 5")->transform().position().x;
         // The fitted box's collision hooks tint the paddle.
         if (component_at<SpriteRenderer>(s, "swing/paddle").color() ==
             Color{235 / 255.0f, 203 / 255.0f, 139 / 255.0f, 1}) {
           n["lit"] = 1;
         }
         // Frozen by the first button: the box keeps its size while the paddle pulses.
         auto& bound = component_at<colliders::_2D_Bound_Collider>(s, "swing/paddle");
         if (!bound._dynamic) {
           const Vec2 size = bound.box()->size();
           if (n.count("frozen width") == 0) n["frozen width"] = size.x;
           EXPECT_EQ(size.x, n["frozen width"]) << "frame " << frame;
         }
         // The camera's solid frame keeps every ball in the view.
         for (SceneObject* ball : s.find("balls")->children()) {
           const Vec3 p = ball->transform().position();
           EXPECT_LT(std::fabs(p.x), 8.89f) << ball->name() << ", frame " << frame;
           EXPECT_LT(std::fabs(p.y), 5.0f) << ball->name() << ", frame " << frame;
         }
       },
       [](Scene& s, const Notes& n) {
         EXPECT_EQ(n.count("lit"), 1u);
         EXPECT_EQ(n.count("frozen width"), 1u);
         EXPECT_TRUE(component_at<colliders::_2D_Bound_Collider>(s, "swing/paddle")._dynamic);
         // The hidden camera's trigger frame reported a ball leaving it: its label slid in.
         EXPECT_NEAR(s.find("left the zone")->transform().position().y, 3.55f, 1e-4f);
         // The conveyor carried a ball along; the wind lifted balls through the one-way platform,
         // which holds them; the pie-slice bowl and the spiral track keep theirs.
         EXPECT_GT(s.find("balls/ball 5")->transform().position().x, n.at("conveyed from") + 3);
         int on_platform = 0;
         for (SceneObject* ball : s.find("balls")->children()) {
           const Vec3 p = ball->transform().position();
           on_platform += p.y > -0.9f && p.y < 0 && std::fabs(p.x - 5.3f) < 1.2f;
         }
         EXPECT_GE(on_platform, 1);
         const Vec3 pie = s.find("balls/ball 3")->transform().position();
         EXPECT_NEAR(pie.x, 0.4f, 0.3f);
         EXPECT_NEAR(pie.y, 1.75f, 0.3f);
         EXPECT_LT(distance(s.find("balls/ball 4")->transform().position().xy(), Vec2{5.9f, 2.2f}),
                   2.3f);
       },
       0x69bf2e0c509aa89dull},
      {"colliders_edit",
       {{"clicks", 2}, {"moving", 4}, {"presses", 2}, {"hook calls", 2}},
       nullptr,
       [](Scene& s, const Notes&) {
         // Written without outlines, built by the first enable; the buttons' hooks called
         // Update_Collider at run time.
         EXPECT_EQ(component_at<colliders::Skew_Collider_2D>(s, "shapes/ramp").height, 2.2f);
         EXPECT_EQ(component_at<colliders::Spiral_Collider_2D>(s, "shapes/spiral").points.size(),
                   90u);
         EXPECT_EQ(component_at<colliders::Arc_Collider_2D>(s, "shapes/bowl").points.size(), 129u);
       },
       0x6f00a30e44f853e2ull},
      {"drag",
       {{"drags", 3},
        {"obstacle touches", 2},
        {"jump backs", 1},
        {"swings", 2},
        {"still held", 1},
        {"at rest", 5},
        {"moving", 1},
        {"presses", 5}},
       [](Scene& s, long frame, Notes& n) {
         if (frame == 0) {
           const Vec3 c1 = s.find("crate 1")->transform().position();
           const Vec3 c2 = s.find("crate 2")->transform().position();
           n["crate 1 x"] = c1.x, n["crate 1 y"] = c1.y, n["crate 2 x"] = c2.x;
           n["crate 2 y"] = c2.y;
         }
         if (component_at<HingeJoint2D>(s, "plank").is_active()) {
           n["plank turn"] = std::max(n["plank turn"],
                                      std::fabs(component_at<RigidBody2D>(s, "plank").rotation()));
         }
       },
       [](Scene& s, const Notes& n) {
         auto at = [&](const char* name) { return s.find(name)->transform().position(); };
         // Dropped onto the pillar: back where it began, its own colour again.
         EXPECT_NEAR(at("crate 1").x, n.at("crate 1 x"), 0.05f);
         EXPECT_NEAR(at("crate 1").y, n.at("crate 1 y"), 0.05f);
         EXPECT_NE(component_at<SpriteRenderer>(s, "crate 1").color(), kDragTint);
         // Dropped clear: it stayed there, on the floor, under physics again.
         EXPECT_GT(at("crate 2").x, n.at("crate 2 x") + 1.5f);
         EXPECT_NEAR(at("crate 2").y, n.at("crate 2 y"), 0.1f);
         EXPECT_FALSE(component_at<RigidBody2D>(s, "crate 2").is_kinematic());
         // The plank swung on its hinge; both hinged bodies were let go.
         EXPECT_GT(n.at("plank turn"), 30);
         EXPECT_FALSE(component_at<HingeJoint2D>(s, "plank").is_active());
         EXPECT_FALSE(component_at<HingeJoint2D>(s, "lantern").is_active());
         // The run ends while crate 3 is held against the pillar, tinted.
         EXPECT_TRUE(component_at<drag::_2D_Kinematic_Drag>(s, "crate 3").dragging());
         EXPECT_EQ(component_at<SpriteRenderer>(s, "crate 3").color(), kDragTint);
       },
       0xec179d440939c13aull},
      {"falling", {{"at rest", 3}, {"moving", 2}}, nullptr, nullptr, 0x37a0c7b4bf3a26adull},
      {"flow",
       // Space drops the ball, which rolls into the goal; the restart button's click sends the
       // machine "restart", which resets the ball; a click drops it again and it scores again.
       {{"clicks", 1},
        {"transitions", 8},
        {"reset", 1},
        {"moving", 1},
        {"presses", 2},
        {"keys", 1},
        {"hook calls", 1}},
       [](Scene& s, long frame, Notes& n) {
         const std::string state = component_at<StateMachine>(s, "level").current_state_name();
         // The label shows the state in every frame.
         EXPECT_EQ(component_at<TextLabel>(s, "state label").text(), "state: " + state) << frame;
         if (state == "won" && n.count("first win") == 0)
           n["first win"] = static_cast<float>(frame);
       },
       [](Scene& s, const Notes& n) {
         EXPECT_EQ(n.at("first win"), 272);
         const StateMachine& m = component_at<StateMachine>(s, "level");
         EXPECT_EQ(m.current_state_name(), "won");
         EXPECT_EQ(component_at<TextLabel>(s, "title").text(), "Goal! You win");
         EXPECT_TRUE(s.find("restart button")->active_self());
         EXPECT_TRUE(*m.variable("won")->value.get_if<bool>());
         EXPECT_EQ(m.log_written(), 11);
       },
       0x2c90679191a943c8ull},
      {"laser",
       // The preview's last pass: both mirrors, the splitter's two ways, the receiver twice.
       {{"laser legs", 5}, {"mirror hits", 2}, {"splits", 1}, {"receiver hits", 2}},
       nullptr,
       nullptr,
       0x08803eab0b4c0725ull},
      {"reflection",
       {{"rays switched on", 1},
        {"target lit", 3},
        {"target unlit", 2},
        {"clicks", 1},
        {"sweep", 1},
        {"button_on", 3},
        {"door_open", 3},
        {"button_off", 2},
        {"door_close", 2},
        {"presses", 1},
        {"hook calls", 6}},
       [](Scene& s, long frame, Notes& n) {
         // The second source traces only once its button is clicked (frame 200 of the script).
         if (frame < 200) {
           n["second traces before the click"] += static_cast<float>(
               component_at<rays::_2D_Reflection>(s, "second source").trace_count());
         }
       },
       [](Scene& s, const Notes& n) {
         EXPECT_EQ(n.at("second traces before the click"), 0);
         EXPECT_GT(component_at<rays::_2D_Reflection>(s, "second source").trace_count(), 0);
         // The door's clips in the order the hooks played them: it opens before it closes.
         const auto& played = component_at<Animation>(s, "door").played();
         ASSERT_FALSE(played.empty());
         EXPECT_EQ(played.front(), "door_open");
       },
       0xb49d31e6b2b9dcc7ull},
      {"sorting_pick",
       {{"picks", 2}, {"clicks", 2}, {"presses", 4}},
       nullptr,
       [](Scene& s, const Notes&) {
         // The script ends holding a press over all three sprites: the one drawn on top (order
         // 2) is enlarged, and each label shows its sprite's order.
         int enlarged = 0;
         for (const char* name : {"red", "green", "blue"}) {
           SceneObject* o = s.find(std::string("sprites/") + name);
           const int order = o->get_component<SpriteRenderer>()->sorting_order();
           EXPECT_FLOAT_EQ(o->transform().local_scale().x, order == 2 ? 3.5f : 1.5f) << name;
           enlarged += order == 2 ? 1 : 0;
           EXPECT_EQ(component_at<TextLabel>(s, std::string("labels/") + name + " label").text(),
                     "Sorting order - " + std::to_string(order));
         }
         EXPECT_EQ(enlarged, 1);
       },
       0xed7c479e76da9d8bull},
      {"throw",
       {{"throws", 1}, {"at rest", 4}, {"keys", 2}, {"reloads", 1}},
       [](Scene& s, long, Notes& n) {
         auto& line = component_at<throwing::_2D_Line_Trajectory>(s, "trajectory");
         auto& ball = component_at<throwing::_2D_Throw_Object>(s, "ball");
         if (line.hit_collider() != nullptr && line.is_shown()) n["preview bounced"] = 1;
         if (!line.path_line()->enabled()) n["preview hidden"] = 1;
         n["ball speed"] = std::max(n["ball speed"], ball.rigid_body()->velocity().length());
       },
       [](Scene& s, const Notes& n) {
         EXPECT_EQ(n.count("preview bounced"), 1u);
         EXPECT_EQ(n.count("preview hidden"), 1u);
         EXPECT_GT(n.at("ball speed"), 5);
         // After the restart the last frame shows the second aim's preview, bouncing.
         auto& line = component_at<throwing::_2D_Line_Trajectory>(s, "trajectory");
         EXPECT_TRUE(component_at<throwing::Trajectory_Controller>(s, "controller").aiming());
         EXPECT_TRUE(line.path_line()->enabled());
         EXPECT_EQ(line.path_line()->vertex_count(), 39);
         EXPECT_NE(line.hit_collider(), nullptr);
         for (const Vec3& v : line.path_line()->positions()) EXPECT_TRUE(is_finite(v));
       },
       0x55bb3e4f14bcbfb4ull},
  };
  return table;
}

struct DemoRun {
  RunResult result;
  std::string err;
};

// The scene run as `puzzle2d run scenes/NAME.json --input scenes/NAME.input.json` runs it, with
// the row's checks on the way and at the end when `checked`.
DemoRun run_demo_scene(const DemoScene& row, bool checked) {
  RunOptions o;
  o.scene = (kScenes / (std::string(row.name) + ".json")).string();
  o.input = (kScenes / (std::string(row.name) + ".input.json")).string();
  o.hash = true;
  Notes notes;
  if (checked) {
    o.on_frame = [&](Scene& s, long frame, bool last) {
      if (row.each_frame) row.each_frame(s, frame, notes);
      if (last && row.at_end) row.at_end(s, notes);
    };
  }
  std::ostringstream err;
  DemoRun run;
  run.result = run_headless(o, player_registry(), err);
  run.err = err.str();
  return run;
}

std::string counts_text(const std::vector<std::pair<std::string, long>>& counts) {
  std::string s;
  for (const auto& [key, value] : counts) s += "{\"" + key + "\", " + std::to_string(value) + "} ";
  return s;
}

TEST(DemoScenes, EverySceneOfTheFolderHasARow) {
  std::vector<std::string> in_folder, in_table;
  for (const auto& e : fs::directory_iterator(kScenes)) {
    const std::string name = e.path().filename().string();
    if (e.path().extension() != ".json" || name.ends_with(".input.json")) continue;
    in_folder.push_back(e.path().stem().string());
    EXPECT_TRUE(fs::is_regular_file(kScenes / (e.path().stem().string() + ".input.json")))
        << name << " has no input script";
  }
  for (const DemoScene& row : demo_table()) in_table.push_back(row.name);
  std::sort(in_folder.begin(), in_folder.end());
  EXPECT_EQ(in_folder, in_table) << "add a row to demo_table() for each new demo scene";
}

TEST(DemoScenes, EachRunsItsScriptAndDoesWhatItsRowSays) {
  for (const DemoScene& row : demo_table()) {
    SCOPED_TRACE(row.name);
    const DemoRun run = run_demo_scene(row, true);
    EXPECT_EQ(run.result.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::vector<std::pair<std::string, long>> counts;
    for (const OutcomeCount& c : run.result.outcome.counts()) counts.emplace_back(c.key, c.value);
    EXPECT_EQ(counts, row.counts) << "the run counted " << counts_text(counts) << "("
                                  << run.result.outcome.text() << ")";
  }
}

TEST(Determinism, DemoTracesMatchTheStoredHashes) {
  const bool print = std::getenv("P2D_PRINT_HASHES") != nullptr;
  for (const DemoScene& row : demo_table()) {
    const std::uint64_t hash = run_demo_scene(row, false).result.trace_hash;
    char text[32];
    std::snprintf(text, sizeof text, "0x%016" PRIx64, hash);
    if (print) std::printf("%-14s %s\n", row.name, text);
    EXPECT_EQ(hash, row.trace_hash)
        << "scenes/" << row.name << ".json ran differently: its trace hash is " << text
        << ". If the change is intended, store " << text << " as the row's trace_hash in "
        << "tests/app/demo_scenes_test.cpp (P2D_PRINT_HASHES=1 prints every row's value).";
  }
}

}  // namespace
}  // namespace p2d::app
