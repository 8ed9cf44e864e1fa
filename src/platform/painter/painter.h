// The painter: rasterises a frame's plan (render/frame_plan.h) with Cairo: it fills and strokes
// the plan's paths, places its images (decoded and tinted here, within a budget) and lays out its
// text, in the plan's order; what is drawn, where and in which order is the plan's. Cairo stays
// inside the painter's own files: this header does not include it, so the core never depends on
// it. A painter whose size differs from the plan's image stretches nothing: plan for the
// painter's size. A painter keeps the plan it drew last and repaints only around the records
// that differ in the next one (repaint.h), to the pixels a full draw would give.
#pragma once

#include "platform/render/frame_plan.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace p2d {

class Log;
class Scene;

// What a front end asks of a painted frame besides the scene: gizmos, collider outlines, contact
// points, two lines of text (render/frame_plan.h).
using PaintOptions = PlanOptions;

// A copy of a painter's pixels: Cairo's ARGB32 (0xAARRGGBB, colour premultiplied by alpha),
// rows from the top of the image.
struct PixelImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // width * height, row after row

  std::uint32_t at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
  bool empty() const { return pixels.empty(); }
};

// Reads a PNG file into pixels; false with `error` set when it cannot.
bool read_png(const std::string& path, PixelImage& out, std::string& error);
// Writes pixels as a PNG file; false with `error` set when it cannot.
bool write_png(const PixelImage& image, const std::string& path, std::string& error);

class Painter {
 public:
  // An image of this many pixels (each cut to 1 to 32767), filled with opaque black.
  Painter(int width, int height);
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  // A new image of this size (black); the loaded sprite images are kept.
  void resize(int width, int height);

  // Draws the plan, which should be made for this painter's size. Gives the same pixels for the
  // same plan. A sprite image that cannot be read is drawn as its plain colour, with one warning
  // per image path in `log` (when given).
  void draw(const FramePlan& plan, Log* log = nullptr);
  // Plans the scene as it is now for this painter's size (plan_scene: the gizmo pass when asked,
  // then plan_frame) and draws it, image warnings into the scene's log.
  void paint(Scene& scene, const PaintOptions& options);
  void paint(Scene& scene);
  // Draws no scene: the whole image dark, with `left` at its left and `right` at its right (a
  // window's status strip beside the scene, so that it hides none of it).
  void paint_strip(const std::string& left, const std::string& right = "");
  // The height in pixels of a strip that holds one line of paint_strip's text.
  static int strip_height();

  bool write_png(const std::string& path, std::string& error) const;

  // What the last draw repainted. A painter keeps the plan it drew last, and the next draw
  // repaints only the boxes around the records that differ (match_records), each from the
  // background up with every record that reaches into it, drawn whole: the pixels are those of
  // a full draw. A plan of another layout, or changes over most of the image, are drawn whole.
  struct Redraw {
    bool full = false;     // the whole image was drawn
    int boxes = 0;         // boxes repainted (1 for a full draw, 0 when nothing changed)
    long long pixels = 0;  // pixels in them
    // Which image this is (unique among all painters and sizes) and the draw's number on it
    // (1 for the first), so that a reader of the pixels knows whether it saw the draw before.
    std::uint64_t image = 0;
    std::uint64_t serial = 0;
  };
  Redraw last_redraw() const;
  // With `on`, every draw paints the whole image, every record through Cairo's own calls (no
  // image in one composite): the pixels that the default, faster drawing must give, for tests.
  void set_reference_drawing(bool on);
  // The columns [x0, x1) of each row that the last draw may have changed (x1 <= x0 for none):
  // `height()` pairs after a draw that was not full, empty after a full draw.
  const std::vector<std::pair<int, int>>& changed_columns() const;

  // The pixel at column x, row y counted from the top (as PNGs are stored): 0xAARRGGBB,
  // premultiplied. 0 outside the image.
  std::uint32_t pixel(int x, int y) const;
  // The raw pixels: `height()` rows of `stride()` bytes, each pixel a native-endian 32-bit
  // 0xAARRGGBB value.
  const unsigned char* data() const;
  int stride() const;
  PixelImage snapshot() const;

  // Sprite images by asset folder and path, and their tinted copies: defined in painter.cpp
  // only (named here so that its drawing helpers can take them).
  struct Images;

 private:
  struct Surface;  // the Cairo image surface, what it shows, scratch images
  class Measure;   // text measured for the repainter
  std::unique_ptr<Surface> surface_;
  std::unique_ptr<Images> images_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace p2d
