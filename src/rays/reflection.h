// _2D_Reflection: a reflecting ray. Every fixed physics step it casts a ray from `ray_source`
// along the source's right axis, bounces it off every collider on `reflection_layers`, stops it
// at the first collider on the obstacle layer or when `current_rays_count` casts are used, draws
// the path on its own line renderer (in the tracer's local space) and tells ray-activated objects
// (objects with `Active_Objects_Tag` and a _2D_Active_Object) when the ray starts and stops
// touching them.
//
// [SECTION] One trace, while active
//   1. The path starts at the source's world position, along its right axis.
//   2. Each cast i (0 up to current_rays_count, read before every cast) goes out unlimited on
//      reflection_layers | obstacle_layers (united once, at start) into slot i of the hit store.
//      A miss adds no point; every later cast of the step repeats it and misses too. A hit adds
//      the point 99.5 % of the way to the surface, turns the direction about the hit normal,
//      lights the tagged object it hit, and ends the trace when the object is on the obstacle
//      layer: the nearest integer to log2 of obstacle_layers (so a mask of one layer n gives n,
//      and an empty mask stops nothing).
//   3. Only one active object is remembered as lit. A tagged hit on another object raises that
//      object's On_Raycast and makes it the remembered one; a step with no tagged hit raises the
//      remembered object's On_Raycast_Stop and forgets it. Hooks run in the middle of the trace;
//      what they change on the tracer (the rays count) is seen by the rest of it.
//   4. The line: the path's points in the tracer's local space, every interior corner replaced
//      by a short chamfer (98.5 % along the incoming segment, 0.5 % along the outgoing one), so
//      n points give 2n - 2 vertices; fewer than 2 points give an invisible line of 2 vertices
//      at the local origin.
//
// [SECTION] Decisions the design leaves open
// - A tagged collider without a _2D_Active_Object: the hit counts as a tagged hit (no stop hook
//   in that step) and lights nothing; an object that is already lit stays lit, without a second
//   On_Raycast. One warning names the object.
// - Hit slots past the last cast of a step (after an obstacle, or past a lowered rays count) are
//   cleared at the end of the trace, so Get_All_Active_Hits returns exactly the latest path.
// - A current_rays_count above max_rays (possible from a scene file; the editor offers 1 to 30)
//   makes max_rays casts, with one warning. A count below 1 makes a trace without casts.
#pragma once

#include "platform/core/math.h"
#include "platform/physics/physics.h"
#include "platform/render/line_renderer.h"
#include "platform/scene/component.h"
#include "platform/scene/gizmos.h"
#include "platform/scene/scene_object.h"
#include "rays/active_object.h"
#include "rays/rays_types.h"

#include <string>
#include <vector>

namespace p2d::rays {

class _2D_Reflection final : public Component {
 public:
  /// Capacity of the hit store and upper bound of current_rays_count.
  static constexpr int max_rays = 30;
  /// Vertices given to the line at start, all on the source (a collapsed line).
  static constexpr int kStartVertexCount = 60;
  /// Gizmo sizes, in world units.
  static constexpr float kAimLength = 0.75f;
  static constexpr float kHitGizmoRadius = 0.12f;
  static constexpr float kObstacleGizmoRadius = 0.2f;

  /// Start tracing when the component starts; otherwise wait for Activate. Default true.
  bool activate_at_start = true;
  /// Sorting layer given to the line renderer at start. Default "Default".
  std::string sorting_layer_name = "Default";
  /// Order within that sorting layer given to the line renderer at start. Default 0.
  int sorting_order = 0;
  /// The ray starts at this object's position and leaves along its right axis (local +x).
  /// Default none: the tracer's own object.
  Ref<SceneObject> ray_source;
  /// Casts per physics step, so the most segments the path can have: 1 to 30. Default 3.
  int current_rays_count = 3;
  /// Layers whose colliders reflect the ray. Default empty.
  LayerMask reflection_layers{};
  /// The one layer whose colliders stop the ray (they are reflected and recorded first).
  /// Default empty: nothing stops the ray.
  LayerMask obstacle_layers{};
  /// Tag of ray-activated objects, compared exactly. Default "Player".
  std::string Active_Objects_Tag = "Player";

  // Tracing on: the next physics step traces.
  void Activate();
  // Tracing off, and nothing else: the line keeps its shape, no stop hook is raised and the lit
  // object stays remembered.
  void Deactivate();
  // current_rays_count = count clamped to 1 to max_rays.
  void Set_Rays_Count(int count);
  // The stored hits that have a collider, in slot (so cast) order: the latest path from the
  // source on.
  std::vector<RayHit2D> Get_All_Active_Hits();
  // The obstacle hit that ended the latest trace, or an empty hit.
  RayHit2D Get_Current_Obstacle_Hit();

  // The layer whose colliders stop the ray, from the current obstacle_layers; -1 for none.
  int obstacle_layer_index() const;

  // Read-only views of the working state, for tools and tests.
  bool is_active() const { return active; }
  const std::vector<Vec2>& path_points() const { return points; }
  const std::vector<Vec2>& path_local_points() const { return local_points; }
  const std::vector<RayHit2D>& hit_slots() const { return rhits_2d; }
  LayerMask mask() const { return combined_mask; }
  _2D_Active_Object* lit_object() const { return last_active_object.get(); }
  _2D_Active_Object* current_object() const { return current_active_object.get(); }
  LineRenderer* line() const { return line_rend.get(); }
  // Traces made since start (tests tell steps apart with it).
  long trace_count() const { return traces_; }

  void on_start() override;
  void on_fixed_step() override;
  // Debugging shapes: the source's aim (a short line along its right axis, also before start and
  // while inactive), a small circle at every hit of the latest path and a red one at the obstacle
  // that ended it.
  void on_draw_gizmos(Gizmos& gizmos) override;
  // Reports an obstacle mask of several layers (only the derived layer stops the ray), a rays
  // count outside 1 to max_rays and an unset line renderer.
  void on_validate() override;

 private:
  friend void register_reflection_types(Registry&);
  void trace();
  // The transform the ray leaves from: ray_source, or this object's when the source is gone.
  const Transform& source();
  void _Update_LineRend();
  void warn_once(const std::string& text);
  void check_obstacle_mask();

  Ref<LineRenderer> line_rend;
  std::vector<RayHit2D> rhits_2d;
  std::vector<Vec2> points;
  std::vector<Vec2> local_points;
  Vec2 origin{};
  Vec2 current_origin{};
  Vec2 current_dir{};
  LayerMask combined_mask{};
  RayHit2D current_obstacle;
  Ref<_2D_Active_Object> last_active_object;
  Ref<_2D_Active_Object> current_active_object;
  bool active = false;
  long traces_ = 0;
  bool had_line_ = false;  // a line renderer was found at start
};

}  // namespace p2d::rays
