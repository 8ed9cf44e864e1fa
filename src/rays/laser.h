// Laser: a debugging preview of a laser beam, drawn as gizmos while the game runs. The beam
// leaves the object's position along its up axis (local +y); every leg is a straight line to the
// first hit within maxStepDistance with a circle of radius 0.25 there. A hit's tag (that of the
// object the hit reports: the rigid body's object, else the collider's) decides what follows:
//   "Mirror"   - logs "Mirror Hit" and reflects, while reflections remain;
//   "Splitter" - logs "Splitter hit"; while splits remain, logs "Splitting" and continues
//                through the splitter (from where the beam leaves it, found by a backward query
//                of every hit), then reflects as a mirror does, while reflections remain;
//   "Receiver" - logs "Receiver hit" and ends the beam;
//   any other  - ends the beam at the hit.
// Leg colours run down a hue ramp: hue reflectionsRemaining / (maxReflectionCount + 1), full
// saturation and value, so every reflection moves one step towards red.
//
// [SECTION] Limits
// Each leg lowers the reflections or the splits remaining by one, so a branch has at most
// maxReflectionCount + maxSplitCount + 1 legs, and a mirror pair that sends the beam back onto
// itself ends when the reflections run out. Splitters double the branches, so one gizmo pass
// also draws at most kMaxLegs legs (the defaults, 5 and 5, need at most 2047): past that the
// preview is cut with one warning. Negative counts act as 0 and a maxStepDistance that is not
// above 0 draws nothing, each with one warning.
//
// [SECTION] A splitter whose backward hits do not include it
// The backward query starts 1 unit beyond the entry point, so a splitter that is thicker than
// that along the beam contains the query's origin and is not reported. The pass-through leg then
// starts at the entry point: from inside the splitter the next query does not see the splitter
// itself, so the leg crosses it and goes on to what lies beyond. One warning names the splitter.
#pragma once

#include "platform/core/math.h"
#include "platform/physics/physics.h"
#include "platform/scene/component.h"
#include "platform/scene/gizmos.h"
#include "rays/rays_types.h"

#include <string>
#include <vector>

namespace p2d::rays {

class Laser final : public Component {
 public:
  /// Legs drawn in one gizmo pass at most, over every branch.
  static constexpr int kMaxLegs = 4096;
  /// Radius of the circle drawn at every hit, in world units.
  static constexpr float kHitRadius = 0.25f;

  /// Reflections allowed along one branch of the beam; also scales the colour ramp. 0 or more.
  /// Default 5.
  int maxReflectionCount = 5;
  /// Pass-through splits allowed along one branch. 0 or more. Default 5.
  int maxSplitCount = 5;
  /// Length of every forward ray query, in world units, above 0. Default 100.
  float maxStepDistance = 100;

  // Draws the predicted beam afresh while the scene is playing; nothing otherwise.
  void on_draw_gizmos(Gizmos& gizmos) override;
  // Reports negative counts and a maxStepDistance that is not above 0.
  void on_validate() override;

  // Legs drawn by the latest gizmo pass (tests read it).
  int legs_drawn() const { return legs_; }

 private:
  // Draws one leg from `position` along `direction` and recurses for the legs that follow it.
  void DrawPredictedReflection(Vec2 position, Vec2 direction, int reflectionsRemaining,
                               int splitsRemaining);
  void warn_once(const std::string& text);
  // Warns about the fields that the preview cannot use as they are; false when nothing can be
  // drawn.
  bool check_fields();

  Gizmos* gizmos_ = nullptr;  // set for the length of one pass
  int legs_ = 0;
  int reflection_scale_ = 5;  // maxReflectionCount of the pass, 0 or more
  float step_distance_ = 100;
  std::vector<RayHit2D> back_hits_;  // the splitter query's hits, reused
};

}  // namespace p2d::rays
