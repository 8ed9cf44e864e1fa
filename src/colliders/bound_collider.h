// _2D_Bound_Collider: gives a sprite a box collider that follows the sprite's drawn extent. At
// start it makes a child "bounds_collider_2D" with a box collider and a Bound_Slave_Collider;
// every fixed physics step while `_dynamic` it fits the box to the sprite's axis-aligned world
// bounds. The child's contacts come back through the slave to the six hooks here.
//
// Decisions where the design is silent (docs/colliders.md):
// - Before start there is no box: Set_Trigger, Use_Effector and Set_Physical_Material are
//   remembered and applied at start, after the designer fields (so they win, as they would have
//   on a box that existed); Get_Bound_Collider gives none.
// - Without a sprite renderer (it was removed) the child is still made, so the hooks and setters
//   work, but the box is never fitted; one warning at start, and in validation.
// - A `selected_layer` outside 0 to 31 (a scene file cannot hold one; code can set it) puts the
//   child on layer 0, with one warning.
// - A mirrored master (a negative scale) gives the fitted size a negative sign, which the physics
//   would refuse: the box gets the size without the sign, the same box.
// - A master scaled to 0 on an axis would give a size of 0 / 0: the box keeps its last size.
// - Editor validation rebuilds `layers` with Update_Layers, so that a saved scene keeps the
//   names of the layers for picking `selected_layer`.
#pragma once

#include "colliders/collider_events.h"
#include "platform/physics/box_collider_2d.h"
#include "platform/physics/surface_material.h"
#include "platform/render/sprite_renderer.h"
#include "platform/scene/component.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace p2d {
class Registry;
}

namespace p2d::colliders {

class Bound_Slave_Collider;

class _2D_Bound_Collider final : public Component {
 public:
  /// True: the box is refitted every fixed physics step. Default true.
  bool _dynamic = true;
  /// Trigger flag given to the box at start. Default false.
  bool is_trigger = false;
  /// Used-by-effector flag given to the box at start. Default false.
  bool used_by_effector = false;
  /// Physics material given to the box at start; none uses the engine's. Default none.
  std::shared_ptr<SurfaceMaterial> physical_material_2D;
  TriggerEvent OnTriggerEnter_2D;
  TriggerEvent OnTriggerExit_2D;
  TriggerEvent OnTriggerStay_2D;
  CollisionEvent OnCollisionEnter_2D;
  CollisionEvent OnCollisionExit_2D;
  CollisionEvent OnCollisionStay_2D;
  /// Layer (0 to 31) of the child, set once at start. Default 0.
  int selected_layer = 0;
  /// Layer names: the eight fixed entries, then the named layers 8 to 31 (Set_Layers).
  std::vector<std::string> layers;

  // The box on the child (the slave's collider); none before start.
  Collider2D* Get_Bound_Collider();
  void Stop_Update();
  void Start_Update();
  void Set_Trigger(bool b);
  void Set_Physical_Material(std::shared_ptr<SurfaceMaterial> phys_mat);
  void Use_Effector(bool b);

  // Working state, for tests and tools.
  BoxCollider2D* box() const { return b_col_2D.get(); }
  Bound_Slave_Collider* slave() const { return slave_collider.get(); }

  void on_start() override;
  // The box on the child acts for the master's effectors (its used_by_effector on).
  bool makes_effector_colliders() const override { return used_by_effector; }
  void on_fixed_step() override;
  void on_validate() override;

 private:
  friend void register_types(Registry&);
  void Init_Slave_Collider();
  void Update_Bound_Collider();
  void Set_Layers();
  void Update_Layers();

  Transform* _transform = nullptr;
  Ref<BoxCollider2D> b_col_2D;
  Ref<SpriteRenderer> sp_rend;
  Ref<Bound_Slave_Collider> slave_collider;
  // The child's rotation after its last reset to zero world rotation, and its parent's world
  // rotation then (Update_Bound_Collider).
  bool reset_ = false;
  Quat reset_parent_;
  Quat reset_local_;
  // Setters called before start, applied when the box exists.
  std::optional<bool> early_trigger_;
  std::optional<bool> early_effector_;
  std::optional<std::shared_ptr<SurfaceMaterial>> early_material_;
};

}  // namespace p2d::colliders
