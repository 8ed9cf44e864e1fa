// A camera: what part of the world is drawn into which part of the screen, and the conversions
// between screen pixels (from the bottom-left) and world points. It looks along its object's
// local +z axis; the usual 2D camera sits at z = -10 looking toward +z.
#pragma once

#include "platform/core/math.h"
#include "platform/scene/component.h"

namespace p2d {

class Camera final : public Component {
 public:
  bool orthographic() const { return orthographic_; }
  void set_orthographic(bool on) { orthographic_ = on; }
  /// Half the height of the view in world units (orthographic). Default 5; at least 1e-4.
  float orthographic_size() const { return orthographic_size_; }
  void set_orthographic_size(float size);
  /// Vertical field of view in degrees (perspective), 1 to 179. Default 60.
  float field_of_view() const { return field_of_view_; }
  void set_field_of_view(float degrees);
  /// Near and far clip plane distances, near > 0 and far > near. Defaults 0.3 and 1000.
  float near_plane() const { return near_; }
  void set_near_plane(float distance);
  float far_plane() const { return far_; }
  void set_far_plane(float distance);
  /// Part of the screen drawn into, normalised (0, 0, 1, 1 is the whole screen, origin
  /// bottom-left). Parts outside the screen are cut off when drawing and converting.
  Rect viewport() const { return viewport_; }
  void set_viewport(Rect r);
  /// Cameras are drawn in increasing depth; later ones over earlier ones. Default 0.
  float depth() const { return depth_; }
  void set_depth(float d) { depth_ = d; }

  // Size of the view in pixels: the viewport (cut to the screen) times the screen size.
  int pixel_width() const;
  int pixel_height() const;
  float aspect() const;
  // The viewport in pixels from the bottom-left of the screen.
  Rect pixel_rect() const;

  // (x, y) in screen pixels from the bottom-left, z the distance in front of the camera; gives
  // the world point at that distance under that pixel.
  Vec3 screen_to_world(Vec3 screen) const;
  // The inverse: pixels from the bottom-left and the distance in front of the camera.
  Vec3 world_to_screen(Vec3 world) const;

 private:
  friend void register_render_types(class Registry&);
  Rect clipped_viewport() const;
  void half_extents(float distance, float& half_w, float& half_h) const;
  bool orthographic_ = true;
  float orthographic_size_ = 5;
  float field_of_view_ = 60;
  float near_ = 0.3f;
  float far_ = 1000;
  Rect viewport_{0, 0, 1, 1};
  float depth_ = 0;
};

}  // namespace p2d
