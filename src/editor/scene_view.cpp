#include "editor/scene_view.h"

#include "platform/io/value_codecs.h"
#include "platform/physics/collider_2d.h"
#include "platform/render/camera.h"
#include "platform/render/line_renderer.h"
#include "platform/render/sprite_renderer.h"

#include <algorithm>
#include <cmath>

namespace p2d::editor {

namespace {

constexpr double kMinPixelsPerUnit = 1e-3;
constexpr double kMaxPixelsPerUnit = 1e5;

// Screen pixels per unit of a view that shows about ten units of height on the screen.
double default_ppu(const Scene& scene) { return scene.screen_height() / 10.0; }

double distance_to_segment(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 ab = b - a;
  const float len2 = ab.length_squared();
  const float t = len2 > 0 ? clamp(dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
  return (p - (a + ab * t)).length();
}

bool part_holds(const ShapePart& part, Vec2 p) {
  switch (part.kind) {
    case ShapePart::Kind::Circle:
      return (p - part.v[0]).length() <= part.radius;
    case ShapePart::Kind::Edge:
      return distance_to_segment(p, part.v[0], part.v[1]) <= 0.1;
    case ShapePart::Kind::Polygon: {
      // Convex and counter-clockwise: inside every edge.
      for (int i = 0; i < part.count; ++i) {
        const Vec2 a = part.v[i], b = part.v[(i + 1) % part.count];
        if (cross(b - a, p - a) < 0) return false;
      }
      return part.count >= 3;
    }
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
  const CameraView v = view(scene);
  // The centre of the picture and its scale, as the game's view shows them.
  center_ = unproject(v, {scene.screen_width() * 0.5 * v.sx, scene.screen_height() * 0.5 * v.sy});
  ppu_ = v.ortho_ppu > 0 && std::isfinite(v.ortho_ppu) ? v.ortho_ppu : default_ppu(scene);
  free_ = true;
}

void SceneView::pan(const Scene& scene, double dx, double dy) {
  make_free(scene);
  const CameraView v = view(scene);
  center_.x -= static_cast<float>(dx / v.sx / ppu_);
  center_.y += static_cast<float>(dy / v.sy / ppu_);
}

void SceneView::zoom(const Scene& scene, double factor, PixelPoint about) {
  if (!(factor > 0) || !std::isfinite(factor)) return;
  make_free(scene);
  const Vec2 before = to_world(scene, about);
  ppu_ = std::clamp(ppu_ * factor, kMinPixelsPerUnit, kMaxPixelsPerUnit);
  const Vec2 after = to_world(scene, about);
  // The world point under the pointer stays under it.
  center_ = center_ + (before - after);
}

SceneObject* pick(const Scene& scene, Vec2 world, float reach) {
  FramePlan plan;
  plan_frame(scene, scene.screen_width(), scene.screen_height(), plan);
  for (auto it = plan.renderers.rbegin(); it != plan.renderers.rend(); ++it) {
    const SortedRenderer* r = *it;
    const Transform& t = r->transform();
    if (const auto* sprite = dynamic_cast<const SpriteRenderer*>(r)) {
      const Vec3 local = t.inverse_transform_point(Vec3(world, t.position().z));
      if (std::fabs(local.x) <= sprite->size().x * 0.5f &&
          std::fabs(local.y) <= sprite->size().y * 0.5f) {
        return &r->object();
      }
    } else if (const auto* line = dynamic_cast<const LineRenderer*>(r)) {
      std::vector<Vec3> points;
      line->world_positions(points);
      for (std::size_t i = 1; i < points.size(); ++i) {
        if (distance_to_segment(world, points[i - 1].xy(), points[i].xy()) <=
            std::max(line->width() * 0.5f, reach)) {
          return &r->object();
        }
      }
    }
  }
  std::vector<ShapePart> parts;
  std::string problem;
  const auto& comps = scene.components();
  for (auto it = comps.rbegin(); it != comps.rend(); ++it) {
    const auto* c = dynamic_cast<const Collider2D*>(*it);
    if (c == nullptr || !is_drawn(*c) || !c->object().saved()) continue;
    const Transform& t = c->transform();
    // The shape from the collider's data, in world coordinates: it need not be in the physics
    // while the scene is edited.
    const ShapeFrame frame =
        ShapeFrame::of([&](Vec2 p) { return t.transform_point(Vec3(p, 0)).xy(); });
    if (!c->usable_parts(frame, parts, problem)) continue;
    for (const ShapePart& part : parts) {
      if (part_holds(part, world)) return &c->object();
    }
  }
  const std::vector<SceneObject*> objects = scene.objects();
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
    SceneObject* o = *it;
    if (o->saved() && o->active_in_hierarchy() &&
        (o->transform().position().xy() - world).length() <= reach) {
      return o;
    }
  }
  return nullptr;
}

Vec2 rotate_handle(const SceneObject& object, float length) {
  const Transform& t = object.transform();
  Vec2 right = t.right().xy();
  if (right.length_squared() == 0) right = {1, 0};
  return t.position().xy() + right.normalized() * length;
}

EditResult move_selected_to(EditModel& model, Vec2 world, bool continue_drag) {
  SceneObject* o = model.selected();
  if (o == nullptr) return EditResult::refused("no object is selected");
  if (!is_finite(world)) return EditResult::refused("the pointer is not at a finite point");
  const Vec3 at(world, o->transform().position().z);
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
  if (!is_finite(d) || d.length_squared() == 0) return {};
  const float world_angle = std::atan2(d.y, d.x) * kRadToDeg;
  const float parent_angle = o->parent() ? o->parent()->transform().euler_degrees().z : 0.0f;
  // To a ten-thousandth of a degree, as the writer writes rotations.
  float z = world_angle - parent_angle;
  z = static_cast<float>(std::round(z * 1e4) / 1e4);
  const Vec3 e = o->transform().local_euler_degrees();
  const nlohmann::json value =
      e.x == 0 && e.y == 0 ? nlohmann::json(tidy(z))
                           : nlohmann::json::array({tidy(e.x), tidy(e.y), tidy(z)});
  return model.set_field(kObjectKeys, "rotation", value, continue_drag);
}

}  // namespace p2d::editor
