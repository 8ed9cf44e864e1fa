// The GIF writer: frames read back with giflib, scaled frames, image data that is giflib's own
// code for code, and each frame storing only the rectangle whose colours changed.
#include "platform/painter/gif_writer.h"

#include "painted_scene.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <gif_lib.h>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace p2d {
namespace {

namespace fs = std::filesystem;

using testing::paint;
using testing::Painted;
using testing::read_file;
using testing::scene_text;
using testing::sprite;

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
  const std::string a = read_file(file), b = read_file(again);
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

}  // namespace
}  // namespace p2d
