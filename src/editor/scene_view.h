// The scene view of the editor apart from its drawing: how the picture maps to the world, panning
// and zooming without touching the scene's cameras, picking the top object under the pointer,
// and moving or turning the selected object with the pointer.
//
// At first the view is the game's (the scene's cameras, the same picture as play); the first pan
// or zoom turns it into a free view (orthographic, see make_free_view in render/frame_plan.h)
// that starts as the main camera shows the scene; reset() goes back to the game's view.
#pragma once

#include "editor/edit_model.h"

#include "platform/render/frame_plan.h"

namespace p2d::editor {

class SceneView {
 public:
  bool is_free() const { return free_; }
  Vec2 center() const { return center_; }
  // Screen pixels per world unit of the free view.
  double pixels_per_unit() const { return ppu_; }
  void reset() { free_ = false; }
  // Moves the picture by (dx, dy) image pixels (y down).
  void pan(const Scene& scene, double dx, double dy);
  // Scales the picture by `factor` (above 1: closer) about the image pixel `about`.
  void zoom(const Scene& scene, double factor, PixelPoint about);
  // The projection of the scene onto an image of its screen size: the main camera's view (a
  // free view centred on the origin when there is none), or the free view.
  CameraView view(const Scene& scene) const;
  Vec2 to_world(const Scene& scene, PixelPoint pixel) const {
    return unproject(view(scene), pixel);
  }

 private:
  void make_free(const Scene& scene);
  bool free_ = false;
  Vec2 center_{};
  double ppu_ = 1;
};

// The top object under an image pixel of a frame's plan: the object of the last record drawn
// there that came from a component (a sprite, a line, a collider's outline or its display, a
// button), else the last object whose position lies within `reach` pixels of it. nullptr when
// none.
SceneObject* pick(const Scene& scene, const FramePlan& plan, PixelPoint pixel, double reach);

// Where the rotate handle of an object stands: `length` world units along its right axis.
Vec2 rotate_handle(const SceneObject& object, float length);

// The selected object moved so that its world position is `world` (its depth kept), as a
// position edit; `continue_drag` joins the step of a drag.
EditResult move_selected_to(EditModel& model, Vec2 world, bool continue_drag);
// The selected object turned about z so that its right axis points at `world`.
EditResult turn_selected_towards(EditModel& model, Vec2 world, bool continue_drag);

}  // namespace p2d::editor
