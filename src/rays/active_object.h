// _2D_Active_Object: marks a scene object that a reflection tracer's ray switches on and off. The
// object also carries the tracer's Active_Objects_Tag; the tracer raises On_Raycast when its ray
// starts touching the object and On_Raycast_Stop when no tagged object is left on its path.
#pragma once

#include "platform/scene/component.h"
#include "platform/scene/event_hook.h"
#include "rays/rays_types.h"

namespace p2d::rays {

class _2D_Active_Object final : public Component {
 public:
  /// Raised when a tracer's ray starts touching this object. Default: no listeners.
  EventHook<> On_Raycast;
  /// Raised when the ray that lit this object stops touching every tagged object. Default: no
  /// listeners.
  EventHook<> On_Raycast_Stop;

  // Called by the tracer. An unset hook does nothing.
  void _Invoke();
  void _Invoke_Stop();

  // How often each hook was raised since creation (tests and traces read them).
  int raycast_count() const { return raycast_count_; }
  int raycast_stop_count() const { return raycast_stop_count_; }

 private:
  int raycast_count_ = 0;
  int raycast_stop_count_ = 0;
};

}  // namespace p2d::rays
