// Animation clips played by name: sampling, what a frame writes to the transform, play order and
// warnings, clips that cannot move their object; and a scene file of clips and a button that
// plays one.
#include "platform/render/animation.h"

#include "test_support.h"

#include "platform/io/scene_file.h"
#include "platform/render/ui_button.h"
#include "platform/scene/scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace p2d {
namespace {

using testing::expect_near;
using testing::log_lines;

// Each call adds another AnimationClip component, so one object can carry several clips that an
// Animation picks by name. The returned pointer lets a test sample the clip directly, without an
// Animation or a frame.
AnimationClip* add_clip(SceneObject& o, const std::string& name, ClipProperty property,
                        std::vector<Vec3> keys, float duration, bool loop = false) {
  auto* c = o.add_component<AnimationClip>();
  c->set_clip_name(name);
  c->set_property(property);
  c->set_keys(std::move(keys));
  c->set_duration(duration);
  c->set_loop(loop);
  return c;
}

// [SECTION] Animation

TEST(AnimationClip, SamplesEvenlySpacedKeys) {
  Scene s;
  SceneObject& o = s.create_object("o");
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Keys are spread evenly over the duration: three keys in 2 s make two spans of 1 s, so time 1.5
  // lies halfway through the second and gives {10, 10, 0}. A looping clip takes the time modulo
  // its duration: 5 s in a 2 s clip is 1 s, halfway from 0 to 10.
  struct Case {
    const char* what;
    std::vector<Vec3> keys;
    float duration;
    bool loop;
    float time;
    Vec3 expected;
  } cases[] = {
      {"start", {{0, 0, 0}, {10, 0, 0}, {10, 20, 0}}, 2, false, 0, {0, 0, 0}},
      {"inside the first span", {{0, 0, 0}, {10, 0, 0}, {10, 20, 0}}, 2, false, 0.5f, {5, 0, 0}},
      {"on the middle key", {{0, 0, 0}, {10, 0, 0}, {10, 20, 0}}, 2, false, 1, {10, 0, 0}},
      {"inside the second span", {{0, 0, 0}, {10, 0, 0}, {10, 20, 0}}, 2, false, 1.5f, {10, 10, 0}},
      {"past the end holds the last key", {{0, 0, 0}, {10, 0, 0}}, 2, false, 7, {10, 0, 0}},
      {"before the start holds the first", {{0, 0, 0}, {10, 0, 0}}, 2, false, -1, {0, 0, 0}},
      {"a loop wraps", {{0, 0, 0}, {10, 0, 0}}, 2, true, 5, {5, 0, 0}},
      {"one key holds for the clip", {{3, 4, 5}}, 2, false, 0.5f, {3, 4, 5}},
      {"duration 0: the last key at once", {{0, 0, 0}, {10, 0, 0}}, 0, false, 0, {10, 0, 0}},
      {"negative duration: the last key", {{0, 0, 0}, {10, 0, 0}}, -1, true, 0, {10, 0, 0}},
      {"NaN duration: the last key", {{0, 0, 0}, {10, 0, 0}}, nan, false, 0, {10, 0, 0}},
      {"no keys", {}, 1, false, 0.5f, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The clips pile up on one object under the same name, which does no harm here because each is
    // sampled through its own pointer and never looked up by name.
    AnimationClip* clip = add_clip(o, "c", ClipProperty::Position, c.keys, c.duration, c.loop);
    expect_near(clip->sample(c.time), c.expected);
    // Checked for every case, though it matters for the NaN one: the clip must not hand back the
    // NaN it was given as its duration.
    EXPECT_FALSE(std::isnan(clip->duration()));
  }
}

TEST(Animation, FramesWriteTheLocalTransform) {
  // Each rendered frame shows the clip at its time at the start of the frame, then moves on by
  // the frame's duration: at 0.25 s frames a 1 s clip shows 0, 0.25, 0.5, 0.75, then 1 and ends.
  struct Case {
    // The lambdas capture nothing, so they convert to plain function pointers and one loop can
    // read back whichever property the clip writes.
    ClipProperty property;
    Vec3 (*read)(const Transform&);
  } cases[] = {
      {ClipProperty::Position, [](const Transform& t) { return t.local_position(); }},
      {ClipProperty::Rotation, [](const Transform& t) { return t.local_euler_degrees(); }},
      {ClipProperty::Scale, [](const Transform& t) { return t.local_scale(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.property));
    // A new scene for each property, so a value written by one case cannot satisfy the next.
    Scene s;
    SceneObject& parent = s.create_object("parent");
    parent.transform().set_local_position({100, 0, 0});
    SceneObject& o = s.create_object("door", &parent);
    // Only z changes, by 80 over 1 s, which is 20 per frame of 0.25 s. x and y stay at 1, so a
    // write that disturbed the other components would show.
    add_clip(o, "open", c.property, {{1, 1, 1}, {1, 1, 81}}, 1);
    auto* anim = o.add_component<Animation>();
    anim->set_play_at_start("open");
    // The fifth frame reaches time 1 and shows the last key; the sixth checks that the value stays
    // there once the clip has ended.
    const float expected_z[] = {1, 21, 41, 61, 81, 81};
    for (float z : expected_z) {
      s.frame(0.25f);
      expect_near(c.read(o.transform()), {1, 1, z}, 1e-3f);
    }
    EXPECT_FALSE(anim->is_playing());
    // The name of the last clip remains readable after it has finished, so is_playing() is what
    // tells whether it still runs.
    EXPECT_EQ(anim->current_clip(), "open");
    // Local values: the parent's offset stays out of them.
    EXPECT_EQ(parent.transform().local_position(), (Vec3{100, 0, 0}));
  }
}

TEST(Animation, PlaysOnlyItsOwnClipsInOrderAndWarnsOncePerMissingName) {
  Scene s;
  SceneObject& door = s.create_object("door");
  SceneObject& other = s.create_object("other");
  add_clip(door, "open", ClipProperty::Position, {{0, 0, 0}, {0, 4, 0}}, 1);
  add_clip(door, "close", ClipProperty::Position, {{0, 4, 0}, {0, 0, 0}}, 1);
  add_clip(other, "slide", ClipProperty::Position, {{5, 0, 0}, {9, 0, 0}}, 1);
  auto* anim = door.add_component<Animation>();
  anim->set_play_at_start("open");
  // The first frame shows time 0 and the second 0.5, halfway to the key at y = 4, hence 2.
  s.frame(0.5f);
  s.frame(0.5f);
  expect_near(door.transform().local_position(), {0, 2, 0});

  EXPECT_TRUE(anim->play("close"));  // playing a clip stops the one playing, from its start
  s.frame(0.5f);
  expect_near(door.transform().local_position(), {0, 4, 0});

  // A clip on another object is not this Animation's: one warning per name, nothing changes.
  const std::size_t before = log_lines(s, LogLevel::Warning).size();
  // Six refused calls with two different names, so the log may grow by two entries and not by six.
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(anim->play("slide"));
    EXPECT_FALSE(anim->play("missing"));
  }
  EXPECT_EQ(log_lines(s, LogLevel::Warning).size(), before + 2);
  EXPECT_EQ(s.log().count("door: Animation has no clip named \"missing\""), 1u);
  EXPECT_EQ(s.log().count("door: Animation has no clip named \"slide\""), 1u);
  // A refused play() leaves the running clip as it was: "close" goes on from 0.5 s, halfway down
  // from 4, and the next frame shows y = 2.
  EXPECT_TRUE(anim->is_playing());
  EXPECT_EQ(anim->current_clip(), "close");
  s.frame(0.5f);
  expect_near(door.transform().local_position(), {0, 2, 0});
  expect_near(other.transform().local_position(), {0, 0, 0});
  // The list holds the clip started by play_at_start as well as those played by call, and none of
  // the refused names.
  EXPECT_EQ(anim->played(), (std::vector<std::string>{"open", "close"}));

  // Stopping keeps the pose last written. Had "close" gone on, this frame would have shown its
  // time 1 and put the door at y = 0.
  anim->stop();
  s.frame(0.5f);
  expect_near(door.transform().local_position(), {0, 2, 0});
  EXPECT_FALSE(anim->is_playing());
}

TEST(Animation, ClipsThatCannotMoveTheObjectLeaveItAlone) {
  Scene s;
  SceneObject& o = s.create_object("o");
  o.transform().set_local_position({1, 2, 3});
  const float inf = std::numeric_limits<float>::infinity();
  add_clip(o, "empty", ClipProperty::Position, {}, 1);
  add_clip(o, "infinite", ClipProperty::Rotation, {{inf, 0, 0}, {-inf, 0, 0}}, 1);
  add_clip(o, "instant", ClipProperty::Scale, {{1, 1, 1}, {2, 3, 4}}, 0);
  auto* anim = o.add_component<Animation>();
  s.frame(0.1f);

  anim->play("empty");
  s.frame(0.1f);
  EXPECT_EQ(o.transform().local_position(), (Vec3{1, 2, 3}));

  // inf - inf between the keys: never written, one warning however many frames.
  anim->play("infinite");
  for (int i = 0; i < 5; ++i) s.frame(0.1f);
  // Compared exactly, without a tolerance, because nothing may have been written to the rotation
  // at all.
  EXPECT_EQ(o.transform().local_rotation(), Quat::identity());
  EXPECT_EQ(s.log().count("o: animation clip \"infinite\" has a key that is not a finite number; "
                          "the clip is not applied"),
            1u);

  // This replaces "infinite", which is still within its 1 s. With duration 0 a single frame both
  // writes the last key and ends the clip.
  anim->play("instant");
  s.frame(0.1f);
  EXPECT_EQ(o.transform().local_scale(), (Vec3{2, 3, 4}));
  EXPECT_FALSE(anim->is_playing());
}

// [SECTION] Scene files

TEST(AnimationUiSceneFile, LoadsRoundTripsAndRuns) {
  const std::string text = R"({"format": "puzzle2d-scene", "version": 1,
    "settings": {"screen_size": [200, 100]},
    "objects": [
      {"name": "camera", "position": [0, 0, -10], "components": [{"type": "Camera"}]},
      {"name": "door", "position": [1, 0],
       "components": [
         {"type": "AnimationClip", "name": "open", "property": "position",
          "keys": [[1, 0], [1, 3, 0]], "duration": 0.5},
         {"type": "AnimationClip", "name": "spin", "property": "rotation",
          "keys": [[0, 0, 0], [0, 0, 90]], "duration": 1, "loop": true},
         {"type": "Animation", "play_at_start": "spin"}
       ]},
      {"name": "open button",
       "components": [{"type": "UIButton", "rect": [10, 10, 60, 20], "label": "Open",
                       "color": "#336699", "interactable": true,
                       "on_click": [{"object": "door", "component": "Animation",
                                     "operation": "play", "argument": "open"}]}]}
    ]})";
  SceneLoad first = load_scene_text(text, "clips.json", ".", engine_registry());
  // Listed before the assertion below ends the test, so a failed load shows its reasons.
  for (const auto& e : first.errors) ADD_FAILURE() << e.to_string();
  ASSERT_TRUE(first);
  const std::string saved = save_scene(*first.scene);
  EXPECT_NE(saved.find("\"property\": \"rotation\""), std::string::npos);
  EXPECT_EQ(saved.find("\"interactable\""), std::string::npos);  // a default
  SceneLoad second = load_scene_text(saved, "saved.json", ".", engine_registry());
  for (const auto& e : second.errors) ADD_FAILURE() << e.to_string();
  ASSERT_TRUE(second);
  // Saved text is compared with saved text, not with the source above, which spells out a default
  // that saving drops.
  EXPECT_EQ(save_scene(*second.scene), saved);

  // The scene read back from the saved text must also behave like the first, not merely save
  // alike.
  for (SceneLoad* l : {&first, &second}) {
    Scene& s = *l->scene;
    ManualInput input;
    s.input().set_source(&input);
    // Lets "spin" start before the click, which fixes the order expected from played().
    s.frame(0.25f);
    // The button's rect starts at 10, 10 and measures 60 by 20, so this point is its centre.
    input.press({40, 20});
    input.release({40, 20});
    // "open" lasts 0.5 s and needs three frames to show 0, 0.25 and 0.5; the fourth is to spare.
    for (int i = 0; i < 4; ++i) s.frame(0.25f);
    auto* button = s.find("open button")->get_component<UIButton>();
    auto* anim = s.find("door")->get_component<Animation>();
    EXPECT_EQ(button->click_count(), 1);
    EXPECT_EQ(anim->played(), (std::vector<std::string>{"spin", "open"}));
    expect_near(s.find("door")->transform().local_position(), {1, 3, 0});
    // The streamed message is evaluated only when the check fails, so front() is never called on
    // an empty log.
    EXPECT_TRUE(s.log().entries().empty()) << s.log().entries().front().text;
  }
}

TEST(AnimationUiSceneFile, ValidationReportsWhatCannotWork) {
  // What `puzzle2d validate` reports: the scene loaded for editing, then validated.
  const std::string text = R"({"format": "puzzle2d-scene", "version": 1, "objects": [
      {"name": "door", "components": [
         {"type": "AnimationClip", "name": "open", "keys": [[0, 0]]},
         {"type": "Animation", "play_at_start": "opne"}]},
      {"name": "flat", "components": [{"type": "UIButton", "rect": [10, 10, 50, 0]}]},
      {"name": "fine", "components": [{"type": "UIButton", "rect": [10, 10, -50, 20]},
                                      {"type": "Animation", "play_at_start": ""}]}]})";
  SceneLoad l = load_scene_text(text, "bad.json", ".", engine_registry(), SceneLoadOptions{false});
  // A clip name that matches nothing and a flat rect do not make loading fail; they come out in
  // the validation below.
  ASSERT_TRUE(l);
  l.scene->validate_all();
  l.scene->validate_all();  // once each, however often the editor validates
  std::vector<std::string> texts;
  for (const LogEntry& e : l.scene->log().entries()) texts.push_back(e.text);
  // Comparing the whole list also proves that "fine" is accepted: a width of -50 still spans an
  // area, and an empty play_at_start means no clip rather than a missing one.
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "door: Animation has no clip named \"opne\"",
                       "flat: UIButton rect has no area; it is never drawn or clicked"}));
}

}  // namespace
}  // namespace p2d
