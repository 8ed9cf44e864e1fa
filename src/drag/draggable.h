// _2D_IDraggable: the contract between the drag manager and the components that react to a
// pointer drag. The manager finds the draggable on the scene object of the collider under the
// pointer and calls, per drag and in this order: Get_Lerp_Speed, Start_Drag, any number of
// Update_Drag (one per rendered frame while the button is held), Stop_Drag.
#pragma once

#include "platform/core/math.h"
#include "platform/scene/component.h"

#include <cmath>

namespace p2d {
class RigidBody2D;
}

namespace p2d::drag {

class _2D_IDraggable : public Component {
 public:
  // `point`: the pointer's world point at the press. `rigid`: the drag body, placed at `point`
  // just before the call; the manager never passes nullptr, but code that drives a draggable
  // itself may.
  virtual void Start_Drag(Vec2 point, RigidBody2D* rigid) = 0;
  // `point`: where the drag body is sent this frame (the pointer, smoothed by Get_Lerp_Speed).
  virtual void Update_Drag(Vec2 point) = 0;
  virtual void Stop_Drag() = 0;
  // Fraction (0 to 1) of the remaining distance to the pointer that the drag body covers each
  // rendered frame.
  virtual float Get_Lerp_Speed() = 0;
};

// A per-frame fraction as the drag code uses it: clamped to [0, 1]. NaN (only code can produce
// one; scene files cannot) counts as 0, so that it never reaches a position.
inline float drag_fraction(float t) { return std::isnan(t) ? 0.0f : clamp01(t); }

}  // namespace p2d::drag
