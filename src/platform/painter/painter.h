// The painter: turns a scene's drawing data (cameras, sprites, lines, text labels, gizmos,
// collider outlines, contact points) into pixels. It draws with Cairo, which stays inside the
// painter's own files: this header does not include it, so the core never depends on it.
//
// [SECTION] What a paint draws, in order (the order and the projection are the frame's plan,
// render/frame_plan.h, which other drawing back ends share)
//   1. the whole image in the scene's background colour;
//   2. for each camera (enabled, on an active object), in increasing depth: its viewport filled
//      with the background colour again, then, clipped to the viewport, every sprite, line and
//      text label (enabled, on an active object) in sorting order: sorting layer value, then
//      order in the layer, then creation order; then the colliders that collider display
//      settings show (render/collider_display.h), in creation order of the settings, whatever
//      the options;
//   3. overlays, through every camera and clipped to its viewport: gizmo shapes, collider
//      outlines, contact points; then the frame label (top-left) and overlay text (bottom-left)
//      in image pixels.
// Something is drawn only between the camera's near and far planes (distance along its view);
// collider shapes (the overlay, display settings) outside them are drawn at the nearest depth
// shown, since the physics has no depth: a frame on the camera's own object is drawn too.
// A painter whose size differs from the scene's screen size stretches the screen onto it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace p2d {

class Scene;

struct PaintOptions {
  // Runs the scene's gizmo call point (Scene::draw_gizmos) and draws its shapes.
  bool gizmos = false;
  // Outlines every collider's shapes as Box2D holds them (solid in green, triggers in yellow).
  bool colliders = false;
  // Dots at the points of touching contacts.
  bool contacts = false;
  // One line of text at the bottom-left of the image (a help line, say); empty for none.
  std::string overlay_text;
  // One line of text at the top-left of the image (a frame number, say); empty for none.
  std::string frame_label;
};

// A copy of a painter's pixels: Cairo's ARGB32 (0xAARRGGBB, colour premultiplied by alpha),
// rows from the top of the image.
struct PixelImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // width * height, row after row

  std::uint32_t at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
  bool empty() const { return pixels.empty(); }
};

// Reads a PNG file into pixels; false with `error` set when it cannot.
bool read_png(const std::string& path, PixelImage& out, std::string& error);
// Writes pixels as a PNG file; false with `error` set when it cannot.
bool write_png(const PixelImage& image, const std::string& path, std::string& error);

class Painter {
 public:
  // An image of this many pixels (each cut to 1 to 32767), filled with opaque black.
  Painter(int width, int height);
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  // A new image of this size (black); the loaded sprite images are kept.
  void resize(int width, int height);

  // Paints the scene as it is now. Gives the same pixels for the same scene state. The only
  // change it makes to the scene: the gizmo shapes (when options.gizmos) and warnings in its log
  // for sprite images that cannot be read (one per image path).
  void paint(Scene& scene, const PaintOptions& options = {});

  bool write_png(const std::string& path, std::string& error) const;

  // The pixel at column x, row y counted from the top (as PNGs are stored): 0xAARRGGBB,
  // premultiplied. 0 outside the image.
  std::uint32_t pixel(int x, int y) const;
  // The raw pixels: `height()` rows of `stride()` bytes, each pixel a native-endian 32-bit
  // 0xAARRGGBB value.
  const unsigned char* data() const;
  int stride() const;
  PixelImage snapshot() const;

 private:
  struct Surface;  // the Cairo image surface
  struct Images;   // sprite images by asset folder and path, and their tinted copies
  std::unique_ptr<Surface> surface_;
  std::unique_ptr<Images> images_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace p2d
