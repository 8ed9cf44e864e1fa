// SetCameraRect: a state action that sets the viewport rectangle of the camera on an object from
// `rect`, given in one of three conventions (`coordinates`):
// - Viewport (the default): pixels, origin at the top-left of the screen, turned into the
//   camera's normalised rectangle with its origin at the bottom-left:
//   (x / W, 1 - y / H - height / H, width / W, height / H), W and H the screen size in pixels;
// - Screen: normalised, with y counted from the top: y becomes 1 - y and nothing else changes
//   (the height is not subtracted: stated behaviour, so (0, 0.25, 1, 0.5) gives (0, 0.75, 1, 0.5));
// - Pixel: passed on unchanged, already the camera's normalised rectangle.
// It applies on entry and finishes unless `everyFrame`. An entry without a target ("gameObject is
// missing!") or without a camera on it ("Missing Camera Component!") writes an error to the
// machine's log and does not finish: the action keeps applying in the frame pass, which reaches
// the camera of an earlier entry when the target was missing (that camera is kept), and nothing
// when the target had no camera.
//
// [SECTION] Decisions
// - A rectangle that is not finite is refused by the camera, which keeps its viewport.
// - The camera kept between entries is held by reference: once destroyed, apply does nothing.
#pragma once

#include "platform/core/math.h"
#include "platform/render/camera.h"
#include "platform/scene/registry.h"
#include "platform/state/state_action.h"
#include "platform/state/vars.h"

namespace p2d::actions {

class SetCameraRect final : public StateAction {
 public:
  enum class RectCoordinates : int { Pixel = 0, Screen = 1, Viewport = 2 };

  /// Object that carries the camera. Default not set.
  TargetRef gameObject;
  /// Rectangle (x, y, width, height) in the convention of `coordinates`. Default (0, 0, 0.5, 0.5).
  RectVar rect = Rect{0, 0, 0.5f, 0.5f};
  /// Convention in which rect is given. Default Viewport (pixels from the top-left).
  RectCoordinates coordinates = RectCoordinates::Viewport;
  /// Repeat every frame while the state is active. Default false.
  bool everyFrame = false;

  void reset() override;
  void target_needs(std::vector<TargetNeed>& out) const override {
    out.push_back({&gameObject, "gameObject", "Camera"});
  }
  void on_enter() override;
  void on_frame() override { apply(); }

  // `r` in the convention `c` turned into a camera's normalised rectangle, for a screen of
  // `width` by `height` pixels.
  static Rect convert(Rect r, RectCoordinates c, float width, float height);

  Camera* camera() const { return _camera.get(); }

 private:
  friend void register_types(Registry&);
  void apply();

  Ref<Camera> _camera;
  Rect _rect;
};

}  // namespace p2d::actions
