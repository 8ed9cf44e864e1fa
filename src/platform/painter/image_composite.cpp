/*
 * Draws an image through an affine matrix onto a Cairo image surface with one pixman composite
 * instead of one per row. fill() first works out the quad's corners in Cairo's fixed point and
 * turns down cases it cannot match, before the target is touched. It then draws coverage and
 * samples into two scratch surfaces through Cairo and merges them into the target through pixman.
 * Scratch surfaces, contexts and pixman views are kept between calls and rebuilt when the target
 * changes. As Cairo and pixman share the same memory, flushes and dirty marks separate their
 * turns.
 */
#include "platform/painter/image_composite.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace p2d::painter_detail {

namespace {

// Cairo's 24.8 fixed point of a device coordinate: to the nearest 1/256, ties to even (the
// same magic-number addition).
std::int32_t cairo_fixed(double d) {
  // At this size a double's last mantissa bit is worth 1/256, so the addition does the rounding
  // and the low 32 bits are the result in two's complement: 1.5 gives 384. The factor 1.5 keeps
  // negative inputs in the same binade.
  const double magic = static_cast<double>(1LL << (52 - 8)) * 1.5;
  const double shifted = d + magic;
  std::uint64_t bits;
  std::memcpy(&bits, &shifted, sizeof bits);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits & 0xFFFFFFFFu));
}

// Cairo's whole pixels at or below and at or above a fixed-point value.
int fixed_floor(std::int32_t f) { return f >= 0 ? f >> 8 : -((-f - 1) >> 8) - 1; }
// 257 gives 2, 256 gives 1 and -257 gives -1. Widening to 64 bits keeps the negation of the lowest
// value from overflowing.
int fixed_ceil(std::int32_t f) {
  if (f > 0) return ((f - 1) >> 8) + 1;
  return -static_cast<int>(static_cast<std::uint32_t>(-static_cast<std::int64_t>(f)) >> 8);
}

// The view borrows the surface's pixels without copying, so it must not be used after the surface
// is gone.
pixman_image_t* pixman_view(cairo_surface_t* s, pixman_format_code_t format) {
  cairo_surface_flush(s);
  return pixman_image_create_bits(format, cairo_image_surface_get_width(s),
                                  cairo_image_surface_get_height(s),
                                  reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s)),
                                  cairo_image_surface_get_stride(s));
}

}  // namespace

void ImageCompositor::reset() {
  for (pixman_image_t** p : {&coverage_px_, &samples_px_, &target_px_}) {
    if (*p != nullptr) pixman_image_unref(*p);
    *p = nullptr;
  }
  coverage_cr_.reset();
  samples_cr_.reset();
  coverage_.reset();
  samples_.reset();
  target_ = nullptr;
}

bool ImageCompositor::fill(cairo_t* cr, const cairo_matrix_t& m, cairo_surface_t* image) {
  const double iw = cairo_image_surface_get_width(image);
  const double ih = cairo_image_surface_get_height(image);
  // The path cairo_rectangle(0, 0, iw, ih) gives under the matrix: a move to the first corner,
  // then three relative lines, each a distance turned into fixed point and added to the corner
  // before.
  std::int32_t px[4], py[4];
  px[0] = cairo_fixed(m.x0);
  py[0] = cairo_fixed(m.y0);
  const double steps[3][2] = {{iw, 0}, {0, ih}, {-iw, 0}};
  for (int i = 0; i < 3; ++i) {
    double dx = steps[i][0], dy = steps[i][1];
    cairo_matrix_transform_distance(&m, &dx, &dy);
    // Rounding each distance before adding matters: an origin and a distance of 0.4/256 each give
    // 0, while rounding their sum would give 1.
    px[i + 1] = px[i] + cairo_fixed(dx);
    py[i + 1] = py[i] + cairo_fixed(dy);
  }
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) % 4;
    // Compared after rounding, so a 100 pixel side that rises by only 0.001 counts as level. An
    // empty image ends here too.
    if (px[i] == px[j] || py[i] == py[j]) return false;  // a side along an axis: boxes
  }
  const int x0 = fixed_floor(*std::min_element(px, px + 4));
  const int y0 = fixed_floor(*std::min_element(py, py + 4));
  const int x1 = fixed_ceil(*std::max_element(px, px + 4));
  const int y1 = fixed_ceil(*std::max_element(py, py + 4));
  cairo_surface_t* target = cairo_get_target(cr);
  const int tw = cairo_image_surface_get_width(target);
  const int th = cairo_image_surface_get_height(target);
  double cx0, cy0, cx1, cy1;
  cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
  if (x1 <= x0 || y1 <= y0 || x0 < std::max(0.0, cx0) || y0 < std::max(0.0, cy0) ||
      x1 > std::min<double>(tw, cx1) || y1 > std::min<double>(th, cy1)) {
    return false;  // empty, or cut
  }
  // The scratch surfaces have the target's size, so one set of coordinates serves all three.
  // target_ holds no reference: call reset() before the target is destroyed.
  if (target_ != target) {
    reset();
    coverage_.reset(cairo_image_surface_create(CAIRO_FORMAT_A8, tw, th));
    samples_ = make_surface(tw, th);
    if (cairo_surface_status(coverage_.get()) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_status(samples_.get()) != CAIRO_STATUS_SUCCESS) {
      reset();
      return false;
    }
    coverage_cr_.reset(cairo_create(coverage_.get()));
    samples_cr_.reset(cairo_create(samples_.get()));
    cairo_set_antialias(coverage_cr_.get(), cairo_get_antialias(cr));
    coverage_px_ = pixman_view(coverage_.get(), PIXMAN_a8);
    samples_px_ = pixman_view(samples_.get(), PIXMAN_a8r8g8b8);
    target_px_ = pixman_view(target, PIXMAN_a8r8g8b8);
    target_ = target;
  }
  const int w = x1 - x0, h = y1 - y0;

  // 1. Coverage: cleared, then the quad in opaque white, whose lerp onto 0 is the coverage.
  cairo_surface_flush(coverage_.get());
  unsigned char* cov = cairo_image_surface_get_data(coverage_.get());
  const int stride = cairo_image_surface_get_stride(coverage_.get());
  // Only the box is cleared; old coverage outside it stays, but is not read.
  for (int y = y0; y < y1; ++y) {
    std::memset(cov + std::ptrdiff_t{y} * stride + x0, 0, static_cast<std::size_t>(w));
  }
  cairo_surface_mark_dirty_rectangle(coverage_.get(), x0, y0, w, h);
  cairo_t* c = coverage_cr_.get();
  cairo_save(c);
  cairo_set_antialias(c, cairo_get_antialias(cr));
  cairo_set_tolerance(c, cairo_get_tolerance(cr));
  cairo_transform(c, &m);
  cairo_rectangle(c, 0, 0, iw, ih);
  cairo_set_source_rgba(c, 1, 1, 1, 1);
  cairo_fill(c);
  cairo_restore(c);
  cairo_surface_flush(coverage_.get());

  // 2. Samples over the box.
  c = samples_cr_.get();
  cairo_save(c);
  cairo_rectangle(c, x0, y0, w, h);
  cairo_clip(c);
  cairo_transform(c, &m);
  cairo_set_source_surface(c, image, 0, 0);
  cairo_pattern_set_extend(cairo_get_source(c), CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(cairo_get_source(c), CAIRO_FILTER_GOOD);
  // SOURCE replaces what earlier fills left, so the samples need no clearing.
  cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
  cairo_paint(c);
  cairo_restore(c);
  cairo_surface_flush(samples_.get());

  // 3. The composite.
  cairo_surface_flush(target);
  pixman_image_composite32(PIXMAN_OP_OVER, samples_px_, coverage_px_, target_px_, x0, y0, x0, y0,
                           x0, y0, w, h);
  cairo_surface_mark_dirty_rectangle(target, x0, y0, w, h);
  return true;
}

}  // namespace p2d::painter_detail
