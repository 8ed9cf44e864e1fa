/*
 * Flattens a scene into draw records in image pixels and finds which records two such plans share.
 * plan_frame collects the drawn components, turns each camera into a CameraView, and lets the
 * plan_ functions project world points through it and append records with Builder. A record refers
 * to its points by first and count into arrays shared by the whole plan, and a layer refers to a
 * run of records the same way, so the order of appending matters. match_records then pairs the
 * records of two plans layer by layer, comparing their contents and not their positions in those
 * arrays.
 */
#include "platform/render/frame_plan.h"

#include "platform/physics/box_collider.h"
#include "platform/physics/collider_2d.h"
#include "platform/physics/physics.h"
#include "platform/physics/world_shapes.h"
#include "platform/render/camera.h"
#include "platform/render/collider_display.h"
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
#include <functional>

namespace p2d {

// [SECTION] Cameras

bool CameraView::project(Vec3 world, PixelPoint& out) const {
  const Vec3 local = to_local.rotate(world - position);
  // Written as a negated test so that a NaN depth is refused as well. Depth is measured along the
  // camera's own z axis, not the world's.
  if (!(local.z >= near_plane && local.z <= far_plane)) return false;
  double x, y;
  if (orthographic) {
    // This branch must not touch camera, because a free view sets none. With an 800 by 600 rect at
    // the origin and 60 pixels per unit, a point one unit to the right lands at x = 400 + 60 =
    // 460.
    x = rect.x + rect.width * 0.5 + local.x * ortho_ppu;
    y = rect.y + rect.height * 0.5 + local.y * ortho_ppu;
  } else {
    const Vec3 s = camera->world_to_screen(world);
    x = s.x;
    y = s.y;
  }
  // Screen y grows upwards and image y downwards, hence the flip before scaling: with screen_h 600
  // and sy 2, a screen y of 150 becomes image y 900.
  out = {x * sx, (screen_h - y) * sy};
  return std::isfinite(out.x) && std::isfinite(out.y);
}

double CameraView::pixels_per_unit(Vec3 world) const {
  double ppu = ortho_ppu;
  if (!orthographic) {
    const double distance = to_local.rotate(world - position).z;
    // The visible height at this distance is 2 * distance * tan_half_fov, so a 600 pixel rect at
    // distance 10 with a tangent of 0.5 gives 60. A point behind the camera gives 0, which makes
    // plan_line and plan_label skip their record.
    ppu = distance > 0 ? rect.height / (2 * distance * tan_half_fov) : 0;
  }
  // One scale has to serve both axes, so an uneven stretch uses the geometric mean: sx 2 and sy
  // 0.5 give 1.
  return ppu * std::sqrt(sx * sy);
}

void CameraView::pixel_box(double& x0, double& y0, double& x1, double& y1) const {
  // Rounds the edges and not the width, so that two views sharing an edge value meet on the same
  // pixel with no gap or overlap. y0 comes from the rect's upper edge because of the flip:
  // screen_h 600, y 0, height 300 and sy 1 give y0 300 and y1 600.
  x0 = std::round(rect.x * sx);
  x1 = std::round((rect.x + rect.width) * sx);
  y0 = std::round((screen_h - rect.y - rect.height) * sy);
  y1 = std::round((screen_h - rect.y) * sy);
}

Vec3 CameraView::into_view(Vec3 world) const {
  Vec3 local = to_local.rotate(world - position);
  if (local.z >= near_plane && local.z <= far_plane) return world;
  // Keeps the moved point a ten-thousandth of the depth range inside the planes, so that rounding
  // in the rotation back to world space, and again in project, does not push it out. Near 0.3 and
  // far 1000 give a margin of about 0.1.
  const float margin = (far_plane - near_plane) * 1e-4f;
  local.z = clamp(local.z, near_plane + margin, far_plane - margin);
  // Local x and y are kept, so in an orthographic view the point stays on the same pixel; in a
  // perspective view the new depth shifts it on the screen.
  return position + to_local.conjugate().rotate(local);
}

bool make_camera_view(const Camera& camera, const Scene& scene, int image_w, int image_h,
                      CameraView& v) {
  v.camera = &camera;
  v.rect = camera.pixel_rect();
  // On false the view is only partly filled in and must not be used. The divisions further down
  // also need a non-zero screen size, which plan_frame ensures by gathering cameras only when
  // there is one.
  if (!(v.rect.width > 0 && v.rect.height > 0)) return false;
  v.orthographic = camera.orthographic();
  // The orthographic size is half the visible height: a 600 pixel rect and size 5 give 60 pixels
  // per unit. Perspective cameras get a value too, but project and pixels_per_unit do not use it
  // for them.
  v.ortho_ppu = v.rect.height / (2.0 * camera.orthographic_size());
  v.tan_half_fov = std::tan(camera.field_of_view() * kDegToRad * 0.5);
  v.position = camera.transform().position();
  v.to_local = camera.transform().rotation().conjugate();
  v.near_plane = camera.near_plane();
  v.far_plane = camera.far_plane();
  v.screen_h = scene.screen_height();
  v.sx = static_cast<double>(image_w) / scene.screen_width();
  v.sy = static_cast<double>(image_h) / scene.screen_height();
  return true;
}

bool make_free_view(const Scene& scene, int image_w, int image_h, Vec2 center, double screen_ppu,
                    CameraView& v) {
  // Refused input leaves v as it was, since the reset comes after this test. The first condition
  // catches zero, negative and NaN scales, the second an infinite one.
  if (!(screen_ppu > 0) || !std::isfinite(screen_ppu) || !is_finite(center)) return false;
  v = CameraView{};
  v.rect = {0, 0, static_cast<float>(scene.screen_width()), static_cast<float>(scene.screen_height())};
  v.orthographic = true;
  v.ortho_ppu = screen_ppu;
  v.position = {center.x, center.y, 0};
  v.to_local = Quat::identity();
  // Every depth a scene uses (positions are finite and far below these).
  v.near_plane = -1e30f;
  v.far_plane = 1e30f;
  v.screen_h = scene.screen_height();
  v.sx = static_cast<double>(image_w) / scene.screen_width();
  v.sy = static_cast<double>(image_h) / scene.screen_height();
  return true;
}

// Runs the orthographic branch of project backwards at local depth 0, so it holds for orthographic
// views only. With an 800 by 600 screen, no stretch, 60 pixels per unit and the centre at the
// origin, pixel (460, 240) is screen (460, 360) and world (1, 1).
Vec2 unproject(const CameraView& v, PixelPoint pixel) {
  const double screen_x = pixel.x / v.sx;
  const double screen_y = v.screen_h - pixel.y / v.sy;
  const Vec3 local{static_cast<float>((screen_x - (v.rect.x + v.rect.width * 0.5)) / v.ortho_ppu),
                   static_cast<float>((screen_y - (v.rect.y + v.rect.height * 0.5)) / v.ortho_ppu),
                   0};
  return (v.position + v.to_local.conjugate().rotate(local)).xy();
}

bool is_drawn(const Component& c) {
  return c.is_alive() && c.enabled() && c.object().active_in_hierarchy();
}

namespace {

// Also the size of the point buffers in circle, shown_polygon and plan_displays, so a polygon
// handed to those must not have more points than this.
constexpr int kCircleSegments = 64;
// Widths here are image pixels, not world units, so overlay lines keep their thickness when the
// view zooms.
constexpr double kOverlayLineWidth = 1.5;
// Collider display settings: outlines, and edges drawn as bands when the settings ask for
// filled shapes.
constexpr double kDisplayLineWidth = 2.0;
constexpr double kDisplayBandWidth = 6.0;
constexpr double kContactDotRadius = 3.0;
const Color kSolidOutline{0.3f, 1.0f, 0.45f, 1};
const Color kTriggerOutline{1.0f, 0.85f, 0.2f, 1};
const Color kBoxFace{0.35f, 0.75f, 1.0f, 1};
const Color kContactDot{1.0f, 0.25f, 0.2f, 1};

Vec3 at_depth(Vec2 p, float z) { return {p.x, p.y, z}; }

// [SECTION] Building records

// Adds records to a plan; the plan's storage is reused frame after frame.
class Builder {
 public:
  explicit Builder(FramePlan& plan) : p_(plan) {}

  // Records pushed from here to end_layer belong to this layer. Layers cannot nest, because
  // end_layer closes the last one added. A null clip_to leaves the layer unclipped, as the buttons
  // need.
  void begin_layer(const CameraView* clip_to, bool background) {
    PlanLayer l;
    if (clip_to != nullptr) {
      l.clip = true;
      clip_to->pixel_box(l.x0, l.y0, l.x1, l.y1);
    }
    l.background = background;
    l.first = static_cast<std::uint32_t>(p_.items.size());
    p_.layers.push_back(l);
  }
  void end_layer() {
    PlanLayer& l = p_.layers.back();
    l.count = static_cast<std::uint32_t>(p_.items.size()) - l.first;
  }

  std::uint32_t text(const std::string& s) {
    // Strings past text_count are leftovers of an earlier frame, so text_count and not
    // texts.size() tells which are live. With 5 strings stored and a count of 2, slot 2 is
    // overwritten, 2 is returned and the count becomes 3.
    if (p_.text_count == p_.texts.size()) p_.texts.emplace_back();
    p_.texts[p_.text_count] = s;  // keeps the string's storage
    return static_cast<std::uint32_t>(p_.text_count++);
  }

  // A path under construction: points are added until the item is pushed.
  std::uint32_t path_mark() const { return static_cast<std::uint32_t>(p_.path.size()); }
  void move(const PixelPoint& q) { p_.path.push_back({q.x, q.y, PathOp::Move}); }
  void line(const PixelPoint& q) { p_.path.push_back({q.x, q.y, PathOp::Line}); }
  // The coordinates are fixed at 0 because record_hash and same_record compare them for this op
  // too.
  void close() { p_.path.push_back({0, 0, PathOp::Close}); }
  void drop_path(std::uint32_t mark) { p_.path.resize(mark); }

  // Takes every path point from first to the end of the path, so the path must be complete before
  // the call; a record without a path passes path_mark() and gets count 0. The returned reference
  // points into the items vector and must not be used after another push.
  DrawItem& push(DrawItem::Kind kind, std::uint32_t first, const Color& color,
                 const Component* source) {
    DrawItem d;
    d.kind = kind;
    d.first = first;
    d.count = static_cast<std::uint32_t>(p_.path.size()) - first;
    d.color = color;
    d.source = source;
    p_.items.push_back(d);
    return p_.items.back();
  }
  void stroke(std::uint32_t mark, const Color& color, double width, bool round,
              const Component* source) {
    // Lets a caller stroke whatever it gathered without checking first: plan_displays relies on
    // this when its colliders have no segments.
    if (path_mark() == mark) return;
    DrawItem& d = push(DrawItem::Kind::Stroke, mark, color, source);
    d.width = width;
    d.round = round;
  }

  // An open or closed polyline through world points, or nothing when one of them cannot be
  // projected.
  void polyline(const CameraView& v, const Vec3* pts, std::size_t n, bool closed,
                const Color& color, const Component* source) {
    if (n < 2) return;
    const std::uint32_t mark = path_mark();
    PixelPoint q;
    for (std::size_t i = 0; i < n; ++i) {
      if (!v.project(pts[i], q)) {
        drop_path(mark);
        return;
      }
      if (i == 0) {
        move(q);
      } else {
        line(q);
      }
    }
    if (closed) close();
    stroke(mark, color, kOverlayLineWidth, true, source);
  }

  // The circle lies in the world's x-y plane with its radius in world units, so a tilted camera
  // sees an ellipse. If one rim point cannot be projected, polyline leaves out the whole circle.
  void circle(const CameraView& v, Vec3 centre, float radius, const Color& color,
              const Component* source) {
    Vec3 pts[kCircleSegments];
    for (int i = 0; i < kCircleSegments; ++i) {
      const float a = 2 * kPi * static_cast<float>(i) / kCircleSegments;
      pts[i] = centre + Vec3{radius * std::cos(a), radius * std::sin(a), 0};
    }
    polyline(v, pts, kCircleSegments, true, color, source);
  }

  // A closed sub-path through the points at their depths (or the nearest shown); false (and
  // nothing added) when one of them cannot be projected.
  bool shown_polygon(const CameraView& v, const Vec3* pts, int n) {
    // Projects everything before touching the path, because the path may already hold earlier
    // shapes of the same record, which a failure must not disturb. n must lie between 1 and
    // kCircleSegments.
    PixelPoint q[kCircleSegments];
    for (int i = 0; i < n; ++i) {
      if (!v.project(v.into_view(pts[i]), q[i])) return false;
    }
    move(q[0]);
    for (int i = 1; i < n; ++i) line(q[i]);
    close();
    return true;
  }

  FramePlan& plan() { return p_; }

 private:
  FramePlan& p_;
};

// [SECTION] Renderers

void plan_sprite(Builder& b, const CameraView& v, const SpriteRenderer& sprite) {
  const Vec2 h = sprite.size() * 0.5f;
  const Transform& t = sprite.transform();
  PixelPoint tl, tr, br, bl;
  // A sprite with a corner outside the depth range is left out whole, not cut at the plane.
  if (!v.project(t.transform_point({-h.x, h.y, 0}), tl) ||
      !v.project(t.transform_point({h.x, h.y, 0}), tr) ||
      !v.project(t.transform_point({h.x, -h.y, 0}), br) ||
      !v.project(t.transform_point({-h.x, -h.y, 0}), bl)) {
    return;
  }
  const std::uint32_t mark = b.path_mark();
  b.move(tl);
  b.line(tr);
  b.line(br);
  b.line(bl);
  b.close();
  // Without an image the quad is filled with the sprite's plain colour.
  if (sprite.image().empty()) {
    b.push(DrawItem::Kind::Fill, mark, sprite.color(), &sprite);
    return;
  }
  DrawItem& d = b.push(DrawItem::Kind::Image, mark, sprite.color(), &sprite);
  // Image records keep the image name in the text slot, which is why uses_text counts them and a
  // changed name makes the record differ.
  d.text = b.text(sprite.image());
}

void plan_line(Builder& b, const CameraView& v, const LineRenderer& line, std::vector<Vec3>& pts,
               std::vector<PixelPoint>& px) {
  line.world_positions(pts);
  if (pts.size() < 2 || !(line.width() > 0)) return;
  // A loop of two points would only retrace its single segment, so it stays open.
  const bool closed = line.loop() && pts.size() >= 3;
  // Repeating the first point lets the length and gradient loops below treat the closing segment
  // like the others. The vector is the caller's scratch buffer, so the line itself is not changed.
  if (closed) pts.push_back(pts.front());
  px.resize(pts.size());
  double ppu_sum = 0;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    if (!v.project(pts[i], px[i])) return;
    ppu_sum += v.pixels_per_unit(pts[i]);
  }
  // The whole line gets one width, averaged over its points even when perspective scales them
  // differently: width 0.1 with 60 and 40 pixels per unit gives 5 pixels. In a closed loop the
  // repeated first point counts twice.
  const double width = line.width() * ppu_sum / static_cast<double>(pts.size());
  if (!(width > 0)) return;
  const Color c0 = line.start_color(), c1 = line.end_color();
  if (c0 == c1) {
    const std::uint32_t mark = b.path_mark();
    b.move(px[0]);
    // Leaves out the repeated point, since Close draws that last side and gives it a proper join.
    // A triangle has 4 entries in px: a move to 0, lines to 1 and 2, then the close.
    const std::size_t last = closed ? px.size() - 1 : px.size();
    for (std::size_t i = 1; i < last; ++i) b.line(px[i]);
    if (closed) b.close();
    b.stroke(mark, c0, width, true, &line);
    return;
  }
  // A colour running from start to end along the length: one gradient per segment.
  FramePlan& p = b.plan();
  const auto first = static_cast<std::uint32_t>(p.segments.size());
  double at = 0;
  double total = 0;
  for (std::size_t i = 1; i < pts.size(); ++i) total += (pts[i] - pts[i - 1]).length();
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
    const double next = at + static_cast<double>((pts[i + 1] - pts[i]).length());
    // Colour follows world length, not pixel length: segments of length 1 and 3 run from 0 to 0.25
    // and from 0.25 to 1. If the points all coincide, total is 0 and the start colour is used
    // throughout.
    const auto t0 = static_cast<float>(total > 0 ? at / total : 0);
    const auto t1 = static_cast<float>(total > 0 ? next / total : 0);
    p.segments.push_back({px[i], px[i + 1], lerp(c0, c1, t0), lerp(c0, c1, t1)});
    at = next;
  }
  // Built by hand because first and count index the segments array here, while Builder::push would
  // count path points.
  DrawItem d;
  d.kind = DrawItem::Kind::Gradient;
  d.first = first;
  d.count = static_cast<std::uint32_t>(p.segments.size()) - first;
  d.width = width;
  d.round = true;
  // Checking the two ends is enough, as the colours between them are blends of both.
  d.translucent = c0.a < 1 || c1.a < 1;
  d.source = &line;
  p.items.push_back(d);
}

void plan_label(Builder& b, const CameraView& v, const TextLabel& label) {
  if (label.text().empty()) return;
  const Vec3 pos = label.transform().position();
  PixelPoint q;
  if (!v.project(pos, q)) return;
  const double line_h = label.character_size() * v.pixels_per_unit(pos);
  // Drops text under half a pixel high or over the upper limit, and a NaN height as well. A
  // character size of 0.5 at 60 pixels per unit gives 30 pixels, which passes.
  if (!(line_h >= 0.5 && line_h <= 8192)) return;
  DrawItem& d = b.push(DrawItem::Kind::Text, b.path_mark(), label.color(), &label);
  d.x = q.x;
  d.y = q.y;
  // For text records width holds the line height in pixels.
  d.width = line_h;
  d.align = label.align() == TextAlign::Left    ? DrawItem::Align::Left
            : label.align() == TextAlign::Right ? DrawItem::Align::Right
                                                : DrawItem::Align::Center;
  d.text = b.text(label.text());
}

// [SECTION] Collider shapes

// The shapes of one collider, from the physics while the scene plays, else from its data.
void shapes_of(const Scene& scene, const Collider2D& c, std::vector<ColliderShape>& out) {
  if (scene.is_playing()) {
    scene.physics().collider_shapes(c, out);
  } else {
    collider_shapes_from_data(c, out);
  }
}

// The colliders that display settings show: polygons and circles filled (or outlined), edges as
// bands (or lines), all of one display in one fill and one stroke, so that the pieces of a split
// polygon or a chain of segments do not darken where they overlap.
void plan_displays(Builder& b, const CameraView& v, const Scene& scene,
                   const std::vector<const ColliderDisplay*>& displays,
                   std::vector<const Collider2D*>& colliders, std::vector<ColliderShape>& shapes) {
  Vec3 pts[kCircleSegments];
  for (const ColliderDisplay* d : displays) {
    if (!d->display_shown()) continue;
    const bool filled = d->display_filled();
    const Color color = d->display_color();
    d->shown_colliders(colliders);
    // Areas first (a fill, or an outline of each piece), then the segments.
    std::uint32_t mark = b.path_mark();
    for (const Collider2D* c : colliders) {
      shapes_of(scene, *c, shapes);
      for (const ColliderShape& s : shapes) {
        if (s.kind == ColliderShape::Kind::Polygon) {
          for (int i = 0; i < s.count; ++i) pts[i] = {s.points[i].x, s.points[i].y, s.depth};
          // The result can be ignored: a piece that cannot be projected adds nothing, and the
          // other pieces still share the record.
          b.shown_polygon(v, pts, s.count);
        } else if (s.kind == ColliderShape::Kind::Circle) {
          for (int i = 0; i < kCircleSegments; ++i) {
            const float a = 2 * kPi * static_cast<float>(i) / kCircleSegments;
            pts[i] = {s.points[0].x + s.radius * std::cos(a),
                      s.points[0].y + s.radius * std::sin(a), s.depth};
          }
          b.shown_polygon(v, pts, kCircleSegments);
        }
      }
    }
    // push would add an empty fill if no area was gathered, hence this test.
    if (b.path_mark() != mark) {
      if (filled) {
        b.push(DrawItem::Kind::Fill, mark, color, d);
      } else {
        b.stroke(mark, color, kDisplayLineWidth, true, d);
      }
    }
    // A segment that starts where the one before it ended (the pieces of a chain, a spiral, an
    // arc's rim) continues the same sub-path: the round join covers what the two round caps
    // would, and the stroker builds one outline instead of one per segment.
    mark = b.path_mark();
    // Goes over the same colliders again so that segments get their own stretch of path. A record
    // takes everything from its mark to the end of the path, so gathering both in one pass would
    // mix segments into the fill.
    for (const Collider2D* c : colliders) {
      shapes_of(scene, *c, shapes);
      // Starts afresh for each collider, so that two colliders whose ends happen to touch are not
      // joined.
      bool open = false;
      PixelPoint last{};
      for (const ColliderShape& s : shapes) {
        if (s.kind != ColliderShape::Kind::Segment) continue;
        PixelPoint a, e;
        if (!v.project(v.into_view({s.points[0].x, s.points[0].y, s.depth}), a) ||
            !v.project(v.into_view({s.points[1].x, s.points[1].y, s.depth}), e)) {
          open = false;
          continue;
        }
        // Exact comparison works because an end point shared at the same depth goes through the
        // same arithmetic twice. Segments A-B, B-C and D-E give move A, line B, line C, move D,
        // line E; a segment dropped above also forces a new move.
        if (!open || a.x != last.x || a.y != last.y) b.move(a);
        b.line(e);
        last = e;
        open = true;
      }
    }
    b.stroke(mark, color, filled ? kDisplayBandWidth : kDisplayLineWidth, true, d);
  }
}

void plan_collider_outlines(Builder& b, const CameraView& v,
                            const std::vector<ColliderShape>& shapes) {
  // A polygon's or segment's points are copied here, so count must not exceed 8.
  Vec3 pts[8];
  for (const ColliderShape& s : shapes) {
    Color color = s.trigger ? kTriggerOutline : kSolidOutline;
    // Sleeping dynamic bodies are drawn at 60 per cent brightness; a solid outline's green of 1.0
    // becomes 0.6. Static and kinematic ones keep their full colour.
    if (s.body_type == BodyType::Dynamic && !s.awake) {
      color = {color.r * 0.6f, color.g * 0.6f, color.b * 0.6f, 1};
    }
    switch (s.kind) {
      case ColliderShape::Kind::Circle: {
        // Moves the centre into the depth range first, so that a circle facing the camera is built
        // entirely at a visible depth.
        const Vec3 centre = v.into_view(at_depth(s.points[0], s.depth));
        b.circle(v, centre, s.radius, color, s.collider);
        // A spoke shows the body's turn.
        const Vec3 spoke[2] = {centre,
                               v.into_view(at_depth(s.points[0] + s.axis * s.radius, s.depth))};
        b.polyline(v, spoke, 2, false, color, s.collider);
        break;
      }
      case ColliderShape::Kind::Polygon:
      case ColliderShape::Kind::Segment:
        for (int i = 0; i < s.count; ++i) pts[i] = v.into_view(at_depth(s.points[i], s.depth));
        b.polyline(v, pts, static_cast<std::size_t>(s.count),
                   s.kind == ColliderShape::Kind::Polygon, color, s.collider);
        break;
    }
  }
}

// [SECTION] Screen-space UI

// A rounded box with its label, in screen pixels mapped to the image (the same stretch as the
// cameras). Lighter while pressed; dimmed (greyer and half transparent) when not interactable.
void plan_button(Builder& b, const UIButton& button, double sx, double sy, double screen_h) {
  const Rect r = button.screen_rect();
  if (!(r.width > 0 && r.height > 0)) return;
  const double x = r.x * sx, w = r.width * sx;
  // The button's upper screen edge becomes the top in the image: with screen_h 600, r.y 20, height
  // 40 and sy 1, y is 540.
  const double y = (screen_h - r.y - r.height) * sy, h = r.height * sy;
  // The positive form refuses NaN and infinite sizes along with those under a pixel or too large.
  if (!(w >= 1 && h >= 1 && w <= 65536 && h <= 65536)) return;
  Color fill = button.color();
  Color text = button.label_color();
  if (!button.interactable()) {
    const auto dim = [](Color c) {
      const float grey = (c.r + c.g + c.b) / 3;
      // Moves each channel 60 per cent of the way to their mean and halves alpha: opaque red (1,
      // 0, 0) becomes about (0.6, 0.2, 0.2) at alpha 0.5.
      return Color{lerp(c.r, grey, 0.6f), lerp(c.g, grey, 0.6f), lerp(c.b, grey, 0.6f), c.a * 0.5f};
    };
    fill = dim(fill);
    text = dim(text);
  } else if (button.is_pressed()) {
    // The white takes the fill's own alpha, so pressing lightens the button without changing how
    // transparent it is.
    fill = lerp(fill, Color{1, 1, 1, fill.a}, 0.3f);
  }
  DrawItem& d = b.push(DrawItem::Kind::Button, b.path_mark(), fill, &button);
  d.label_color = text;
  d.x = x;
  d.y = y;
  d.w = w;
  d.h = h;
  // The corner radius is 8 screen pixels scaled to the image, held to half the shorter side so
  // that opposite corners cannot overlap: a 100 by 10 box gets at most 5.
  d.width = std::min({8.0 * std::sqrt(sx * sy), w * 0.5, h * 0.5});
  d.text = b.text(button.label());
}

}  // namespace

// [SECTION] The plan

void plan_frame(const Scene& scene, int image_w, int image_h, const PlanOptions& options,
                FramePlan& plan) {
  plan.image_w = image_w;
  plan.image_h = image_h;
  plan.background = scene.background();
  plan.asset_folder = scene.asset_folder();
  // The vectors are cleared and not replaced, which keeps their storage for the next frame. The
  // strings in texts are left in place and only their count is reset.
  plan.views.clear();
  plan.layers.clear();
  plan.items.clear();
  plan.path.clear();
  plan.segments.clear();
  plan.text_count = 0;
  plan.renderers.clear();
  plan.displays.clear();
  plan.buttons.clear();
  plan.frame_label = options.frame_label;
  plan.overlay_text = options.overlay_text;
  // Guards the divisions by the screen size here and in the view builders. Without a screen no
  // cameras or buttons are gathered and no free view is made, so the plan ends up with no layers.
  const bool has_screen = scene.screen_width() > 0 && scene.screen_height() > 0;
  plan.screen_height = scene.screen_height();
  plan.screen_to_image_x = has_screen ? static_cast<double>(image_w) / scene.screen_width() : 1;
  plan.screen_to_image_y = has_screen ? static_cast<double>(image_h) / scene.screen_height() : 1;

  std::vector<const Camera*> cameras;
  std::vector<const BoxCollider*> boxes;
  for (const Component* c : scene.components()) {
    if (!is_drawn(*c)) continue;
    if (has_screen) {
      if (const auto* cam = dynamic_cast<const Camera*>(c)) cameras.push_back(cam);
      if (const auto* button = dynamic_cast<const UIButton*>(c)) plan.buttons.push_back(button);
    }
    if (const auto* r = dynamic_cast<const SortedRenderer*>(c)) plan.renderers.push_back(r);
    if (const auto* d = dynamic_cast<const ColliderDisplay*>(c)) plan.displays.push_back(d);
    if (options.colliders) {
      if (const auto* box = dynamic_cast<const BoxCollider*>(c)) boxes.push_back(box);
    }
  }
  // Cameras of lower depth come first and their layers are added first; equal depths keep the
  // scene's component order.
  std::stable_sort(cameras.begin(), cameras.end(),
                   [](const Camera* a, const Camera* b) { return a->depth() < b->depth(); });
  for (const Camera* cam : cameras) {
    CameraView v;
    if (make_camera_view(*cam, scene, image_w, image_h, v)) plan.views.push_back(v);
  }
  if (options.free_view && has_screen) {
    // The free view replaces the cameras' views. They are cleared before it is built, so a refused
    // centre or scale leaves no views at all.
    plan.views.clear();
    CameraView v;
    if (make_free_view(scene, image_w, image_h, options.view_center, options.view_pixels_per_unit,
                       v)) {
      plan.views.push_back(v);
    }
  }
  // Each renderer's keys are read once: a sort compares them many times.
  struct Keyed {
    const SortedRenderer* renderer;
    int layer;
    int order;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(plan.renderers.size());
  for (const SortedRenderer* r : plan.renderers) {
    keyed.push_back({r, r->sorting_layer_value(), r->sorting_order()});
  }
  // Sorts by layer, then by order within the layer. Being stable, it keeps ties in component
  // order, so equal renderers do not swap places from frame to frame.
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    return a.layer != b.layer ? a.layer < b.layer : a.order < b.order;
  });
  for (std::size_t i = 0; i < keyed.size(); ++i) plan.renderers[i] = keyed[i].renderer;

  Builder b(plan);
  std::vector<Vec3> line_points;
  std::vector<PixelPoint> line_pixels;
  std::vector<const Collider2D*> shown;
  std::vector<ColliderShape> shapes;
  for (const CameraView& v : plan.views) {
    b.begin_layer(&v, true);
    for (const SortedRenderer* r : plan.renderers) {
      if (const auto* sprite = dynamic_cast<const SpriteRenderer*>(r)) {
        plan_sprite(b, v, *sprite);
      } else if (const auto* line = dynamic_cast<const LineRenderer*>(r)) {
        plan_line(b, v, *line, line_points, line_pixels);
      } else if (const auto* label = dynamic_cast<const TextLabel*>(r)) {
        plan_label(b, v, *label);
      }
    }
    // Planned after the whole renderer list, so displays come later in the layer whatever the
    // sorting layers say.
    plan_displays(b, v, scene, plan.displays, shown, shapes);
    b.end_layer();
  }

  // Buttons after every camera, in screen space and creation order, under the overlays.
  if (!plan.buttons.empty()) {
    b.begin_layer(nullptr, false);
    for (const UIButton* button : plan.buttons) {
      plan_button(b, *button, plan.screen_to_image_x, plan.screen_to_image_y, plan.screen_height);
    }
    b.end_layer();
  }

  // A second pass over the views, after the buttons, so that overlay layers follow every other
  // layer. The shapes and contacts are fetched once because they are the same for each view.
  if (options.gizmos || options.colliders || options.contacts) {
    std::vector<ColliderShape> outlines;
    std::vector<ContactMark> contacts;
    if (options.colliders) {
      if (scene.is_playing()) {
        scene.physics().collider_shapes(outlines);
      } else {
        for (const Component* c : scene.components()) {
          const auto* collider = dynamic_cast<const Collider2D*>(c);
          if (collider == nullptr) continue;
          // This call handles one collider at a time, so shapes serves as scratch and its contents
          // are gathered into outlines.
          collider_shapes_from_data(*collider, shapes);
          outlines.insert(outlines.end(), shapes.begin(), shapes.end());
        }
      }
    }
    if (options.contacts && scene.is_playing()) scene.physics().contact_marks(contacts);
    Vec3 corners[4];
    for (const CameraView& v : plan.views) {
      // The layer is added even if nothing lands in it, so gizmos coming and going do not change
      // the layer count that same_layout compares.
      b.begin_layer(&v, false);
      if (options.gizmos) {
        for (const GizmoShape& g : scene.gizmos().shapes()) {
          if (g.kind == GizmoShape::Kind::Line) {
            const Vec3 pts[2] = {g.a, g.b};
            b.polyline(v, pts, 2, false, g.color, nullptr);
          } else if (g.radius > 0 && std::isfinite(g.radius)) {
            b.circle(v, g.a, g.radius, g.color, nullptr);
          }
        }
      }
      if (options.colliders) {
        plan_collider_outlines(b, v, outlines);
        // 3D box colliders are data only (the physics is 2D): their x-y faces in a colour of
        // their own.
        for (const BoxCollider* box : boxes) {
          box->world_outline(corners);
          b.polyline(v, corners, 4, true, kBoxFace, box);
        }
      }
      // Needs no option test: the list stays empty unless contacts were asked for and the scene is
      // playing.
      for (const ContactMark& c : contacts) {
        PixelPoint q;
        // A contact mark is placed at world depth 0, so a view whose depth range leaves out that
        // plane shows no dots.
        if (!v.project(at_depth(c.point, 0), q)) continue;
        DrawItem& d = b.push(DrawItem::Kind::Dot, b.path_mark(), kContactDot, nullptr);
        d.x = q.x;
        d.y = q.y;
        d.width = kContactDotRadius;
      }
      b.end_layer();
    }
  }
}

// [SECTION] What changed since another plan

namespace {

// Hash of a value that compares equal to another exactly when their bits match, but for 0 and
// -0, which compare (and draw) alike.
std::uint64_t bits_of(double v) {
  // Assigning positive zero drops the sign of -0, which keeps the hash in step with same_record,
  // where the two are equal.
  if (v == 0) v = 0;
  std::uint64_t u;
  std::memcpy(&u, &v, sizeof u);
  return u;
}

// The shifted copies of h make the result depend on order, so records with two fields swapped,
// such as x and y, will generally hash differently.
std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  return h;
}

std::uint64_t mix_color(std::uint64_t h, const Color& c) {
  return mix(mix(mix(mix(h, bits_of(c.r)), bits_of(c.g)), bits_of(c.b)), bits_of(c.a));
}

bool uses_text(DrawItem::Kind k) {
  return k == DrawItem::Kind::Text || k == DrawItem::Kind::Button || k == DrawItem::Kind::Image;
}
// record_hash and same_record both go by this and uses_text, so a new kind must be sorted here for
// its contents to be compared at all.
bool uses_path(DrawItem::Kind k) {
  return k == DrawItem::Kind::Fill || k == DrawItem::Kind::Stroke || k == DrawItem::Kind::Image;
}

// Equal records (same_record) hash alike.
std::uint64_t record_hash(const FramePlan& p, const DrawItem& d) {
  // The positions first and text and the source pointer are left out on purpose of matching: the
  // same content may sit elsewhere in another plan's arrays, and same_record ignores them too.
  std::uint64_t h = static_cast<std::uint64_t>(d.kind) << 8 |
                    static_cast<std::uint64_t>(d.align) << 4 | std::uint64_t{d.round} << 1 |
                    std::uint64_t{d.translucent};
  h = mix(h, d.count);
  h = mix_color(mix_color(h, d.color), d.label_color);
  for (double v : {d.width, d.x, d.y, d.w, d.h}) h = mix(h, bits_of(v));
  if (uses_text(d.kind)) h = mix(h, std::hash<std::string>{}(p.text_of(d)));
  if (uses_path(d.kind)) {
    for (std::uint32_t i = d.first; i < d.first + d.count; ++i) {
      const PathPoint& q = p.path[i];
      h = mix(mix(mix(h, bits_of(q.x)), bits_of(q.y)), static_cast<std::uint64_t>(q.op));
    }
  } else if (d.kind == DrawItem::Kind::Gradient) {
    for (std::uint32_t i = d.first; i < d.first + d.count; ++i) {
      const GradientSegment& s = p.segments[i];
      h = mix(mix(mix(mix(h, bits_of(s.a.x)), bits_of(s.a.y)), bits_of(s.b.x)), bits_of(s.b.y));
      h = mix_color(mix_color(h, s.color_a), s.color_b);
    }
  }
  return h;
}

// Myers' difference of two runs of records: the longest run of matches in order, found in
// O((n + m) d) for d differences; beyond kMaxEdits differences the rest stays unmatched (the
// rasteriser then redraws most of the image anyway).
class RecordDiff {
 public:
  static constexpr int kMaxEdits = 256;

  void run(const FramePlan& before, const PlanLayer& la, const FramePlan& after,
           const PlanLayer& lb, std::vector<std::int32_t>& matches) {
    const std::uint32_t n0 = la.count, m0 = lb.count;
    ha_.resize(n0);
    hb_.resize(m0);
    // Hashing up front makes most later comparisons a single integer test. eq still confirms equal
    // hashes with same_record, so a collision cannot produce a false match.
    for (std::uint32_t i = 0; i < n0; ++i) ha_[i] = record_hash(before, before.items[la.first + i]);
    for (std::uint32_t j = 0; j < m0; ++j) hb_[j] = record_hash(after, after.items[lb.first + j]);
    const auto eq = [&](std::uint32_t i, std::uint32_t j) {
      return ha_[i] == hb_[j] &&
             same_record(before, before.items[la.first + i], after, after.items[lb.first + j]);
    };
    const auto match = [&](std::uint32_t i, std::uint32_t j) {
      matches[lb.first + j] = static_cast<std::int32_t>(la.first + i);
    };
    // The same start and the same end first: most frames change a few records in between.
    std::uint32_t start = 0;
    while (start < n0 && start < m0 && eq(start, start)) match(start, start), ++start;
    std::uint32_t end_a = n0, end_b = m0;
    // Stopping at start keeps a record from being matched twice. For A B C against A B B C the
    // prefix takes A B and the suffix C, leaving n = 0 and m = 1, so the inserted B stays
    // unmatched.
    while (end_a > start && end_b > start && eq(end_a - 1, end_b - 1)) {
      --end_a, --end_b;
      match(end_a, end_b);
    }
    const int n = static_cast<int>(end_a - start), m = static_cast<int>(end_b - start);
    if (n == 0 || m == 0) return;
    const int max_d = std::min(kMaxEdits, n + m);
    // Shifts diagonal k, which may be as low as -max_d, to a valid index with a spare entry at
    // both ends. Round 0 reads the zero at diagonal 1 as its starting x.
    const int offset = max_d + 1;
    v_.assign(static_cast<std::size_t>(2 * offset + 1), 0);
    trace_.clear();
    int found = -1;
    for (int d = 0; d <= max_d && found < 0; ++d) {
      // Saves the state before round d changes it, which is what the walk back needs to repeat the
      // round's choices.
      trace_.insert(trace_.end(), v_.begin(), v_.end());
      // After d edits only diagonals with the parity of d can be reached. The neighbours read here
      // have the other parity, so they still hold the previous round's values.
      for (int k = -d; k <= d; k += 2) {
        int x;
        // x counts records used from before and y those from after. Coming from diagonal k + 1
        // skips a record of after and keeps x; coming from k - 1 skips one of before. The
        // neighbour that got further wins.
        if (k == -d || (k != d && v_[offset + k - 1] < v_[offset + k + 1])) {
          x = v_[offset + k + 1];
        } else {
          x = v_[offset + k - 1] + 1;
        }
        int y = x - k;
        while (x < n && y < m &&
               eq(start + static_cast<std::uint32_t>(x), start + static_cast<std::uint32_t>(y))) {
          ++x, ++y;
        }
        v_[offset + k] = x;
        if (x >= n && y >= m) {
          found = d;
          break;
        }
      }
    }
    // Too many differences: the middle keeps its -1 entries, while the matches made at the start
    // and end stand.
    if (found < 0) return;
    const std::size_t width = v_.size();
    int x = n, y = m;
    // Walks back from the end, picking the same neighbour as the forward pass did. For A B against
    // B C, two edits are found; round 2 undoes the skipped C, round 1 matches B (before 1, after
    // 0) and then undoes the skipped A.
    for (int d = found; d >= 0; --d) {
      const int* v = &trace_[static_cast<std::size_t>(d) * width];
      const int k = x - y;
      const int prev_k =
          (k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1])) ? k + 1 : k - 1;
      const int prev_x = v[offset + prev_k];
      const int prev_y = prev_x - prev_k;
      // Steps along the diagonal are the matches. In round 0 the zeroed snapshot gives prev_x 0
      // and prev_y -1, so the loop runs down to the start.
      while (x > prev_x && y > prev_y) {
        --x, --y;
        match(start + static_cast<std::uint32_t>(x), start + static_cast<std::uint32_t>(y));
      }
      x = prev_x;
      y = prev_y;
    }
  }

 private:
  std::vector<std::uint64_t> ha_, hb_;
  std::vector<int> v_, trace_;
};

}  // namespace

bool same_record(const FramePlan& pa, const DrawItem& a, const FramePlan& pb, const DrawItem& b) {
  // Equal kinds and counts are settled first, since the loops below index both plans with a's
  // count. Float fields are compared exactly, so the slightest movement makes a record differ.
  if (a.kind != b.kind || a.count != b.count || !(a.color == b.color) ||
      !(a.label_color == b.label_color) || a.width != b.width || a.x != b.x || a.y != b.y ||
      a.w != b.w || a.h != b.h || a.align != b.align || a.round != b.round ||
      a.translucent != b.translucent) {
    return false;
  }
  if (uses_text(a.kind) && pa.text_of(a) != pb.text_of(b)) return false;
  if (uses_path(a.kind)) {
    for (std::uint32_t i = 0; i < a.count; ++i) {
      const PathPoint& p = pa.path[a.first + i];
      const PathPoint& q = pb.path[b.first + i];
      if (p.op != q.op || p.x != q.x || p.y != q.y) return false;
    }
  } else if (a.kind == DrawItem::Kind::Gradient) {
    for (std::uint32_t i = 0; i < a.count; ++i) {
      const GradientSegment& p = pa.segments[a.first + i];
      const GradientSegment& q = pb.segments[b.first + i];
      if (p.a.x != q.a.x || p.a.y != q.a.y || p.b.x != q.b.x || p.b.y != q.b.y ||
          !(p.color_a == q.color_a) || !(p.color_b == q.color_b)) {
        return false;
      }
    }
  }
  return true;
}

// Tells whether layers can be compared pair by pair. The number of records in a layer is left out,
// as finding added and removed records is the job of RecordDiff.
bool same_layout(const FramePlan& a, const FramePlan& b) {
  if (a.image_w != b.image_w || a.image_h != b.image_h || !(a.background == b.background) ||
      a.asset_folder != b.asset_folder || a.layers.size() != b.layers.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.layers.size(); ++i) {
    const PlanLayer& x = a.layers[i];
    const PlanLayer& y = b.layers[i];
    if (x.clip != y.clip || x.background != y.background) return false;
    // The box is compared only for clipped layers, because begin_layer does not set it for the
    // others.
    if (x.clip && (x.x0 != y.x0 || x.y0 != y.y0 || x.x1 != y.x1 || x.y1 != y.y1)) return false;
  }
  return true;
}

bool match_records(const FramePlan& before, const FramePlan& after,
                   std::vector<std::int32_t>& matches) {
  // Fills in -1 before the layout test, so a false result also means that no record is matched.
  // Other values are indices into before.items.
  matches.assign(after.items.size(), -1);
  if (!same_layout(before, after)) return false;
  // One object serves all layers so that its buffers are reused. Layers are paired by index, so a
  // record that moves to another layer counts as unmatched.
  RecordDiff diff;
  for (std::size_t i = 0; i < after.layers.size(); ++i) {
    diff.run(before, before.layers[i], after, after.layers[i], matches);
  }
  return true;
}

void plan_scene(Scene& scene, int image_w, int image_h, const PlanOptions& options,
                FramePlan& plan) {
  // Must come before plan_frame, which takes a const scene and only reads the gizmo shapes already
  // stored there.
  if (options.gizmos) scene.draw_gizmos();
  plan_frame(scene, image_w, image_h, options, plan);
}

}  // namespace p2d
