// The painter against real scene files: pixels at known places, images, several cameras,
// overlays, and the PNG it writes.
#include "platform/painter/painter.h"

#include "painted_scene.h"

#include "platform/io/scene_file.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace p2d {
namespace {

namespace fs = std::filesystem;

using testing::paint;
using testing::Painted;
using testing::scene_text;
using testing::sprite;

std::uint32_t rgb(std::uint32_t argb) { return argb & 0xFFFFFFu; }

TEST(Painter, SpritesInSortingOrder) {
  // Which of two overlapping sprites is on top: the layer's value first, then the order in the
  // layer, then creation order; never the file order alone.
  struct Case {
    const char* what;
    std::string red_extra, blue_extra;
    std::uint32_t top;
  } cases[] = {
      {"higher layer wins over a higher order",
       R"(, "sorting_layer": "Front", "sorting_order": -5)", R"(, "sorting_order": 100)", 0xFF0000},
      {"same layer: higher order on top", R"(, "sorting_order": 2)", R"(, "sorting_order": 1)",
       0xFF0000},
      {"lower layer under", R"(, "sorting_layer": "Back")", "", 0x0000FF},
      {"a tie keeps creation order", "", "", 0x0000FF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Red is created first, so that only the sorting keys can put it on top.
    Painted p = paint(scene_text(sprite("red", "[0, 0]", "#ff0000", c.red_extra) + ",\n" +
                                 sprite("blue", "[1, 1]", "#0000ff", c.blue_extra)));
    EXPECT_EQ(rgb(p.painter.pixel(105, 45)), c.top);      // world (0.5, 0.5): both sprites
    EXPECT_EQ(rgb(p.painter.pixel(85, 65)), 0xFF0000u);   // world (-1.5, -1.5): red only
    EXPECT_EQ(rgb(p.painter.pixel(125, 25)), 0x0000FFu);  // world (2.5, 2.5): blue only
    EXPECT_EQ(rgb(p.painter.pixel(5, 5)), 0u);            // background
  }
}

TEST(Painter, LineEndsInWorldAndLocalSpace) {
  const std::string lines = R"(
    {"name": "world line", "position": [0, 3],
     "components": [{"type": "LineRenderer", "width": 0.4, "start_color": "#ffffff",
                     "end_color": "#ffffff", "positions": [[-5, 0, 0], [5, 0, 0]]}]},
    {"name": "local line", "position": [0, -2], "scale": [2, 1, 1],
     "components": [{"type": "LineRenderer", "use_world_space": false, "width": 0.4,
                     "start_color": "#00ff00", "end_color": "#00ff00",
                     "positions": [[0, 0, 0], [2, 0, 0]]}]})";
  Painted p = paint(scene_text(lines));
  // World space ignores the object's position: the line lies on y = 0, from x = -5 to 5.
  EXPECT_EQ(rgb(p.painter.pixel(52, 50)), 0xFFFFFFu);
  EXPECT_EQ(rgb(p.painter.pixel(148, 50)), 0xFFFFFFu);
  EXPECT_EQ(rgb(p.painter.pixel(40, 50)), 0u);   // beyond the start
  EXPECT_EQ(rgb(p.painter.pixel(160, 50)), 0u);  // beyond the end
  EXPECT_EQ(rgb(p.painter.pixel(100, 20)), 0u);  // not at the object's y
  // Local space goes through the transform: (0, -2) to (4, -2) after the scale of 2.
  EXPECT_EQ(rgb(p.painter.pixel(102, 70)), 0x00FF00u);
  EXPECT_EQ(rgb(p.painter.pixel(138, 70)), 0x00FF00u);
  EXPECT_EQ(rgb(p.painter.pixel(146, 70)), 0u);
}

TEST(Painter, SecondCameraDrawsIntoItsViewport) {
  // The second camera looks at x = 100 and covers the top-right quarter of the screen.
  const std::string objects =
      sprite("near", "[0, 0]", "#ff0000") + ",\n" + sprite("far", "[100, 0]", "#00ff00") + R"(,
    {"name": "inset", "position": [100, 0, -10],
     "components": [{"type": "Camera", "orthographic_size": 2.5, "depth": 1,
                     "viewport": [0.5, 0.5, 0.5, 0.5]}]})";
  Painted p = paint(scene_text(objects));
  EXPECT_EQ(rgb(p.painter.pixel(150, 25)), 0x00FF00u);  // centre of the inset
  EXPECT_EQ(rgb(p.painter.pixel(100, 50)), 0xFF0000u);  // main camera, outside the inset
  EXPECT_EQ(rgb(p.painter.pixel(190, 45)), 0u);         // inset, beside the far sprite
  EXPECT_EQ(rgb(p.painter.pixel(50, 25)), 0u);          // main camera, top-left: nothing
}

TEST(Painter, SplitScreenShowsEachCameraInItsViewportInDepthOrder) {
  // The main camera takes the left half, "right" the right half; "under" (depth -1, the whole
  // screen) is drawn first and covered by both; "inset" (depth 2) is drawn last, over the seam.
  const std::string objects =
      sprite("red", "[0, 0]", "#ff0000") + ",\n" + sprite("green", "[100, 0]", "#00ff00") + ",\n" +
      sprite("blue", "[200, 0]", "#0000ff") + ",\n" + sprite("white", "[300, 0]", "#ffffff") + R"(,
    {"name": "inset", "position": [200, 0, -10],
     "components": [{"type": "Camera", "depth": 2, "viewport": [0.45, 0.4, 0.1, 0.2]}]},
    {"name": "right", "position": [100, 0, -10],
     "components": [{"type": "Camera", "viewport": [0.5, 0, 0.5, 1]}]},
    {"name": "under", "position": [300, 0, -10],
     "components": [{"type": "Camera", "depth": -1}]})";
  Painted p = paint(scene_text(objects, R"(, "viewport": [0, 0, 0.5, 1])"));
  EXPECT_EQ(rgb(p.painter.pixel(50, 50)), 0xFF0000u);   // the left half's centre
  EXPECT_EQ(rgb(p.painter.pixel(150, 50)), 0x00FF00u);  // the right half's centre
  EXPECT_EQ(rgb(p.painter.pixel(100, 50)), 0x0000FFu);  // the inset, over the seam
  // "under" shows its white sprite around the image's centre, and is covered there by both.
  EXPECT_EQ(rgb(p.painter.pixel(85, 50)), 0u);
  EXPECT_EQ(rgb(p.painter.pixel(115, 50)), 0u);
}

TEST(Painter, ImagesAreTintedAndStayInsideTheSceneFolder) {
  const fs::path folder = fs::temp_directory_path() / ("p2d_painter_" + std::to_string(getpid()));
  fs::create_directories(folder);
  PixelImage white{4, 4, std::vector<std::uint32_t>(16, 0xFFFFFFFFu)};
  std::string error;
  ASSERT_TRUE(write_png(white, (folder / "white.png").string(), error)) << error;

  const std::string objects =
      sprite("tinted", "[-5, 0]", "#ff8000", R"(, "image": "white.png")") + ",\n" +
      sprite("escaping", "[5, 0]", "#0000ff", R"(, "image": "../white.png")");
  Painted p = paint(scene_text(objects), folder.string());
  EXPECT_EQ(rgb(p.painter.pixel(50, 50)), 0xFF8000u);
  // A path out of the scene's folder is not read: the plain colour, and one warning naming it.
  EXPECT_EQ(rgb(p.painter.pixel(150, 50)), 0x0000FFu);
  int warnings = 0;
  for (const LogEntry& e : p.scene->log().entries()) {
    if (e.level == LogLevel::Warning && e.text.find("../white.png") != std::string::npos) {
      ++warnings;
    }
  }
  p.painter.paint(*p.scene);
  EXPECT_EQ(warnings, 1);
  fs::remove_all(folder);
}

TEST(Painter, OverlaysOutlineCollidersByKindAndDotTheContacts) {
  // A solid block (top at y = 2), a crate resting on it and a trigger on the right.
  const std::string objects = R"(
    {"name": "block", "position": [-5, 0],
     "components": [{"type": "BoxCollider2D", "size": [4, 4]}]},
    {"name": "crate", "position": [-5, 2.5],
     "components": [{"type": "RigidBody2D"}, {"type": "BoxCollider2D"}]},
    {"name": "zone", "position": [5, 0],
     "components": [{"type": "CircleCollider2D", "radius": 2, "is_trigger": true}]},
    {"name": "box3d", "position": [0, 3], "scale": [2, 1, 1],
     "components": [{"type": "BoxCollider", "center": [0, 0.5, 0], "size": [2, 1, 5]}]})";
  Registry registry;  // outlives the scene, which runs frames here
  register_engine_types(registry);
  registry.finish();
  SceneLoad load = load_scene_text(scene_text(objects), "test.json", "", registry);
  ASSERT_TRUE(load.scene);
  Scene& scene = *load.scene;
  for (int i = 0; i < 30; ++i) scene.frame(1.0f / 60);
  Painter painter(200, 100);
  PaintOptions options;
  options.colliders = true;
  options.contacts = true;
  painter.paint(scene, options);
  const auto channels = [&](int x, int y) {
    const std::uint32_t c = painter.pixel(x, y);
    return std::array<int, 3>{int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF)};
  };
  const auto is_green = [&](int x, int y) {
    const auto [r, g, b] = channels(x, y);
    return g > 0x80 && r < g / 2 && b < g / 2;
  };
  const auto is_yellow = [&](int x, int y) {
    const auto [r, g, b] = channels(x, y);
    return r > 0x80 && g > 0x80 && b < r / 3;
  };
  const auto is_red = [&](int x, int y) {
    const auto [r, g, b] = channels(x, y);
    return r > 0xC0 && g < 0x60 && b < 0x60;
  };
  EXPECT_TRUE(is_green(30, 50));    // the block's left side, x = -7
  EXPECT_TRUE(is_green(50, 20));    // the crate's top, y = 3
  EXPECT_TRUE(is_yellow(150, 30));  // the top of the trigger circle, y = 2
  EXPECT_TRUE(is_yellow(160, 50));  // the circle's spoke along its x axis
  // The 3D box, data only, by its x-y extent: x -2 to 2 (scaled), y 3 to 4.
  const auto is_blue = [&](int x, int y) {
    const auto [r, g, b] = channels(x, y);
    return b > 0x90 && b > 2 * r && b > g;
  };
  EXPECT_TRUE(is_blue(100, 10));  // the top edge, y = 4
  EXPECT_TRUE(is_blue(80, 15));   // the left edge, x = -2
  EXPECT_TRUE(is_red(45, 30));    // the crate's bottom corners on the block
  EXPECT_TRUE(is_red(55, 30));
  EXPECT_EQ(rgb(painter.pixel(100, 50)), 0u);
  // Once the crate sleeps its outline is dimmer; the block's, never simulated, is not.
  const int awake_green = channels(50, 20)[1];
  for (int i = 0; i < 60; ++i) scene.frame(1.0f / 60);
  painter.paint(scene, options);
  EXPECT_LT(channels(50, 20)[1], awake_green * 0.7);
  EXPECT_TRUE(is_green(30, 50));
  // Without the options, nothing of it.
  painter.paint(scene);
  EXPECT_EQ(rgb(painter.pixel(30, 50)), 0u);
  EXPECT_EQ(rgb(painter.pixel(45, 30)), 0u);
}

TEST(Painter, RepaintsOnlyAroundWhatChangedToTheFullDrawsPixels) {
  Painted p = paint(scene_text(sprite("a", "[-6, 0]", "#336699") + ",\n" +
                               sprite("b", "[5, 2]", "#cc9900", R"(, "sorting_order": 1)")));
  ASSERT_TRUE(p.scene);
  EXPECT_TRUE(p.painter.last_redraw().full);  // the first draw
  Painter reference(200, 100);
  reference.set_reference_drawing(true);
  p.scene->find("b")->transform().set_position({6, 1.5f, 0});
  p.painter.paint(*p.scene);
  reference.paint(*p.scene);
  const Painter::Redraw r = p.painter.last_redraw();
  EXPECT_FALSE(r.full);
  // b's old and new squares (40 pixels wide), a little more at their edges; a is left alone.
  EXPECT_GT(r.pixels, 40 * 40);
  EXPECT_LT(r.pixels, 60 * 60);
  EXPECT_EQ(p.painter.snapshot().pixels, reference.snapshot().pixels);
  // Nothing changed: nothing repainted, the same pixels.
  p.painter.paint(*p.scene);
  EXPECT_FALSE(p.painter.last_redraw().full);
  EXPECT_EQ(p.painter.last_redraw().pixels, 0);
  EXPECT_EQ(p.painter.snapshot().pixels, reference.snapshot().pixels);
}

TEST(Painter, SameSceneGivesTheSamePixelsAndPngRoundTrips) {
  const std::string text = scene_text(sprite("a", "[0, 0]", "#336699", R"(, "sorting_order": 1)") +
                                          ",\n" + sprite("b", "[1.3, 0.7]", "#cc9900"),
                                      "");
  PaintOptions options;
  options.colliders = true;
  options.frame_label = "frame 1";
  Painted first = paint(text, "", options);
  Painted second = paint(text, "", options);
  const PixelImage a = first.painter.snapshot();
  EXPECT_EQ(a.pixels, second.painter.snapshot().pixels);

  const fs::path file =
      fs::temp_directory_path() / ("p2d_roundtrip_" + std::to_string(getpid()) + ".png");
  std::string error;
  ASSERT_TRUE(first.painter.write_png(file.string(), error)) << error;
  PixelImage back;
  ASSERT_TRUE(read_png(file.string(), back, error)) << error;
  EXPECT_EQ(back.width, 200);
  EXPECT_EQ(back.height, 100);
  EXPECT_EQ(back.pixels, a.pixels);
  fs::remove(file);
  EXPECT_FALSE(first.painter.write_png("/nonexistent-folder/x.png", error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace p2d
