/*
 * Gathers what one frame draws into a plan and works out how each camera maps world points to
 * image pixels. plan_frame picks the drawable components in one pass, sorts cameras and renderers
 * into drawing order, and has make_camera_view fill a view per camera. The view's rect is in
 * screen pixels from the bottom-left, while project and pixel_box give image pixels counted from
 * the top-left.
 */
#include "platform/render/frame_plan.h"

#include "platform/render/camera.h"
#include "platform/render/collider_display.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/ui_button.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"

#include <algorithm>
#include <cmath>

namespace p2d {

bool CameraView::project(Vec3 world, PixelPoint& out) const {
  const Vec3 local = to_local.rotate(world - position);
  // Written as a negated range test so that a NaN depth, which fails both comparisons, is rejected
  // too.
  if (!(local.z >= near_plane && local.z <= far_plane)) return false;
  double x, y;
  if (orthographic) {
    x = rect.x + rect.width * 0.5 + local.x * ortho_ppu;
    y = rect.y + rect.height * 0.5 + local.y * ortho_ppu;
  } else {
    const Vec3 s = camera->world_to_screen(world);
    x = s.x;
    y = s.y;
  }
  // Flips y, then scales: with screen_h 600 and sy 2, a y of 150 becomes 900.
  out = {x * sx, (screen_h - y) * sy};
  return std::isfinite(out.x) && std::isfinite(out.y);
}

double CameraView::pixels_per_unit(Vec3 world) const {
  double ppu = ortho_ppu;
  if (!orthographic) {
    const double distance = to_local.rotate(world - position).z;
    ppu = distance > 0 ? rect.height / (2 * distance * tan_half_fov) : 0;
  }
  // The geometric mean gives one factor when the axes stretch differently: sx 2 and sy 0.5 leave
  // the value unchanged.
  return ppu * std::sqrt(sx * sy);
}

// Rounds edges instead of sizes, so viewports that meet at the same edge land on the same pixel.
void CameraView::pixel_box(double& x0, double& y0, double& x1, double& y1) const {
  x0 = std::round(rect.x * sx);
  x1 = std::round((rect.x + rect.width) * sx);
  y0 = std::round((screen_h - rect.y - rect.height) * sy);
  y1 = std::round((screen_h - rect.y) * sy);
}

bool make_camera_view(const Camera& camera, const Scene& scene, int image_w, int image_h,
                      CameraView& v) {
  // The view keeps this pointer and project reads it for perspective cameras, so the camera must
  // outlive the view.
  v.camera = &camera;
  v.rect = camera.pixel_rect();
  if (!(v.rect.width > 0 && v.rect.height > 0)) return false;
  v.orthographic = camera.orthographic();
  // A rect 600 pixels high at orthographic size 5 gives 600 / 10 = 60 pixels per unit.
  v.ortho_ppu = v.rect.height / (2.0 * camera.orthographic_size());
  v.tan_half_fov = std::tan(camera.field_of_view() * kDegToRad * 0.5);
  v.position = camera.transform().position();
  v.to_local = camera.transform().rotation().conjugate();
  v.near_plane = camera.near_plane();
  v.far_plane = camera.far_plane();
  v.screen_h = scene.screen_height();
  v.sx = static_cast<double>(image_w) / scene.screen_width();
  v.sy = static_cast<double>(image_h) / scene.screen_height();
  return true;
}

bool is_drawn(const Component& c) {
  return c.is_alive() && c.enabled() && c.object().active_in_hierarchy();
}

void plan_frame(const Scene& scene, int image_w, int image_h, FramePlan& plan) {
  plan.views.clear();
  plan.renderers.clear();
  plan.displays.clear();
  plan.buttons.clear();
  const bool has_screen = scene.screen_width() > 0 && scene.screen_height() > 0;
  plan.screen_height = scene.screen_height();
  plan.screen_to_image_x = has_screen ? static_cast<double>(image_w) / scene.screen_width() : 1;
  plan.screen_to_image_y = has_screen ? static_cast<double>(image_h) / scene.screen_height() : 1;

  std::vector<const Camera*> cameras;
  for (const Component* c : scene.components()) {
    if (!is_drawn(*c)) continue;
    // Without a screen size there are no views or buttons, but renderers and displays are still
    // gathered.
    if (has_screen) {
      if (const auto* cam = dynamic_cast<const Camera*>(c)) cameras.push_back(cam);
      if (const auto* button = dynamic_cast<const UIButton*>(c)) plan.buttons.push_back(button);
    }
    if (const auto* r = dynamic_cast<const SortedRenderer*>(c)) plan.renderers.push_back(r);
    if (const auto* d = dynamic_cast<const ColliderDisplay*>(c)) plan.displays.push_back(d);
  }
  // Stable, so cameras of equal depth keep the order of the scene's components.
  std::stable_sort(cameras.begin(), cameras.end(),
                   [](const Camera* a, const Camera* b) { return a->depth() < b->depth(); });
  for (const Camera* cam : cameras) {
    CameraView v;
    if (make_camera_view(*cam, scene, image_w, image_h, v)) plan.views.push_back(v);
  }
  // Each renderer's keys are read once: a sort compares them many times.
  struct Keyed {
    const SortedRenderer* renderer;
    int layer;
    int order;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(plan.renderers.size());
  for (const SortedRenderer* r : plan.renderers) {
    keyed.push_back({r, r->sorting_layer_value(), r->sorting_order()});
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    return a.layer != b.layer ? a.layer < b.layer : a.order < b.order;
  });
  for (std::size_t i = 0; i < keyed.size(); ++i) plan.renderers[i] = keyed[i].renderer;
}

}  // namespace p2d
