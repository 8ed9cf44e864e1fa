// SetScaleByPercentage, SetBoxColliderSize and SetCameraRect in real scenes and state machines:
// the worked cases as tables, the warnings and errors with their exact texts, repeating without
// compounding, the pass each one repeats in, and what happens without a target or a component.
#include "actions_scene.h"
#include "test_support.h"

#include "actions/set_camera_rect.h"
#include "platform/physics/box_collider.h"
#include "platform/render/camera.h"
#include "platform/scene/component.h"

#include <gtest/gtest.h>

#include <string>

namespace p2d::actions {
namespace {

using test::kDt;
using test::level;
using test::object;
using test::scene_of;
using testing::log_lines;
using testing::run_frames;

// Three different axes, so a percentage applied to the wrong axis changes the result. The scale is
// what the action finds on entry: 50% of it is (1, 1.5, 2).
const char* const kCrate =
    R"({"name": "crate", "scale": [2, 3, 4], "components": [{"type": "SpriteRenderer"}]})";

// Wraps one complete JSON object into a state "a" that moves to an empty state "b" on FINISHED. A
// test can then read the state's name: "b" means the action finished, "a" that it is still active.
// Tests that repeat every frame write their own single state instead.
std::string one_action(const std::string& action) {
  return R"({"name": "a", "actions": [)" + action +
         R"(], "transitions": {"FINISHED": "b"}}, {"name": "b"})";
}

// Dereferences the lookup and get_if without a check, so the name must be a variable the scene
// declares with kind vec3.
Vec3 vec3_var(Scene& s, const char* name) { return *level(s).variable(name)->value.get_if<Vec3>(); }

// An axis percentage replaces global for that axis; the two are not multiplied. With global 50 and
// y 200, x is 2 * 0.5 = 1 and z is 4 * 0.5 = 2, but y is 3 * 2 = 6, not 3. An axis left none takes
// global.
TEST(SetScaleByPercentage, PercentagesOfTheEntryScale) {
  const struct {
    const char* inputs;
    Vec3 scale;
  } cases[] = {
      {"", {2, 3, 4}},  // the defaults: global 100, the axes none
      {R"(, "global": 50, "y": 200)", {1, 6, 2}},
      {R"(, "x": -100)", {-2, 3, 4}},  // a negative axis mirrors it
      {R"(, "global": 150, "z": 10)", {3, 4.5f, 0.4f}},
      {R"(, "global": 0)", {0, 0, 0}},
  };
  // Each case builds its own scene, because the action overwrites the scale that the next case
  // would otherwise start from.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inputs);
    auto s = scene_of(kCrate,
                      one_action(std::string(R"({"type": "SetScaleByPercentage",
        "gameObject": "crate", "vector": {"var": "out"})") +
                                 c.inputs + "}"),
                      R"({"name": "out", "kind": "vec3"})");
    ASSERT_TRUE(s);
    run_frames(*s, 1, kDt);
    EXPECT_EQ(object(*s, "crate").transform().local_scale(), c.scale);
    EXPECT_EQ(vec3_var(*s, "out"), c.scale);
    EXPECT_EQ(level(*s).current_state_name(), "b");  // finished on entry
  }
}

// The clamp is written back: the variable g goes from -10 to 0, so later frames no longer read a
// value below zero, and five frames leave one warning. The y of 50 overrides global and still
// gives 3 * 0.5 = 1.5, while x and z drop to 0.
TEST(SetScaleByPercentage, GlobalBelowZeroIsSetToZeroWithOneWarning) {
  auto s = scene_of(kCrate, R"({"name": "a", "actions": [{"type": "SetScaleByPercentage",
      "gameObject": "crate", "global": {"var": "g"}, "y": 50, "everyFrame": true}]})",
                    R"({"name": "g", "kind": "float", "value": -10})");
  ASSERT_TRUE(s);
  run_frames(*s, 5, kDt);
  EXPECT_EQ(object(*s, "crate").transform().local_scale(), (Vec3{0, 1.5f, 0}));
  EXPECT_EQ(*level(*s).variable("g")->value.get_if<float>(), 0.0f);
  const auto warnings = log_lines(*s, LogLevel::Warning);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0],
            "<b>[SetScaleByPercentage]</b><color=#FF9900ff> Does not go below 0% - Please "
            "review!</color>");
  // back() is the newest entry of whatever level, so it is the warning only as long as nothing is
  // logged after it.
  EXPECT_EQ(s->log().entries().back().context, "level");
}

// The percentage is taken from the scale stored on entry, not from the current one. Reading the
// current scale would halve x again on each repeat: 1, 0.5, 0.25 and so on.
TEST(SetScaleByPercentage, RepeatingDoesNotCompound) {
  auto s = scene_of(kCrate, R"({"name": "a", "actions": [{"type": "SetScaleByPercentage",
      "gameObject": "crate", "global": 50, "everyFrame": true}]})");
  ASSERT_TRUE(s);
  run_frames(*s, 10, kDt);
  EXPECT_EQ(object(*s, "crate").transform().local_scale(), (Vec3{1, 1.5f, 2}));
}

// Sets its object's scale in its frame work, after the machine's (it is made later).
class Squash final : public Component {
 public:
  // Writes the same value each frame without a condition, so the scale left at the end of a frame
  // shows who wrote last, this component or the action.
  void on_frame() override { transform().set_local_scale({9, 9, 9}); }
};

TEST(SetScaleByPercentage, LateUpdateRepeatsAfterEveryComponentsFrameWork) {
  for (const bool late : {false, true}) {
    SCOPED_TRACE(late);
    auto s = scene_of(kCrate, std::string(R"({"name": "a", "actions": [{"type":
        "SetScaleByPercentage", "gameObject": "crate", "global": 50, "everyFrame": true,
        "lateUpdate": )") + (late ? "true" : "false") +
                                  "}]}");
    ASSERT_TRUE(s);
    // Has to come after scene_of has built the machine, since the order of creation decides whose
    // frame work runs first.
    object(*s, "crate").add_component<Squash>();
    run_frames(*s, 3, kDt);
    // With lateUpdate the action writes after Squash and its result stays; without it Squash
    // overwrites the result. The late result is 50% of (2, 3, 4) and not 4.5 on each axis, so
    // Squash's 9s never become the base.
    const Vec3 want = late ? Vec3{1, 1.5f, 2} : Vec3{9, 9, 9};
    EXPECT_EQ(object(*s, "crate").transform().local_scale(), want);
    // The machine asks for the late pass only when the action repeats there.
    EXPECT_EQ(level(*s).late_frame_requested(), late);
  }
}

// A missing target must not hold up the state: the action warns and still sends FINISHED, so the
// machine reaches "b".
TEST(SetScaleByPercentage, WithoutATargetItWarnsAndFinishes) {
  auto s = scene_of(kCrate, one_action(R"({"type": "SetScaleByPercentage", "gameObject": null})"));
  ASSERT_TRUE(s);
  run_frames(*s, 1, kDt);
  EXPECT_EQ(level(*s).current_state_name(), "b");
  // Compares the whole list, so a second warning of any text would fail here too.
  ASSERT_EQ(log_lines(*s, LogLevel::Warning),
            std::vector<std::string>{"<b>[SetScaleByPercentage]</b><color=#FF9900ff> Empty "
                                     "GameObject - Please review!</color>"});
  EXPECT_EQ(s->log().entries().back().context, "level");
}

// "plain" has no collider and serves the error cases, where one is added while the action is
// running.
const char* const kBox =
    R"({"name": "box", "components": [{"type": "BoxCollider"}]}, {"name": "plain"})";

// An axis input replaces that component of vector, and a vector left none counts as (0, 0, 0).
// Nothing is clamped: x -2 arrives as -2.
TEST(SetBoxColliderSize, VectorAndAxisOverrides) {
  const struct {
    const char* inputs;
    Vec3 size;
  } cases[] = {
      {R"("vector": [1, 2, 3], "y": 5)", {1, 5, 3}},
      {R"("x": 4)", {4, 0, 0}},  // vector none: the axes left none read 0
      {R"("vector": [1, 2, 3])", {1, 2, 3}},
      {R"("vector": [1, 2, 3], "x": -2, "z": 0.5)", {-2, 2, 0.5f}},
      {"", {0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inputs);
    // The separating comma is added only for a case with inputs, as the empty case would otherwise
    // leave a trailing comma in the JSON. The SetScaleByPercentage cases carry their own leading
    // comma.
    auto s = scene_of(kBox, one_action(std::string(R"({"type": "SetBoxColliderSize",
        "gameObject": "box")") + (*c.inputs ? ", " : "") +
                                       c.inputs + "}"));
    ASSERT_TRUE(s);
    run_frames(*s, 1, kDt);
    EXPECT_EQ(object(*s, "box").get_component<BoxCollider>()->size(), c.size);
    EXPECT_EQ(level(*s).current_state_name(), "b");
  }
}

// The inputs are read again at each repeat: x follows the variable w from 2 to 3, while y and z
// keep the vector's 1.
TEST(SetBoxColliderSize, EveryFrameSetsItInEachFixedStep) {
  auto s = scene_of(kBox, R"({"name": "a", "actions": [{"type": "SetBoxColliderSize",
      "gameObject": "box", "vector": [1, 1, 1], "x": {"var": "w"}, "everyFrame": true}]})",
                    R"({"name": "w", "kind": "float", "value": 2})");
  ASSERT_TRUE(s);
  BoxCollider& box = *object(*s, "box").get_component<BoxCollider>();
  run_frames(*s, 1, kDt);
  EXPECT_EQ(box.size(), (Vec3{2, 1, 1}));
  level(*s).set_value("w", Value(3.0f));
  s->frame(0.02f);  // exactly one fixed step
  EXPECT_EQ(box.size(), (Vec3{3, 1, 1}));
  EXPECT_TRUE(level(*s).fixed_step_requested());
}

// The error is logged once in ten frames, yet the action stays active and looks for its target
// again. The first case needs both the variable who pointed at "plain" and a collider added there;
// the second names "plain" directly, so setting who does not affect it.
TEST(SetBoxColliderSize, WithoutATargetOrABoxItLogsOnceAndSizesWhatComesLater) {
  const struct {
    const char* target;
    const char* error;
  } cases[] = {
      {R"({"var": "who"})", "SetBoxColliderSize: gameObject is none (missing or destroyed)"},
      {R"("plain")", "SetBoxColliderSize: 'plain' has no BoxCollider"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    auto s = scene_of(kBox,
                      std::string(R"({"name": "a", "actions": [{"type": "SetBoxColliderSize",
        "gameObject": )") +
                          c.target + R"(, "vector": [2, 3, 4], "everyFrame": true}]})",
                      R"({"name": "who", "kind": "object"})");
    ASSERT_TRUE(s);
    run_frames(*s, 10, kDt);
    const auto log = test::machine_log(*s);
    EXPECT_EQ(std::count(log.begin(), log.end(), c.error), 1);
    // A collider that comes later is sized in the next fixed step.
    level(*s).set_value("who", Value::object(s->find("plain")));
    auto* box = object(*s, "plain").add_component<BoxCollider>();
    run_frames(*s, 3, kDt);
    EXPECT_EQ(box->size(), (Vec3{2, 3, 4}));
  }
}

// One infinite axis rejects the whole size: x and z stay 1 as well, although their input of 2 is
// finite. The repeats do not log the error again.
TEST(SetBoxColliderSize, ASizeThatIsNotFiniteIsNotApplied) {
  auto s = scene_of(kBox, R"({"name": "a", "actions": [{"type": "SetBoxColliderSize",
      "gameObject": "box", "vector": [2, 2, 2], "y": "Infinity", "everyFrame": true}]})");
  ASSERT_TRUE(s);
  run_frames(*s, 10, kDt);
  EXPECT_EQ(object(*s, "box").get_component<BoxCollider>()->size(), (Vec3{1, 1, 1}));
  const auto log = test::machine_log(*s);
  EXPECT_EQ(
      std::count(log.begin(), log.end(),
                 "SetBoxColliderSize: size (2, inf, 2) is not finite; the box keeps its size"),
      1);
}

const char* const kCameras = R"({"name": "cam", "components": [{"type": "Camera"}]},
                                {"name": "plain"})";

// Go by the table, not by the names of the modes: "Viewport" takes pixels, "Screen" takes
// fractions with y from the top, and "Pixel" passes the rectangle through. In the first case y is
// 1 - 540/1080 = 0.5, since the resulting viewport counts y from the bottom.
TEST(SetCameraRect, TheThreeConventions) {
  const struct {
    const char* inputs;
    Rect viewport;
  } cases[] = {
      // Pixels from the top-left on a 1920 x 1080 screen: the top-left quarter.
      {R"("rect": [0, 0, 960, 540], "coordinates": "Viewport")", {0, 0.5f, 0.5f, 0.5f}},
      // y from the top, the height not subtracted.
      {R"("rect": [0, 0.25, 1, 0.5], "coordinates": "Screen")", {0, 0.75f, 1, 0.5f}},
      // The reset's rectangle, unchanged: the bottom-left quarter.
      {R"("coordinates": "Pixel")", {0, 0, 0.5f, 0.5f}},
      // The reset's rectangle read as pixels: half a pixel at the top-left.
      {"", {0, 1 - 0.5f / 1080, 0.5f / 1920, 0.5f / 1080}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inputs);
    // The screen size is fixed in the scene's settings because the pixel convention divides by it:
    // 960/1920 gives the width 0.5.
    auto s = scene_of(kCameras,
                      one_action(std::string(R"({"type": "SetCameraRect",
        "gameObject": "cam")") + (*c.inputs ? ", " : "") +
                                 c.inputs + "}"),
                      "", R"({"screen_size": [1920, 1080]})");
    ASSERT_TRUE(s);
    run_frames(*s, 1, kDt);
    EXPECT_EQ(object(*s, "cam").get_component<Camera>()->viewport(), c.viewport);
    EXPECT_EQ(level(*s).current_state_name(), "b");
  }
  // The conversion needs no scene or camera: width and height are passed in, and the numbers of
  // the first case give the same rectangle.
  EXPECT_EQ(SetCameraRect::convert({0, 0, 960, 540}, SetCameraRect::RectCoordinates::Viewport, 1920,
                                   1080),
            (Rect{0, 0.5f, 0.5f, 0.5f}));
}

// One action object is entered three times through the transition from "a" to itself, first with a
// camera, then with no target, then with a target that has no camera. The state has no FINISHED
// transition, so the machine stays in "a" after the first, successful entry.
TEST(SetCameraRect, ErrorsKeepTheActionActiveAndTheEarlierCamera) {
  auto s = scene_of(kCameras, R"({"name": "a", "actions": [{"type": "SetCameraRect",
      "gameObject": {"var": "target"}, "rect": {"var": "r"}, "coordinates": "Pixel"}],
      "transitions": {"again": "a"}})",
                    R"({"name": "target", "kind": "object", "value": "cam"},
                       {"name": "r", "kind": "rect", "value": [0, 0, 0.5, 1]})");
  ASSERT_TRUE(s);
  StateMachine& m = level(*s);
  const Camera& cam = *object(*s, "cam").get_component<Camera>();
  // Entering the state again reuses this same action, so the reference stays valid and finished()
  // tells about the latest entry.
  const StateAction& action = *m.states()[0]->actions()[0];
  run_frames(*s, 1, kDt);
  EXPECT_EQ(cam.viewport(), (Rect{0, 0, 0.5f, 1}));
  EXPECT_TRUE(action.finished());

  // No target: the error, and the frame pass keeps setting the earlier entry's camera.
  m.set_value("target", Value::object(nullptr));
  // The event is handled within the call: the new entry's error and its unfinished state are
  // checked before another frame runs.
  m.send_event("again");
  EXPECT_FALSE(action.finished());
  EXPECT_TRUE(test::machine_logged(*s, "gameObject is missing!"));
  // A new rectangle makes the frame pass visible: it can reach the viewport only through the
  // camera kept from the earlier entry, as the target is now none.
  m.set_value("r", Value(Rect{0.5f, 0, 0.5f, 1}));
  run_frames(*s, 1, kDt);
  EXPECT_EQ(cam.viewport(), (Rect{0.5f, 0, 0.5f, 1}));

  // A target without a camera: the error, and from then on nothing is set.
  m.set_value("target", Value::object(s->find("plain")));
  // Unlike a missing target, an object without a camera replaces the kept camera with none.
  m.send_event("again");
  EXPECT_FALSE(action.finished());
  EXPECT_TRUE(test::machine_logged(*s, "Missing Camera Component!"));
  // A full-screen rectangle would show at once if the old camera were still being set; the
  // viewport has to stay at the right half.
  m.set_value("r", Value(Rect{0, 0, 1, 1}));
  run_frames(*s, 1, kDt);
  EXPECT_EQ(cam.viewport(), (Rect{0.5f, 0, 0.5f, 1}));
}

}  // namespace
}  // namespace p2d::actions
