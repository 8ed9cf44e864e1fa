/*
 * Relays the contact callbacks of one object to the event hooks of a master component on another.
 * The collider is looked up once at creation and the master is handed in afterwards, so each
 * callback tests for a master before raising the matching hook. A contact that arrives without one
 * is dropped, not kept for later.
 */
#include "colliders/bound_slave_collider.h"

#include "colliders/bound_collider.h"
#include "platform/scene/scene_object.h"

namespace p2d::colliders {

void Bound_Slave_Collider::Set_Master_Collider(_2D_Bound_Collider* _mater_col) {
  master_col.reset(_mater_col);
}

// The lookup happens only here, so the collider must already be on the object when this component
// is added; that is why the master adds its box first.
void Bound_Slave_Collider::on_create() { col = object().get_component<Collider2D>(); }

void Bound_Slave_Collider::on_trigger_begin(Collider2D& other) {
  if (master_col) master_col->OnTriggerEnter_2D.invoke(&other);
}
void Bound_Slave_Collider::on_trigger_stay(Collider2D& other) {
  if (master_col) master_col->OnTriggerStay_2D.invoke(&other);
}
void Bound_Slave_Collider::on_trigger_end(Collider2D& other) {
  if (master_col) master_col->OnTriggerExit_2D.invoke(&other);
}
// Collision hooks receive the whole record, while the trigger hooks above receive a pointer to the
// other collider.
void Bound_Slave_Collider::on_collision_begin(const Collision2D& collision) {
  if (master_col) master_col->OnCollisionEnter_2D.invoke(collision);
}
void Bound_Slave_Collider::on_collision_stay(const Collision2D& collision) {
  if (master_col) master_col->OnCollisionStay_2D.invoke(collision);
}
void Bound_Slave_Collider::on_collision_end(const Collision2D& collision) {
  if (master_col) master_col->OnCollisionExit_2D.invoke(collision);
}

}  // namespace p2d::colliders
