// Bound_Slave_Collider: sits on the child "bounds_collider_2D" that a _2D_Bound_Collider makes,
// next to its box, and passes the six contact callbacks of its object on to the master's hooks
// with their argument unchanged. Without a master (before Set_Master_Collider, or on an object a
// designer gave one by hand) the callbacks do nothing.
#pragma once

#include "platform/physics/collider_2d.h"
#include "platform/scene/component.h"

namespace p2d {
class Registry;
}

namespace p2d::colliders {

class _2D_Bound_Collider;

class Bound_Slave_Collider final : public Component {
 public:
  void Set_Master_Collider(_2D_Bound_Collider* _mater_col);
  // The collider on this object, taken at creation.
  Collider2D* Get_Collider() { return col.get(); }
  _2D_Bound_Collider* master() const { return master_col.get(); }

  void on_create() override;
  void on_trigger_begin(Collider2D& other) override;
  void on_trigger_stay(Collider2D& other) override;
  void on_trigger_end(Collider2D& other) override;
  void on_collision_begin(const Collision2D& collision) override;
  void on_collision_stay(const Collision2D& collision) override;
  void on_collision_end(const Collision2D& collision) override;

 private:
  friend void register_types(Registry&);
  Ref<_2D_Bound_Collider> master_col;
  Ref<Collider2D> col;
};

}  // namespace p2d::colliders
