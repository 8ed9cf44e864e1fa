// Worked values for the game's state actions, each computed here from the actions' own rules in
// their own precision (32-bit floats, accumulated step by step), never by asking the actions:
// - the shake, replayed frame by frame from the scene's seed by a model of its steps (entry, the
//   twelve glide factors with their mode flags, direct, glide and curve steps, the wobble and its
//   amplitude, the countdown, the restore and exit), for every kind and the odd corners;
// - the mode flags and the wobble switch carried over to later entries of the same action;
// - scaling by percentage (each product before its division, the entry scale, global below 0);
// - box sizes (none reads 0) set only in fixed steps; camera rectangles in all three conventions
//   on screens of several sizes, and the current screen size for everyFrame;
// - list counts: the int conversion on both sides, exact floats, the squared-distance and dot
//   tolerances at their very edges, ordinal strings, materials, the count written back at once
//   and read again as the value, and atIndex.
#include "actions_scene.h"
#include "test_support.h"

#include "actions/array_list_contains_count.h"
#include "actions/game_object_shake_2d.h"
#include "platform/core/curve.h"
#include "platform/core/random.h"
#include "platform/physics/box_collider.h"
#include "platform/render/camera.h"
#include "platform/state/list_proxy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

namespace p2d::actions {
namespace {

using Kind = GameObjectShake2D::LerpInterpolationType;
using test::kDt;
using test::level;
using test::object;
using test::same_bits;
using test::scene_of;
using testing::log_lines;
using testing::run_frames;

// [SECTION] The shake, replayed

float clamped(float f) { return f < 0 ? 0.0f : (f > 1 ? 1.0f : f); }

// The shake's steps as its rules state them, on a copy of the object's pose, drawing from a copy
// of the scene's seeded source. Working state starts at its construction values (a scene's action
// is not reset): glide mode on, curve mode off, no wobble, lerpFactor 0.5.
struct ShakeModel {
  ShakeModel(Kind k, float set_time_, float amount_, float speed_, float rot_amount_, bool loop_,
             bool exit_on_finish_, std::uint64_t seed, Vec3 pos_, Quat rot_)
      : kind(k),
        set_time(set_time_),
        amount(amount_),
        speed(speed_),
        rot_amount(rot_amount_),
        loop(loop_),
        exit_on_finish(exit_on_finish_),
        rng(seed),
        pos(pos_),
        rot(rot_) {}

  Kind kind;
  float set_time, amount, speed, rot_amount;
  bool loop, exit_on_finish;
  Curve curve;
  Random rng;
  Vec3 pos;
  Quat rot;

  Vec2 original_pos;
  Vec3 first_pass;
  Quat original_rot;
  bool lerp_on = true, curve_on = false, rotation = false, exited = false;
  float shake_time = 0, lerp_factor = 0.5f, intent = 0, t = 0;

  float factor(float x, float since_load, float dt) {
    const float pi = 3.1415927f;
    switch (kind) {
      case Kind::Off:
        lerp_on = curve_on = false;
        return x;
      case Kind::Linear:
        return x;
      case Kind::Curve:
        lerp_on = curve_on = true;
        return x;
      default:
        break;
    }
    lerp_on = true;
    curve_on = false;
    switch (kind) {
      case Kind::Quadratic:
        return x * x;
      case Kind::EaseIn:
        return 1 - std::cos(x * pi * 0.5f);
      case Kind::EaseOut:
        return std::sin(x * pi * 0.5f);
      case Kind::Smoothstep:
        return x * x * (3 - 2 * x);
      case Kind::Smootherstep:
        return x * x * x * ((6 * x - 15) * x + 10);
      case Kind::DeltaTime:
        return dt * x;
      case Kind::SimpleSine:
        return std::sin(since_load) * x;
      case Kind::DoubleSine:
        return std::sin(since_load / set_time) * x;
      default:  // DoubleByHalfSine
        return std::sin(since_load * set_time) * 1.5f * x;
    }
  }

  void enter(float since_load, float dt) {
    first_pass = pos;
    original_pos = {pos.x, pos.y};
    original_rot = rot;
    shake_time = set_time;
    intent = rot_amount;
    t = factor(std::fabs(speed / 30), since_load, dt);
    if (loop) {
      lerp_factor = 0;
      exit_on_finish = false;
    } else {
      lerp_factor = 1;
    }
    if (rot_amount > 0 || rot_amount < 0) rotation = true;
    step(dt);
  }

  void frame(float dt) {
    if (exited) return;
    if (loop || shake_time > 0) {
      step(dt);
      return;
    }
    pos = first_pass;
    rot = original_rot;
    if (exit_on_finish) exited = true;
  }

  void step(float dt) {
    if (!(shake_time > 0) && !loop) return;
    if (lerp_on) {
      Vec2 target{pos.x, pos.y};
      if (amount >= 0) {
        const Vec2 r = rng.inside_unit_circle();
        target = {original_pos.x + r.x * amount, original_pos.y + r.y * amount};
      }
      const float f = clamped(curve_on ? curve.evaluate(shake_time) : t);
      pos = {pos.x + (target.x - pos.x) * f, pos.y + (target.y - pos.y) * f, first_pass.z};
      shake_time -= dt;
    } else {
      const Vec2 r = rng.inside_unit_circle();
      pos = {original_pos.x + r.x * amount, original_pos.y + r.y * amount, first_pass.z};
      shake_time -= dt * lerp_factor;
    }
    if (!rotation) return;
    const Quat before = rot;
    const float a = rng.range(-intent, intent);
    const float b = rng.range(-intent, intent);
    const float c = rng.range(-intent, intent);
    // Setting a rotation stores it normalised.
    rot = Quat(original_rot.x + 0.2f * a, original_rot.y + 0.2f * b, original_rot.z,
               original_rot.w + 0.2f * c)
              .normalized();
    if (curve_on) {
      rot = nlerp(before, rot, curve.evaluate(shake_time)).normalized();
    } else if (lerp_on) {
      rot = nlerp(before, rot, t).normalized();
    }
    intent -= dt * t;
  }
};

struct ShakeCase {
  const char* what;
  Kind kind;
  float set_time, amount, speed, rot_amount;
  bool loop, exit_on_finish;
  float wait;           // seconds in a Wait state first; 0: the shake's state is the start
  int frames;           // frames run after the entry
  const char* curve;    // lerpCurve keys, or nullptr for none
  bool camera = false;  // the target is the camera (its steps come in the late-frame pass)
};

const char* kind_name(Kind k) {
  static const char* const names[] = {"Off",        "Linear",     "Quadratic",        "EaseIn",
                                      "EaseOut",    "Smoothstep", "Smootherstep",     "DeltaTime",
                                      "SimpleSine", "DoubleSine", "DoubleByHalfSine", "Curve"};
  return names[static_cast<int>(k)];
}

std::string number(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
  return text;
}

void replay(const ShakeCase& c) {
  SCOPED_TRACE(c.what);
  const std::string action =
      std::string(R"({"type": "GameObjectShake2D", "gameObject": ")") +
      (c.camera ? "camera" : "crate") + R"(", "interpolation": ")" + kind_name(c.kind) +
      R"(", "setTime": )" + number(c.set_time) + R"(, "shakeAmount": )" + number(c.amount) +
      R"(, "shakeSpeed": )" + number(c.speed) + R"(, "rotationAmount": )" + number(c.rot_amount) +
      R"(, "loop": )" + (c.loop ? "true" : "false") + R"(, "exitOnFinish": )" +
      (c.exit_on_finish ? "true" : "false") + R"(, "exit": "done")" +
      (c.curve ? std::string(R"(, "lerpCurve": )") + c.curve : std::string()) + "}";
  const std::string states =
      std::string(R"({"name": "wait", "actions": [{"type": "Wait", "time": )") + number(c.wait) +
      R"(}], "transitions": {"FINISHED": "a"}},
         {"name": "a", "actions": [)" +
      action + R"(], "transitions": {"done": "b"}}, {"name": "b"})";
  auto s = scene_of(R"({"name": "crate", "position": [1.5, -2, 3], "rotation": [10, 20, 30],
                        "components": [{"type": "SpriteRenderer"}]},
                       {"name": "camera", "position": [0.25, 0.5, -10], "rotation": [0, 0, 5],
                        "components": [{"type": "Camera"}]})",
                    states, "", R"({"seed": 77})", c.wait > 0 ? "wait" : "a");
  ASSERT_TRUE(s);
  const Transform& tr = object(*s, c.camera ? "camera" : "crate").transform();
  ShakeModel m(c.kind, c.set_time, c.amount, c.speed, c.rot_amount, c.loop, c.exit_on_finish, 77,
               tr.local_position(), tr.local_rotation());
  const auto& shake = static_cast<const GameObjectShake2D&>(*level(*s).states()[1]->actions()[0]);
  if (c.curve) m.curve = shake.lerpCurve.get();
  const Vec3 start = tr.local_position();
  const Quat start_rot = tr.local_rotation();

  // Up to the entry: the Wait's frames, then the frame whose frame pass enters the shake (which
  // gets its entry only); as the start state, the entry and the first frame's step.
  float entered_at = 0;
  for (int frame = 0; frame == 0 || level(*s).current_state_name() == "wait"; ++frame) {
    ASSERT_LT(frame, 1000);
    entered_at = static_cast<float>(s->time().since_load);
    s->frame(kDt);
  }
  m.enter(entered_at, kDt);
  if (c.wait <= 0) m.frame(kDt);
  EXPECT_EQ(shake.glide_factor(), m.t);
  EXPECT_EQ(shake.lerp_mode(), m.lerp_on);
  EXPECT_EQ(shake.curve_mode(), m.curve_on);
  EXPECT_EQ(shake.rotation_on(), m.rotation);
  for (int frame = 0; frame <= c.frames; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    if (frame > 0) {
      s->frame(kDt);
      m.frame(kDt);
    }
    ASSERT_TRUE(same_bits(tr.local_position(), m.pos))
        << tr.local_position().x << " " << tr.local_position().y << " vs " << m.pos.x << " "
        << m.pos.y;
    ASSERT_TRUE(same_bits(tr.local_rotation(), m.rot));
    ASSERT_EQ(level(*s).current_state_name(), m.exited ? "b" : "a");
    if (!m.exited) {
      EXPECT_EQ(shake.remaining_time(), m.shake_time);
      EXPECT_EQ(shake.wobble_amplitude(), m.intent);
    }
  }
  if (m.t < 0) {
    // A negative factor clamps to 0: the object stays put while the amplitude grows.
    EXPECT_TRUE(same_bits(tr.local_position(), start));
    EXPECT_GT(shake.wobble_amplitude(), c.rot_amount);
  }
  if (m.exited || (!c.loop && m.shake_time <= 0)) {
    // Over: the pose is back, bit for bit.
    EXPECT_TRUE(same_bits(tr.local_position(), start));
    EXPECT_TRUE(same_bits(tr.local_rotation(), start_rot));
  }
}

TEST(ShakeWorkedValues, EveryKindReplaysFromTheSeed) {
  // x = abs(shakeSpeed / 30); the sine kinds are entered 0.4 s after the load.
  const ShakeCase cases[] = {
      {"Off: the defaults, then the restore and exit", Kind::Off, 0.2f, 0.02f, 1, 0.3f, false, true,
       0, 20, nullptr},
      {"Linear: abs of a negative speed", Kind::Linear, 1, 0.5f, -1, 0.3f, false, false, 0, 30,
       nullptr},
      {"Quadratic", Kind::Quadratic, 1, 0.5f, 6, 0.4f, false, false, 0, 20, nullptr},
      {"EaseIn", Kind::EaseIn, 1, 0.5f, 9, 0.4f, false, false, 0, 20, nullptr},
      {"EaseOut", Kind::EaseOut, 1, 0.5f, 9, 0.4f, false, false, 0, 20, nullptr},
      {"Smoothstep", Kind::Smoothstep, 1, 0.5f, 12, 0.4f, false, false, 0, 20, nullptr},
      {"Smootherstep", Kind::Smootherstep, 1, 0.5f, 12, 0.4f, false, false, 0, 20, nullptr},
      {"DeltaTime: the entry frame's duration", Kind::DeltaTime, 1, 0.5f, 30, 0.4f, false, false, 0,
       20, nullptr},
      {"SimpleSine", Kind::SimpleSine, 1, 0.5f, 15, 0.4f, false, false, 0.4f, 20, nullptr},
      {"DoubleSine", Kind::DoubleSine, 0.3f, 0.5f, 15, 0.4f, false, true, 0.4f, 30, nullptr},
      {"DoubleByHalfSine", Kind::DoubleByHalfSine, 0.7f, 0.5f, 15, 0.4f, false, false, 0.4f, 20,
       nullptr},
      {"Curve: position at the remaining time, wobble after the countdown", Kind::Curve, 0.5f, 0.5f,
       3, 0.4f, false, true, 0, 40, "[[0, 0], [1, 1]]"},
      {"a camera target, in the late-frame pass", Kind::EaseOut, 0.3f, 0.25f, 9, 0.2f, false, true,
       0, 25, nullptr, true},
  };
  for (const auto& c : cases) replay(c);
}

TEST(ShakeWorkedValues, OddCornersReplayFromTheSeed) {
  const ShakeCase cases[] = {
      // A negative amount: the glide draws no point (the wobble's a, b, c are the first draws)
      // and the object stays; in direct mode the point is mirrored and the object jumps.
      {"glide, negative amount", Kind::Quadratic, 1, -0.5f, 6, 0.4f, false, false, 0, 15, nullptr},
      {"direct, negative amount", Kind::Off, 1, -0.3f, 1, 0.4f, false, false, 0, 15, nullptr},
      // t = 1: the amplitude 0.05 passes 0 in the fourth step and then grows again.
      {"amplitude through zero", Kind::Off, 1, 0.1f, 30, 0.05f, false, false, 0, 20, nullptr},
      // No wobble: only the point is drawn, and the rotation is never written.
      {"no wobble", Kind::Off, 0.5f, 0.1f, 1, 0, false, true, 0, 40, nullptr},
      // sin(3.3) < 0: the factor clamps to 0, so nothing moves while the amplitude grows.
      {"SimpleSine with a negative sine", Kind::SimpleSine, 1, 0.5f, 15, 0.4f, false, false, 3.3f,
       15, nullptr},
      // Looping glide: the countdown falls below 0 (no lerpFactor) and the shake goes on; the
      // curve is sampled at negative times.
      {"looping Linear", Kind::Linear, 0.1f, 0.4f, 6, 0.2f, true, true, 0, 30, nullptr},
      {"looping Curve", Kind::Curve, 0.1f, 0.4f, 6, 0.2f, true, true, 0, 30,
       "[[-1, 1], [0, 0.25]]"},
      // Looping direct: the countdown never moves.
      {"looping Off", Kind::Off, 0.1f, 0.4f, 6, 0.2f, true, true, 0, 30, nullptr},
      // No time: the entry moves nothing; the first frame restores and sends exit.
      {"setTime 0", Kind::Linear, 0, 0.4f, 6, 0.2f, false, true, 0, 3, nullptr},
  };
  for (const auto& c : cases) replay(c);

  // The model's amplitude by hand: six steps of 1/60 s at t = 1 from 0.05.
  ShakeModel through_zero(Kind::Off, 1, 0.1f, 30, 0.05f, false, false, 1, Vec3{}, Quat{});
  through_zero.enter(0, kDt);
  for (int i = 0; i < 5; ++i) through_zero.frame(kDt);
  EXPECT_NEAR(through_zero.intent, 0.05f - 6.0f / 60, 1e-6f);  // -0.05: as wide as at the start
}

TEST(ShakeWorkedValues, ModeFlagsAndTheWobbleCarryOverToLaterEntries) {
  // One action entered four times, its interpolation changed in between: Linear leaves the flags
  // of the entry before, so after Off it jumps (direct: a looping countdown stands still) and
  // after Curve it follows the curve. The wobble, once on, stays on with rotationAmount 0.
  auto s = scene_of(R"({"name": "crate", "rotation": [0, 0, 30]})",
                    R"({"name": "a", "actions": [{"type": "GameObjectShake2D",
                        "gameObject": "crate", "setTime": 2, "shakeAmount": 0.3,
                        "shakeSpeed": 6, "loop": true, "rotationAmount": {"var": "wobble"},
                        "lerpCurve": [[0, 0.5], [2, 0.5]]}],
                        "transitions": {"again": "a"}})",
                    R"({"name": "wobble", "kind": "float", "value": 0.3})");
  ASSERT_TRUE(s);
  StateMachine& m = level(*s);
  auto& shake = static_cast<GameObjectShake2D&>(*m.states()[0]->actions()[0]);
  const struct {
    Kind kind;
    bool lerp, curve;
    float remaining;  // after the entry frame's two steps
  } entries[] = {
      {Kind::Off, false, false, 2},
      {Kind::Linear, false, false, 2},
      {Kind::Curve, true, true, 2 - kDt - kDt},
      {Kind::Linear, true, true, 2 - kDt - kDt},
  };
  for (std::size_t i = 0; i < std::size(entries); ++i) {
    const auto& e = entries[i];
    SCOPED_TRACE(i);
    shake.interpolation = e.kind;
    if (i > 0) {
      m.set_value("wobble", Value(0.0f));
      m.send_event("again");
    }
    s->frame(kDt);
    EXPECT_EQ(shake.lerp_mode(), e.lerp);
    EXPECT_EQ(shake.curve_mode(), e.curve);
    EXPECT_EQ(shake.glide_factor(), 0.2f);  // x = 6 / 30, whatever the kind here
    EXPECT_EQ(shake.remaining_time(), e.remaining);
    EXPECT_TRUE(shake.rotation_on());
  }
  // The last entries wobble with amplitude 0: the rotation eases toward the starting one, and
  // the amplitude falls by t per second from 0.
  EXPECT_EQ(shake.wobble_amplitude(), 0 - kDt * 0.2f - kDt * 0.2f);
  const Quat start = Quat::from_euler_degrees({0, 0, 30});
  EXPECT_NEAR(std::fabs(dot(object(*s, "crate").transform().local_rotation(), start)), 1.0f, 1e-3f);
}

// [SECTION] Scale, box, camera rectangle

TEST(ScaleWorkedValues, EachProductBeforeItsDivision) {
  const struct {
    const char* inputs;
    Vec3 scale;
    int warnings;
  } cases[] = {
      // 0.1 * 30 / 100 = 0.0299999993, where 0.1 * (30 / 100) would be 0.0300000012.
      {R"("global": 30)", {0.1f * 30 / 100, 0.7f * 30 / 100, 1.3f * 30 / 100}, 0},
      {R"("global": 33.3, "x": -150)",
       {0.1f * -150 / 100, 0.7f * 33.3f / 100, 1.3f * 33.3f / 100},
       0},
      // global is checked (and set to 0) even when no axis uses it.
      {R"("global": {"var": "g"}, "x": 50, "y": 50, "z": 50)",
       {0.1f * 50 / 100, 0.7f * 50 / 100, 1.3f * 50 / 100},
       1},
      {R"("global": {"var": "g"}, "z": 250)", {0, 0, 1.3f * 250 / 100}, 1},
      {R"("y": 0, "z": -100)", {0.1f * 100 / 100, 0.7f * 0 / 100, 1.3f * -100 / 100}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inputs);
    auto s = scene_of(R"({"name": "crate", "scale": [0.1, 0.7, 1.3]})",
                      std::string(R"({"name": "a", "actions": [{"type": "SetScaleByPercentage",
                          "gameObject": "crate", "vector": {"var": "out"}, )") +
                          c.inputs + "}]}",
                      R"({"name": "out", "kind": "vec3"}, {"name": "g", "kind": "float",
                          "value": -10})");
    ASSERT_TRUE(s);
    s->frame(kDt);
    EXPECT_TRUE(same_bits(object(*s, "crate").transform().local_scale(), c.scale));
    EXPECT_TRUE(same_bits(*level(*s).variable("out")->value.get_if<Vec3>(), c.scale));
    EXPECT_EQ(log_lines(*s, LogLevel::Warning).size(), static_cast<std::size_t>(c.warnings));
    EXPECT_EQ(*level(*s).variable("g")->value.get_if<float>(), c.warnings ? 0.0f : -10.0f);
  }
}

TEST(ScaleWorkedValues, EachEntryStartsFromTheScaleAtThatEntry) {
  // 50 % on every entry: the second entry halves the half (every pass of one entry does not).
  auto s = scene_of(R"({"name": "crate", "scale": [2, 3, 4]})",
                    R"({"name": "a", "actions": [{"type": "SetScaleByPercentage",
                        "gameObject": "crate", "global": 50, "everyFrame": true}],
                        "transitions": {"again": "a"}})");
  ASSERT_TRUE(s);
  run_frames(*s, 3, kDt);
  EXPECT_EQ(object(*s, "crate").transform().local_scale(), (Vec3{1, 1.5f, 2}));
  level(*s).send_event("again");
  run_frames(*s, 3, kDt);
  EXPECT_EQ(object(*s, "crate").transform().local_scale(), (Vec3{0.5f, 0.75f, 1}));
}

TEST(BoxWorkedValues, NoneReadsZeroAndRepeatsComeOnlyInFixedSteps) {
  const struct {
    const char* inputs;
    Vec3 size;
  } cases[] = {
      {R"("y": 2)", {0, 2, 0}},
      {R"("x": 1, "z": 3)", {1, 0, 3}},
      {R"("vector": {"var": "v"}, "x": 1, "y": 2, "z": 3)", {1, 2, 3}},
      {R"("vector": {"var": "v"}, "z": -1)", {5, 6, -1}},
      {R"("vector": {"var": "v"}, "x": null)", {5, 6, 7}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inputs);
    auto s = scene_of(R"({"name": "box", "components": [{"type": "BoxCollider"}]})",
                      std::string(R"({"name": "a", "actions": [{"type": "SetBoxColliderSize",
                          "gameObject": "box", )") +
                          c.inputs + "}]}",
                      R"({"name": "v", "kind": "vec3", "value": [5, 6, 7]})");
    ASSERT_TRUE(s);
    s->frame(kDt);
    EXPECT_EQ(object(*s, "box").get_component<BoxCollider>()->size(), c.size);
    // Finished on entry: a later value is not applied, fixed steps or not.
    level(*s).set_value("v", Value(Vec3{9, 9, 9}));
    run_frames(*s, 5, kDt);
    EXPECT_EQ(object(*s, "box").get_component<BoxCollider>()->size(), c.size);
  }

  // everyFrame: the fixed steps apply, a frame without one does not.
  auto s =
      scene_of(R"({"name": "box", "components": [{"type": "BoxCollider"}]})",
               R"({"name": "a", "actions": [{"type": "SetBoxColliderSize",
                        "gameObject": "box", "vector": {"var": "v"}, "everyFrame": true}]})",
               R"({"name": "v", "kind": "vec3", "value": [5, 6, 7]})", R"({"fixed_step": 0.02})");
  ASSERT_TRUE(s);
  BoxCollider& box = *object(*s, "box").get_component<BoxCollider>();
  s->frame(0.005f);  // the entry applies; no fixed step yet
  EXPECT_EQ(box.size(), (Vec3{5, 6, 7}));
  level(*s).set_value("v", Value(Vec3{1, 2, 3}));
  s->frame(0.005f);  // 0.01 s gathered: no fixed step, so no repeat
  EXPECT_EQ(box.size(), (Vec3{5, 6, 7}));
  s->frame(0.01f);  // 0.02 s: one fixed step
  EXPECT_EQ(box.size(), (Vec3{1, 2, 3}));
}

TEST(CameraRectWorkedValues, TheThreeConventionsOnScreensOfSeveralSizes) {
  const struct {
    int w, h;
    const char* coordinates;
    Rect rect, viewport;
  } cases[] = {
      // Viewport: pixels from the top-left: x / W, 1 - y / H - height / H (in that order, so
      // 1 - 1/3 - 2/3 is -5.96e-8 in floats), width / W, height / H.
      {800,
       600,
       "Viewport",
       {100, 200, 300, 400},
       {100.0f / 800, 1.0f - 200.0f / 600 - 400.0f / 600, 300.0f / 800, 400.0f / 600}},
      {1366, 768, "Viewport", {683, 384, 683, 384}, {0.5f, 0, 0.5f, 0.5f}},
      {1366,
       768,
       "Viewport",
       {10, 700, 50, 68},
       {10.0f / 1366, 1.0f - 700.0f / 768 - 68.0f / 768, 50.0f / 1366, 68.0f / 768}},
      {333,
       777,
       "Viewport",
       {1, 2, 3, 4},
       {1.0f / 333, 1.0f - 2.0f / 777 - 4.0f / 777, 3.0f / 333, 4.0f / 777}},
      // Screen: only y changes, to 1 - y; the height is not subtracted.
      {800, 600, "Screen", {0.2f, 0.9f, 0.5f, 0.7f}, {0.2f, 1 - 0.9f, 0.5f, 0.7f}},
      {800, 600, "Screen", {0.25f, 0, 0.5f, 1}, {0.25f, 1, 0.5f, 1}},
      {800, 600, "Screen", {-0.5f, 1.5f, 2, 3}, {-0.5f, 1 - 1.5f, 2, 3}},
      // Pixel: unchanged, whatever it holds.
      {800, 600, "Pixel", {0.1f, 0.2f, 0.3f, 1.5f}, {0.1f, 0.2f, 0.3f, 1.5f}},
      {800, 600, "Pixel", {-1, 640, 480, -2}, {-1, 640, 480, -2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.coordinates) + " " + std::to_string(c.w) + "x" +
                 std::to_string(c.h) + " " + number(c.rect.x) + " " + number(c.rect.y));
    auto s = scene_of(
        R"({"name": "cam", "components": [{"type": "Camera"}]})",
        std::string(R"({"name": "a", "actions": [{"type": "SetCameraRect",
                          "gameObject": "cam", "rect": [)") +
            number(c.rect.x) + ", " + number(c.rect.y) + ", " + number(c.rect.width) + ", " +
            number(c.rect.height) + R"(], "coordinates": ")" + c.coordinates + R"("}]})",
        "", R"({"screen_size": [)" + std::to_string(c.w) + ", " + std::to_string(c.h) + "]}");
    ASSERT_TRUE(s);
    s->frame(kDt);
    const Rect v = object(*s, "cam").get_component<Camera>()->viewport();
    EXPECT_EQ(v, c.viewport) << v.x << " " << v.y << " " << v.width << " " << v.height;
  }
}

TEST(CameraRectWorkedValues, EveryFrameReadsTheCurrentScreenAndRectangle) {
  auto s = scene_of(R"({"name": "cam", "components": [{"type": "Camera"}]})",
                    R"({"name": "a", "actions": [{"type": "SetCameraRect", "gameObject": "cam",
                        "rect": {"var": "r"}, "coordinates": "Viewport", "everyFrame": true}]})",
                    R"({"name": "r", "kind": "rect", "value": [0, 0, 480, 270]})",
                    R"({"screen_size": [960, 540]})");
  ASSERT_TRUE(s);
  const Camera& cam = *object(*s, "cam").get_component<Camera>();
  s->frame(kDt);
  EXPECT_EQ(cam.viewport(), (Rect{0, 0.5f, 0.5f, 0.5f}));
  s->set_screen_size(1920, 1080);
  s->frame(kDt);
  EXPECT_EQ(cam.viewport(), (Rect{0, 0.75f, 0.25f, 0.25f}));
  level(*s).set_value("r", Value(Rect{960, 540, 960, 540}));
  s->frame(kDt);
  EXPECT_EQ(cam.viewport(), (Rect{0.5f, 0, 0.5f, 0.5f}));
}

// [SECTION] List counts

constexpr int kSlots = 6;

// A bag with the list "found" (items as scene-file JSON), two sprites to name, the physics
// materials rubber and ice, and a machine that counts `variable` into c0 to c5.
std::unique_ptr<Scene> bag(const std::string& items, const std::string& variable,
                           const std::string& extra_variables = "") {
  std::string counts, vars;
  for (int i = 0; i < kSlots; ++i) {
    counts += std::string(i ? ", " : "") + R"({"var": "c)" + std::to_string(i) + R"("})";
    vars += R"({"name": "c)" + std::to_string(i) + R"(", "kind": "int", "value": -1}, )";
  }
  const std::string text =
      R"({"format": "puzzle2d-scene", "version": 1,
          "materials": {"rubber": {"friction": 0.8}, "ice": {"friction": 0.01}},
          "objects": [
            {"name": "crate"}, {"name": "twin"},
            {"name": "bag", "components": [{"type": "ListProxy", "reference": "found",
                                            "items": [)" +
      items + R"(]}]},
            {"name": "level", "components": [{"type": "StateMachine", "name": "level",
              "logging": true, "start": "a", "variables": [)" +
      vars + R"({"name": "total", "kind": "int", "value": -1})" +
      (extra_variables.empty() ? "" : ", " + extra_variables) + R"(],
              "states": [{"name": "a", "actions": [{"type": "ArrayListContainsCount",
                "gameObject": "bag", "reference": "found", "variable": [)" +
      variable + R"(], "count": [)" + counts + R"(], "totalArrayCount": {"var": "total"}}],
                "transitions": {"FINISHED": "b"}}, {"name": "b"}]}]}]})";
  SceneLoad l = load_scene_text(text, "lists.json", ".", app::player_registry());
  for (const auto& e : l.errors) ADD_FAILURE() << e.to_string();
  return std::move(l.scene);
}

std::vector<int> counts_of(Scene& s, int n) {
  std::vector<int> out;
  for (int i = 0; i < n; ++i) {
    out.push_back(*level(s).variable("c" + std::to_string(i))->value.get_if<int>());
  }
  return out;
}

const ArrayListContainsCount& counter(Scene& s) {
  return static_cast<const ArrayListContainsCount&>(*level(s).states()[0]->actions()[0]);
}

AnyValue any(FieldKind k, Value v) { return {FieldType{k}, std::move(v)}; }

TEST(ListCountWorkedValues, TheIntConversionOnBothSides) {
  // Items as ints: 2.5 -> 2, 3.5 -> 4, -2.5 -> -2, 0.5 -> 0, "2" -> 2, true -> 1, false -> 0,
  // none -> 0, 1.5 -> 2, " -2 " -> -2, 4 -> 4. The values convert the same way: 2.5 -> 2,
  // 3.5 -> 4, true -> 1, "0" -> 0, -2.5 -> -2.
  auto s = bag(R"(2.5, 3.5, -2.5, 0.5, "2", true, false, null, 1.5, " -2 ", 4)",
               R"(2, 2.5, 3.5, true, "0", -2.5)");
  ASSERT_TRUE(s);
  s->frame(kDt);
  EXPECT_EQ(counts_of(*s, 6), (std::vector<int>{3, 3, 2, 1, 3, 2}));
  EXPECT_EQ(*level(*s).variable("total")->value.get_if<int>(), 11);
  EXPECT_EQ(counter(*s).at_index(), 10);
  EXPECT_EQ(level(*s).current_state_name(), "b");
}

TEST(ListCountWorkedValues, ExactFloatsAndTheToleranceEdges) {
  const float edge = 1e-5f;  // edge * edge is 9.99999944e-11 itself: not below, not equal
  const float inside = std::nextafter(edge, 0.0f);
  const float six = 6e-6f;  // 3.6e-11 squared per component: two are inside, three are not
  const float up = std::nextafter(0.999999f, 2.0f);
  const struct {
    const char* what;
    const char* variable;
    std::vector<AnyValue> items;
    std::vector<int> counts;
  } cases[] = {
      {"floats exactly: -0 equals 0, NaN nothing",
       R"(0.0, {"var": "nan"}, 0.1)",
       {any(FieldKind::Float, Value(0.0f)), any(FieldKind::Float, Value(-0.0f)),
        any(FieldKind::Float, Value(std::nanf(""))), any(FieldKind::Float, Value(0.1f)),
        any(FieldKind::Float, Value(std::nextafter(0.1f, 1.0f))), any(FieldKind::Int, Value(0))},
       {2, 0, 1}},
      {"vec3: squared distance below 1e-5 squared",
       R"({"kind": "vec3", "value": [0, 0, 0]})",
       {any(FieldKind::Vec3, Value(Vec3{edge, 0, 0})),
        any(FieldKind::Vec3, Value(Vec3{inside, 0, 0})),
        any(FieldKind::Vec3, Value(Vec3{0, -inside, 0})),
        any(FieldKind::Vec3, Value(Vec3{six, six, six})),
        any(FieldKind::Vec3, Value(Vec3{0, six, six}))},
       {3}},
      {"vec2",
       R"({"kind": "vec2", "value": [0, 0]})",
       {any(FieldKind::Vec2, Value(Vec2{six, six})), any(FieldKind::Vec2, Value(Vec2{edge, 0})),
        any(FieldKind::Vec2, Value(Vec2{0, inside}))},
       {2}},
      {"colour: over the four components",
       R"({"kind": "color", "value": [0, 0, 0, 0]})",
       {any(FieldKind::Color, Value(Color{six, six, six, six})),
        any(FieldKind::Color, Value(Color{six, six, 0, 0})),
        any(FieldKind::Color, Value(Color{0, 0, 0, edge})),
        any(FieldKind::Color, Value(Color{0, 0, 0, inside}))},
       {2}},
      {"quaternion: dot above 0.999999",
       R"({"kind": "quat", "value": [0, 0, 0, 1]})",
       {any(FieldKind::Quat, Value(Quat(0, 0, 0, 0.999999f))),
        any(FieldKind::Quat, Value(Quat(0, 0, 0, up))),
        any(FieldKind::Quat, Value(Quat(0, 0, 0, -1))),
        any(FieldKind::Quat, Value(Quat(0, 0, 0, 1))), any(FieldKind::Vec3, Value(Vec3{0, 0, 0}))},
       {2}},
      {"rectangles exactly",
       R"({"kind": "rect", "value": [0, 0, 1, 1]})",
       {any(FieldKind::Rect, Value(Rect{-0.0f, 0, 1, 1})),
        any(FieldKind::Rect, Value(Rect{0, 0, 1, std::nextafter(1.0f, 2.0f)}))},
       {1}},
      {"strings ordinal; none and empty differ",
       R"("a", "", null)",
       {any(FieldKind::String, Value(std::string("a"))),
        any(FieldKind::String, Value(std::string("A"))),
        any(FieldKind::String, Value(std::string("a "))),
        any(FieldKind::String, Value(std::string(""))), AnyValue{}},
       {1, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto s = bag("", c.variable, R"({"name": "nan", "kind": "float"})");
    ASSERT_TRUE(s);
    ASSERT_TRUE(level(*s).set_value("nan", Value(std::nanf(""))));
    object(*s, "bag").get_component<ListProxy>()->set_items(c.items);
    s->frame(kDt);
    EXPECT_EQ(counts_of(*s, static_cast<int>(c.counts.size())), c.counts);
    EXPECT_EQ(*level(*s).variable("total")->value.get_if<int>(), static_cast<int>(c.items.size()));
  }
}

TEST(ListCountWorkedValues, MaterialsDestroyedReferencesAndTheEmptyList) {
  auto s = bag(R"({"kind": "material", "value": "rubber"}, {"kind": "material", "value": "ice"},
                  {"kind": "material", "value": "rubber"}, null, "rubber")",
               R"({"kind": "material", "value": "rubber"}, {"kind": "material", "value": null})");
  ASSERT_TRUE(s);
  s->frame(kDt);
  EXPECT_EQ(counts_of(*s, 2), (std::vector<int>{2, 1}));

  // A destroyed object's reference reads as none, under the engine-object kind too.
  auto gone = bag(R"({"kind": "engine_object", "value": "crate"},
                     {"kind": "engine_object", "value": "twin"}, null)",
                  R"({"kind": "engine_object", "value": null},
                     {"kind": "engine_object", "value": "crate"})");
  ASSERT_TRUE(gone);
  gone->destroy(*gone->find("twin"));
  gone->frame(kDt);
  EXPECT_EQ(counts_of(*gone, 2), (std::vector<int>{2, 1}));

  auto empty = bag("", "1, 2");
  ASSERT_TRUE(empty);
  empty->frame(kDt);
  EXPECT_EQ(counts_of(*empty, 3), (std::vector<int>{0, 0, -1}));
  EXPECT_EQ(*level(*empty).variable("total")->value.get_if<int>(), 0);
  EXPECT_EQ(counter(*empty).at_index(), -1);
  EXPECT_EQ(level(*empty).current_state_name(), "b");
}

TEST(ListCountWorkedValues, EachCountIsWrittenBackAtOnceAndReadAgainAsTheValue) {
  // variable[1] is c1, the very variable that count[1] writes: it is set to 0, and every item is
  // compared with its value at that moment. Over [0, 1, 1, 2, 2, 2]: 0 = 0 makes it 1, 1 = 1 makes
  // it 2, 1 is not 2, 2 = 2 makes it 3, and neither 2 is 3: 3 in the end.
  auto s = bag("0, 1, 1, 2, 2, 2", R"(5, {"var": "c1"})");
  ASSERT_TRUE(s);
  s->frame(kDt);
  EXPECT_EQ(counts_of(*s, 2), (std::vector<int>{0, 3}));
  EXPECT_EQ(counter(*s).at_index(), 5);
}

}  // namespace
}  // namespace p2d::actions
