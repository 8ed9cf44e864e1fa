// Screen-space buttons: clicks from scripted pointer input, hooks that click each other, and the
// button as the painter draws it over the cameras.
#include "platform/render/ui_button.h"

#include "platform/painter/painter.h"
#include "platform/render/camera.h"
#include "platform/render/sprite_renderer.h"
#include "platform/scene/scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace p2d {
namespace {

// Drives one button through scripted input and frames, then checks its pressed state, its click
// counts and the pixels painted for it. Input put into the ManualInput is picked up by the next
// scene.frame call, so a test queues an event, runs a frame and only then reads the button. The
// hook tests skip the input and call click() directly. The table-driven tests build a new scene
// for each case, so that counts start at zero and no press carries over.
struct ButtonScene {
  Scene scene{[] {
    SceneSettings st;
    st.screen_width = 200;
    st.screen_height = 100;
    st.background = Color{0, 0, 0, 1};
    return st;
  }()};
  ManualInput input;
  UIButton* button = nullptr;
  // Counted by a listener on the hook, apart from the button's own click_count, so that the tests
  // can compare the two.
  int raised = 0;

  ButtonScene() {
    scene.input().set_source(&input);
    button = scene.create_object("button").add_component<UIButton>();
    button->set_rect({20, 10, 80, 30});  // pixels 20..100 across, 10..40 up
    // The listener captures this, so a ButtonScene has to stay where it was built; a copy or move
    // would leave the hook counting in the old one.
    button->on_click().add_listener([this] { ++raised; });
    scene.frame(0.02f);
  }
};

TEST(UIButton, AClickIsAPressAndAReleaseBothInside) {
  // The release at in2 shows that press and release may be at different points of the rectangle;
  // out lies past its right edge at x = 100.
  const Vec2 in{50, 25}, in2{90, 35}, out{150, 25};
  struct Step {
    enum Kind { Press, Move, Release, PressRelease } kind;
    Vec2 at;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    bool interactable;
    int clicks;
  } cases[] = {
      {"press and release inside", {{Step::Press, in}, {Step::Release, in2}}, true, 1},
      {"a click in one frame", {{Step::PressRelease, in}}, true, 1},
      {"press outside, release inside",
       {{Step::Press, out}, {Step::Move, in}, {Step::Release, in}},
       true,
       0},
      {"press inside, release outside",
       {{Step::Press, in}, {Step::Move, out}, {Step::Release, out}},
       true,
       0},
      {"out and back in before the release",
       {{Step::Press, in}, {Step::Move, out}, {Step::Move, in}, {Step::Release, in}},
       true,
       1},
      {"not interactable", {{Step::Press, in}, {Step::Release, in}}, false, 0},
      {"negative size is the same rectangle", {{Step::Press, in}, {Step::Release, in}}, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ButtonScene b;
    // From (100, 40), a width of -80 and a height of -30 reach back to (20, 10), the fixture's
    // rectangle. The case is picked by the start of its text: reworded, it would still pass, but
    // with the ordinary rectangle.
    if (std::string(c.what).rfind("negative", 0) == 0) b.button->set_rect({100, 40, -80, -30});
    b.button->set_interactable(c.interactable);
    for (const Step& st : c.steps) {
      switch (st.kind) {
        case Step::Press:
          b.input.press(st.at);
          break;
        case Step::Move:
          b.input.move(st.at);
          break;
        case Step::Release:
          b.input.release(st.at);
          break;
        // Both events are queued before the one frame below, so the button meets the press and the
        // release together.
        case Step::PressRelease:
          b.input.press(st.at);
          b.input.release(st.at);
          break;
      }
      b.scene.frame(0.02f);
      if (st.kind == Step::Press) {
        // Compared exactly with in, the only inside point that the cases press at; a case pressing
        // at in2 would need this condition widened.
        EXPECT_EQ(b.button->is_pressed(), c.interactable && st.at == in);
      }
    }
    // Idle frames after the last step: a click that came late or was repeated would show in the
    // counts.
    for (int i = 0; i < 3; ++i) b.scene.frame(0.02f);
    EXPECT_EQ(b.raised, c.clicks);
    EXPECT_EQ(b.button->click_count(), c.clicks);
    EXPECT_FALSE(b.button->is_pressed());
  }
}

TEST(UIButton, HooksThatClickEachOtherStop) {
  ButtonScene b;
  auto* other = b.scene.create_object("other").add_component<UIButton>();
  // button -> other -> button: the inner click of `button` is dropped.
  b.button->on_click().add_listener(other->object(), "UIButton", "click");
  other->on_click().add_listener(b.button->object(), "UIButton", "click");
  b.button->click();
  EXPECT_EQ(b.button->click_count(), 1);
  EXPECT_EQ(other->click_count(), 1);
  EXPECT_EQ(b.raised, 1);
  EXPECT_EQ(b.scene.log().count("button: UIButton.on_click was raised again while its own "
                                "listeners ran; the inner call is dropped so that the loop of "
                                "hooks ends"),
            1u);
  // Not stuck: the next click goes through again.
  b.button->click();
  EXPECT_EQ(b.button->click_count(), 2);
  EXPECT_EQ(other->click_count(), 2);
}

// A chain of different hooks, each raising the next, stops at kMaxHookNesting rather than at
// the end of the stack.
TEST(UIButton, ALongChainOfHooksStopsAtTheNestingLimit) {
  ButtonScene b;
  std::vector<UIButton*> chain{b.button};
  // Twice the limit, so the chain is still going well past the point where it must be cut.
  for (int i = 0; i < 2 * kMaxHookNesting; ++i) {
    UIButton* next = b.scene.create_object("b" + std::to_string(i)).add_component<UIButton>();
    // Linked before next is pushed, while chain.back() is still the button before it.
    chain.back()->on_click().add_listener(next->object(), "UIButton", "click");
    chain.push_back(next);
  }
  b.button->click();
  int clicked = 0;
  for (const UIButton* c : chain) clicked += c->click_count();
  // With a limit of 64, the button and b0 to b62 make 64 clicks, and the call to b63 is the one
  // dropped. The message below spells out both numbers, so it changes with the constant.
  EXPECT_EQ(clicked, kMaxHookNesting);
  EXPECT_EQ(b.scene.log().count("b63: UIButton.on_click was raised inside 64 other hooks raising "
                                "one another; the call is dropped"),
            1u);
}

TEST(UIButton, PaintedOverTheCamerasInScreenSpace) {
  // A sprite under the button shows that the button comes after the cameras. The image is the
  // screen (200 x 100): the button covers image columns 20..100 and rows 60..90.
  const Color fill{0.25f, 0.5f, 0.75f, 1};
  const auto byte = [](float v) { return static_cast<int>(std::lround(v * 255)); };
  // Red, green and blue sit in bits 16, 8 and 0; the top byte is ignored, and one step of rounding
  // is allowed.
  const auto expect_rgb = [&](std::uint32_t px, Color c) {
    EXPECT_NEAR(static_cast<int>((px >> 16) & 0xFF), byte(c.r), 1);
    EXPECT_NEAR(static_cast<int>((px >> 8) & 0xFF), byte(c.g), 1);
    EXPECT_NEAR(static_cast<int>(px & 0xFF), byte(c.b), 1);
  };
  struct Case {
    const char* what;
    bool interactable;
    bool pressed;
    // The button's body away from its label. Dimmed, the fill greys to (0.4, 0.5, 0.6), and half
    // of that over red gives (0.7, 0.25, 0.3).
    Color expected;
  } cases[] = {
      {"plain", true, false, fill},
      {"pressed: lighter", true, true, lerp(fill, Color::white(), 0.3f)},
      // Greyer and half transparent over the red sprite.
      {"not interactable: dimmed", false, false,
       lerp(Color{1, 0, 0, 1}, Color{lerp(0.25f, 0.5f, 0.6f), 0.5f, lerp(0.75f, 0.5f, 0.6f), 1},
            0.5f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ButtonScene b;
    SceneObject& cam = b.scene.create_object("camera");
    cam.transform().set_local_position({0, 0, -10});
    cam.add_component<Camera>();
    auto* sprite = b.scene.create_object("sprite").add_component<SpriteRenderer>();
    // Far larger than the camera's view, so every pixel the button leaves free is red.
    sprite->set_size({100, 100});
    sprite->set_color({1, 0, 0, 1});
    b.button->set_color(fill);
    b.button->set_label("OK");
    b.button->set_label_color({1, 1, 0, 1});
    b.button->set_interactable(c.interactable);
    // No release follows, so the button is still held when it is painted.
    if (c.pressed) b.input.press({50, 25});
    b.scene.frame(0.02f);
    ASSERT_EQ(b.button->is_pressed(), c.pressed);

    // The same size as the screen, so columns match screen x and only y is flipped: screen y = 25
    // is row 75.
    Painter painter(200, 100);
    painter.paint(b.scene);
    expect_rgb(painter.pixel(26, 75), c.expected);
    expect_rgb(painter.pixel(94, 64), c.expected);
    expect_rgb(painter.pixel(110, 75), {1, 0, 0, 1});  // beside the button
    // The rounded corner leaves the rectangle's very corner to the sprite.
    expect_rgb(painter.pixel(20, 60), {1, 0, 0, 1});
    // The label: yellowish pixels around the centre (60, 75), none near the edges.
    int label_pixels = 0, left_pixels = 0;
    for (int y = 60; y < 90; ++y) {
      for (int x = 20; x < 100; ++x) {
        const std::uint32_t p = painter.pixel(x, y);
        // Neither the red sprite nor any of the three expected body colours passes these
        // thresholds, so what is counted comes from the label.
        const bool yellow = ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 160 && (p & 0xFF) < 90;
        if (!yellow) continue;
        ++label_pixels;
        // Counts both ends, more than 20 columns to either side of the centre at 60.
        if (x < 40 || x > 80) ++left_pixels;
      }
    }
    // The thresholds suit the undimmed label, so the dimmed case is held only to having no such
    // pixels near the ends.
    if (c.interactable) {
      EXPECT_GT(label_pixels, 20);
    }
    EXPECT_EQ(left_pixels, 0);
  }
}

}  // namespace
}  // namespace p2d
