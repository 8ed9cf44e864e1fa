// Input per frame: the pointer and keys from a source driven by the test and from a scripted
// timeline, and keys by name.
#include "platform/input/input.h"

#include "platform/scene/scene.h"

#include <gtest/gtest.h>

#include <vector>

namespace p2d {
namespace {

TEST(Input, PointerAndKeysPerFrame) {
  Scene s;
  ManualInput in;
  s.input().set_source(&in);
  in.press({10, 20});
  s.frame(0.02f);
  EXPECT_TRUE(s.input().pointer_pressed());
  EXPECT_TRUE(s.input().pointer_held());
  EXPECT_FALSE(s.input().pointer_released());
  EXPECT_EQ(s.input().pointer_position(), (Vec2{10, 20}));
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
  script.add(2, down);
  InputEvent r{InputEvent::Kind::KeyDown};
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

}  // namespace
}  // namespace p2d
