// Animated GIF files from painted frames, over giflib: a GIF89a that loops forever, every frame
// shown for the same delay. Colours come from one fixed palette per file: the (up to) 40 colours
// that cover most of the first frame, exactly, then a 6x6x6 colour cube; every other colour is
// drawn as its nearest palette entry. No dithering and no randomness, so that the same frames
// give the same file. Frames after the first store only the rectangle that changed. giflib
// writes the file; the image data is LZW-coded here, code for code as giflib's own coder would,
// only faster over runs of one colour.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace p2d {

class Painter;
struct PixelImage;

class GifWriter {
 public:
  GifWriter();
  ~GifWriter();  // closes an open file
  GifWriter(const GifWriter&) = delete;
  GifWriter& operator=(const GifWriter&) = delete;

  // Creates the file for frames of width x height pixels, each shown `delay_centiseconds`
  // (cut to 1 to 65535). With `scale` n > 1 the frames are shrunk n times (each output pixel the
  // average of n x n input pixels), the output size rounded down (at least 1).
  bool open(const std::string& path, int width, int height, int delay_centiseconds,
            std::string& error, int scale = 1);
  // Adds a frame of the size given to open(): a painter's image, a pixel copy, or raw pixels
  // (`height` rows of `stride` bytes, each pixel a native-endian 0xAARRGGBB, premultiplied;
  // translucent pixels are seen over black).
  bool add_frame(const Painter& painter, std::string& error);
  bool add_frame(const PixelImage& image, std::string& error);
  bool add_frame(const unsigned char* argb, int width, int height, int stride, std::string& error);
  // The same, told which columns of each row may differ from the last frame (height pairs
  // [x0, x1)); pixels outside them are taken to be those of the last frame.
  bool add_frame(const unsigned char* argb, int width, int height, int stride, std::string& error,
                 const std::vector<std::pair<int, int>>* columns);
  // Finishes the file. A frame of the wrong size is refused and the file goes on; any other
  // error leaves the writer closed.
  bool close(std::string& error);

  bool is_open() const;
  int frame_count() const;
  // Size of the frames in the file (after the scale).
  int output_width() const;
  int output_height() const;

 private:
  struct State;
  bool fail(std::string& error, const std::string& message);
  std::unique_ptr<State> state_;
};

}  // namespace p2d
