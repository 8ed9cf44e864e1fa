// What a frame shows and in which order, decided apart from how it is drawn: the cameras in depth
// order with their projection onto an image, the renderers in sorting order, the collider display
// settings and the screen-space buttons. The painter (Cairo) draws from a plan; any other drawing
// back end takes the same plan, so that order, clipping and projection are the same wherever a
// scene is drawn.
#pragma once

#include "platform/core/math.h"

#include <vector>

namespace p2d {

class Camera;
class ColliderDisplay;
class Component;
class Scene;
class SortedRenderer;
class UIButton;

// A point in image pixels, y down (as images are stored).
struct PixelPoint {
  double x = 0, y = 0;
};

// One camera's view onto an image: world points to image pixels through the camera, with the
// scene's screen stretched onto the image.
struct CameraView {
  const Camera* camera = nullptr;
  Rect rect;  // viewport in screen pixels from the bottom-left
  bool orthographic = true;
  double ortho_ppu = 1;  // screen pixels per world unit (orthographic)
  double tan_half_fov = 1;
  Vec3 position;
  Quat to_local;
  float near_plane = 0, far_plane = 0;
  double sx = 1, sy = 1;  // screen pixels to image pixels
  double screen_h = 0;

  // Image pixel of a world point; false outside the near and far planes or when not finite.
  bool project(Vec3 world, PixelPoint& out) const;
  // Image pixels per world unit at a world point.
  double pixels_per_unit(Vec3 world) const;
  // The viewport in image pixels, cut at whole pixels.
  void pixel_box(double& x0, double& y0, double& x1, double& y1) const;
};

// False (and `view` unusable) for a camera whose viewport has no area.
bool make_camera_view(const Camera& camera, const Scene& scene, int image_w, int image_h,
                      CameraView& view);

// A component takes part in a frame while it is alive, enabled and on an active object.
bool is_drawn(const Component& c);

struct FramePlan {
  // Enabled cameras on active objects with a viewport, in increasing depth (then creation order).
  std::vector<CameraView> views;
  // Sprites, lines and text labels: sorting layer value, then order in the layer, then creation.
  std::vector<const SortedRenderer*> renderers;
  // Collider display settings in creation order; drawn through every camera after its renderers.
  std::vector<const ColliderDisplay*> displays;
  // Buttons in creation order, drawn once in screen space after every camera.
  std::vector<const UIButton*> buttons;
  // Screen pixels to image pixels, and the screen's height, for the buttons; buttons and views
  // are empty when the scene has no screen size.
  double screen_to_image_x = 1, screen_to_image_y = 1;
  double screen_height = 0;
};

// Takes the plan of the scene as it is now, for an image of image_w x image_h pixels. The vectors
// of `plan` are reused.
void plan_frame(const Scene& scene, int image_w, int image_h, FramePlan& plan);

}  // namespace p2d
