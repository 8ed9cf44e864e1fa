// An image record's quad filled with its image in one pixman composite, to the pixels Cairo's
// own fill gives. Private to the painter library.
#pragma once

#include "platform/painter/cairo_util.h"

#include <pixman.h>

namespace p2d::painter_detail {

// Cairo fills a quad with a transformed image row by row: a pixman composite per row, and each
// of pixman's general composites clears its scanline buffers first, which for a small sprite
// costs more than its pixels. This does the same three steps once for the whole quad, each
// with the inputs Cairo's fill gives it:
//   1. the coverage of the quad: the same path filled in white on an A8 image of the target's
//      size, so that its edges are cut into the same coverage;
//   2. the image sampled at every pixel of the box Cairo's fill composites (the rounded
//      extents of its fixed-point corners): the same pattern painted with the SOURCE operator
//      into a scratch image, clipped to that box, which makes Cairo build the same pixman
//      source (its transform is fitted at the box's centre) and fetch the same samples;
//   3. (sample IN coverage) OVER the target, what Cairo's rows do.
class ImageCompositor {
 public:
  ImageCompositor() = default;
  ~ImageCompositor() { reset(); }
  ImageCompositor(const ImageCompositor&) = delete;
  ImageCompositor& operator=(const ImageCompositor&) = delete;

  // Fills the quad that the matrix puts `image` (0, 0, width, height) on, as cairo_transform
  // with the matrix, a surface source with EXTEND_PAD and FILTER_GOOD, cairo_rectangle and
  // cairo_fill would on `cr` (whose CTM is the identity). False, and nothing drawn, where this
  // would not give the same pixels: a quad that Cairo fills as boxes (its sides along the axes),
  // or one that the clip or the target's edges cut.
  bool fill(cairo_t* cr, const cairo_matrix_t& m, cairo_surface_t* image);
  // Lets the scratch images go (the target's size changed).
  void reset();

 private:
  SurfacePtr coverage_, samples_;
  ContextPtr coverage_cr_, samples_cr_;
  pixman_image_t* coverage_px_ = nullptr;
  pixman_image_t* samples_px_ = nullptr;
  pixman_image_t* target_px_ = nullptr;
  cairo_surface_t* target_ = nullptr;
};

}  // namespace p2d::painter_detail
