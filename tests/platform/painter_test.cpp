// The painter against real scene files: pixels at known places, images, several cameras, and the
// files it writes (PNG, GIF, contact sheets).
#include "platform/painter/painter.h"

#include "platform/io/scene_file.h"
#include "platform/painter/contact_sheet.h"
#include "platform/painter/gif_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gif_lib.h>
#include <iterator>
#include <map>
#include <string>
#include <unistd.h>

namespace p2d {
namespace {

namespace fs = std::filesystem;

// A 200 x 100 screen under an orthographic camera of size 5 at the origin: 10 pixels per unit,
// world (0, 0) at pixel (100, 50), y up.
std::string scene_text(const std::string& objects, const std::string& camera_extra = "") {
  return R"({"format": "puzzle2d-scene", "version": 1,
    "settings": {"screen_size": [200, 100], "background": "#000000",
                 "sorting_layers": ["Back", "Default", "Front"]},
    "objects": [
      {"name": "camera", "position": [0, 0, -10],
       "components": [{"type": "Camera", "orthographic_size": 5)" +
         camera_extra + R"(}]})" + (objects.empty() ? "" : ",\n") + objects + "]}";
}

struct Painted {
  std::unique_ptr<Scene> scene;
  std::unique_ptr<Painter> owned = std::make_unique<Painter>(200, 100);
  Painter& painter = *owned;
};

Painted paint(const std::string& text, const std::string& folder = "",
              const PaintOptions& options = {}) {
  // The engine's registry outlives the scene, which keeps a pointer to it.
  SceneLoad load = load_scene_text(text, "test.json", folder, engine_registry());
  for (const auto& e : load.errors) ADD_FAILURE() << e.to_string();
  Painted p;
  p.scene = std::move(load.scene);
  if (p.scene) {
    p.scene->frame(1.0f / 60);
    p.painter.paint(*p.scene, options);
  }
  return p;
}

std::uint32_t rgb(std::uint32_t argb) { return argb & 0xFFFFFFu; }

std::string sprite(const std::string& name, const std::string& at, const std::string& color,
                   const std::string& extra = "") {
  return R"({"name": ")" + name + R"(", "position": )" + at +
         R"(, "components": [{"type": "SpriteRenderer", "size": [4, 4], "color": ")" + color +
         "\"" + extra + "}]}";
}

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

TEST(GifWriter, FramesReadBackWithGiflib) {
  Painted p = paint(scene_text(sprite("a", "[0, 0]", "#ff0000")));
  const fs::path file = fs::temp_directory_path() / ("p2d_" + std::to_string(getpid()) + ".gif");
  GifWriter gif;
  std::string error;
  ASSERT_TRUE(gif.open(file.string(), 200, 100, 4, error)) << error;
  ASSERT_TRUE(gif.add_frame(p.painter, error)) << error;
  p.scene->find("a")->transform().set_position({3, 0, 0});
  p.painter.paint(*p.scene);
  ASSERT_TRUE(gif.add_frame(p.painter, error)) << error;
  ASSERT_TRUE(gif.add_frame(p.painter, error)) << error;
  // A frame of the wrong size is refused, not read past its end; the file goes on.
  PixelImage small{10, 10, std::vector<std::uint32_t>(100, 0xFF000000u)};
  EXPECT_FALSE(gif.add_frame(small, error));
  EXPECT_NE(error.find("10x10"), std::string::npos);
  ASSERT_TRUE(gif.is_open());
  p.scene->find("a")->transform().set_position({-3, 0, 0});
  p.painter.paint(*p.scene);
  ASSERT_TRUE(gif.add_frame(p.painter, error));
  ASSERT_TRUE(gif.close(error)) << error;

  int gif_error = 0;
  GifFileType* in = DGifOpenFileName(file.string().c_str(), &gif_error);
  ASSERT_NE(in, nullptr);
  ASSERT_EQ(DGifSlurp(in), GIF_OK);
  EXPECT_EQ(in->SWidth, 200);
  EXPECT_EQ(in->SHeight, 100);
  EXPECT_EQ(in->ImageCount, 4);
  // The first frame at the sprite's place is the palette's red.
  const SavedImage& f0 = in->SavedImages[0];
  const ColorMapObject* map = f0.ImageDesc.ColorMap ? f0.ImageDesc.ColorMap : in->SColorMap;
  ASSERT_NE(map, nullptr);
  const int x = 100 - f0.ImageDesc.Left, y = 50 - f0.ImageDesc.Top;
  const GifColorType c = map->Colors[f0.RasterBits[y * f0.ImageDesc.Width + x]];
  EXPECT_EQ(c.Red, 255);
  EXPECT_EQ(c.Green, 0);
  EXPECT_EQ(c.Blue, 0);
  DGifCloseFile(in, &gif_error);
  fs::remove(file);
}

// Frames of 64 x 48 made to try the encoder: 50 flat colours of different areas (more than the
// palette's 40 frequent ones), a gradient of colours the palette lacks, and a block that moves.
// Frame 3 repeats frame 2; frame 4 changes one pixel to another colour of the same palette entry
// and one pixel's alpha only; frame 5 changes the last pixel of the last row.
std::vector<std::uint32_t> test_frame(int k) {
  constexpr int w = 64, h = 48;
  std::vector<std::uint32_t> px(w * h, 0xFF1D2330u);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < w; ++x) {
      const auto i = static_cast<std::uint32_t>((x * x + y) % 50);
      px[y * w + x] =
          0xFF000000u | ((i * 37) & 0xFF) << 16 | ((i * 91) & 0xFF) << 8 | ((i * 53) & 0xFF);
    }
  }
  for (int y = 10; y < 20; ++y) {
    for (int x = 0; x < w; ++x) {
      px[y * w + x] = 0xFF000000u | static_cast<std::uint32_t>(x * 4 + 1) << 16 |
                      static_cast<std::uint32_t>(y * 12 + 1) << 8 | 131u;
    }
  }
  const int at = 10 + 3 * std::min(k, 2);
  for (int y = 25; y < 31; ++y) {
    for (int x = at; x < at + 6; ++x) px[y * w + x] = 0xFFE0A040u;
  }
  if (k >= 4) {
    px[15 * w + 20] ^= 0x000101u;  // a colour the palette lacks, one step off in its cell
    px[40 * w + 40] = (px[40 * w + 40] & 0xFFFFFFu) | 0x80000000u;
  }
  if (k >= 5) px[w * h - 1] = 0xFFFFFFFFu;
  return px;
}

std::string read_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::uint64_t file_hash(const fs::path& file) {  // FNV-1a of the bytes
  std::FILE* f = std::fopen(file.string().c_str(), "rb");
  if (f == nullptr) return 0;
  std::uint64_t hash = 1469598103934665603ull;
  for (int ch; (ch = std::fgetc(f)) != EOF;) {
    hash = (hash ^ static_cast<unsigned>(ch)) * 1099511628211ull;
  }
  std::fclose(f);
  return hash;
}

// The test frames shrunk twice: each GIF pixel the average of 2 x 2.
TEST(GifWriter, ScaledFramesKeepTheirBytes) {
  const fs::path file =
      fs::temp_directory_path() / ("p2d_half_" + std::to_string(getpid()) + ".gif");
  GifWriter gif;
  std::string error;
  ASSERT_TRUE(gif.open(file.string(), 64, 48, 4, error, 2)) << error;
  for (int k = 0; k < 6; ++k) ASSERT_TRUE(gif.add_frame(PixelImage{64, 48, test_frame(k)}, error));
  ASSERT_TRUE(gif.close(error)) << error;
  // The same bytes as the writer gave before its lookups were made faster.
  EXPECT_EQ(file_hash(file), 3875930988054676349ull);
  fs::remove(file);
}

// The writer's own LZW coder against giflib's: frames whose pixels give long runs (longer than
// the dictionary's longest run string, crossing rows), few colours in noise, every colour in
// noise (the dictionary fills and is cleared many times) and a one-pixel frame. Each file is
// read back and written again with giflib's own coder (EGifPutLine), image by image with the
// same descriptors and extensions: the bytes must be the same.
TEST(GifWriter, ImageDataIsGiflibsOwnCodeForCode) {
  constexpr int w = 300, h = 200;
  std::uint64_t seed = 12345;
  auto random = [&] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(seed >> 33);
  };
  auto cube = [](std::uint32_t i) {  // the palette's cube colours, exact
    return 0xFF000000u | (i % 6 * 51) << 16 | (i / 6 % 6 * 51) << 8 | (i / 36 % 6 * 51);
  };
  std::vector<std::vector<std::uint32_t>> frames;
  std::vector<std::uint32_t> px(w * h);
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = cube(static_cast<std::uint32_t>(i / 4000));
  frames.push_back(px);  // runs of 4000 pixels, across rows
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = cube(random() % 3);
  frames.push_back(px);
  for (std::size_t i = 0; i < px.size(); ++i) {
    px[i] = 0xFF000000u | (random() & 0xFFFFFFu);
  }
  frames.push_back(px);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x)
      px[y * w + x] = cube(static_cast<std::uint32_t>((x / (1 + y % 7)) % 5));
  }
  frames.push_back(px);
  frames.push_back(px);  // unchanged: one pixel
  const fs::path file =
      fs::temp_directory_path() / ("p2d_lzw_" + std::to_string(getpid()) + ".gif");
  const fs::path again =
      fs::temp_directory_path() / ("p2d_lzw2_" + std::to_string(getpid()) + ".gif");
  GifWriter gif;
  std::string error;
  ASSERT_TRUE(gif.open(file.string(), w, h, 7, error)) << error;
  for (const auto& f : frames) ASSERT_TRUE(gif.add_frame(PixelImage{w, h, f}, error)) << error;
  ASSERT_TRUE(gif.close(error)) << error;

  int code = 0;
  GifFileType* in = DGifOpenFileName(file.string().c_str(), &code);
  ASSERT_NE(in, nullptr);
  ASSERT_EQ(DGifSlurp(in), GIF_OK);
  ASSERT_EQ(in->ImageCount, static_cast<int>(frames.size()));
  GifFileType* out = EGifOpenFileName(again.string().c_str(), false, &code);
  ASSERT_NE(out, nullptr);
  EGifSetGifVersion(out, true);
  ASSERT_EQ(EGifPutScreenDesc(out, in->SWidth, in->SHeight, in->SColorResolution,
                              in->SBackGroundColor, in->SColorMap),
            GIF_OK);
  const GifByteType loop[3] = {1, 0, 0};
  ASSERT_EQ(EGifPutExtensionLeader(out, APPLICATION_EXT_FUNC_CODE), GIF_OK);
  ASSERT_EQ(EGifPutExtensionBlock(out, 11, "NETSCAPE2.0"), GIF_OK);
  ASSERT_EQ(EGifPutExtensionBlock(out, 3, loop), GIF_OK);
  ASSERT_EQ(EGifPutExtensionTrailer(out), GIF_OK);
  for (int k = 0; k < in->ImageCount; ++k) {
    SavedImage& image = in->SavedImages[k];
    for (int e = 0; e < image.ExtensionBlockCount; ++e) {
      const ExtensionBlock& b = image.ExtensionBlocks[e];
      if (b.Function == GRAPHICS_EXT_FUNC_CODE) {
        ASSERT_EQ(EGifPutExtension(out, b.Function, b.ByteCount, b.Bytes), GIF_OK);
      }
    }
    const GifImageDesc& d = image.ImageDesc;
    ASSERT_EQ(EGifPutImageDesc(out, d.Left, d.Top, d.Width, d.Height, false, nullptr), GIF_OK);
    for (int y = 0; y < d.Height; ++y) {
      ASSERT_EQ(EGifPutLine(out, image.RasterBits + y * d.Width, d.Width), GIF_OK);
    }
  }
  ASSERT_EQ(EGifCloseFile(out, &code), GIF_OK);
  DGifCloseFile(in, &code);
  const std::string a = read_bytes(file), b = read_bytes(again);
  EXPECT_GT(a.size(), 1000u);
  EXPECT_TRUE(a == b) << "the files differ in size " << a.size() << " and " << b.size();
  fs::remove(file);
  fs::remove(again);
}

TEST(GifWriter, EachFrameStoresTheRectangleWhoseColoursChanged) {
  constexpr int w = 64, h = 48, count = 6;
  const fs::path file =
      fs::temp_directory_path() / ("p2d_rect_" + std::to_string(getpid()) + ".gif");
  GifWriter gif;
  std::string error;
  ASSERT_TRUE(gif.open(file.string(), w, h, 4, error)) << error;
  std::vector<std::vector<std::uint32_t>> frames;
  for (int k = 0; k < count; ++k) {
    frames.push_back(test_frame(k));
    ASSERT_TRUE(gif.add_frame(PixelImage{w, h, frames.back()}, error)) << error;
  }
  ASSERT_TRUE(gif.close(error)) << error;

  // The same bytes as the writer gave before its lookups were made faster.
  EXPECT_EQ(file_hash(file), 3896781791612615330ull);

  int gif_error = 0;
  GifFileType* in = DGifOpenFileName(file.string().c_str(), &gif_error);
  ASSERT_NE(in, nullptr);
  ASSERT_EQ(DGifSlurp(in), GIF_OK);
  ASSERT_EQ(in->ImageCount, count);
  const ColorMapObject* map = in->SColorMap;
  ASSERT_NE(map, nullptr);
  auto colour = [&](int index) {
    const GifColorType c = map->Colors[index];
    return static_cast<std::uint32_t>(c.Red) << 16 | static_cast<std::uint32_t>(c.Green) << 8 |
           c.Blue;
  };
  // What the file shows after each frame, drawn over what it showed before.
  std::vector<std::uint32_t> shown(w * h, 0);
  std::map<std::uint32_t, std::uint32_t> shown_for;  // each input colour shows as one colour
  struct Rect {
    int left, top, width, height;
  };
  const Rect expected[count] = {{0, 0, w, h}, {10, 25, 9, 6}, {13, 25, 9, 6},
                                {0, 0, 1, 1}, {0, 0, 1, 1},   {w - 1, h - 1, 1, 1}};
  for (int k = 0; k < count; ++k) {
    SCOPED_TRACE("frame " + std::to_string(k));
    const GifImageDesc& d = in->SavedImages[k].ImageDesc;
    EXPECT_EQ((std::array<int, 4>{d.Left, d.Top, d.Width, d.Height}),
              (std::array<int, 4>{expected[k].left, expected[k].top, expected[k].width,
                                  expected[k].height}));
    for (int y = 0; y < d.Height; ++y) {
      for (int x = 0; x < d.Width; ++x) {
        shown[(d.Top + y) * w + d.Left + x] =
            colour(in->SavedImages[k].RasterBits[y * d.Width + x]);
      }
    }
    for (int i = 0; i < w * h; ++i) {
      const std::uint32_t given = frames[k][i] & 0xFFFFFFu;
      const auto [it, added] = shown_for.emplace(given, shown[i]);
      ASSERT_EQ(it->second, shown[i]) << "pixel " << i;
    }
  }
  // The flat colours and the background are in the palette and show exactly.
  EXPECT_EQ(shown[0], frames[5][0] & 0xFFFFFFu);
  EXPECT_EQ(shown[30 * w + 50], 0x1D2330u);
  DGifCloseFile(in, &gif_error);
  fs::remove(file);
}

TEST(ContactSheet, ThumbnailsInAGrid) {
  Painted p = paint(scene_text(sprite("a", "[0, 0]", "#ff0000")));
  const fs::path file =
      fs::temp_directory_path() / ("p2d_sheet_" + std::to_string(getpid()) + ".png");
  std::vector<SheetEntry> entries;
  for (int i = 0; i < 4; ++i)
    entries.push_back({"scene " + std::to_string(i), "", p.painter.snapshot()});
  std::string error;
  SheetLayout layout;
  layout.columns = 3;
  layout.thumbnail_width = 100;
  ASSERT_TRUE(write_contact_sheet(entries, file.string(), error, layout)) << error;
  PixelImage sheet;
  ASSERT_TRUE(read_png(file.string(), sheet, error)) << error;
  EXPECT_GE(sheet.width, 300);   // three thumbnails of 100 in a row
  EXPECT_GE(sheet.height, 100);  // two rows of 50
  fs::remove(file);

  EXPECT_FALSE(write_contact_sheet({}, file.string(), error));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(write_contact_sheet({{"missing", "/nonexistent.png", {}}}, file.string(), error));
  EXPECT_NE(error.find("nonexistent"), std::string::npos);
  EXPECT_FALSE(fs::exists(file));
}

}  // namespace
}  // namespace p2d
