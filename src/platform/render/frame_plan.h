// What a frame shows, decided once for every front end: the cameras in depth order with their
// projection onto an image, and everything drawn as records in image pixels (y down), in drawing
// order, layer by layer: each camera's view (clipped to its viewport) with the renderers in
// sorting order and the colliders that display settings show; the screen-space buttons; then
// each view's overlays (gizmo shapes, collider outlines, 3D box faces, contact marks) as the
// options ask; then two lines of text. The Cairo painter, the SDL2 window (which shows the
// painter's image), the editor's scene view and the browser's canvas only rasterise a plan: they
// fill and stroke its paths, place its images and lay out its text, and decide nothing about
// what is shown, where or in which order.
//
// [SECTION] What a plan holds, in drawing order
//   1. the whole image in `background`;
//   2. layers: a camera's view is a layer clipped to its viewport and filled with the background
//      again, holding every sprite, line and text label (enabled, on an active object) in sorting
//      order: sorting layer value, then order in the layer, then creation order; then the
//      colliders that collider display settings show, in creation order of the settings,
//      whatever the options;
//   3. a layer of the buttons, unclipped, in creation order;
//   4. with gizmos, colliders or contacts asked for: a layer per view of the overlays, clipped
//      to its viewport: gizmo shapes, collider outlines, 3D box faces, contact points;
//   5. `frame_label` (top-left) and `overlay_text` (bottom-left), in 14-pixel text on a band.
// Something is drawn only between the camera's near and far planes (distance along its view);
// collider shapes (the overlay, display settings) outside them are drawn at the nearest depth
// shown, since the physics has no depth: a frame on the camera's own object is drawn too.
// Collider shapes come from the physics while the scene plays (as the last step left them), and
// from the colliders' own data while it is only edited (collider_shapes_from_data), so that an
// editor shows them with no step taken. An image of another size than the scene's screen gets
// the screen stretched onto it.
#pragma once

#include "platform/core/math.h"

#include <cstdint>
#include <string>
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
  // The point moved along the view's axis to the nearest depth the camera shows when it lies
  // outside the near and far planes (collider shapes, which have no depth of their own).
  Vec3 into_view(Vec3 world) const;
};

// False (and `view` unusable) for a camera whose viewport has no area.
bool make_camera_view(const Camera& camera, const Scene& scene, int image_w, int image_h,
                      CameraView& view);

// A view that is no camera of the scene: orthographic, centred on the world point `center`,
// `screen_ppu` screen pixels per world unit, over the whole screen and every depth. An editor
// draws the scene through it to pan and zoom without touching the scene's cameras. False for a
// scale that is not a positive finite number.
bool make_free_view(const Scene& scene, int image_w, int image_h, Vec2 center, double screen_ppu,
                    CameraView& view);
// The world point (at z = 0 for an orthographic view seen along z) that an image pixel shows
// through an orthographic view: the inverse of CameraView::project.
Vec2 unproject(const CameraView& view, PixelPoint pixel);

// A component takes part in a frame while it is alive, enabled and on an active object.
bool is_drawn(const Component& c);

// What a front end asks of a frame besides the scene's own drawing.
struct PlanOptions {
  // The scene's gizmo shapes (Scene::gizmos(), filled by the gizmo pass that plan_scene runs).
  bool gizmos = false;
  // Every collider's shape outlined (solid in green, triggers in yellow, sleeping bodies darker)
  // and every 3D box collider's x-y face (in blue).
  bool colliders = false;
  // Dots at the points of touching contacts.
  bool contacts = false;
  // One line of text at the top-left of the image (a frame number, say); empty for none.
  std::string frame_label;
  // One line of text at the bottom-left of the image (a help line, say); empty for none.
  std::string overlay_text;
  // The scene seen through one view that is no camera of it (make_free_view: orthographic,
  // centred on view_center, view_pixels_per_unit screen pixels per world unit) instead of through
  // its cameras: an editor's view, panned and zoomed without touching the scene. Off by default.
  bool free_view = false;
  Vec2 view_center;
  double view_pixels_per_unit = 1;
};

// [SECTION] Records

enum class PathOp : std::uint8_t { Move, Line, Close };

// A step of a path: move to or line to (x, y), or close the sub-path (x, y unused).
struct PathPoint {
  double x = 0, y = 0;
  PathOp op = PathOp::Move;
};

// One segment of a line whose colour runs from start to end: a gradient from `a` in `color_a`
// to `b` in `color_b` (a segment shorter than a pixel's millionth is drawn in `color_a`).
struct GradientSegment {
  PixelPoint a, b;
  Color color_a, color_b;
};

struct DrawItem {
  enum class Kind : std::uint8_t {
    Fill,      // the path filled (non-zero winding)
    Stroke,    // the path stroked `width` pixels wide
    Gradient,  // the segments stroked `width` wide, each in its gradient, round caps
    Image,     // the image `text` mapped onto the corners (path points tl, tr, br, bl)
    Text,      // the lines of `text`, `width` pixels each, centred on (x, y), aligned by `align`
    Button,    // a rounded box (x, y, w, h, corner radius `width`) in `color`, label `text`
    Dot        // a filled circle at (x, y) of radius `width`
  };
  enum class Align : std::uint8_t { Left, Center, Right };
  Kind kind = Kind::Fill;
  // Fill, Stroke, Image: the path points [first, first + count); Gradient: the segments.
  std::uint32_t first = 0, count = 0;
  // Fill, stroke, dot and text colour; an image's tint (and its plain colour when the image
  // cannot be drawn); a button's fill.
  Color color;
  Color label_color;  // a button's label
  double width = 0;   // stroke width, line height, dot radius, corner radius
  double x = 0, y = 0, w = 0, h = 0;
  std::uint32_t text = 0;  // Text, Button, Image: index in FramePlan::texts
  Align align = Align::Center;
  bool round = false;        // Stroke: round caps and joins (else butt caps and mitre joins)
  bool translucent = false;  // Gradient: the segments replace each other in one group, so that
                             // their overlaps at the joins are not darker
  // The component the record draws (a renderer, display settings, a button, a collider); the
  // editor picks objects through it. nullptr for gizmos and contact marks.
  const Component* source = nullptr;
};

// A run of records drawn together: clipped to a box of the image (or not), the box first filled
// with the background.
struct PlanLayer {
  bool clip = false;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the clip box, in image pixels
  bool background = false;
  std::uint32_t first = 0, count = 0;  // FramePlan::items
};

struct FramePlan {
  int image_w = 0, image_h = 0;
  Color background;
  // Folder that image records' paths are relative to (the scene's asset folder).
  std::string asset_folder;
  // Enabled cameras on active objects with a viewport, in increasing depth (then creation order).
  std::vector<CameraView> views;
  std::vector<PlanLayer> layers;
  std::vector<DrawItem> items;
  std::vector<PathPoint> path;
  std::vector<GradientSegment> segments;
  std::vector<std::string> texts;  // the first `text_count` are this plan's
  std::size_t text_count = 0;
  std::string frame_label, overlay_text;
  static constexpr double kTextBandSize = 14;

  // What the records came from, for tools and tests: the renderers in sorting order, the
  // display settings and the buttons in creation order.
  std::vector<const SortedRenderer*> renderers;
  std::vector<const ColliderDisplay*> displays;
  std::vector<const UIButton*> buttons;
  // Screen pixels to image pixels, and the screen's height; buttons and views are empty when the
  // scene has no screen size.
  double screen_to_image_x = 1, screen_to_image_y = 1;
  double screen_height = 0;

  const std::string& text_of(const DrawItem& item) const { return texts[item.text]; }
};

// [SECTION] What changed since another plan

// Whether two records draw the same pixels (each read in its own plan): the same kind, colours,
// sizes, flags and text, and the same points (path or gradient segments). The component a record
// names, and where its points and text sit in its plan, are not compared.
bool same_record(const FramePlan& pa, const DrawItem& a, const FramePlan& pb, const DrawItem& b);

// Whether two plans draw onto the same image in the same way apart from their records: the same
// size, background, asset folder, and the same layers (clip boxes and background fills) in the
// same order.
bool same_layout(const FramePlan& a, const FramePlan& b);

// What a rasteriser that keeps its last image redraws: for every record of `after`, the index of
// an equal record (same_record) of `before` in the same layer, or -1 for a record that is new or
// changed. Matched records keep their drawing order (a record matched after another is drawn
// after it in both plans), so a pixel that no unmatched record of either plan touches shows the
// same in both. A record of `before` that no record of `after` matches is gone or changed.
// False, and nothing matched, when the layouts differ (same_layout).
bool match_records(const FramePlan& before, const FramePlan& after,
                   std::vector<std::int32_t>& matches);

// Takes the plan of the scene as it is now, for an image of image_w x image_h pixels. The vectors
// of `plan` are reused. Changes nothing in the scene.
void plan_frame(const Scene& scene, int image_w, int image_h, const PlanOptions& options,
                FramePlan& plan);
inline void plan_frame(const Scene& scene, int image_w, int image_h, FramePlan& plan) {
  plan_frame(scene, image_w, image_h, PlanOptions{}, plan);
}

// What a front end calls to draw the scene as it is now: the scene's gizmo pass first when the
// options ask for gizmos (a call point of the components: a laser writes its preview there), then
// plan_frame. The frame loop calls it between frames (FrameLoop::plan).
void plan_scene(Scene& scene, int image_w, int image_h, const PlanOptions& options,
                FramePlan& plan);

}  // namespace p2d
