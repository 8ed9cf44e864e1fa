// The painter's Cairo drawing of a frame plan.
//
// [SECTION] Index
//   Cairo helpers       shared with the GIF writer and the contact sheet (cairo_util.h)
//   Sprite images       decoded and tinted within budgets
//   Rasterising         each kind of record, as a full draw draws it
//   Painter             a draw: whole, or repainted where the plans differ (repaint.h)
#include "platform/painter/painter.h"

#include "platform/core/image_file.h"
#include "platform/core/log.h"
#include "platform/painter/cairo_util.h"
#include "platform/painter/image_composite.h"
#include "platform/painter/repaint.h"
#include "platform/render/frame_plan.h"
#include "platform/scene/scene.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <numbers>
#include <utility>

namespace p2d {

// [SECTION] Cairo helpers shared with the GIF writer and the contact sheet

namespace painter_detail {

SurfacePtr make_surface(int width, int height) {
  return SurfacePtr(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
}

void set_color(cairo_t* cr, Color c) {
  cairo_set_source_rgba(cr, clamp01(c.r), clamp01(c.g), clamp01(c.b), clamp01(c.a));
}

void set_text_options(cairo_t* cr) {
  // Outlines without hinting and with linear metrics: the same text gives the same pixels at
  // every size, whatever the machine's font settings.
  cairo_font_options_t* fo = cairo_font_options_create();
  cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, fo);
  cairo_font_options_destroy(fo);
  cairo_select_font_face(cr, kFontFamily, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
}

// The band's box and the text's place in it; false when there is no text.
bool text_band_layout(cairo_t* cr, const std::string& text, double x, double y, bool bottom,
                      double size, double max_width, double& left, double& top, double& band_w,
                      double& band_h, double& pad, double& ascent) {
  if (text.empty()) return false;
  cairo_save(cr);
  set_text_options(cr);
  cairo_set_font_size(cr, size);
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  cairo_text_extents_t te;
  cairo_text_extents(cr, text.c_str(), &te);
  cairo_restore(cr);
  pad = std::round(size * 0.35);
  band_h = std::ceil(fe.ascent + fe.descent) + 2 * pad;
  band_w = std::min(max_width, std::ceil(te.x_advance) + 2 * pad);
  top = bottom ? y - band_h : y;
  left = x;
  ascent = fe.ascent;
  return true;
}

void draw_text_band(cairo_t* cr, const std::string& text, double x, double y, bool bottom,
                    double size, double max_width) {
  double left, top, band_w, band_h, pad, ascent;
  if (!text_band_layout(cr, text, x, y, bottom, size, max_width, left, top, band_w, band_h, pad,
                        ascent)) {
    return;
  }
  cairo_save(cr);
  set_text_options(cr);
  cairo_set_font_size(cr, size);
  cairo_rectangle(cr, left, top, band_w, band_h);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
  cairo_fill_preserve(cr);
  cairo_clip(cr);
  cairo_set_source_rgba(cr, 0.93, 0.93, 0.93, 1);
  cairo_move_to(cr, left + pad, top + pad + ascent);
  cairo_show_text(cr, text.c_str());
  cairo_restore(cr);
}

bool to_pixel_image(cairo_surface_t* s, PixelImage& out) {
  cairo_surface_flush(s);
  const int w = cairo_image_surface_get_width(s);
  const int h = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  if (data == nullptr || cairo_image_surface_get_format(s) != CAIRO_FORMAT_ARGB32) return false;
  out.width = w;
  out.height = h;
  out.pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y) {
    std::memcpy(&out.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w)],
                data + static_cast<std::ptrdiff_t>(y) * stride,
                static_cast<std::size_t>(w) * sizeof(std::uint32_t));
  }
  return true;
}

SurfacePtr surface_of(const PixelImage& image) {
  SurfacePtr s = make_surface(std::max(1, image.width), std::max(1, image.height));
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return s;
  cairo_surface_flush(s.get());
  unsigned char* data = cairo_image_surface_get_data(s.get());
  const int stride = cairo_image_surface_get_stride(s.get());
  const std::size_t row_bytes = static_cast<std::size_t>(image.width) * sizeof(std::uint32_t);
  for (int y = 0; y < image.height && !image.pixels.empty(); ++y) {
    std::memcpy(data + static_cast<std::ptrdiff_t>(y) * stride,
                &image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width)],
                row_bytes);
  }
  cairo_surface_mark_dirty(s.get());
  return s;
}

SurfacePtr load_png_argb(const std::string& path, std::string& error) {
  SurfacePtr loaded(cairo_image_surface_create_from_png(path.c_str()));
  const cairo_status_t status = cairo_surface_status(loaded.get());
  if (status != CAIRO_STATUS_SUCCESS) {
    error = "\"" + path + "\": " + cairo_status_to_string(status);
    return nullptr;
  }
  if (cairo_image_surface_get_format(loaded.get()) == CAIRO_FORMAT_ARGB32) return loaded;
  // Other formats (RGB24 for an opaque PNG) are copied into ARGB32, the one format the painter
  // works on.
  SurfacePtr argb = make_surface(cairo_image_surface_get_width(loaded.get()),
                                 cairo_image_surface_get_height(loaded.get()));
  if (cairo_surface_status(argb.get()) != CAIRO_STATUS_SUCCESS) {
    error = "\"" + path + "\": " + cairo_status_to_string(cairo_surface_status(argb.get()));
    return nullptr;
  }
  ContextPtr cr(cairo_create(argb.get()));
  cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr.get(), loaded.get(), 0, 0);
  cairo_paint(cr.get());
  cairo_surface_flush(argb.get());
  return argb;
}

bool write_surface_png(cairo_surface_t* s, const std::string& path, std::string& error) {
  cairo_surface_flush(s);
  const cairo_status_t status = cairo_surface_write_to_png(s, path.c_str());
  if (status != CAIRO_STATUS_SUCCESS) {
    error = "cannot write \"" + path + "\": " + cairo_status_to_string(status);
    return false;
  }
  return true;
}

}  // namespace painter_detail

using namespace painter_detail;

bool read_png(const std::string& path, PixelImage& out, std::string& error) {
  SurfacePtr s = load_png_argb(path, error);
  if (!s) return false;
  if (!to_pixel_image(s.get(), out)) {
    error = "\"" + path + "\": cannot read the pixels";
    return false;
  }
  return true;
}

bool write_png(const PixelImage& image, const std::string& path, std::string& error) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() !=
          static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)) {
    error = "cannot write \"" + path + "\": the image has no pixels";
    return false;
  }
  SurfacePtr s = surface_of(image);
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) {
    error =
        "cannot write \"" + path + "\": " + cairo_status_to_string(cairo_surface_status(s.get()));
    return false;
  }
  return write_surface_png(s.get(), path, error);
}

// [SECTION] Sprite images

namespace {

constexpr int kMaxSide = 32767;
// Tinted copies kept per image; more tints than this (an animated colour) start the list over.
constexpr std::size_t kMaxTints = 32;
// Decoded images a painter keeps, and tinted copies of them: an image beyond the first budget
// draws its plain colour (with one warning); tinted copies beyond the second start over.
constexpr std::size_t kImageBudgetBytes = std::size_t{512} << 20;
constexpr std::size_t kTintBudgetBytes = std::size_t{256} << 20;

std::size_t surface_bytes(cairo_surface_t* s) {
  return static_cast<std::size_t>(cairo_image_surface_get_stride(s)) *
         static_cast<std::size_t>(cairo_image_surface_get_height(s));
}

std::uint8_t to_byte(float v) { return static_cast<std::uint8_t>(std::lround(clamp01(v) * 255)); }

struct LoadedImage {
  SurfacePtr original;  // nullptr when the image cannot be read
  std::string error;
  std::map<std::uint32_t, SurfacePtr> tinted;  // by the tint's bytes, 0xRRGGBBAA
};

// The image multiplied by the tint, colour and alpha: premultiplied channels scale directly.
SurfacePtr tint(cairo_surface_t* original, std::uint32_t rgba) {
  const int w = cairo_image_surface_get_width(original);
  const int h = cairo_image_surface_get_height(original);
  SurfacePtr out = make_surface(w, h);
  if (cairo_surface_status(out.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  const std::uint32_t tr = (rgba >> 24) & 0xFF, tg = (rgba >> 16) & 0xFF, tb = (rgba >> 8) & 0xFF,
                      ta = rgba & 0xFF;
  cairo_surface_flush(original);
  cairo_surface_flush(out.get());
  const unsigned char* src = cairo_image_surface_get_data(original);
  unsigned char* dst = cairo_image_surface_get_data(out.get());
  const int src_stride = cairo_image_surface_get_stride(original);
  const int dst_stride = cairo_image_surface_get_stride(out.get());
  for (int y = 0; y < h; ++y) {
    const auto* s = reinterpret_cast<const std::uint32_t*>(src + std::ptrdiff_t{y} * src_stride);
    auto* d = reinterpret_cast<std::uint32_t*>(dst + std::ptrdiff_t{y} * dst_stride);
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = s[x];
      const std::uint32_t a = (p >> 24) * ta, r = ((p >> 16) & 0xFF) * tr * ta,
                          g = ((p >> 8) & 0xFF) * tg * ta, b = (p & 0xFF) * tb * ta;
      const std::uint32_t a2 = (a + 127) / 255;
      const auto channel = [a2](std::uint32_t v) { return std::min(a2, (v + 32512) / 65025); };
      d[x] = (a2 << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
    }
  }
  cairo_surface_mark_dirty(out.get());
  return out;
}

}  // namespace

struct Painter::Images {
  std::map<std::pair<std::string, std::string>, LoadedImage> by_path;
  std::size_t image_bytes = 0, tint_bytes = 0;

  // The image tinted by the colour, or nullptr (after one warning in `log`) when it cannot be
  // read.
  cairo_surface_t* get(const std::string& folder, const std::string& relative, Color c, Log* log) {
    auto [it, inserted] = by_path.try_emplace({folder, relative});
    LoadedImage& image = it->second;
    if (inserted) {
      // The header first: what is not a PNG, or claims more pixels than are drawn, is never
      // decoded.
      std::filesystem::path full;
      if (check_sprite_image(folder, relative, full, image.error)) {
        image.original = load_png_argb(full.string(), image.error);
      }
      if (image.original && image_bytes + surface_bytes(image.original.get()) > kImageBudgetBytes) {
        image.original.reset();
        image.error = "\"" + relative + "\": the scene's images already fill the " +
                      std::to_string(kImageBudgetBytes >> 20) + " MiB kept for them";
      }
      if (image.original) image_bytes += surface_bytes(image.original.get());
    }
    if (!image.original) {
      if (log != nullptr) {
        log->once(LogLevel::Warning, nullptr,
                  "sprite image " + image.error + "; drawing the plain colour");
      }
      return nullptr;
    }
    const std::uint32_t key = (std::uint32_t{to_byte(c.r)} << 24) |
                              (std::uint32_t{to_byte(c.g)} << 16) |
                              (std::uint32_t{to_byte(c.b)} << 8) | to_byte(c.a);
    if (key == 0xFFFFFFFFu) return image.original.get();
    auto found = image.tinted.find(key);
    if (found == image.tinted.end()) {
      const std::size_t bytes = surface_bytes(image.original.get());
      if (image.tinted.size() >= kMaxTints) drop_tints(image);
      if (tint_bytes + bytes > kTintBudgetBytes) {
        for (auto& [k, other] : by_path) drop_tints(other);
      }
      SurfacePtr tinted = tint(image.original.get(), key);
      if (!tinted) return image.original.get();
      tint_bytes += bytes;
      found = image.tinted.emplace(key, std::move(tinted)).first;
    }
    return found->second.get();
  }

  void drop_tints(LoadedImage& image) {
    for (const auto& [k, t] : image.tinted) tint_bytes -= surface_bytes(t.get());
    image.tinted.clear();
  }
};

namespace {

// [SECTION] Rasterising the plan's records

void add_path(cairo_t* cr, const FramePlan& plan, const DrawItem& d) {
  for (std::uint32_t i = d.first; i < d.first + d.count; ++i) {
    const PathPoint& q = plan.path[i];
    switch (q.op) {
      case PathOp::Move:
        cairo_move_to(cr, q.x, q.y);
        break;
      case PathOp::Line:
        cairo_line_to(cr, q.x, q.y);
        break;
      case PathOp::Close:
        cairo_close_path(cr);
        break;
    }
  }
}

void set_round(cairo_t* cr) {
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
}

void draw_gradient(cairo_t* cr, const FramePlan& plan, const DrawItem& d) {
  cairo_save(cr);
  cairo_set_line_width(cr, d.width);
  set_round(cr);
  // The round caps serve as joins. Translucent lines are drawn into a group whose segments
  // replace each other, so that their overlaps at the joins are not darker.
  if (d.translucent) {
    cairo_push_group(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  }
  for (std::uint32_t i = d.first; i < d.first + d.count; ++i) {
    const GradientSegment& s = plan.segments[i];
    const Color a = s.color_a, b = s.color_b;
    cairo_move_to(cr, s.a.x, s.a.y);
    cairo_line_to(cr, s.b.x, s.b.y);
    const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
    if (dx * dx + dy * dy < 1e-12) {
      set_color(cr, a);
      cairo_stroke(cr);
      continue;
    }
    cairo_pattern_t* g = cairo_pattern_create_linear(s.a.x, s.a.y, s.b.x, s.b.y);
    cairo_pattern_add_color_stop_rgba(g, 0, clamp01(a.r), clamp01(a.g), clamp01(a.b), clamp01(a.a));
    cairo_pattern_add_color_stop_rgba(g, 1, clamp01(b.r), clamp01(b.g), clamp01(b.b), clamp01(b.a));
    cairo_pattern_set_extend(g, CAIRO_EXTEND_PAD);
    cairo_set_source(cr, g);
    cairo_pattern_destroy(g);
    cairo_stroke(cr);
  }
  if (d.translucent) {
    cairo_pop_group_to_source(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_paint(cr);
  }
  cairo_restore(cr);
}

// The matrix that puts an image of iw x ih pixels on a record's corners (tl, tr, bl).
cairo_matrix_t image_matrix(const FramePlan& plan, const DrawItem& d, double iw, double ih) {
  const PathPoint& tl = plan.path[d.first];
  const PathPoint& tr = plan.path[d.first + 1];
  const PathPoint& bl = plan.path[d.first + 3];
  cairo_matrix_t m;
  cairo_matrix_init(&m, (tr.x - tl.x) / iw, (tr.y - tl.y) / iw, (bl.x - tl.x) / ih,
                    (bl.y - tl.y) / ih, tl.x, tl.y);
  return m;
}

// `image` is the image already tinted, placed on the record's corners tl, tr, br, bl: in one
// composite when the compositor can give Cairo's own pixels so, else by Cairo.
void draw_image(cairo_t* cr, const FramePlan& plan, const DrawItem& d, cairo_surface_t* image,
                ImageCompositor* at_once) {
  const double iw = cairo_image_surface_get_width(image);
  const double ih = cairo_image_surface_get_height(image);
  const cairo_matrix_t m = image_matrix(plan, d, iw, ih);
  const double det = m.xx * m.yy - m.xy * m.yx;
  if (!(std::fabs(det) > 1e-12)) return;
  if (at_once != nullptr && at_once->fill(cr, m, image)) return;
  cairo_save(cr);
  cairo_transform(cr, &m);
  cairo_set_source_surface(cr, image, 0, 0);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_rectangle(cr, 0, 0, iw, ih);
  cairo_fill(cr);
  cairo_restore(cr);
}

void split_lines(const std::string& text, std::vector<std::string>& out) {
  out.clear();
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

// A text record's lines and their pen positions, kept between records for their storage.
struct TextScratch {
  std::vector<std::string> lines;
  std::vector<double> xs, baselines;
};

// Lays a text record out as it is drawn, with the font set on `cr` (which the caller saves and
// restores): the text block (its widest line) is centred on the record's point, upright; the
// lines are aligned left, centred or right inside it, each `width` pixels high. Gives the lines,
// and for each its pen position: `xs[i]` and `baselines[i]`.
void lay_out_text(cairo_t* cr, const std::string& text, const DrawItem& d, TextScratch& t) {
  std::vector<std::string>& lines = t.lines;
  std::vector<double>& xs = t.xs;
  std::vector<double>& baselines = t.baselines;
  const double line_h = d.width;
  set_text_options(cr);
  cairo_set_font_size(cr, line_h);
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  if (fe.height > 0) {
    cairo_set_font_size(cr, line_h * line_h / fe.height);
    cairo_font_extents(cr, &fe);
  }
  split_lines(text, lines);
  xs.assign(lines.size(), 0);  // the lines' widths first, their places below
  double block_w = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    cairo_text_extents_t te;
    cairo_text_extents(cr, lines[i].c_str(), &te);
    xs[i] = te.x_advance;
    block_w = std::max(block_w, xs[i]);
  }
  const double top = d.y - line_h * static_cast<double>(lines.size()) * 0.5;
  const double left = d.x - block_w * 0.5;
  baselines.assign(lines.size(), 0);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const double w = xs[i];
    xs[i] = left;
    if (d.align == DrawItem::Align::Center) xs[i] = d.x - w * 0.5;
    if (d.align == DrawItem::Align::Right) xs[i] = left + block_w - w;
    baselines[i] = top + line_h * static_cast<double>(i) +
                   (line_h - (fe.ascent + fe.descent)) * 0.5 + fe.ascent;
  }
}

// The ink of a text record as draw_text lays it out: the box of every line's glyph outlines at
// its place, without the rounding of glyph positions and the edge pixels of their coverage.
bool text_ink(cairo_t* cr, const std::string& text, const DrawItem& d, TextScratch& t, double& x0,
              double& y0, double& x1, double& y1) {
  cairo_save(cr);
  lay_out_text(cr, text, d, t);
  const std::vector<std::string>& lines = t.lines;
  const std::vector<double>& xs = t.xs;
  const std::vector<double>& baselines = t.baselines;
  bool any = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    cairo_text_extents_t te;
    cairo_text_extents(cr, lines[i].c_str(), &te);
    if (!(te.width > 0 && te.height > 0)) continue;
    const double a = xs[i] + te.x_bearing, b = baselines[i] + te.y_bearing;
    if (!any) {
      x0 = a, y0 = b, x1 = a + te.width, y1 = b + te.height;
      any = true;
    } else {
      x0 = std::min(x0, a), y0 = std::min(y0, b);
      x1 = std::max(x1, a + te.width), y1 = std::max(y1, b + te.height);
    }
  }
  cairo_restore(cr);
  return any;
}

void draw_text(cairo_t* cr, const std::string& text, const DrawItem& d, TextScratch& t) {
  cairo_save(cr);
  lay_out_text(cr, text, d, t);
  set_color(cr, d.color);
  for (std::size_t i = 0; i < t.lines.size(); ++i) {
    cairo_move_to(cr, t.xs[i], t.baselines[i]);
    cairo_show_text(cr, t.lines[i].c_str());
  }
  cairo_restore(cr);
}

// A filled rounded box with its label centred, a little under half the box's height, made
// smaller until it fits inside the box's width.
void draw_button(cairo_t* cr, const std::string& label, const DrawItem& d) {
  const double x = d.x, y = d.y, w = d.w, h = d.h, radius = d.width;
  cairo_save(cr);
  cairo_new_path(cr);
  cairo_arc(cr, x + w - radius, y + radius, radius, -std::numbers::pi / 2, 0);
  cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, std::numbers::pi / 2);
  cairo_arc(cr, x + radius, y + h - radius, radius, std::numbers::pi / 2, std::numbers::pi);
  cairo_arc(cr, x + radius, y + radius, radius, std::numbers::pi, 1.5 * std::numbers::pi);
  cairo_close_path(cr);
  set_color(cr, d.color);
  cairo_fill_preserve(cr);
  cairo_clip(cr);
  if (!label.empty()) {
    set_text_options(cr);
    double size = h * 0.42;
    cairo_set_font_size(cr, size);
    cairo_text_extents_t te;
    cairo_text_extents(cr, label.c_str(), &te);
    const double room = w - 2 * radius;
    if (te.x_advance > room && te.x_advance > 0 && room > 0) {
      size *= room / te.x_advance;
      cairo_set_font_size(cr, size);
      cairo_text_extents(cr, label.c_str(), &te);
    }
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    set_color(cr, d.label_color);
    cairo_move_to(cr, x + (w - te.x_advance) * 0.5,
                  y + (h - (fe.ascent + fe.descent)) * 0.5 + fe.ascent);
    cairo_show_text(cr, label.c_str());
  }
  cairo_restore(cr);
}

// One record, in its layer's clip.
void draw_record(cairo_t* cr, const FramePlan& plan, const DrawItem& d, Painter::Images& images,
                 Log* log, TextScratch& text, ImageCompositor* at_once) {
  switch (d.kind) {
    case DrawItem::Kind::Fill:
      add_path(cr, plan, d);
      set_color(cr, d.color);
      cairo_fill(cr);
      break;
    case DrawItem::Kind::Stroke:
      cairo_save(cr);
      cairo_set_line_width(cr, d.width);
      if (d.round) set_round(cr);
      add_path(cr, plan, d);
      set_color(cr, d.color);
      cairo_stroke(cr);
      cairo_restore(cr);
      break;
    case DrawItem::Kind::Gradient:
      draw_gradient(cr, plan, d);
      break;
    case DrawItem::Kind::Image:
      if (cairo_surface_t* image = images.get(plan.asset_folder, plan.text_of(d), d.color, log)) {
        draw_image(cr, plan, d, image, at_once);
      } else {
        add_path(cr, plan, d);
        set_color(cr, d.color);
        cairo_fill(cr);
      }
      break;
    case DrawItem::Kind::Text:
      draw_text(cr, plan.text_of(d), d, text);
      break;
    case DrawItem::Kind::Button:
      draw_button(cr, plan.text_of(d), d);
      break;
    case DrawItem::Kind::Dot:
      set_color(cr, d.color);
      cairo_new_sub_path(cr);
      cairo_arc(cr, d.x, d.y, d.width, 0, 2 * std::numbers::pi);
      cairo_fill(cr);
      break;
  }
}

void clip_to(cairo_t* cr, double x0, double y0, double x1, double y1) {
  cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
  cairo_clip(cr);
}

void paint_background(cairo_t* cr, const Color& c) {
  set_color(cr, c);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
}

}  // namespace

// [SECTION] Painter

// Text measured as draw_text and draw_text_band lay it out, for the repainter.
class Painter::Measure final : public TextMeasure {
 public:
  Measure(cairo_t* cr, Surface& s, int width, int height)
      : cr_(cr), s_(s), width_(width), height_(height) {}
  bool ink(const FramePlan& plan, const DrawItem& d, double& x0, double& y0, double& x1,
           double& y1) override;
  bool band(const std::string& text, bool bottom, double& x0, double& y0, double& x1,
            double& y1) override {
    double left, top, band_w, band_h, pad, ascent;
    if (!text_band_layout(cr_, text, 0, bottom ? height_ : 0, bottom, FramePlan::kTextBandSize,
                          width_, left, top, band_w, band_h, pad, ascent)) {
      return false;
    }
    x0 = left, y0 = top, x1 = left + band_w, y1 = top + band_h;
    return true;
  }

 private:
  cairo_t* cr_;
  Surface& s_;
  int width_, height_;
};

struct Painter::Surface {
  SurfacePtr surface;
  FramePlan plan;    // the plan of paint(Scene&), whose storage the next one reuses
  TextScratch text;  // a text record's lines, reused
  Repainter repainter;
  ImageCompositor at_once;
  bool reference = false;  // set_reference_drawing
  Redraw last;
  std::uint64_t image = 0, serial = 0;
  std::vector<std::pair<int, int>> columns;  // changed_columns()
};

bool Painter::Measure::ink(const FramePlan& plan, const DrawItem& d, double& x0, double& y0,
                           double& x1, double& y1) {
  return text_ink(cr_, plan.text_of(d), d, s_.text, x0, y0, x1, y1);
}

Painter::Painter(int width, int height)
    : surface_(std::make_unique<Surface>()), images_(std::make_unique<Images>()) {
  resize(width, height);
}

Painter::~Painter() = default;

void Painter::resize(int width, int height) {
  width_ = std::clamp(width, 1, kMaxSide);
  height_ = std::clamp(height, 1, kMaxSide);
  Surface& s = *surface_;
  s.at_once.reset();
  s.surface = make_surface(width_, height_);
  s.repainter.forget();
  static std::atomic<std::uint64_t> images{0};
  s.image = ++images;
  s.serial = 0;
  s.columns.clear();
  ContextPtr cr(cairo_create(s.surface.get()));
  cairo_set_source_rgba(cr.get(), 0, 0, 0, 1);
  cairo_paint(cr.get());
  cairo_surface_flush(s.surface.get());
}

void Painter::set_reference_drawing(bool on) {
  surface_->reference = on;
  surface_->repainter.forget();
}

Painter::Redraw Painter::last_redraw() const { return surface_->last; }

const std::vector<std::pair<int, int>>& Painter::changed_columns() const {
  return surface_->columns;
}

void Painter::draw(const FramePlan& plan, Log* log) {
  Surface& s = *surface_;
  cairo_surface_t* target = s.surface.get();
  ContextPtr owner(cairo_create(target));
  cairo_t* cr = owner.get();
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
  ImageCompositor* at_once = s.reference ? nullptr : &s.at_once;
  TextScratch& text = s.text;

  Measure measure(cr, s, width_, height_);
  const bool repaint = !s.reference && s.repainter.plan(plan, width_, height_, measure);
  s.last = {};
  s.last.image = s.image;
  s.last.serial = ++s.serial;
  s.columns.clear();

  if (!repaint) {
    paint_background(cr, plan.background);
    for (const PlanLayer& layer : plan.layers) {
      cairo_save(cr);
      if (layer.clip) clip_to(cr, layer.x0, layer.y0, layer.x1, layer.y1);
      if (layer.background) paint_background(cr, plan.background);
      for (std::uint32_t i = layer.first; i < layer.first + layer.count; ++i) {
        draw_record(cr, plan, plan.items[i], *images_, log, text, at_once);
      }
      cairo_restore(cr);
    }
    draw_text_band(cr, plan.frame_label, 0, 0, false, FramePlan::kTextBandSize, width_);
    draw_text_band(cr, plan.overlay_text, 0, height_, true, FramePlan::kTextBandSize, width_);
    s.last.full = true;
    s.last.boxes = 1;
    s.last.pixels = static_cast<long long>(width_) * height_;
  } else {
    // Each box (or band) is repainted from the background up with every record that meets
    // it: a record inside it with its layer's clip alone, as a full draw draws it; in a band,
    // another record cut to the band's rows.
    const Repainter& r = s.repainter;
    for (const PixelBox& box : r.boxes()) {
      const auto paint_box = [&] {
        cairo_save(cr);
        clip_to(cr, box.x0, box.y0, box.x1, box.y1);
        paint_background(cr, plan.background);
        cairo_restore(cr);
      };
      paint_box();
      for (const PlanLayer& layer : plan.layers) {
        cairo_save(cr);
        if (layer.clip) clip_to(cr, layer.x0, layer.y0, layer.x1, layer.y1);
        if (layer.background) paint_box();
        for (std::uint32_t i = layer.first; i < layer.first + layer.count; ++i) {
          if (!r.meets(i, box)) continue;
          const bool cut = r.cut(i);
          if (cut) {
            cairo_save(cr);
            clip_to(cr, box.x0, box.y0, box.x1, box.y1);
          }
          draw_record(cr, plan, plan.items[i], *images_, log, text, at_once);
          if (cut) cairo_restore(cr);
        }
        cairo_restore(cr);
      }
      if (r.band_meets(0, box)) {
        draw_text_band(cr, plan.frame_label, 0, 0, false, FramePlan::kTextBandSize, width_);
      }
      if (r.band_meets(1, box)) {
        draw_text_band(cr, plan.overlay_text, 0, height_, true, FramePlan::kTextBandSize, width_);
      }
      ++s.last.boxes;
      s.last.pixels += box.area();
    }
    r.rows_covered(height_, s.columns);
    // An image that cannot be read warns in the log it is given even where it is not redrawn
    // (a scene reloaded with the same picture has a log of its own).
    if (log != nullptr) {
      for (const DrawItem& d : plan.items) {
        if (d.kind == DrawItem::Kind::Image) {
          images_->get(plan.asset_folder, plan.text_of(d), d.color, log);
        }
      }
    }
  }
  cairo_surface_flush(target);
  if (!s.reference) s.repainter.drawn(plan);
}

void Painter::paint(Scene& scene, const PlanOptions& options) {
  plan_scene(scene, width_, height_, options, surface_->plan);
  draw(surface_->plan, &scene.log());
}

void Painter::paint(Scene& scene) { paint(scene, PlanOptions{}); }

int Painter::strip_height() {
  // The band draw_text_band draws: the font's height and a pad above and below.
  return 28;
}

void Painter::paint_strip(const std::string& left, const std::string& right) {
  cairo_surface_t* target = surface_->surface.get();
  ContextPtr owner(cairo_create(target));
  cairo_t* cr = owner.get();
  cairo_set_source_rgba(cr, 0.07, 0.08, 0.10, 1);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  const double top = std::max(0.0, std::floor((height_ - 27) * 0.5));
  draw_text_band(cr, left, 0, top, false, FramePlan::kTextBandSize, width_);
  if (!right.empty()) {
    set_text_options(cr);
    cairo_set_font_size(cr, FramePlan::kTextBandSize);
    cairo_text_extents_t te;
    cairo_text_extents(cr, right.c_str(), &te);
    const double pad = std::round(FramePlan::kTextBandSize * 0.35);
    const double x = std::max(0.0, width_ - std::ceil(te.x_advance) - 2 * pad);
    draw_text_band(cr, right, x, top, false, FramePlan::kTextBandSize, width_ - x);
  }
  cairo_surface_flush(target);
}

bool Painter::write_png(const std::string& path, std::string& error) const {
  return write_surface_png(surface_->surface.get(), path, error);
}

std::uint32_t Painter::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  std::uint32_t p;
  std::memcpy(&p, data() + std::ptrdiff_t{y} * stride() + std::ptrdiff_t{x} * 4, sizeof p);
  return p;
}

const unsigned char* Painter::data() const {
  return cairo_image_surface_get_data(surface_->surface.get());
}

int Painter::stride() const { return cairo_image_surface_get_stride(surface_->surface.get()); }

PixelImage Painter::snapshot() const {
  PixelImage out;
  to_pixel_image(surface_->surface.get(), out);
  return out;
}

}  // namespace p2d
