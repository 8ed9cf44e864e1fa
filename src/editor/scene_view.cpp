/*
 * Maps between image pixels and the world for the editor's scene picture, finds the object under a
 * pixel, and turns pointer positions into position and rotation edits. SceneView::view gives the
 * projection that pan, zoom and to_world share: the game's view until make_free copies that
 * picture's centre and scale into center_ and ppu_, then a view built from those two. pick reads a
 * finished frame plan from the top record down and falls back to object positions. The edits turn
 * a world goal into a value relative to the parent and hand it to EditModel::set_field.
 */
#include "editor/scene_view.h"

#include "platform/core/float_math.h"
#include "platform/io/value_codecs.h"
#include "platform/render/camera.h"

#include <algorithm>
#include <cmath>

namespace p2d::editor {

namespace {

constexpr double kMinPixelsPerUnit = 1e-3;
constexpr double kMaxPixelsPerUnit = 1e5;

// Screen pixels per unit of a view that shows about ten units of height on the screen.
double default_ppu(const Scene& scene) { return scene.screen_height() / 10.0; }

// Projects p onto the line through a and b and clamps to the segment; a segment of no length gives
// the distance to a. With a (0,0), b (4,0) and p (5,3), t is 20/16, clamped to 1, and the distance
// is that of (1,3).
double distance_to_segment(PixelPoint p, PixelPoint a, PixelPoint b) {
  const double abx = b.x - a.x, aby = b.y - a.y;
  const double len2 = abx * abx + aby * aby;
  const double t =
      len2 > 0 ? std::clamp(((p.x - a.x) * abx + (p.y - a.y) * aby) / len2, 0.0, 1.0) : 0;
  return std::hypot(p.x - (a.x + abx * t), p.y - (a.y + aby * t));
}

// The winding number of the item's path about the pixel, each sub-path closed (with
// `closed_only`, only the sub-paths that the path closes itself).
int winding(const FramePlan& plan, const DrawItem& item, PixelPoint p, bool closed_only) {
  int w = 0;
  const std::size_t end = static_cast<std::size_t>(item.first) + item.count;
  std::size_t i = item.first;
  while (i < end) {
    std::size_t j = i + 1;
    while (j < end && plan.path[j].op == PathOp::Line) ++j;
    const bool closed = j < end && plan.path[j].op == PathOp::Close;
    if (closed || !closed_only) {
      for (std::size_t k = i; k < j; ++k) {
        const PathPoint& a = plan.path[k];
        const PathPoint& b = plan.path[k + 1 < j ? k + 1 : i];
        const double side = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
        // Half-open in y: an edge counts from its lower end up to but not including its upper one,
        // so a corner level with the pixel is not counted twice where two edges pass through it,
        // and a horizontal edge never counts.
        if (a.y <= p.y) {
          if (b.y > p.y && side > 0) ++w;
        } else if (b.y <= p.y && side < 0) {
          --w;
        }
      }
    }
    // A Close record belongs to the sub-path just read and is stepped over; any other record
    // begins the next one.
    i = closed ? j + 1 : j;
  }
  return w;
}

// Whether a record of the plan covers the pixel: inside a filled path or an image (non-zero
// winding), within half the width of a stroke (and at least `reach`), on a dot or a button.
bool item_holds(const FramePlan& plan, const DrawItem& item, PixelPoint p, double reach) {
  switch (item.kind) {
    case DrawItem::Kind::Fill:
    case DrawItem::Kind::Image:
      return winding(plan, item, p, false) != 0;
    case DrawItem::Kind::Stroke: {
      const double near = std::max(item.width * 0.5, reach);
      const std::size_t end = static_cast<std::size_t>(item.first) + item.count;
      std::size_t start = item.first;
      for (std::size_t i = item.first; i < end; ++i) {
        const PathPoint& q = plan.path[i];
        // The start of the current sub-path is kept because a Close record stands for the edge
        // from the previous point back to it.
        if (q.op == PathOp::Move) start = i;
        const PathPoint* prev = i > item.first ? &plan.path[i - 1] : nullptr;
        if (q.op == PathOp::Line && prev != nullptr &&
            distance_to_segment(p, {prev->x, prev->y}, {q.x, q.y}) <= near) {
          return true;
        }
        if (q.op == PathOp::Close && prev != nullptr &&
            distance_to_segment(p, {prev->x, prev->y}, {plan.path[start].x, plan.path[start].y}) <=
                near) {
          return true;
        }
      }
      // Inside a closed outline (a collider's) counts as on it.
      return winding(plan, item, p, true) != 0;
    }
    case DrawItem::Kind::Gradient:
      for (std::uint32_t i = item.first; i < item.first + item.count; ++i) {
        const GradientSegment& g = plan.segments[i];
        if (distance_to_segment(p, g.a, g.b) <= std::max(item.width * 0.5, reach)) return true;
      }
      return false;
    case DrawItem::Kind::Dot:
      return std::hypot(p.x - item.x, p.y - item.y) <= item.width + reach;
    case DrawItem::Kind::Button:
      return p.x >= item.x && p.x <= item.x + item.w && p.y >= item.y && p.y <= item.y + item.h;
    case DrawItem::Kind::Text:
      return false;
  }
  return false;
}

}  // namespace

CameraView SceneView::view(const Scene& scene) const {
  CameraView v;
  const int w = scene.screen_width(), h = scene.screen_height();
  if (!free_) {
    const Camera* cam = scene.main_camera();
    if (cam != nullptr && cam->orthographic() && make_camera_view(*cam, scene, w, h, v)) return v;
    // A perspective camera is shown through the free view of its picture at z = 0.
    if (cam != nullptr && make_camera_view(*cam, scene, w, h, v)) {
      // At distance d a perspective picture spans 2 * d * tan_half_fov world units in height, so
      // 600 pixels at distance 10 with a tangent of 0.5 give 60 pixels per unit. A camera at z = 0
      // leaves ppu at 0 and the default scale is used.
      const double distance = std::fabs(cam->transform().position().z);
      const double ppu = distance > 0 ? v.rect.height / (2 * distance * v.tan_half_fov) : 0;
      if (make_free_view(scene, w, h, cam->transform().position().xy(),
                         ppu > 0 ? ppu : default_ppu(scene), v)) {
        return v;
      }
    }
    make_free_view(scene, w, h, {}, default_ppu(scene), v);
    return v;
  }
  make_free_view(scene, w, h, center_, ppu_, v);
  return v;
}

void SceneView::make_free(const Scene& scene) {
  if (free_) return;
  // free_ is still false here, so this reads the game's view; setting free_ first would read the
  // old center_ and ppu_ instead.
  const CameraView v = view(scene);
  // The centre of the picture and its scale, as the game's view shows them.
  center_ = unproject(v, {scene.screen_width() * 0.5 * v.sx, scene.screen_height() * 0.5 * v.sy});
  ppu_ = v.ortho_ppu > 0 && std::isfinite(v.ortho_ppu) ? v.ortho_ppu : default_ppu(scene);
  free_ = true;
}

void SceneView::pan(const Scene& scene, double dx, double dy) {
  make_free(scene);
  const CameraView v = view(scene);
  // Dragging the picture right moves the centre left, and the signs differ because image y runs
  // down while world y runs up. At 60 pixels per unit and a view scale of 1, a dx of 30 moves the
  // centre half a unit.
  center_.x -= static_cast<float>(dx / v.sx / ppu_);
  center_.y += static_cast<float>(dy / v.sy / ppu_);
}

void SceneView::zoom(const Scene& scene, double factor, PixelPoint about) {
  // Written as a negated test so that a NaN factor is turned away too.
  if (!(factor > 0) || !std::isfinite(factor)) return;
  make_free(scene);
  const Vec2 before = to_world(scene, about);
  ppu_ = std::clamp(ppu_ * factor, kMinPixelsPerUnit, kMaxPixelsPerUnit);
  const Vec2 after = to_world(scene, about);
  // The world point under the pointer stays under it.
  center_ = center_ + (before - after);
}

SceneObject* pick(const Scene& scene, const FramePlan& plan, PixelPoint pixel, double reach) {
  for (auto layer = plan.layers.rbegin(); layer != plan.layers.rend(); ++layer) {
    if (layer->clip && (pixel.x < layer->x0 || pixel.x > layer->x1 || pixel.y < layer->y0 ||
                        pixel.y > layer->y1)) {
      continue;
    }
    // The index is unsigned, so it is compared before it is lowered: first 0 and count 3 visit 2,
    // 1, 0 and stop without wrapping.
    for (std::uint32_t k = layer->first + layer->count; k-- > layer->first;) {
      const DrawItem& item = plan.items[k];
      // Records that came from no component, or from an object that is not saved, are passed over,
      // so the click reaches what lies beneath them.
      if (item.source == nullptr || !item.source->is_alive() || !item.source->object().saved()) {
        continue;
      }
      if (item_holds(plan, item, pixel, reach)) return &item.source->object();
    }
  }
  // Objects that draw nothing (an empty parent, a camera) are picked at their position.
  if (plan.views.empty()) return nullptr;
  const CameraView& view = plan.views.front();
  const std::vector<SceneObject*> objects = scene.objects();
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
    SceneObject* o = *it;
    PixelPoint at;
    if (o->saved() && o->active_in_hierarchy() && view.project(o->transform().position(), at) &&
        std::hypot(at.x - pixel.x, at.y - pixel.y) <= reach) {
      return o;
    }
  }
  return nullptr;
}

Vec2 rotate_handle(const SceneObject& object, float length) {
  const Transform& t = object.transform();
  Vec2 right = t.right().xy();
  // An axis pointing straight along z has no direction in the picture, so the handle falls back to
  // the world's x.
  if (right.length_squared() == 0) right = {1, 0};
  return t.position().xy() + right.normalized() * length;
}

EditResult move_selected_to(EditModel& model, Vec2 world, bool continue_drag) {
  SceneObject* o = model.selected();
  if (o == nullptr) return EditResult::refused("no object is selected");
  if (!is_finite(world)) return EditResult::refused("the pointer is not at a finite point");
  const Vec3 at(world, o->transform().position().z);
  // The position key is relative to the parent, so the world point first goes through the parent's
  // inverse transform.
  const Vec3 local = o->parent() ? o->parent()->transform().inverse_transform_point(at) : at;
  if (!is_finite(local)) return EditResult::refused("the position is beyond the floats");
  return model.set_field(kObjectKeys, "position",
                         nlohmann::json::array({tidy(local.x), tidy(local.y), tidy(local.z)}),
                         continue_drag);
}

EditResult turn_selected_towards(EditModel& model, Vec2 world, bool continue_drag) {
  SceneObject* o = model.selected();
  if (o == nullptr) return EditResult::refused("no object is selected");
  const Vec2 d = world - o->transform().position().xy();
  // A pointer exactly on the object gives no direction to turn to, so no edit is made.
  if (!is_finite(d) || d.length_squared() == 0) return {};
  const float world_angle = p2d::atan2(d.y, d.x) * kRadToDeg;
  const float parent_angle = o->parent() ? o->parent()->transform().euler_degrees().z : 0.0f;
  // To a ten-thousandth of a degree, as the writer writes rotations.
  float z = world_angle - parent_angle;
  z = static_cast<float>(std::round(z * 1e4) / 1e4);
  const Vec3 e = o->transform().local_euler_degrees();
  const nlohmann::json value = e.x == 0 && e.y == 0
                                   ? nlohmann::json(tidy(z))
                                   : nlohmann::json::array({tidy(e.x), tidy(e.y), tidy(z)});
  return model.set_field(kObjectKeys, "rotation", value, continue_drag);
}

}  // namespace p2d::editor
