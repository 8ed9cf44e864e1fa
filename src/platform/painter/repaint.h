// What a painter that keeps its last image repaints for the next plan: the boxes around the
// records that differ between the two plans (render/frame_plan.h, match_records), grown so that
// the pixels come out exactly as a full draw would give them. Private to the painter library;
// no Cairo here (the painter measures text for it).
//
// [SECTION] Index
//   PixelBox, RecordArea   what a record can touch, in whole pixels
//   TextMeasure            the painter's measure of text (fonts are the rasteriser's)
//   Repainter              the boxes to repaint, the records to draw in each, the rows changed
#pragma once

#include "platform/render/frame_plan.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace p2d::painter_detail {

// A box of whole pixels: columns [x0, x1), rows [y0, y1).
struct PixelBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  long long area() const {
    return empty() ? 0 : static_cast<long long>(x1 - x0) * static_cast<long long>(y1 - y0);
  }
  bool overlaps(const PixelBox& o) const {
    return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1;
  }
  bool contains(const PixelBox& o) const {
    return o.empty() || (x0 <= o.x0 && y0 <= o.y0 && o.x1 <= x1 && o.y1 <= y1);
  }
  void add(const PixelBox& o);
};

// The pixels a record can change (cut to its layer's clip and the image): the box of all of
// them, and the boxes of its pieces (a stroke's segments, a fill's sub-paths), which a box to
// repaint may miss although it meets the whole box (a frame stroked around the view).
struct RecordArea {
  PixelBox box;
  std::uint32_t first = 0, count = 0;  // its pieces in Repainter's list
  // Never cut by a band of rows (see Repainter): Cairo fits an image's pixels to the centre of
  // the area it draws, a translucent line goes through a group as large as its clip, and text
  // and buttons (with a clip of their own) are small.
  bool whole = false;
};

// How the rasteriser lays out text: the box of a text record's glyph outlines (false when it
// draws none), and the box of a text band (PlanOptions::frame_label, overlay_text).
class TextMeasure {
 public:
  virtual ~TextMeasure() = default;
  virtual bool ink(const FramePlan& plan, const DrawItem& text, double& x0, double& y0, double& x1,
                   double& y1) = 0;
  virtual bool band(const std::string& text, bool bottom, double& x0, double& y0, double& x1,
                    double& y1) = 0;
};

// Decides, for each plan a painter is about to draw, what to repaint on the image it holds
// (which shows the plan drawn before), from the records that differ between the two plans and
// the pixels each can touch. Either way of repainting gives the pixels of a full draw:
//  - boxes, each grown until every record that meets it lies inside it: such a record is drawn
//    exactly as in a full draw (with its layer's clip alone), so it changes no pixel outside
//    the box, and every pixel inside comes out as in a full draw;
//  - bands of whole rows, grown until every record that must be drawn whole lies inside one;
//    the others are cut at the band's top and bottom. Cairo computes a shape's coverage row by
//    row from the shape's own edges, so rows inside a band come out as in a full draw, while a
//    cut at a shape's side (a box's edge) would change how its edges are split, and so the
//    pixels beside the cut.
// It takes the one that repaints fewer pixels; changes over most of the image are drawn whole.
class Repainter {
 public:
  // What to repaint for `plan` on an image of width x height pixels. False: draw it whole.
  bool plan(const FramePlan& plan, int width, int height, TextMeasure& text);
  // After the draw: the image now shows `plan` (whole or repainted).
  void drawn(const FramePlan& plan);
  // The image no longer shows the last plan (a new size).
  void forget() { shown_valid_ = false; }

  // After plan() returned true: the boxes (or bands) to repaint, whether they are bands, and
  // whether a record of the plan must be drawn in a box, and drawn cut to it.
  const std::vector<PixelBox>& boxes() const { return damage_; }
  bool in_bands() const { return in_bands_; }
  bool meets(std::size_t record, const PixelBox& box) const;
  bool cut(std::size_t record) const { return in_bands_ && !areas_[record].whole; }
  bool band_meets(int band, const PixelBox& box) const { return bands_[band].overlaps(box); }
  // The columns [x0, x1) of each row that the boxes cover (x1 <= x0 for none).
  void rows_covered(int height, std::vector<std::pair<int, int>>& columns) const;

 private:
  void measure(const FramePlan& plan, const std::vector<std::int32_t>* matches, int width,
               int height, TextMeasure& text);
  long long close(std::vector<PixelBox>& damage, bool bands, long long limit) const;

  bool shown_valid_ = false;
  FramePlan shown_;  // the plan the image shows
  std::vector<RecordArea> shown_areas_;
  std::vector<PixelBox> shown_pieces_;
  PixelBox shown_bands_[2];  // the frame label's band, the overlay text's band

  std::vector<std::int32_t> matches_;
  std::vector<RecordArea> areas_;  // of the plan being drawn
  std::vector<PixelBox> pieces_;
  PixelBox bands_[2];
  std::vector<char> kept_;
  std::vector<PixelBox> damage_, band_damage_;
  bool in_bands_ = false;
};

}  // namespace p2d::painter_detail
