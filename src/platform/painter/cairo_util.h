// Cairo helpers shared by the painter's own files (painter, GIF writer, contact sheet). Private to
// the painter library: its public headers never include Cairo.
#pragma once

#include "platform/core/math.h"
#include "platform/painter/painter.h"

#include <cairo.h>
#include <memory>
#include <string>

namespace p2d::painter_detail {

// The one font family the painter draws text with: Cairo's toy text API picks the same face
// every time on one machine, so text paints the same pixels.
inline constexpr const char* kFontFamily = "sans-serif";

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using ContextPtr = std::unique_ptr<cairo_t, ContextDeleter>;

// An ARGB32 image surface (check cairo_surface_status: a failed one is an error surface).
SurfacePtr make_surface(int width, int height);
// Source colour with each channel cut to [0, 1].
void set_color(cairo_t* cr, Color c);
// Text settings for deterministic output: the fixed family, no hinting, linear metrics.
void set_text_options(cairo_t* cr);
// One line of light text on a dark band, the band's top-left at (x, y), or its bottom-left when
// `bottom`; `size` is the font size in pixels; the band is cut to `max_width`.
void draw_text_band(cairo_t* cr, const std::string& text, double x, double y, bool bottom,
                    double size, double max_width);
// Where draw_text_band puts its band (left, top, width, height) and its text (the padding, the
// font's ascent); false for an empty text, which draws nothing.
bool text_band_layout(cairo_t* cr, const std::string& text, double x, double y, bool bottom,
                      double size, double max_width, double& left, double& top, double& band_w,
                      double& band_h, double& pad, double& ascent);
// Copies an ARGB32 surface's pixels; false for another format.
bool to_pixel_image(cairo_surface_t* s, PixelImage& out);
// A new ARGB32 surface holding a copy of the pixels.
SurfacePtr surface_of(const PixelImage& image);
// Reads a PNG as an ARGB32 surface; nullptr with `error` set when it cannot.
SurfacePtr load_png_argb(const std::string& path, std::string& error);
bool write_surface_png(cairo_surface_t* s, const std::string& path, std::string& error);

}  // namespace p2d::painter_detail
