#include "throw/trajectory_controller.h"

#include "platform/render/camera.h"
#include "platform/scene/scene.h"

#include <algorithm>

namespace p2d::throwing {

namespace {

// An aiming vector shorter than this (far below a pixel at any sensible zoom) gives no direction.
constexpr float kMinAim = 1e-4f;

}  // namespace

void Trajectory_Controller::check_references() {
  // Each missing reference is told once (the flags save building the text every frame); the
  // controller then does what it can without it.
  if (!is_live(trajectory) && !told_no_trajectory_) {
    told_no_trajectory_ = true;
    scene().log().once(LogLevel::Warning, this,
                       object().path() +
                           ": Trajectory_Controller has no trajectory (a _2D_Line_Trajectory); "
                           "nothing previews the throw");
  }
  if (!is_live(ball) && !told_no_ball_) {
    told_no_ball_ = true;
    scene().log().once(LogLevel::Warning, this,
                       object().path() +
                           ": Trajectory_Controller has no ball (a _2D_Throw_Object); nothing is "
                           "aimed or thrown");
  }
}

void Trajectory_Controller::on_start() {
  check_references();
  if (!is_live(trajectory)) return;
  trajectory->Set_Throw_Object(ball.get());
  trajectory->Show();
}

void Trajectory_Controller::aim() {
  Camera* camera = scene().main_camera();
  if (camera == nullptr) {
    scene().log().once(LogLevel::Warning, this,
                       object().path() + ": Trajectory_Controller needs a camera to aim with");
    return;
  }
  Transform& t = ball->transform();
  const Vec3 at = t.position();
  // With an orthographic camera the depth does not matter: x and y are the point under the
  // pointer. A perspective camera sees that point at the depth of the ball's plane.
  float depth = 0;
  if (!camera->orthographic()) {
    const Transform& ct = camera->transform();
    depth = std::max(camera->near_plane(), dot(at - ct.position(), ct.forward()));
  }
  const Vec2 pointer = scene().input().pointer_position();
  const Vec3 world = camera->screen_to_world({pointer.x, pointer.y, depth});
  const Vec3 up{world.x - at.x, world.y - at.y, 0 - at.z};
  // The pointer exactly over the ball gives no direction: the ball keeps its last aim (at start,
  // its authored rotation), so the preview does not jump.
  if (!is_finite(up) || up.length() <= kMinAim) return;
  t.set_up(up);
}

void Trajectory_Controller::on_frame() {
  check_references();  // a reference may also go away during play (its object destroyed)
  if (update) {
    if (is_live(ball)) aim();
    if (is_live(trajectory)) trajectory->Update_Values();
  }
  const Input& input = scene().input();
  if (input.key_pressed(Key::Space)) {
    if (is_live(ball)) ball->Throw();
    if (is_live(trajectory)) trajectory->Hide();
    update = false;
  }
  if (input.key_pressed(Key::R)) Restart_Scene();
}

// -1 is the current scene, whatever its index in the player's list.
void Trajectory_Controller::Restart_Scene() { scene().request_reload(-1); }

}  // namespace p2d::throwing
