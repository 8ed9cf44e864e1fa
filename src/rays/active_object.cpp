/*
 * Counts each raise before invoking its hook, so listeners already see it included.
 */
#include "rays/active_object.h"

namespace p2d::rays {

void _2D_Active_Object::_Invoke() {
  ++raycast_count_;
  On_Raycast.invoke();
}

void _2D_Active_Object::_Invoke_Stop() {
  ++raycast_stop_count_;
  On_Raycast_Stop.invoke();
}

}  // namespace p2d::rays
