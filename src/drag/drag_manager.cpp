#include "drag/drag_manager.h"

#include "platform/physics/collider_2d.h"
#include "platform/scene/gizmos.h"
#include "platform/scene/scene.h"

#include <string>

namespace p2d::drag {

namespace {

// A release leaves the drag body "with mass 0". The engine turns a mass of 0 or less into its
// lightest mass, 1e-4, and warns about it; giving that mass directly has the same effect and keeps
// the designer's log free of a warning about something they did not write.
constexpr float kReleasedMass = 1e-4f;

constexpr const char* kNoCamera =
    "_2D_Drag_Manager has no camera (none on its object and no main camera); nothing can be "
    "dragged";
constexpr const char* kNoChild =
    "_2D_Drag_Manager needs a child named \"temp_rigid\" with a RigidBody2D (the drag body); "
    "nothing can be dragged";
constexpr const char* kNoBody =
    "_2D_Drag_Manager's child \"temp_rigid\" has no RigidBody2D (the drag body); nothing can be "
    "dragged";

// The first enabled draggable on the object, or nullptr. A draggable that the designer switched
// off is not picked: that is how a piece is locked in place.
_2D_IDraggable* draggable_on(const SceneObject& o) {
  for (_2D_IDraggable* d : o.get_components<_2D_IDraggable>()) {
    if (d->enabled()) return d;
  }
  return nullptr;
}

}  // namespace

void _2D_Drag_Manager::warn(const char* text) {
  scene().log().once(LogLevel::Warning, this, object().path() + ": " + text);
}

// The frame's checks run every frame; the flag spares them building the text again.
void _2D_Drag_Manager::warn_once(bool& told, const char* text) {
  if (told) return;
  told = true;
  warn(text);
}

void _2D_Drag_Manager::on_create() {
  Camera* own = object().get_component<Camera>();
  _camera.reset(own != nullptr ? own : scene().main_camera());
  if (SceneObject* child = object().find_child(kDragBodyName)) {
    temp_rigid_2d.reset(child->get_component<RigidBody2D>());
  }
}

// The camera found at creation, or (when it is gone, or the main camera did not exist yet) the
// one found now. Without any camera the pointer cannot be placed in the world: nothing is picked
// or moved, and one warning says so.
Camera* _2D_Drag_Manager::find_camera() {
  if (!_camera) {
    Camera* own = object().get_component<Camera>();
    _camera.reset(own != nullptr ? own : scene().main_camera());
  }
  if (!_camera) warn_once(told_no_camera_, kNoCamera);
  return _camera.get();
}

// The drag body found at creation, or the one found now (a "temp_rigid" built after the manager).
// Without one no drag starts: the hinge drag needs a body to hang from, and a drag that only
// some draggables could follow would be harder to understand than one clear warning.
RigidBody2D* _2D_Drag_Manager::find_drag_body() {
  if (temp_rigid_2d) return temp_rigid_2d.get();
  SceneObject* child = object().find_child(kDragBodyName);
  if (child == nullptr) {
    warn_once(told_no_drag_body_, kNoChild);
    return nullptr;
  }
  temp_rigid_2d.reset(child->get_component<RigidBody2D>());
  if (!temp_rigid_2d) warn_once(told_no_drag_body_, kNoBody);
  return temp_rigid_2d.get();
}

bool _2D_Drag_Manager::read_pointer(Camera& camera) {
  const Vec2 p = scene().input().pointer_position();
  screen_pos = {p.x, p.y, -camera.transform().position().z};
  world_pos = camera.screen_to_world(screen_pos);
  if (is_finite(world_pos)) return true;
  warn(
      "_2D_Drag_Manager: the camera gives no finite world point for the pointer; the pointer is "
      "ignored");
  return false;
}

void _2D_Drag_Manager::on_frame() {
  // The dragged component, or its object, was destroyed during its drag. There is nothing left
  // to hand the drag back to: the drag body is set down as at a release and the manager is idle
  // again, so the next press starts a new drag. (The button may still be held; that hold drags
  // nothing.)
  if (dragging_ && !drag_object) {
    let_go_of_drag_body();
    dragging_ = false;
  }
  RigidBody2D* body = find_drag_body();
  if (dragging_ && body == nullptr) {
    // The drag body was destroyed during a drag: a hinge would hold nothing, so the drag ends
    // here and the draggable gets its flags back.
    warn("_2D_Drag_Manager's drag body was destroyed during a drag; the drag ended");
    release();
  }
  Camera* camera = find_camera();

  const Input& input = scene().input();
  const bool pressed = input.pointer_pressed();
  const bool held = input.pointer_held();
  const bool released = input.pointer_released();
  // Up then down within one frame leaves the button down: that release ends the drag before the
  // press, not the drag the press starts.
  const bool release_before_press = pressed && released && held;
  if (release_before_press && dragging_) release();

  if (pressed && camera != nullptr && body != nullptr) press(*camera);
  if (!dragging_) return;
  if (held && camera != nullptr) hold(*camera);
  if (dragging_ && released && !release_before_press) release();
}

void _2D_Drag_Manager::press(Camera& camera) {
  if (!read_pointer(camera)) return;
  const Vec3 forward = camera.transform().forward();
  // The usual 2D camera looks along +z, so the direction is zero and the cast reports the
  // collider under the pointer.
  rhit_2d = scene().physics().raycast(world_pos.xy(), Vec2{forward.x, forward.y}, kPickDistance);
  if (!rhit_2d.collider) return;
  _2D_IDraggable* found = draggable_on(rhit_2d.collider->object());
  hit_point = Vec3(rhit_2d.point, 0);
  if (found == nullptr) return;

  // A press while a drag is on means its release never arrived (the window lost the pointer,
  // or a script pressed twice). End that drag first, so that its body gets its flags back.
  if (dragging_) release();
  RigidBody2D* body = temp_rigid_2d.get();
  if (body == nullptr) return;

  drag_object.reset(found);
  dragging_ = true;
  body->set_mass(kDragMass);
  body->transform().set_position(world_pos);
  lerp_speed = found->Get_Lerp_Speed();
  if (drag_object) drag_object->Start_Drag(world_pos.xy(), body);
}

void _2D_Drag_Manager::hold(Camera& camera) {
  RigidBody2D* body = temp_rigid_2d.get();
  if (body == nullptr || !read_pointer(camera)) return;
  const Vec3 current = body->transform().position();
  const Vec3 target = current + (world_pos - current) * drag_fraction(lerp_speed);
  body->move_position(target.xy());
  if (drag_object) drag_object->Update_Drag(target.xy());
}

void _2D_Drag_Manager::release() {
  let_go_of_drag_body();
  if (drag_object) drag_object->Stop_Drag();
  drag_object.reset();
  dragging_ = false;
}

void _2D_Drag_Manager::let_go_of_drag_body() {
  RigidBody2D* body = temp_rigid_2d.get();
  if (body == nullptr) return;
  body->set_kinematic(false);
  body->set_mass(kReleasedMass);
}

void _2D_Drag_Manager::on_validate() {
  SceneObject* child = object().find_child(kDragBodyName);
  if (child == nullptr) {
    warn(kNoChild);
  } else if (child->get_component<RigidBody2D>() == nullptr) {
    warn(kNoBody);
  }
  // While a scene is only edited no camera is enabled, so any camera in the scene counts here.
  if (object().get_component<Camera>() == nullptr && scene().find_component<Camera>() == nullptr) {
    warn(kNoCamera);
  }
}

void _2D_Drag_Manager::on_draw_gizmos(Gizmos& gizmos) {
  RigidBody2D* body = temp_rigid_2d.get();
  if (!dragging_ || body == nullptr) return;
  // The drag body and the pointer it is heading for.
  const Vec3 at = body->transform().position();
  gizmos.set_color({1, 0.85f, 0.2f, 1});
  gizmos.wire_circle(at, 0.12f);
  gizmos.line(at, world_pos);
}

}  // namespace p2d::drag
