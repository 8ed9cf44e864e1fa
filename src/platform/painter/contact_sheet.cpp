/*
 * Lays pictures out as a grid of equally wide thumbnails with a label strip under each, and saves
 * the grid as one PNG. It works in two passes: the first loads every picture and works out its
 * scaled height, since the size of the sheet depends on all of them, and the second draws onto a
 * sheet of that size. Pictures and heights share the index of their entry, which also gives the
 * grid cell. A failure before drawing returns with the error set and the output path untouched.
 */
#include "platform/painter/contact_sheet.h"

#include "platform/painter/cairo_util.h"

#include <algorithm>
#include <cmath>

namespace p2d {

using namespace painter_detail;

namespace {

constexpr int kPad = 16;
constexpr double kLabelSize = 13;
constexpr int kLabelHeight = 24;
constexpr int kMaxSide = 32767;

}  // namespace

bool write_contact_sheet(const std::vector<SheetEntry>& entries, const std::string& path,
                         std::string& error, const SheetLayout& layout) {
  if (entries.empty()) {
    error = "cannot write \"" + path + "\": a contact sheet needs at least one picture";
    return false;
  }
  const int thumb_w = std::clamp(layout.thumbnail_width, 8, 4096);
  // No more columns than entries, so that a short list leaves no empty columns: 2 entries with 3
  // columns asked for give 2.
  const int columns =
      std::clamp(layout.columns, 1, static_cast<int>(std::min<std::size_t>(entries.size(), 64)));

  std::vector<SurfacePtr> pictures;
  std::vector<int> heights;
  for (const SheetEntry& e : entries) {
    SurfacePtr s;
    if (!e.image.empty()) {
      if (e.image.width <= 0 || e.image.height <= 0 ||
          e.image.pixels.size() !=
              static_cast<std::size_t>(e.image.width) * static_cast<std::size_t>(e.image.height)) {
        error = "cannot write \"" + path + "\": the picture of \"" + e.label +
                "\" does not match its size";
        return false;
      }
      s = surface_of(e.image);
    } else {
      std::string problem;
      s = load_png_argb(e.png_path, problem);
      if (!s) {
        error = "cannot write \"" + path + "\": " + problem;
        return false;
      }
    }
    const int w = cairo_image_surface_get_width(s.get());
    const int h = cairo_image_surface_get_height(s.get());
    // A 640x480 picture at width 320 becomes 240 high; a very flat one still gets one pixel.
    heights.push_back(std::max(
        1, static_cast<int>(std::lround(static_cast<double>(h) * thumb_w / std::max(1, w)))));
    pictures.push_back(std::move(s));
  }

  const std::size_t n = entries.size();
  const auto cols = static_cast<std::size_t>(columns);
  // Rounded up: 7 entries in 3 columns take 3 rows.
  const std::size_t rows = (n + cols - 1) / cols;
  std::vector<int> row_top(rows + 1, kPad);
  for (std::size_t r = 0; r < rows; ++r) {
    int tallest = 0;
    for (std::size_t i = r * cols; i < std::min(n, (r + 1) * cols); ++i) {
      tallest = std::max(tallest, heights[i]);
    }
    // Each row is as high as its tallest thumbnail. The last element is the sheet's height: one
    // row of 240 gives 16 + 240 + 24 + 16 = 296. Capping just past the limit keeps the sum from
    // overflowing over many rows and still fails the check below.
    row_top[r + 1] = std::min(kMaxSide + 1, row_top[r] + tallest + kLabelHeight + kPad);
  }
  const int sheet_w = kPad + columns * (thumb_w + kPad);
  const int sheet_h = row_top[rows];
  if (sheet_w > kMaxSide || sheet_h > kMaxSide) {
    error = "cannot write \"" + path + "\": the sheet would be larger than 32767 pixels";
    return false;
  }

  SurfacePtr sheet = make_surface(sheet_w, sheet_h);
  if (cairo_surface_status(sheet.get()) != CAIRO_STATUS_SUCCESS) {
    error = "cannot write \"" + path +
            "\": " + cairo_status_to_string(cairo_surface_status(sheet.get()));
    return false;
  }
  ContextPtr owner(cairo_create(sheet.get()));
  cairo_t* cr = owner.get();
  cairo_set_source_rgb(cr, 0.09, 0.09, 0.11);
  cairo_paint(cr);
  for (std::size_t i = 0; i < n; ++i) {
    const double x = kPad + static_cast<double>(i % cols) * (thumb_w + kPad);
    const double y = row_top[i / cols];
    cairo_surface_t* picture = pictures[i].get();
    const double scale = static_cast<double>(thumb_w) / cairo_image_surface_get_width(picture);
    const double thumb_h = heights[i];
    cairo_save(cr);
    cairo_rectangle(cr, x, y, thumb_w, thumb_h);
    cairo_clip(cr);
    cairo_translate(cr, x, y);
    // The vertical scale comes from the rounded height, so the picture fills its cell exactly.
    cairo_scale(cr, scale, thumb_h / cairo_image_surface_get_height(picture));
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    // Repeats the edge pixels, so that filtering does not blend the borders with transparency; the
    // clip above bounds the paint.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_restore(cr);

    // The half-pixel offset puts the line on whole pixels just outside the thumbnail.
    cairo_rectangle(cr, x - 0.5, y - 0.5, thumb_w + 1, thumb_h + 1);
    cairo_set_source_rgb(cr, 0.3, 0.3, 0.34);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);

    cairo_save(cr);
    cairo_rectangle(cr, x, y + thumb_h, thumb_w, kLabelHeight);
    cairo_clip(cr);
    set_text_options(cr);
    cairo_set_font_size(cr, kLabelSize);
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    cairo_set_source_rgb(cr, 0.85, 0.85, 0.88);
    // Cairo places text by its baseline: this centres the font's height in the strip, then goes
    // down by the ascent.
    cairo_move_to(cr, x + 2,
                  y + thumb_h + (kLabelHeight - (fe.ascent + fe.descent)) * 0.5 + fe.ascent);
    cairo_show_text(cr, entries[i].label.c_str());
    cairo_restore(cr);
  }
  return write_surface_png(sheet.get(), path, error);
}

}  // namespace p2d
