// Trajectory_Controller: plays a throw. While aiming it turns the ball so that its up axis points
// at the pointer and feeds the line trajectory the resulting launch values, so the predicted path
// follows the aim; Space throws the ball and hides the path; R reloads the scene.
//
// Aiming starts with the component and ends with the first Space press. Further presses throw
// the ball again along its current up axis (which no longer follows the pointer); only a scene
// reload brings the aiming back.
#pragma once

#include "platform/scene/component.h"
#include "platform/scene/registry.h"
#include "throw/line_trajectory.h"
#include "throw/throw_object.h"

namespace p2d::throwing {

class Trajectory_Controller final : public Component {
 public:
  /// The path preview. Default none; without it the ball is still aimed and thrown.
  Ref<_2D_Line_Trajectory> trajectory;
  /// The body to aim and throw. Default none; without it the preview shows the trajectory's own
  /// throw object, if it has one.
  Ref<_2D_Throw_Object> ball;

  // True while the ball follows the pointer (until the first throw).
  bool aiming() const { return update; }

  void on_start() override;
  void on_frame() override;

 private:
  friend void register_types(Registry&);
  // Reloads the current scene, like the R key.
  void Restart_Scene();
  // Turns the ball's up axis toward the world point under the pointer.
  void aim();
  void check_references();

  bool update = true;
  bool told_no_trajectory_ = false;
  bool told_no_ball_ = false;
};

}  // namespace p2d::throwing
