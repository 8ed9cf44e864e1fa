#include "platform/painter/painter.h"

#include "platform/core/image_file.h"
#include "platform/io/scene_file.h"
#include "platform/painter/cairo_util.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/world_shapes.h"
#include "platform/render/camera.h"
#include "platform/render/collider_display.h"
#include "platform/render/frame_plan.h"
#include "platform/render/line_renderer.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/text_label.h"
#include "platform/render/ui_button.h"
#include "platform/scene/gizmos.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"

#include <algorithm>
#include <cmath>
#include <cstring>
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

void draw_text_band(cairo_t* cr, const std::string& text, double x, double y, bool bottom,
                    double size, double max_width) {
  if (text.empty()) return;
  cairo_save(cr);
  set_text_options(cr);
  cairo_set_font_size(cr, size);
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  cairo_text_extents_t te;
  cairo_text_extents(cr, text.c_str(), &te);
  const double pad = std::round(size * 0.35);
  const double band_h = std::ceil(fe.ascent + fe.descent) + 2 * pad;
  const double band_w = std::min(max_width, std::ceil(te.x_advance) + 2 * pad);
  const double top = bottom ? y - band_h : y;
  cairo_rectangle(cr, x, top, band_w, band_h);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
  cairo_fill_preserve(cr);
  cairo_clip(cr);
  cairo_set_source_rgba(cr, 0.93, 0.93, 0.93, 1);
  cairo_move_to(cr, x + pad, top + pad + fe.ascent);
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
constexpr double kOverlayLineWidth = 1.5;
// Collider display settings: outlines, and edges drawn as bands when the settings ask for
// filled shapes.
constexpr double kDisplayLineWidth = 2.0;
constexpr double kDisplayBandWidth = 6.0;
constexpr double kContactDotRadius = 3.0;
constexpr int kCircleSegments = 64;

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

struct Painter::Surface {
  SurfacePtr surface;
  FramePlan plan;  // the last frame's plan, whose storage the next one reuses
};

struct Painter::Images {
  std::map<std::pair<std::string, std::string>, LoadedImage> by_path;
  std::size_t image_bytes = 0, tint_bytes = 0;

  // The sprite's image tinted by its colour, or nullptr (after one warning) when it cannot be
  // read.
  cairo_surface_t* get(Scene& scene, const SpriteRenderer& sprite) {
    const std::string& folder = scene.asset_folder();
    const std::string& relative = sprite.image();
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
      scene.log().once(LogLevel::Warning, nullptr,
                       "sprite image " + image.error + "; drawing the plain colour");
      return nullptr;
    }
    const Color c = sprite.color();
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

// [SECTION] Drawing the renderers

void draw_line(cairo_t* cr, const CameraView& v, const LineRenderer& line,
               std::vector<Vec3>& points_scratch) {
  std::vector<Vec3>& pts = points_scratch;
  line.world_positions(pts);
  if (pts.size() < 2 || !(line.width() > 0)) return;
  const bool closed = line.loop() && pts.size() >= 3;
  if (closed) pts.push_back(pts.front());
  std::vector<PixelPoint> px(pts.size());
  double ppu_sum = 0;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    if (!v.project(pts[i], px[i])) return;
    ppu_sum += v.pixels_per_unit(pts[i]);
  }
  const double width = line.width() * ppu_sum / static_cast<double>(pts.size());
  if (!(width > 0)) return;
  cairo_save(cr);
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  const Color c0 = line.start_color(), c1 = line.end_color();
  if (c0 == c1) {
    cairo_move_to(cr, px[0].x, px[0].y);
    const std::size_t last = closed ? px.size() - 1 : px.size();
    for (std::size_t i = 1; i < last; ++i) cairo_line_to(cr, px[i].x, px[i].y);
    if (closed) cairo_close_path(cr);
    set_color(cr, c0);
    cairo_stroke(cr);
    cairo_restore(cr);
    return;
  }
  // A colour running from start to end along the length: one gradient per segment, the round
  // caps serving as joins. Translucent lines are drawn into a group whose segments replace each
  // other, so that their overlaps at the joins are not darker.
  std::vector<double> at(pts.size(), 0);
  for (std::size_t i = 1; i < pts.size(); ++i) {
    at[i] = at[i - 1] + static_cast<double>((pts[i] - pts[i - 1]).length());
  }
  const double total = at.back();
  const bool translucent = c0.a < 1 || c1.a < 1;
  if (translucent) {
    cairo_push_group(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  }
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
    const auto t0 = static_cast<float>(total > 0 ? at[i] / total : 0);
    const auto t1 = static_cast<float>(total > 0 ? at[i + 1] / total : 0);
    const Color a = lerp(c0, c1, t0), b = lerp(c0, c1, t1);
    cairo_move_to(cr, px[i].x, px[i].y);
    cairo_line_to(cr, px[i + 1].x, px[i + 1].y);
    const double dx = px[i + 1].x - px[i].x, dy = px[i + 1].y - px[i].y;
    if (dx * dx + dy * dy < 1e-12) {
      set_color(cr, a);
      cairo_stroke(cr);
      continue;
    }
    cairo_pattern_t* g = cairo_pattern_create_linear(px[i].x, px[i].y, px[i + 1].x, px[i + 1].y);
    cairo_pattern_add_color_stop_rgba(g, 0, clamp01(a.r), clamp01(a.g), clamp01(a.b), clamp01(a.a));
    cairo_pattern_add_color_stop_rgba(g, 1, clamp01(b.r), clamp01(b.g), clamp01(b.b), clamp01(b.a));
    cairo_pattern_set_extend(g, CAIRO_EXTEND_PAD);
    cairo_set_source(cr, g);
    cairo_pattern_destroy(g);
    cairo_stroke(cr);
  }
  if (translucent) {
    cairo_pop_group_to_source(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_paint(cr);
  }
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

// The text block (its widest line) is centred on the object's position, upright; the lines are
// aligned left, centred or right inside it. A line is character_size() high.
void draw_text(cairo_t* cr, const CameraView& v, const TextLabel& label,
               std::vector<std::string>& lines) {
  if (label.text().empty()) return;
  const Vec3 pos = label.transform().position();
  PixelPoint p;
  if (!v.project(pos, p)) return;
  const double line_h = label.character_size() * v.pixels_per_unit(pos);
  if (!(line_h >= 0.5 && line_h <= 8192)) return;
  cairo_save(cr);
  set_text_options(cr);
  cairo_set_font_size(cr, line_h);
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  if (fe.height > 0) {
    cairo_set_font_size(cr, line_h * line_h / fe.height);
    cairo_font_extents(cr, &fe);
  }
  split_lines(label.text(), lines);
  std::vector<double> widths(lines.size());
  double block_w = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    cairo_text_extents_t te;
    cairo_text_extents(cr, lines[i].c_str(), &te);
    widths[i] = te.x_advance;
    block_w = std::max(block_w, widths[i]);
  }
  const double top = p.y - line_h * static_cast<double>(lines.size()) * 0.5;
  const double left = p.x - block_w * 0.5;
  set_color(cr, label.color());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    double x = left;
    if (label.align() == TextAlign::Center) x = p.x - widths[i] * 0.5;
    if (label.align() == TextAlign::Right) x = left + block_w - widths[i];
    const double baseline = top + line_h * static_cast<double>(i) +
                            (line_h - (fe.ascent + fe.descent)) * 0.5 + fe.ascent;
    cairo_move_to(cr, x, baseline);
    cairo_show_text(cr, lines[i].c_str());
  }
  cairo_restore(cr);
}

// `image` is the sprite's image already tinted, or nullptr for a plain rectangle.
void draw_sprite(cairo_t* cr, const CameraView& v, const SpriteRenderer& sprite,
                 cairo_surface_t* image) {
  const Vec2 h = sprite.size() * 0.5f;
  const Transform& t = sprite.transform();
  PixelPoint tl, tr, br, bl;
  if (!v.project(t.transform_point({-h.x, h.y, 0}), tl) ||
      !v.project(t.transform_point({h.x, h.y, 0}), tr) ||
      !v.project(t.transform_point({h.x, -h.y, 0}), br) ||
      !v.project(t.transform_point({-h.x, -h.y, 0}), bl)) {
    return;
  }
  if (image != nullptr) {
    const double iw = cairo_image_surface_get_width(image);
    const double ih = cairo_image_surface_get_height(image);
    cairo_matrix_t m;
    cairo_matrix_init(&m, (tr.x - tl.x) / iw, (tr.y - tl.y) / iw, (bl.x - tl.x) / ih,
                      (bl.y - tl.y) / ih, tl.x, tl.y);
    const double det = m.xx * m.yy - m.xy * m.yx;
    if (!(std::fabs(det) > 1e-12)) return;
    cairo_save(cr);
    cairo_transform(cr, &m);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_rectangle(cr, 0, 0, iw, ih);
    cairo_fill(cr);
    cairo_restore(cr);
    return;
  }
  cairo_move_to(cr, tl.x, tl.y);
  cairo_line_to(cr, tr.x, tr.y);
  cairo_line_to(cr, br.x, br.y);
  cairo_line_to(cr, bl.x, bl.y);
  cairo_close_path(cr);
  set_color(cr, sprite.color());
  cairo_fill(cr);
}

// [SECTION] Overlays

void stroke_polyline(cairo_t* cr, const CameraView& v, const Vec3* pts, std::size_t n,
                     bool closed) {
  if (n < 2) return;
  PixelPoint p;
  for (std::size_t i = 0; i < n; ++i) {
    if (!v.project(pts[i], p)) {
      cairo_new_path(cr);
      return;
    }
    if (i == 0) {
      cairo_move_to(cr, p.x, p.y);
    } else {
      cairo_line_to(cr, p.x, p.y);
    }
  }
  if (closed) cairo_close_path(cr);
  cairo_stroke(cr);
}

void stroke_circle(cairo_t* cr, const CameraView& v, Vec3 centre, float radius) {
  Vec3 pts[kCircleSegments];
  for (int i = 0; i < kCircleSegments; ++i) {
    const float a = 2 * kPi * static_cast<float>(i) / kCircleSegments;
    pts[i] = centre + Vec3{radius * std::cos(a), radius * std::sin(a), 0};
  }
  stroke_polyline(cr, v, pts, kCircleSegments, true);
}

void draw_gizmos(cairo_t* cr, const CameraView& v, const std::vector<GizmoShape>& shapes) {
  for (const GizmoShape& g : shapes) {
    set_color(cr, g.color);
    if (g.kind == GizmoShape::Kind::Line) {
      const Vec3 pts[2] = {g.a, g.b};
      stroke_polyline(cr, v, pts, 2, false);
    } else if (g.radius > 0 && std::isfinite(g.radius)) {
      stroke_circle(cr, v, g.a, g.radius);
    }
  }
}

Vec3 at_depth(Vec2 p, float z) { return {p.x, p.y, z}; }

// The point moved along the view's axis to the nearest depth the camera shows, when it lies
// outside the near and far planes: a collider on the camera's own object (a frame along its view)
// lies at the camera, and the physics has no depth of its own.
Vec3 into_view(const CameraView& v, Vec3 world) {
  Vec3 local = v.to_local.rotate(world - v.position);
  if (local.z >= v.near_plane && local.z <= v.far_plane) return world;
  const float margin = (v.far_plane - v.near_plane) * 1e-4f;
  local.z = clamp(local.z, v.near_plane + margin, v.far_plane - margin);
  return v.position + v.to_local.conjugate().rotate(local);
}

void draw_colliders(cairo_t* cr, const CameraView& v, const std::vector<ColliderShape>& shapes) {
  Vec3 pts[8];
  for (const ColliderShape& s : shapes) {
    Color color = s.trigger ? Color{1.0f, 0.85f, 0.2f, 1} : Color{0.3f, 1.0f, 0.45f, 1};
    if (s.body_type == BodyType::Dynamic && !s.awake) {
      color = {color.r * 0.6f, color.g * 0.6f, color.b * 0.6f, 1};
    }
    set_color(cr, color);
    switch (s.kind) {
      case ColliderShape::Kind::Circle: {
        const Vec3 centre = into_view(v, at_depth(s.points[0], s.depth));
        stroke_circle(cr, v, centre, s.radius);
        // A spoke shows the body's turn.
        const Vec3 spoke[2] = {centre,
                               into_view(v, at_depth(s.points[0] + s.axis * s.radius, s.depth))};
        stroke_polyline(cr, v, spoke, 2, false);
        break;
      }
      case ColliderShape::Kind::Polygon:
      case ColliderShape::Kind::Segment:
        for (int i = 0; i < s.count; ++i) pts[i] = into_view(v, at_depth(s.points[i], s.depth));
        stroke_polyline(cr, v, pts, static_cast<std::size_t>(s.count),
                        s.kind == ColliderShape::Kind::Polygon);
        break;
    }
  }
}

// A display's point: at its collider's depth, or at the nearest depth the camera shows when that
// lies outside its near and far planes (a frame on the camera's own object lies at the camera).
bool project_shown(const CameraView& v, Vec3 world, PixelPoint& out) {
  return v.project(into_view(v, world), out);
}

// Adds a closed sub-path through the points; false (and nothing added) when one of them cannot
// be projected.
bool add_polygon_path(cairo_t* cr, const CameraView& v, const Vec3* pts, int n) {
  PixelPoint p[kCircleSegments];
  for (int i = 0; i < n; ++i) {
    if (!project_shown(v, pts[i], p[i])) return false;
  }
  cairo_move_to(cr, p[0].x, p[0].y);
  for (int i = 1; i < n; ++i) cairo_line_to(cr, p[i].x, p[i].y);
  cairo_close_path(cr);
  return true;
}

// The colliders that display settings show, as the physics holds their shapes: polygons and
// circles filled (or outlined), edges as bands (or lines), all of one display in one fill and one
// stroke, so that the pieces of a split polygon or a chain of segments do not darken where they
// overlap.
void draw_displays(cairo_t* cr, const CameraView& v,
                   const std::vector<const ColliderDisplay*>& displays, const Physics& physics,
                   std::vector<const Collider2D*>& colliders, std::vector<ColliderShape>& shapes) {
  Vec3 pts[kCircleSegments];
  for (const ColliderDisplay* d : displays) {
    if (!d->display_shown()) continue;
    const bool filled = d->display_filled();
    d->shown_colliders(colliders);
    cairo_save(cr);
    set_color(cr, d->display_color());
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    // Areas first (a fill, or an outline of each piece), then the segments.
    cairo_new_path(cr);
    for (const Collider2D* c : colliders) {
      physics.collider_shapes(*c, shapes);
      for (const ColliderShape& s : shapes) {
        if (s.kind == ColliderShape::Kind::Polygon) {
          for (int i = 0; i < s.count; ++i) pts[i] = {s.points[i].x, s.points[i].y, s.depth};
          add_polygon_path(cr, v, pts, s.count);
        } else if (s.kind == ColliderShape::Kind::Circle) {
          for (int i = 0; i < kCircleSegments; ++i) {
            const float a = 2 * kPi * static_cast<float>(i) / kCircleSegments;
            pts[i] = {s.points[0].x + s.radius * std::cos(a),
                      s.points[0].y + s.radius * std::sin(a), s.depth};
          }
          add_polygon_path(cr, v, pts, kCircleSegments);
        }
      }
    }
    if (filled) {
      cairo_fill(cr);
    } else {
      cairo_set_line_width(cr, kDisplayLineWidth);
      cairo_stroke(cr);
    }
    // A segment that starts where the one before it ended (the pieces of a chain, a spiral, an
    // arc's rim) continues the same sub-path: the round join covers what the two round caps
    // would, and the stroker builds one outline instead of one per segment.
    cairo_new_path(cr);
    for (const Collider2D* c : colliders) {
      physics.collider_shapes(*c, shapes);
      bool open = false;
      PixelPoint last{};
      for (const ColliderShape& s : shapes) {
        if (s.kind != ColliderShape::Kind::Segment) continue;
        PixelPoint a, b;
        if (!project_shown(v, {s.points[0].x, s.points[0].y, s.depth}, a) ||
            !project_shown(v, {s.points[1].x, s.points[1].y, s.depth}, b)) {
          open = false;
          continue;
        }
        if (!open || a.x != last.x || a.y != last.y) cairo_move_to(cr, a.x, a.y);
        cairo_line_to(cr, b.x, b.y);
        last = b;
        open = true;
      }
    }
    cairo_set_line_width(cr, filled ? kDisplayBandWidth : kDisplayLineWidth);
    cairo_stroke(cr);
    cairo_restore(cr);
  }
}

// 3D box colliders are data only (the physics is 2D): their x-y faces in a colour of their own.
void draw_box_colliders(cairo_t* cr, const CameraView& v, const Scene& scene) {
  cairo_set_source_rgba(cr, 0.35, 0.75, 1.0, 1);
  Vec3 corners[4];
  for (const Component* c : scene.components()) {
    const auto* box = dynamic_cast<const BoxCollider*>(c);
    if (box == nullptr || !is_drawn(*box)) continue;
    box->world_outline(corners);
    stroke_polyline(cr, v, corners, 4, true);
  }
}

void draw_contacts(cairo_t* cr, const CameraView& v, const std::vector<ContactMark>& contacts) {
  cairo_set_source_rgba(cr, 1.0, 0.25, 0.2, 1);
  for (const ContactMark& c : contacts) {
    PixelPoint p;
    if (!v.project(at_depth(c.point, 0), p)) continue;
    cairo_new_sub_path(cr);
    cairo_arc(cr, p.x, p.y, kContactDotRadius, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
  }
}

// [SECTION] Screen-space UI

// A filled rounded rectangle with its label centred, in screen pixels mapped to the image (the
// same stretch as the cameras). Lighter while pressed; dimmed (greyer and half transparent) when
// not interactable.
void draw_button(cairo_t* cr, const UIButton& button, double sx, double sy, double screen_h) {
  const Rect r = button.screen_rect();
  if (!(r.width > 0 && r.height > 0)) return;
  const double x = r.x * sx, w = r.width * sx;
  const double y = (screen_h - r.y - r.height) * sy, h = r.height * sy;
  if (!(w >= 1 && h >= 1 && w <= 65536 && h <= 65536)) return;
  Color fill = button.color();
  Color text = button.label_color();
  if (!button.interactable()) {
    const auto dim = [](Color c) {
      const float grey = (c.r + c.g + c.b) / 3;
      return Color{lerp(c.r, grey, 0.6f), lerp(c.g, grey, 0.6f), lerp(c.b, grey, 0.6f), c.a * 0.5f};
    };
    fill = dim(fill);
    text = dim(text);
  } else if (button.is_pressed()) {
    fill = lerp(fill, Color{1, 1, 1, fill.a}, 0.3f);
  }
  const double radius = std::min({8.0 * std::sqrt(sx * sy), w * 0.5, h * 0.5});
  cairo_save(cr);
  cairo_new_path(cr);
  cairo_arc(cr, x + w - radius, y + radius, radius, -std::numbers::pi / 2, 0);
  cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, std::numbers::pi / 2);
  cairo_arc(cr, x + radius, y + h - radius, radius, std::numbers::pi / 2, std::numbers::pi);
  cairo_arc(cr, x + radius, y + radius, radius, std::numbers::pi, 1.5 * std::numbers::pi);
  cairo_close_path(cr);
  set_color(cr, fill);
  cairo_fill_preserve(cr);
  cairo_clip(cr);
  if (!button.label().empty()) {
    set_text_options(cr);
    // A little under half the button's height, made smaller until the label fits inside its width.
    double size = h * 0.42;
    cairo_set_font_size(cr, size);
    cairo_text_extents_t te;
    cairo_text_extents(cr, button.label().c_str(), &te);
    const double room = w - 2 * radius;
    if (te.x_advance > room && te.x_advance > 0 && room > 0) {
      size *= room / te.x_advance;
      cairo_set_font_size(cr, size);
      cairo_text_extents(cr, button.label().c_str(), &te);
    }
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    set_color(cr, text);
    cairo_move_to(cr, x + (w - te.x_advance) * 0.5,
                  y + (h - (fe.ascent + fe.descent)) * 0.5 + fe.ascent);
    cairo_show_text(cr, button.label().c_str());
  }
  cairo_restore(cr);
}

}  // namespace

// [SECTION] Painter

Painter::Painter(int width, int height)
    : surface_(std::make_unique<Surface>()), images_(std::make_unique<Images>()) {
  resize(width, height);
}

Painter::~Painter() = default;

void Painter::resize(int width, int height) {
  width_ = std::clamp(width, 1, kMaxSide);
  height_ = std::clamp(height, 1, kMaxSide);
  surface_->surface = make_surface(width_, height_);
  ContextPtr cr(cairo_create(surface_->surface.get()));
  cairo_set_source_rgba(cr.get(), 0, 0, 0, 1);
  cairo_paint(cr.get());
  cairo_surface_flush(surface_->surface.get());
}

void Painter::paint(Scene& scene, const PaintOptions& options) {
  cairo_surface_t* target = surface_->surface.get();
  ContextPtr owner(cairo_create(target));
  cairo_t* cr = owner.get();
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);

  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  set_color(cr, scene.background());
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);

  // The gizmo call point runs first, so that the plan sees the scene as the frame draws it.
  if (options.gizmos) scene.draw_gizmos();
  FramePlan& plan = surface_->plan;
  plan_frame(scene, width_, height_, plan);
  const std::vector<CameraView>& views = plan.views;

  std::vector<const Collider2D*> shown;
  std::vector<ColliderShape> display_shapes;
  std::vector<Vec3> points;
  std::vector<std::string> lines;
  const auto clip_to = [cr](const CameraView& v) {
    double x0, y0, x1, y1;
    v.pixel_box(x0, y0, x1, y1);
    cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
    cairo_clip(cr);
  };
  for (const CameraView& v : views) {
    cairo_save(cr);
    clip_to(v);
    set_color(cr, scene.background());
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    for (const SortedRenderer* r : plan.renderers) {
      if (const auto* sprite = dynamic_cast<const SpriteRenderer*>(r)) {
        cairo_surface_t* image = sprite->image().empty() ? nullptr : images_->get(scene, *sprite);
        draw_sprite(cr, v, *sprite, image);
      } else if (const auto* line = dynamic_cast<const LineRenderer*>(r)) {
        draw_line(cr, v, *line, points);
      } else if (const auto* label = dynamic_cast<const TextLabel*>(r)) {
        draw_text(cr, v, *label, lines);
      }
    }
    draw_displays(cr, v, plan.displays, scene.physics(), shown, display_shapes);
    cairo_restore(cr);
  }

  // Buttons after every camera, in screen space and creation order, under the debug overlays.
  for (const UIButton* button : plan.buttons) {
    draw_button(cr, *button, plan.screen_to_image_x, plan.screen_to_image_y, plan.screen_height);
  }

  if (options.gizmos || options.colliders || options.contacts) {
    std::vector<ColliderShape> shapes;
    std::vector<ContactMark> contacts;
    if (options.colliders) scene.physics().collider_shapes(shapes);
    if (options.contacts) scene.physics().contact_marks(contacts);
    for (const CameraView& v : views) {
      cairo_save(cr);
      clip_to(v);
      cairo_set_line_width(cr, kOverlayLineWidth);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      if (options.gizmos) draw_gizmos(cr, v, scene.gizmos().shapes());
      if (options.colliders) draw_colliders(cr, v, shapes);
      if (options.colliders) draw_box_colliders(cr, v, scene);
      if (options.contacts) draw_contacts(cr, v, contacts);
      cairo_restore(cr);
    }
  }

  const double text_size = 14;
  draw_text_band(cr, options.frame_label, 0, 0, false, text_size, width_);
  draw_text_band(cr, options.overlay_text, 0, height_, true, text_size, width_);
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
