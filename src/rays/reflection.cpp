#include "rays/reflection.h"

#include "platform/core/log.h"
#include "platform/physics/collider_2d.h"
#include "platform/scene/scene.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

namespace p2d::rays {

namespace {

// Where a reflected cast starts: just short of the surface, so that it leaves the mirror.
constexpr float kStopShort = 0.995f;
// Where the chamfer around a corner begins on the incoming segment and ends on the outgoing one.
constexpr float kChamferIn = 0.985f;
constexpr float kChamferOut = 0.005f;
// A right axis shorter than this in the x-y plane (a source turned edge-on in 3D) gives no
// direction to cast along.
constexpr float kMinDirection = 1e-6f;

}  // namespace

void _2D_Reflection::Activate() { active = true; }

void _2D_Reflection::Deactivate() { active = false; }

void _2D_Reflection::Set_Rays_Count(int count) {
  current_rays_count = std::clamp(count, 1, max_rays);
}

std::vector<RayHit2D> _2D_Reflection::Get_All_Active_Hits() {
  std::vector<RayHit2D> out;
  for (const RayHit2D& h : rhits_2d) {
    if (h.collider) out.push_back(h);
  }
  return out;
}

RayHit2D _2D_Reflection::Get_Current_Obstacle_Hit() { return current_obstacle; }

int _2D_Reflection::obstacle_layer_index() const {
  // The field is meant to hold one layer; for several the nearest integer to log2 of the mask
  // decides, which need not be a selected layer (8 and 9 give 768, log2 9.58, so layer 10).
  // Worked out on integers: log2 n rounds up from k = floor(log2 n) when n >= 2^k sqrt 2, that
  // is n^2 >= 2^(2k+1) (no value lies exactly halfway, sqrt 2 being irrational).
  const std::uint64_t n = obstacle_layers.bits;
  if (n == 0) return -1;
  const int k = static_cast<int>(std::bit_width(n)) - 1;
  return n * n >= (std::uint64_t{1} << (2 * k + 1)) ? k + 1 : k;
}

void _2D_Reflection::check_obstacle_mask() {
  const std::uint32_t bits = obstacle_layers.bits;
  if ((bits & (bits - 1)) == 0) return;  // none or one layer
  const int layer = obstacle_layer_index();
  warn_once("obstacle_layers holds several layers; only colliders on layer " +
            std::to_string(layer) + (obstacle_layers.contains(layer) ? "" : " (not one of them)") +
            " stop the ray, the others reflect it");
}

void _2D_Reflection::on_draw_gizmos(Gizmos& gizmos) {
  // Before start an unset ray_source means this object; after it, none means it was destroyed.
  const Transform& src = ray_source ? ray_source->transform() : transform();
  const Vec2 at = src.position().xy();
  const Vec2 aim = src.right().xy();
  if (is_finite(at) && is_finite(aim)) {
    gizmos.set_color(Color(1, 0.85f, 0.3f));
    gizmos.line(Vec3(at, 0), Vec3(at + aim * kAimLength, 0));
  }
  gizmos.set_color(Color(0.55f, 0.85f, 1));
  for (const RayHit2D& h : rhits_2d) {
    if (h.collider) gizmos.wire_circle(Vec3(h.point, 0), kHitGizmoRadius);
  }
  if (current_obstacle.collider) {
    gizmos.set_color(Color(1, 0.3f, 0.3f));
    gizmos.wire_circle(Vec3(current_obstacle.point, 0), kObstacleGizmoRadius);
  }
}

void _2D_Reflection::on_validate() {
  check_obstacle_mask();
  if (current_rays_count < 1 || current_rays_count > max_rays) {
    warn_once("current_rays_count " + std::to_string(current_rays_count) + " is outside 1 to " +
              std::to_string(max_rays));
  }
  if (object().get_component<LineRenderer>() == nullptr) {
    warn_once("has no LineRenderer on its object; the ray is traced but not drawn");
  }
}

void _2D_Reflection::warn_once(const std::string& text) {
  scene().log().once(LogLevel::Warning, this, object().path() + ": _2D_Reflection " + text);
}

const Transform& _2D_Reflection::source() {
  if (SceneObject* s = ray_source.get()) return s->transform();
  // Start puts this object in an unset ray_source, so none here means the source was destroyed.
  warn_once("ray_source was destroyed; the ray leaves from the tracer's own object");
  return transform();
}

void _2D_Reflection::on_start() {
  if (!ray_source) ray_source.reset(&object());
  const Transform& src = source();
  const Vec3 start = src.position();

  line_rend.reset(object().get_component<LineRenderer>());
  had_line_ = is_live(line_rend);
  if (LineRenderer* line = line_rend.get()) {
    line->set_use_world_space(false);
    // A collapsed line on the source until the first trace. The line is in local space now, so
    // the source's world position is converted: written as it is, the collapsed line (which the
    // round line caps still show as a dot) would sit wherever that position lands in the
    // tracer's space.
    const Vec3 collapsed = transform().inverse_transform_point(Vec3(start.xy(), 0));
    line->set_vertex_count(kStartVertexCount);
    for (int i = 0; i < kStartVertexCount; ++i) line->set_position(i, collapsed);
    line->set_sorting_layer_name(sorting_layer_name);
    line->set_sorting_order(sorting_order);
  } else {
    warn_once("has no LineRenderer on its object; the ray is traced but not drawn");
  }

  origin = start.xy();
  current_origin = origin;
  current_dir = src.right().xy();
  // Sized once: a path has the source and at most one point per cast.
  points.clear();
  points.reserve(static_cast<std::size_t>(max_rays) + 1);
  points.push_back(origin);
  local_points.clear();
  local_points.reserve(static_cast<std::size_t>(max_rays) + 1);
  rhits_2d.assign(static_cast<std::size_t>(max_rays), RayHit2D{});
  combined_mask = reflection_layers | obstacle_layers;
  check_obstacle_mask();
  if (activate_at_start) active = true;
}

void _2D_Reflection::on_fixed_step() {
  if (active) trace();
}

void _2D_Reflection::trace() {
  ++traces_;
  const Transform& src = source();
  current_origin = src.position().xy();
  current_dir = src.right().xy();
  points.clear();
  points.push_back(current_origin);

  // A source that is not finite, or turned so that its right axis has no x-y part, has nothing
  // to cast: the casts of this step all miss (the physics would otherwise log every step, or
  // report the colliders around the source as hits).
  const bool can_cast = is_finite(current_origin) && is_finite(current_dir) &&
                        current_dir.length_squared() > kMinDirection * kMinDirection;
  if (!can_cast) {
    warn_once(is_finite(current_origin) && is_finite(current_dir)
                  ? "ray_source's right axis lies along z; nothing is cast"
                  : "ray_source's position or rotation is not finite; nothing is cast");
  }
  if (current_rays_count > max_rays) {
    warn_once("current_rays_count " + std::to_string(current_rays_count) + " is above " +
              std::to_string(max_rays) + "; " + std::to_string(max_rays) + " casts are made");
  } else if (current_rays_count < 1) {
    warn_once("current_rays_count " + std::to_string(current_rays_count) +
              " is below 1; nothing is cast");
  }

  Physics& physics = scene().physics();
  bool tagged_hit = false;
  bool stopped = false;
  bool missed = !can_cast;
  int written = 0;  // slots written by this step
  // The count is read before every cast: a hook raised by a cast may change it.
  for (int i = 0; i < std::min(current_rays_count, max_rays); ++i) {
    RayHit2D& slot = rhits_2d[static_cast<std::size_t>(i)];
    // A miss leaves origin and direction as they are and raises no hook, so every remaining cast
    // of the step would repeat the same query and miss as well: their slots get the empty hit
    // without asking the physics again.
    slot = missed ? RayHit2D{}
                  : physics.raycast(current_origin, current_dir, kInfinity, combined_mask);
    written = i + 1;
    if (!slot) {
      missed = true;
      continue;
    }

    current_origin = lerp(current_origin, slot.point, kStopShort);
    points.push_back(current_origin);
    current_dir = reflect(current_dir, slot.normal);

    SceneObject& hit_object = slot.collider->object();
    // Read before the hooks run: a hook may destroy or change the object it was raised for.
    const int hit_layer = hit_object.layer();
    if (hit_object.compare_tag(Active_Objects_Tag)) {
      tagged_hit = true;
      current_active_object.reset(hit_object.get_component<_2D_Active_Object>());
      _2D_Active_Object* found = current_active_object.get();
      if (found == nullptr) {
        // The tag promises a _2D_Active_Object. Without one the hit still keeps the path
        // "touched" (no stop hook this step) but lights nothing, and an object already lit stays
        // lit: forgetting it here would raise its On_Raycast again when the ray comes back to
        // it without its stop in between.
        warn_once("hit '" + hit_object.path() + "', which has the tag \"" + Active_Objects_Tag +
                  "\" but no _2D_Active_Object; the ray lights nothing there");
      } else if (found != last_active_object.get()) {
        last_active_object.reset(found);
        found->_Invoke();
        if (!is_alive()) return;  // the hook destroyed the tracer
      }
    }
    if (hit_layer == obstacle_layer_index()) {
      current_obstacle = slot;
      stopped = true;
      break;
    }
  }
  if (!stopped) current_obstacle = RayHit2D{};
  // Slots past the last cast would still hold hits of earlier steps, which describe a path that
  // is no longer there; clearing them keeps Get_All_Active_Hits to the latest path.
  for (std::size_t i = static_cast<std::size_t>(written); i < rhits_2d.size(); ++i) {
    rhits_2d[i] = RayHit2D{};
  }

  if (!tagged_hit && last_active_object) {
    _2D_Active_Object* lit = last_active_object.get();
    last_active_object.reset();
    lit->_Invoke_Stop();
    if (!is_alive()) return;
  }
  _Update_LineRend();
}

void _2D_Reflection::_Update_LineRend() {
  LineRenderer* line = line_rend.get();
  if (line == nullptr) {
    // None at start was reported then; a renderer destroyed since is reported here, once.
    if (had_line_) warn_once("lost its LineRenderer; the ray is traced but no longer drawn");
    return;
  }

  const std::size_t n = points.size();
  if (n < 2) {
    local_points.clear();
    line->set_vertex_count(2);
    line->set_position(0, Vec3{});
    line->set_position(1, Vec3{});
    return;
  }
  // The tracer's own object, not the source: the line renderer draws in its object's space.
  local_points.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    local_points[i] = transform().inverse_transform_point(Vec3(points[i], 0)).xy();
  }
  const int count = static_cast<int>(2 * n - 2);
  line->set_vertex_count(count);
  line->set_position(0, Vec3(local_points[0], 0));
  line->set_position(count - 1, Vec3(local_points[n - 1], 0));
  for (std::size_t i = 0; i + 2 < n; ++i) {
    const int v = static_cast<int>(2 * i + 1);
    line->set_position(v, Vec3(lerp(local_points[i], local_points[i + 1], kChamferIn), 0));
    line->set_position(v + 1, Vec3(lerp(local_points[i + 1], local_points[i + 2], kChamferOut), 0));
  }
}

}  // namespace p2d::rays
