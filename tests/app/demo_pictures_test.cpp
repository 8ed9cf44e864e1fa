// The painter's faster drawing against its reference on every demo scene, frame by frame: a
// painter that repaints only what changed (and fills images in one composite) must give the
// pixels of one that draws every frame whole through Cairo alone, with the gallery's gizmos and
// with the collider overlays as well; and a GIF made from the painter's draws (which tells the
// writer which rows it changed) must be the file made from the pixels alone.
#include "app/registry.h"
#include "app/run.h"
#include "platform/painter/gif_writer.h"
#include "platform/painter/painter.h"
#include "platform/render/frame_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace p2d::app {
namespace {

namespace fs = std::filesystem;

const fs::path kScenes = fs::path(P2D_SOURCE_DIR) / "scenes";

std::vector<std::string> scene_names() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(kScenes)) {
    const std::string name = e.path().filename().string();
    if (e.path().extension() != ".json" || name.ends_with(".input.json")) continue;
    names.push_back(e.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The first pixel where two painters differ, as text; empty when they are the same.
std::string first_difference(const Painter& a, const Painter& b) {
  for (int y = 0; y < a.height(); ++y) {
    const unsigned char* ra = a.data() + std::ptrdiff_t{y} * a.stride();
    const unsigned char* rb = b.data() + std::ptrdiff_t{y} * b.stride();
    if (std::memcmp(ra, rb, static_cast<std::size_t>(a.width()) * 4) == 0) continue;
    for (int x = 0; x < a.width(); ++x) {
      if (a.pixel(x, y) != b.pixel(x, y)) {
        std::ostringstream out;
        out << "pixel (" << x << ", " << y << "): " << std::hex << a.pixel(x, y) << " against "
            << b.pixel(x, y);
        return out.str();
      }
    }
  }
  return {};
}

class DemoPictures : public testing::TestWithParam<std::string> {};

TEST_P(DemoPictures, RepaintsGiveTheFullDrawsPixels) {
  const std::string name = GetParam();
  RunOptions o;
  o.scene = (kScenes / (name + ".json")).string();
  const fs::path input = kScenes / (name + ".input.json");
  if (fs::is_regular_file(input)) o.input = input.string();

  // Two pairs: the gallery's pictures (gizmos) on the frames a GIF takes, and every overlay on
  // every sixth frame (a sanitizer build takes long over the scenes' thousands of frames).
  struct Pair {
    PlanOptions options;
    long every;
    std::unique_ptr<Painter> fast, reference;
    FramePlan plan;
    long repainted = 0;
  };
  std::vector<Pair> pairs(2);
  pairs[0].options.gizmos = true;
  pairs[0].every = 2;
  pairs[1].options.gizmos = pairs[1].options.colliders = pairs[1].options.contacts = true;
  pairs[1].every = 6;
  const std::string tag = name + "_" + std::to_string(getpid());
  const fs::path from_draws = fs::temp_directory_path() / ("p2d_draws_" + tag + ".gif");
  const fs::path from_pixels = fs::temp_directory_path() / ("p2d_pixels_" + tag + ".gif");
  GifWriter gif_draws, gif_pixels;
  std::string error;
  long frames = 0;
  o.on_frame = [&](Scene& scene, long frame, bool) {
    ++frames;
    for (Pair& p : pairs) {
      if (frame % p.every != 0) continue;
      if (!p.fast) {
        p.fast = std::make_unique<Painter>(scene.screen_width(), scene.screen_height());
        p.reference = std::make_unique<Painter>(scene.screen_width(), scene.screen_height());
        p.reference->set_reference_drawing(true);
      }
      plan_scene(scene, p.fast->width(), p.fast->height(), p.options, p.plan);
      p.fast->draw(p.plan);
      p.reference->draw(p.plan);
      if (!p.fast->last_redraw().full) ++p.repainted;
      const std::string difference = first_difference(*p.fast, *p.reference);
      ASSERT_TRUE(difference.empty()) << name << " frame " << frame << ", colliders "
                                      << p.options.colliders << ": " << difference;
    }
    if (frame % 2 != 0) return;
    Pair& gallery = pairs[0];
    if (!gif_draws.is_open()) {
      ASSERT_TRUE(gif_draws.open(from_draws.string(), gallery.fast->width(), gallery.fast->height(),
                                 3, error))
          << error;
      ASSERT_TRUE(gif_pixels.open(from_pixels.string(), gallery.fast->width(),
                                  gallery.fast->height(), 3, error))
          << error;
    }
    ASSERT_TRUE(gif_draws.add_frame(*gallery.fast, error)) << error;
    ASSERT_TRUE(gif_pixels.add_frame(gallery.reference->snapshot(), error)) << error;
  };
  std::ostringstream err;
  const RunResult r = run_headless(o, player_registry(), err);
  ASSERT_EQ(r.status, 0) << err.str();
  ASSERT_TRUE(gif_draws.close(error)) << error;
  ASSERT_TRUE(gif_pixels.close(error)) << error;
  EXPECT_TRUE(read_bytes(from_draws) == read_bytes(from_pixels)) << name;
  // Most frames are repainted in part (a scene's first frame, a new layout and changes over
  // most of the image are drawn whole).
  EXPECT_GT(pairs[0].repainted, 0) << name;
  fs::remove(from_draws);
  fs::remove(from_pixels);
}

INSTANTIATE_TEST_SUITE_P(EveryScene, DemoPictures, testing::ValuesIn(scene_names()),
                         [](const testing::TestParamInfo<std::string>& scene) {
                           return scene.param;
                         });

}  // namespace
}  // namespace p2d::app
