// GameObjectShake2D in real scenes and state machines: the twelve interpolation factors and their
// mode flags, the steps and the order of their random draws (replayed from the scene's seed), the
// exact restore for every kind, loop and exitOnFinish, the late-frame pass for cameras, and the
// cases without a target, without a curve and with inputs that are not finite.
#include "actions_scene.h"
#include "test_support.h"

#include "actions/game_object_shake_2d.h"
#include "platform/core/random.h"
#include "platform/painter/painter.h"
#include "platform/render/camera.h"
#include "platform/scene/component.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace p2d::actions {
namespace {

using Kind = GameObjectShake2D::LerpInterpolationType;
using test::kDt;
using test::level;
using test::object;
using test::same_bits;
using test::scene_of;
using testing::run_frames;

const char* const kKindNames[] = {"Off",        "Linear",     "Quadratic",        "EaseIn",
                                  "EaseOut",    "Smoothstep", "Smootherstep",     "DeltaTime",
                                  "SimpleSine", "DoubleSine", "DoubleByHalfSine", "Curve"};

TEST(Shake, InterpolationFactorsAndModeFlags) {
  // x = 0.3, T = pi/6 s since load, a frame of 0.02 s, setTime 1/3: the table's formulas.
  const float x = 0.3f, since_load = kPi / 6, dt = 0.02f, set_time = 1.0f / 3;
  const struct {
    Kind kind;
    float factor;
    bool lerp, curve;  // from lerpOn false and animationCurvebool true before the call
  } cases[] = {
      {Kind::Off, 0.3f, false, false},
      {Kind::Linear, 0.3f, false, true},  // leaves both flags as they were
      {Kind::Quadratic, 0.09f, true, false},
      {Kind::EaseIn, 0.10899348f, true, false},
      {Kind::EaseOut, 0.4539905f, true, false},
      {Kind::Smoothstep, 0.216f, true, false},
      {Kind::Smootherstep, 0.16308f, true, false},
      {Kind::DeltaTime, 0.006f, true, false},
      {Kind::SimpleSine, 0.15f, true, false},
      {Kind::DoubleSine, 0.3f, true, false},
      {Kind::DoubleByHalfSine, 0.07814168f, true, false},
      {Kind::Curve, 0.3f, true, true},
      {static_cast<Kind>(42), 0.3f, false, true},  // outside the enumeration: as Linear
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    bool lerp = false, curve = true;
    EXPECT_FLOAT_EQ(
        GameObjectShake2D::interpolate(x, c.kind, since_load, dt, set_time, lerp, curve), c.factor);
    EXPECT_EQ(lerp, c.lerp);
    EXPECT_EQ(curve, c.curve);
  }
  // Evaluated once, so the factor can be negative; one that is not a number counts as 0.
  bool lerp = true, curve = false;
  EXPECT_FLOAT_EQ(GameObjectShake2D::interpolate(0.5f, Kind::SimpleSine, 4.0f, dt, 1, lerp, curve),
                  std::sin(4.0f) * 0.5f);
  EXPECT_EQ(GameObjectShake2D::interpolate(0.5f, Kind::DoubleSine, 0, dt, 0, lerp, curve), 0.0f);
  EXPECT_EQ(GameObjectShake2D::interpolate(kInfinityF, Kind::EaseIn, 1, dt, 1, lerp, curve), 0.0f);
}

std::string crate(const std::string& rotation = "[0, 0, 30]") {
  return R"({"name": "crate", "position": [1, 2, 3], "rotation": )" + rotation +
         R"(, "components": [{"type": "SpriteRenderer"}]})";
}

TEST(Shake, StepsDrawTheScenesSeededSourceInOrder) {
  // Replays the shake from the scene's seed: per step the unit-circle point, then the wobble's
  // three draws; direct mode jumps to the point, Linear glides 1/30 of the way (shakeSpeed 1).
  for (const char* kind : {"Off", "Linear"}) {
    SCOPED_TRACE(kind);
    auto s = scene_of(crate(),
                      std::string(R"({"name": "a", "actions": [{"type": "GameObjectShake2D",
        "gameObject": "crate", "interpolation": ")") +
                          kind + R"(", "setTime": 10,
        "shakeAmount": 0.5, "rotationAmount": 0.3}]})",
                      "", R"({"seed": 5})");
    ASSERT_TRUE(s);
    const bool glide = std::string(kind) == "Linear";
    const Transform& tr = object(*s, "crate").transform();
    const Vec3 start = tr.local_position();
    const Quat start_rot = tr.local_rotation();
    Random rng(5);
    const float t = std::fabs(1.0f / 30);
    float amplitude = 0.3f;
    Vec3 pos = start;
    Quat rot = start_rot;
    const auto step = [&] {
      const Vec2 point = start.xy() + rng.inside_unit_circle() * 0.5f;
      const Vec2 p = glide ? lerp(pos.xy(), point, t) : point;
      pos = {p.x, p.y, start.z};
      const Quat before = rot;
      const float a = rng.range(-amplitude, amplitude);
      const float b = rng.range(-amplitude, amplitude);
      const float c = rng.range(-amplitude, amplitude);
      rot =
          Quat(start_rot.x + 0.2f * a, start_rot.y + 0.2f * b, start_rot.z, start_rot.w + 0.2f * c)
              .normalized();
      if (glide) rot = nlerp(before, rot, t).normalized();
      amplitude -= test::kDt * t;
    };
    step();  // the entry, in the first frame's start
    for (int frame = 0; frame < 12; ++frame) {
      s->frame(test::kDt);
      step();
      EXPECT_TRUE(same_bits(tr.local_position(), pos)) << "frame " << frame;
      EXPECT_TRUE(same_bits(tr.local_rotation(), rot)) << "frame " << frame;
    }
    const auto& shake = static_cast<const GameObjectShake2D&>(*level(*s).states()[0]->actions()[0]);
    EXPECT_NEAR(shake.remaining_time(), 10 - 13 * test::kDt, 1e-5f);
    EXPECT_FLOAT_EQ(shake.wobble_amplitude(), amplitude);
  }
}

// A rotation whose stored (normalised) quaternion changes its last bits when it is normalised
// again, so that a restore through the normalising setter could not give it back exactly.
Quat awkward_rotation() {
  for (int i = 1; i < 100; ++i) {
    const Quat q(0.01f * static_cast<float>(i), 0.2f, 0.3f, 0.9f);
    const Quat stored = q.normalized();
    if (!same_bits(stored.normalized(), stored)) return q;
  }
  ADD_FAILURE() << "no such rotation found";
  return {};
}

TEST(Shake, EveryKindPutsThePoseBackBitForBitAndSendsExit) {
  for (const char* kind : kKindNames) {
    SCOPED_TRACE(kind);
    // Entered 0.5 s after the load, where the sine kinds' factors are positive.
    auto s = scene_of(crate(),
                      std::string(R"(
        {"name": "wait", "actions": [{"type": "Wait", "time": 0.5}],
         "transitions": {"FINISHED": "a"}},
        {"name": "a", "actions": [{"type": "GameObjectShake2D", "gameObject": "crate",
          "interpolation": ")") +
                          kind + R"(", "setTime": 0.25, "shakeAmount": 0.4,
          "shakeSpeed": 9, "rotationAmount": 0.5, "exitOnFinish": true, "exit": "done",
          "lerpCurve": [[0, 0.1], [0.25, 0.8]]}],
         "transitions": {"done": "b"}},
        {"name": "b"})",
                      "", "{}", "wait");
    ASSERT_TRUE(s);
    Transform& tr = object(*s, "crate").transform();
    tr.set_local_rotation(awkward_rotation());
    const Vec3 start = tr.local_position();
    const Quat start_rot = tr.local_rotation();
    bool moved = false, turned = false;
    for (int frame = 0; frame < 60 && level(*s).current_state_name() != "b"; ++frame) {
      s->frame(test::kDt);
      ASSERT_TRUE(is_finite(tr.local_position()));
      moved |= !same_bits(tr.local_position(), start);
      turned |= !same_bits(tr.local_rotation(), start_rot);
      // The z of the position never moves.
      EXPECT_EQ(tr.local_position().z, start.z);
    }
    EXPECT_TRUE(moved);
    EXPECT_TRUE(turned);
    EXPECT_EQ(level(*s).current_state_name(), "b");
    EXPECT_TRUE(same_bits(tr.local_position(), start));
    EXPECT_TRUE(same_bits(tr.local_rotation(), start_rot));
    EXPECT_TRUE(level(*s).states()[1]->actions()[0]->finished());
  }
}

TEST(Shake, WithoutTimeTheFirstFrameRestoresAndExits) {
  // setTime 0: the entry moves nothing; the first frame puts the pose back and sends exit.
  auto s = scene_of(crate(), R"({"name": "a", "actions": [{"type": "GameObjectShake2D",
      "gameObject": "crate", "setTime": 0, "exitOnFinish": true, "exit": "done"}],
      "transitions": {"done": "b"}}, {"name": "b"})");
  ASSERT_TRUE(s);
  const Vec3 start = object(*s, "crate").transform().local_position();
  s->frame(test::kDt);
  EXPECT_EQ(level(*s).current_state_name(), "b");
  EXPECT_TRUE(same_bits(object(*s, "crate").transform().local_position(), start));
}

TEST(Shake, LoopSwitchesExitOnFinishOffForGoodAndLeavingPutsThePoseBack) {
  // The first entry loops for 0.5 s, then b clears "looping" and enters a again: that shake ends
  // after 0.1 s but sends no exit, because the looping entry replaced exitOnFinish by false.
  auto s = scene_of(crate(), R"(
      {"name": "a", "actions": [
         {"type": "GameObjectShake2D", "gameObject": "crate", "setTime": 0.1, "shakeAmount": 0.4,
          "loop": {"var": "looping"}, "exitOnFinish": {"var": "finishing"}, "exit": "done"},
         {"type": "Wait", "time": 0.5, "finishEvent": "next"}],
       "transitions": {"next": "b", "done": "never"}},
      {"name": "b", "actions": [{"type": "SetBool", "variable": {"var": "looping"}, "value": false}],
       "transitions": {"FINISHED": "a"}},
      {"name": "never"})",
                    R"({"name": "looping", "kind": "bool", "value": true},
                       {"name": "finishing", "kind": "bool", "value": true})");
  ASSERT_TRUE(s);
  const Transform& tr = object(*s, "crate").transform();
  const Vec3 start = tr.local_position();
  const Quat start_rot = tr.local_rotation();
  const auto& shake = static_cast<const GameObjectShake2D&>(*level(*s).states()[0]->actions()[0]);
  run_frames(*s, 20, kDt);
  // Direct mode while looping: the countdown does not move (lerpFactor 0) and the shake goes on.
  EXPECT_EQ(shake.remaining_time(), 0.1f);
  EXPECT_FALSE(same_bits(tr.local_position(), start));
  run_frames(*s, 25,
             kDt);  // left at 0.5 s (the exit pass puts the pose back), entered again, ended
  EXPECT_EQ(level(*s).current_state_name(), "a");
  EXPECT_LE(shake.remaining_time(), 0.0f);
  EXPECT_TRUE(same_bits(tr.local_position(), start));
  EXPECT_TRUE(same_bits(tr.local_rotation(), start_rot));
  EXPECT_TRUE(*level(*s).variable("finishing")->value.get_if<bool>());
  run_frames(*s, 40, kDt);
  EXPECT_EQ(level(*s).transition_count(), 4);  // a -> b -> a, twice; never "done"
}

// Records whether its object moved between the end of one frame (after every late frame) and
// its own frame work, and whether it moved at all.
class MoveWatch final : public Component {
 public:
  bool moved_before_late = false;
  bool moved = false;
  void on_start() override { last_ = transform().local_position(); }
  void on_frame() override { moved_before_late |= !same_bits(transform().local_position(), last_); }
  void on_late_frame() override {
    moved |= !same_bits(transform().local_position(), last_);
    last_ = transform().local_position();
  }

 private:
  Vec3 last_;
};

TEST(Shake, ACameraShakesInTheLateFramePassOthersInTheFramePass) {
  const struct {
    const char* target;
    bool in_frame_pass;
  } cases[] = {{"camera", false}, {"crate", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    auto s = scene_of(crate() + R"(, {"name": "camera", "position": [0, 0, -10],
                                       "components": [{"type": "Camera"}]})",
                      std::string(R"({"name": "a", "actions": [{"type": "GameObjectShake2D",
          "gameObject": ")") +
                          c.target + R"(", "setTime": 1, "shakeAmount": 0.3}]})");
    ASSERT_TRUE(s);
    // Added after the machine: its frame work follows the machine's, its late work too.
    auto* watch = object(*s, c.target).add_component<MoveWatch>();
    run_frames(*s, 10, kDt);
    EXPECT_TRUE(watch->moved);
    EXPECT_EQ(watch->moved_before_late, c.in_frame_pass);
    const auto& shake = static_cast<const GameObjectShake2D&>(*level(*s).states()[0]->actions()[0]);
    EXPECT_EQ(shake.camera_target(), !c.in_frame_pass);
  }
}

TEST(Shake, ACameraShakeMovesThePictureAndPutsItBack) {
  auto s = scene_of(crate() + R"(, {"name": "camera", "position": [0, 0, -10],
                                     "components": [{"type": "Camera"}]})",
                    R"({"name": "wait", "actions": [{"type": "Wait", "time": 0.1}],
                        "transitions": {"FINISHED": "a"}},
                       {"name": "a", "actions": [{"type": "GameObjectShake2D",
                        "gameObject": "camera", "setTime": 0.2, "shakeAmount": 0.5,
                        "exitOnFinish": true, "exit": "done"}], "transitions": {"done": "b"}},
                       {"name": "b"})",
                    "", R"({"screen_size": [192, 108]})", "wait");
  ASSERT_TRUE(s);
  Painter painter(192, 108);
  run_frames(*s, 1, kDt);
  painter.paint(*s);
  const PixelImage still = painter.snapshot();
  bool shaken = false;
  for (int frame = 0; frame < 30; ++frame) {
    s->frame(test::kDt);
    painter.paint(*s);
    shaken |= painter.snapshot().pixels != still.pixels;
  }
  EXPECT_TRUE(shaken);
  EXPECT_EQ(level(*s).current_state_name(), "b");
  EXPECT_TRUE(painter.snapshot().pixels == still.pixels);
}

TEST(Shake, WithoutATargetOrACurveNothingMovesAndTheTimeStillRuns) {
  const struct {
    const char* what;
    const char* inputs;
    const char* error;
  } cases[] = {
      {"no target", R"("gameObject": {"var": "nobody"})",
       "GameObjectShake2D: gameObject is none (missing or destroyed); the shake runs its time "
       "with nothing to move"},
      {"no curve", R"("gameObject": "crate", "interpolation": "Curve")",
       "GameObjectShake2D: Curve mode without a lerpCurve: the curve reads 0, so the object stays "
       "still"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto s =
        scene_of(crate(), std::string(R"({"name": "a", "actions": [{"type": "GameObjectShake2D",
        )") + c.inputs + R"(, "setTime": 0.25, "shakeAmount": 0.4, "exitOnFinish": true,
        "exit": "done"}], "transitions": {"done": "b"}}, {"name": "b"})",
                 R"({"name": "nobody", "kind": "object"})");
    ASSERT_TRUE(s);
    const Transform& tr = object(*s, "crate").transform();
    const Vec3 start = tr.local_position();
    const Quat start_rot = tr.local_rotation();
    run_frames(*s, 14, kDt);
    EXPECT_EQ(level(*s).current_state_name(), "a");
    run_frames(*s, 2, kDt);
    EXPECT_EQ(level(*s).current_state_name(), "b");  // exit after the quarter second
    EXPECT_TRUE(same_bits(tr.local_position(), start));
    EXPECT_TRUE(same_bits(tr.local_rotation(), start_rot));
    EXPECT_TRUE(test::machine_logged(*s, c.error));
  }
}

TEST(Shake, InputsThatAreNotFiniteNeverReachTheTransform) {
  const struct {
    const char* what;
    const char* inputs;
    bool keeps_rotation;  // the wobble is never written
  } cases[] = {
      {"DoubleSine of setTime 0, looping", R"("interpolation": "DoubleSine", "setTime": 0,
        "loop": true)",
       false},
      {"infinite speed", R"("interpolation": "EaseOut", "shakeSpeed": "Infinity")", false},
      {"infinite wobble", R"("interpolation": "Off", "rotationAmount": "Infinity")", true},
      {"NaN amount", R"("interpolation": "Off", "shakeAmount": {"var": "nan"})", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto s = scene_of(crate(),
                      std::string(R"({"name": "a", "actions": [{"type": "GameObjectShake2D",
        "gameObject": "crate", )") +
                          c.inputs + "}]}",
                      R"({"name": "nan", "kind": "float"})");
    ASSERT_TRUE(s);
    ASSERT_TRUE(level(*s).set_value("nan", Value(std::nanf(""))));
    const Transform& tr = object(*s, "crate").transform();
    const Quat start_rot = tr.local_rotation();
    for (int frame = 0; frame < 20; ++frame) {
      s->frame(test::kDt);
      const Quat q = tr.local_rotation();
      ASSERT_TRUE(is_finite(tr.local_position())) << frame;
      ASSERT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) &&
                  std::isfinite(q.w))
          << frame;
      // Never snapped to the identity: the crate keeps (about) its 30 degrees.
      EXPECT_NEAR(std::fabs(dot(q, start_rot)), 1.0f, c.keeps_rotation ? 1e-6f : 0.05f) << frame;
    }
  }
}

TEST(Shake, EditorCheckAsksForAGameObject) {
  GameObjectShake2D shake;
  shake.reset();
  EXPECT_EQ(shake.error_check(), "Need GameObject");
  shake.gameObject.set_owner();
  EXPECT_EQ(shake.error_check(), "");
}

}  // namespace
}  // namespace p2d::actions
