/*
 * Turns the four screen corners of the object's camera into a closed edge loop. Creation looks up
 * the camera, makes it orthographic and may call SetCollider, which adds a loop and records it as
 * the newest. Each fixed step then rewrites that loop's points through Update_Collider_Size. Both
 * paths take their corners from corner_points and need the camera found at creation.
 */
#include "colliders/camera_collider.h"

#include "platform/scene/scene.h"

#include <span>
#include <vector>

namespace p2d::colliders {

namespace {

// With `once`, a creation that warns and then calls SetCollider, which finds no camera either,
// logs one line instead of two.
void warn_no_camera(const Component& c, bool once) {
  const std::string text = c.object().path() +
                           ": _2D_Camera_Collider has no Camera on its object; it frames "
                           "nothing";
  if (once) {
    c.scene().log().once(LogLevel::Warning, &c, text);
  } else {
    c.scene().log().warning(text, &c);
  }
}

}  // namespace

// Dereferences `_camera` unchecked, so callers test it first.
std::array<Vec3, 4> _2D_Camera_Collider::corner_points() const {
  // Screen corners in pixels from the bottom-left; the size and the near distance are read
  // afresh for each one.
  const Camera& cam = *_camera;
  const auto w = [&] { return static_cast<float>(cam.pixel_width()); };
  const auto h = [&] { return static_cast<float>(cam.pixel_height()); };
  return {cam.screen_to_world({0, 0, cam.near_plane()}),
          cam.screen_to_world({0, h(), cam.near_plane()}),
          cam.screen_to_world({w(), h(), cam.near_plane()}),
          cam.screen_to_world({w(), 0, cam.near_plane()})};
}

void _2D_Camera_Collider::on_create() {
  if (Camera* cam = object().get_component<Camera>()) _camera = cam;
  if (!_camera) {
    warn_no_camera(*this, true);
  } else {
    _camera->set_orthographic(true);
  }
  if (set_collider_at_start) SetCollider(is_triggert, use_effector, physics_Material_2D);
}

void _2D_Camera_Collider::SetCollider(bool _is_trigger, bool _use_effector,
                                      std::shared_ptr<SurfaceMaterial> _physics_Material_2D) {
  if (!_camera) {
    warn_no_camera(*this, true);
    return;
  }
  // Loops removed since the last call are dropped before counting, so they free their places under
  // kMaxLoops.
  std::erase_if(loops_, [](const Ref<EdgeCollider2D>& e) { return !e; });
  if (loops_.size() >= kMaxLoops) {
    scene().log().once(LogLevel::Warning, this,
                       object().path() + ": _2D_Camera_Collider has made " +
                           std::to_string(kMaxLoops) +
                           " edge colliders with SetCollider; it makes no more");
    return;
  }
  const Vec3 position = transform().position();
  Vec2 p[4];
  const std::array<Vec3, 4> world = corner_points();
  // Only the position is taken off: a camera at (10, 5) with a corner at (2, 1) gives (-8, -4).
  for (int i = 0; i < 4; ++i) p[i] = (world[static_cast<std::size_t>(i)] - position).xy();
  EdgeCollider2D* edge = object().add_component<EdgeCollider2D>();
  // Nothing has been recorded yet, so on failure the previous loop stays the one that is followed.
  if (edge == nullptr) return;
  // Made while playing: a scene saved now must not keep it, or loading would add a second.
  edge->set_transient(true);
  edgeCol2D = edge;
  loops_.emplace_back(edge);
  edge->set_points(std::vector<Vec2>{p[0], p[1], p[2], p[3], p[0]});
  edge->set_trigger(_is_trigger);
  edge->set_used_by_effector(_use_effector);
  edge->set_material(std::move(_physics_Material_2D));
}

void _2D_Camera_Collider::Update_Collider_Size() {
  if (!edgeCol2D || !_camera) return;
  // Every step: the points go to the collider from here, with nothing allocated.
  std::array<Vec2, 5> p;
  const std::array<Vec3, 4> world = corner_points();
  for (std::size_t i = 0; i < 4; ++i) {
    const Vec3& w = world[i];
    // World z is set to 0 before the conversion; on an object tilted out of the plane it would
    // affect local x and y.
    p[i] = transform().inverse_transform_point({w.x, w.y, 0}).xy();
  }
  p[4] = p[0];
  edgeCol2D->set_points(std::span<const Vec2>(p));
}

void _2D_Camera_Collider::on_fixed_step() {
  if (is_dynamic) Update_Collider_Size();
}

void _2D_Camera_Collider::on_validate() {
  // Looks the camera up afresh, because `_camera` is filled only at creation.
  if (object().get_component<Camera>() == nullptr) warn_no_camera(*this, false);
}

}  // namespace p2d::colliders
