// _2D_Camera_Collider: frames the view of the camera on its object with a closed loop of five
// points (bottom-left, top-left, top-right, bottom-right, bottom-left) in an edge collider on
// the same object. A trigger by default, so bodies crossing the edge of the view are reported;
// solid with `is_triggert` false, so bodies bounce off the view's edges. While `is_dynamic`, the
// newest loop is recomputed every fixed physics step, following changes of the view's size.
//
// SetCollider subtracts the camera's position from the corners' world points; the per-step
// Update_Collider_Size converts them into the object's local space (undoing rotation and scale
// too). The two agree for a camera object without rotation and at unit scale; on a rotated or
// scaled one the first physics step replaces the points SetCollider gave.
//
// Decisions where the design is silent (docs/colliders.md):
// - On an object without a camera nothing is built: one warning at creation (and in
//   validation); SetCollider and Update_Collider_Size do nothing.
// - Update_Collider_Size before any loop exists does nothing.
// - The edge colliders it adds are transient: a scene saved while playing does not keep them.
// - It keeps at most kMaxLoops of them: a SetCollider wired to a hook that fires every frame
//   would otherwise pile up edge colliders for good. Beyond that SetCollider adds none, with one
//   warning (the newest loop keeps following the view).
#pragma once

#include "platform/physics/edge_collider_2d.h"
#include "platform/physics/surface_material.h"
#include "platform/render/camera.h"
#include "platform/scene/component.h"

#include <array>
#include <memory>
#include <vector>

namespace p2d {
class Registry;
}

namespace p2d::colliders {

class _2D_Camera_Collider final : public Component {
 public:
  // Loops that SetCollider may have made and that are still there.
  static constexpr std::size_t kMaxLoops = 100;

  /// Build the loop at creation. Default true.
  bool set_collider_at_start = true;
  /// Recompute the loop's points every fixed physics step. Default true.
  bool is_dynamic = true;
  /// Trigger flag given to the loop built at creation. Default true.
  bool is_triggert = true;
  /// Used-by-effector flag given to the loop built at creation. Default false.
  bool use_effector = false;
  /// Physics material given to the loop built at creation; none uses the engine's.
  std::shared_ptr<SurfaceMaterial> physics_Material_2D;

  // Adds a new edge collider with the loop's points and these settings; earlier ones stay.
  void SetCollider(bool _is_trigger, bool _use_effector,
                   std::shared_ptr<SurfaceMaterial> _physics_Material_2D);
  // Gives the newest loop freshly computed points in the object's local space.
  void Update_Collider_Size();

  EdgeCollider2D* edge_collider() const { return edgeCol2D.get(); }
  Camera* camera() const { return _camera.get(); }

  void on_create() override;
  void on_fixed_step() override;
  void on_validate() override;
  // The frame made at creation, on this object, acts for its effectors with use_effector on.
  bool makes_effector_colliders() const override { return set_collider_at_start && use_effector; }

 private:
  friend void register_types(Registry&);
  // The world point of each screen corner at the near plane, in the loop's order (0 to 3).
  std::array<Vec3, 4> corner_points() const;

  Ref<EdgeCollider2D> edgeCol2D;
  Ref<Camera> _camera;
  std::vector<Ref<EdgeCollider2D>> loops_;  // made by SetCollider, for kMaxLoops
};

}  // namespace p2d::colliders
