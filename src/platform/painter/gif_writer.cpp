#include "platform/painter/gif_writer.h"

#include "platform/painter/painter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace p2d {

namespace {

constexpr int kPaletteSize = 256;
constexpr int kCubeLevels = 6;  // 0, 51, ..., 255 per channel
constexpr int kCubeSize = kCubeLevels * kCubeLevels * kCubeLevels;
constexpr int kFrequentColors = kPaletteSize - kCubeSize;  // 40
constexpr int kMaxSide = 65535;                            // a GIF stores sizes in 16 bits

std::string gif_error(int code) {
  const char* s = GifErrorString(code);
  return s != nullptr ? s : "giflib error " + std::to_string(code);
}

// 0x00RRGGBB from a premultiplied 0xAARRGGBB pixel: the colour over black.
std::uint32_t rgb_of(std::uint32_t argb) { return argb & 0xFFFFFFu; }

// Pixel x of a row of native-endian 32-bit pixels, whatever the row's alignment.
std::uint32_t pixel_at(const unsigned char* row, int x) {
  std::uint32_t p;
  std::memcpy(&p, row + std::ptrdiff_t{x} * 4, sizeof p);
  return p;
}

int distance2(std::uint32_t a, std::uint32_t b) {
  const int dr = static_cast<int>((a >> 16) & 0xFF) - static_cast<int>((b >> 16) & 0xFF);
  const int dg = static_cast<int>((a >> 8) & 0xFF) - static_cast<int>((b >> 8) & 0xFF);
  const int db = static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF);
  // Weighted towards green, to which the eye is most sensitive.
  return 2 * dr * dr + 4 * dg * dg + 3 * db * db;
}

// 15-bit cell of a 0x00RRGGBB colour: its top 5 bits of each channel.
std::uint32_t cell_of(std::uint32_t c) {
  return ((c >> 19) & 0x1F) << 10 | ((c >> 11) & 0x1F) << 5 | ((c >> 3) & 0x1F);
}

// Slot of a colour in the table of exact palette colours.
std::size_t exact_slot(std::uint32_t c, std::size_t mask) {
  return static_cast<std::size_t>((c * 0x9E3779B1u) >> 16) & mask;
}

// How many of the first `n` bytes equal `b`: words at a time, then bytes.
int same_run(const std::uint8_t* p, int n, std::uint8_t b) {
  const std::uint64_t pattern = 0x0101010101010101ull * b;
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, sizeof w);
    const std::uint64_t diff = w ^ pattern;
    if (diff != 0) {
      // The first differing byte in memory order.
      if constexpr (std::endian::native == std::endian::little) {
        return i + (std::countr_zero(diff) >> 3);
      } else {
        return i + (std::countl_zero(diff) >> 3);
      }
    }
  }
  while (i < n && p[i] == b) ++i;
  return i;
}

// The first and the last pixel (from `from` up to `to`, both included) where two rows differ,
// whole 16-pixel blocks compared at once; false when they are the same.
bool changed_span(const unsigned char* row, const std::uint32_t* seen, int from, int to, int& a,
                  int& b) {
  constexpr int kBlock = 16;
  a = from;
  while (a + kBlock <= to + 1 &&
         std::memcmp(row + std::ptrdiff_t{a} * 4, seen + a, kBlock * 4) == 0) {
    a += kBlock;
  }
  while (a <= to && pixel_at(row, a) == seen[a]) ++a;
  if (a > to) return false;
  b = to;
  while (b - kBlock + 1 > a && std::memcmp(row + std::ptrdiff_t{b - kBlock + 1} * 4,
                                           seen + (b - kBlock + 1), kBlock * 4) == 0) {
    b -= kBlock;
  }
  while (pixel_at(row, b) == seen[b]) --b;
  return true;
}

// The LZW data of one image, code for code as giflib's own encoder (EGifPutLine) writes it, so
// that the files stay byte for byte what they were; giflib writes everything around it. The
// rules that shape the bytes are giflib's: 8-bit pixels give a code size of 8, so codes start
// at 9 bits after a clear code (256); a code is written with the current width, and the width
// grows after a code is written once the next code to be made no longer fits; when the next
// code would be 4095 the dictionary is cleared instead (a clear code, then 9 bits again); the
// end is the last code, the end code (257) and the remaining bits, in sub-blocks of up to 255
// bytes.
//
// What is faster than giflib: its dictionary lookup is a call for every pixel, one after the
// other (each needs the code the last one found). Most of a frame is runs of one colour, and
// in a run the strings the dictionary can hold are the run's colour repeated 1, 2, ... K times
// (each made when the one before was extended): the encoder keeps those codes by colour and
// length, and in a run jumps straight to the longest one that fits, with the same result as
// looking the pixels up one by one.
class LzwEncoder {
 public:
  LzwEncoder() {
    for (int p = 0; p < 256; ++p) runs_[static_cast<std::size_t>(p)].reserve(64);
  }

  // Encodes `rows` rows of `width` indices, `stride` apart, into `out`: sub-blocks, each a
  // length byte and its bytes, without the empty block that ends them.
  void encode(const std::uint8_t* pixels, int width, int rows, std::size_t stride,
              std::vector<std::uint8_t>& out) {
    if (raw_.size() < kRawSpare) raw_.resize(kRawSpare);
    at_ = raw_.data();
    room_ = raw_.data() + (raw_.size() - kRawSpare);
    bits_ = 0;
    held_ = 0;
    clear();
    put(kClear);
    std::uint32_t current = kNone;
    for (int y = 0; y < rows; ++y) {
      const std::uint8_t* row = pixels + static_cast<std::size_t>(y) * stride;
      int x = 0;
      if (current == kNone) current = row[x++];
      while (x < width) {
        const std::uint32_t pixel = row[x];
        const std::uint32_t length = run_length_[current];
        if (length != 0 && run_pixel_[current] == pixel) {
          // `current` is the colour `pixel` repeated `length` times, and the run goes on: as
          // far as the longest string of the colour reaches, and no further (the pixels after
          // it are looked at again from the string that follows).
          const std::vector<std::uint16_t>& codes = runs_[pixel];
          const int limit =
              std::min(width, x + static_cast<int>(codes.size() - std::size_t{length}));
          const int end = x + same_run(row + x, limit - x, static_cast<std::uint8_t>(pixel));
          current = codes[std::size_t{length} + static_cast<std::size_t>(end - x) - 1];
          x = end;
          if (x == width || row[x] != pixel) continue;  // the run ends in the string
          // The longest string of the run is not long enough: the next pixel, the same colour,
          // is a miss like any other (below).
        }
        const std::uint32_t key = current << 8 | pixel;
        std::size_t i = slot(key);
        std::uint32_t entry;
        while ((entry = table_[i]) != kEmpty && (entry >> 12) != key) {
          i = (i + 1) & (kTableSize - 1);
        }
        ++x;
        if (entry != kEmpty) {
          current = entry & 0xFFF;
          continue;
        }
        put(current);
        const std::uint32_t made_from = current;
        current = pixel;
        if (next_code_ >= kMaxCode) {
          put(kClear);
          clear();
          continue;
        }
        const std::uint32_t code = next_code_++;
        table_[i] = key << 12 | code;
        // The string is a run of `pixel` when it extends one.
        const std::uint32_t from_length = run_length_[made_from];
        if (from_length != 0 && run_pixel_[made_from] == pixel) {
          run_length_[code] = static_cast<std::uint16_t>(from_length + 1);
          run_pixel_[code] = static_cast<std::uint8_t>(pixel);
          runs_[pixel].push_back(static_cast<std::uint16_t>(code));
        } else {
          run_length_[code] = 0;
        }
      }
    }
    put(current);
    put(kEnd);
    while (bits_ > 0) {
      *at_++ = static_cast<std::uint8_t>(held_ & 0xFF);
      held_ >>= 8;
      bits_ -= 8;
    }
    // The bytes in sub-blocks of 255, the last one shorter.
    const auto length = static_cast<std::size_t>(at_ - raw_.data());
    out.resize(length + (length + 254) / 255);
    std::uint8_t* to = out.data();
    for (std::size_t from = 0; from < length; from += 255) {
      const std::size_t n = std::min<std::size_t>(255, length - from);
      *to++ = static_cast<std::uint8_t>(n);
      std::memcpy(to, raw_.data() + from, n);
      to += n;
    }
  }

 private:
  static constexpr std::uint32_t kClear = 256, kEnd = 257, kMaxCode = 4095, kNone = 0xFFFFu;
  static constexpr std::size_t kTableSize = 8192;  // at most 3838 codes: at most half full
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;

  static std::size_t slot(std::uint32_t key) {
    return static_cast<std::size_t>((key * 0x9E3779B1u) >> 19) & (kTableSize - 1);
  }
  void clear() {
    table_.fill(kEmpty);
    next_code_ = kEnd + 1;
    width_ = 9;
    limit_ = 1u << width_;
    for (std::uint32_t p = 0; p < 256; ++p) {
      runs_[p].assign(1, static_cast<std::uint16_t>(p));
      run_length_[p] = 1;
      run_pixel_[p] = static_cast<std::uint8_t>(p);
    }
    run_length_[kClear] = run_length_[kEnd] = 0;
  }
  // The code's bits after the ones held, written out 32 at a time (at most 31 + 12 are held).
  void put(std::uint32_t code) {
    if (at_ > room_) grow();
    held_ |= static_cast<std::uint64_t>(code) << bits_;
    bits_ += width_;
    if (bits_ >= 32) {
      for (int k = 0; k < 4; ++k) at_[k] = static_cast<std::uint8_t>(held_ >> (8 * k));
      at_ += 4;
      held_ >>= 32;
      bits_ -= 32;
    }
    if (next_code_ >= limit_ && code <= kMaxCode) limit_ = 1u << ++width_;
  }
  // More room in raw_: a put and the last bytes need at most kRawSpare bytes past room_.
  void grow() {
    const auto used = static_cast<std::size_t>(at_ - raw_.data());
    raw_.resize(raw_.size() * 2);
    at_ = raw_.data() + used;
    room_ = raw_.data() + (raw_.size() - kRawSpare);
  }

  std::array<std::uint32_t, kTableSize> table_{};  // (prefix code << 8 | pixel) << 12 | code
  // By code: the length of the run it is (0 when it is not one colour repeated) and its colour.
  std::array<std::uint16_t, 4096> run_length_{};
  std::array<std::uint8_t, 4096> run_pixel_{};
  // By colour: the codes of the colour repeated 1, 2, ... times.
  std::array<std::vector<std::uint16_t>, 256> runs_;
  std::uint32_t next_code_ = 0;
  int width_ = 9;
  std::uint32_t limit_ = 512;
  std::uint64_t held_ = 0;  // bits not written yet, the first in the lowest
  int bits_ = 0;
  std::vector<std::uint8_t> raw_;  // the image's bytes before they are cut into sub-blocks
  std::uint8_t* at_ = nullptr;     // where the next byte goes in raw_
  std::uint8_t* room_ = nullptr;   // a put may begin at or before this byte of raw_
  static constexpr std::size_t kRawSpare = 4096;
};

}  // namespace

struct GifWriter::State {
  GifFileType* gif = nullptr;
  std::string path;
  int in_width = 0, in_height = 0;
  int width = 0, height = 0;  // output
  int scale = 1;
  int delay = 4;
  int frames = 0;
  bool header_written = false;

  std::array<std::uint32_t, kPaletteSize> palette{};  // 0x00RRGGBB
  // The palette's colours and their indices, for the exact match: open addressing, a colour
  // of kNoColor marks a free slot (no 0x00RRGGBB colour has a top byte).
  static constexpr std::uint32_t kNoColor = 0xFF000000u;
  static constexpr std::size_t kExactSlots = 1024;
  std::array<std::uint32_t, kExactSlots> exact_color{};
  std::array<std::uint8_t, kExactSlots> exact_index{};
  // By 15-bit cell: whether a palette colour lies in it (only then can a colour of the cell be
  // exact), and the palette entry nearest to the cell's centre, -1 until looked up.
  std::vector<std::uint8_t> cell_has_exact;
  std::vector<std::int16_t> nearest;
  std::vector<std::uint32_t> rgb;     // the current frame scaled down (scale > 1), 0x00RRGGBB
  std::vector<std::uint32_t> shown;   // the last frame's pixels as given (scale 1) or scaled
  std::vector<std::uint8_t> indices;  // the last frame's palette indices
  LzwEncoder lzw;
  // The painter's image whose draw the last frame was, and that draw's number
  // (Painter::last_redraw); 0 when the last frame came from elsewhere.
  std::uint64_t from_image = 0;
  std::uint64_t painter_serial = 0;
  std::vector<std::uint8_t> data;  // the image's LZW sub-blocks

  void add_exact(std::uint32_t c, int index) {
    for (std::size_t i = exact_slot(c, kExactSlots - 1);; i = (i + 1) & (kExactSlots - 1)) {
      if (exact_color[i] == c) return;  // the first entry of a colour wins
      if (exact_color[i] == kNoColor) {
        exact_color[i] = c;
        exact_index[i] = static_cast<std::uint8_t>(index);
        cell_has_exact[cell_of(c)] = 1;
        return;
      }
    }
  }
  bool is_exact(std::uint32_t c) const {
    for (std::size_t i = exact_slot(c, kExactSlots - 1);; i = (i + 1) & (kExactSlots - 1)) {
      if (exact_color[i] == c) return true;
      if (exact_color[i] == kNoColor) return false;
    }
  }

  // The palette from the colours of the first frame: `row_count` rows of `row_width` pixels,
  // `pitch` bytes apart.
  void build_palette(const unsigned char* rows, std::ptrdiff_t pitch, int row_width,
                     int row_count) {
    std::unordered_map<std::uint32_t, std::uint32_t> counts;
    for (int y = 0; y < row_count; ++y) {
      for (int x = 0; x < row_width; ++x) ++counts[rgb_of(pixel_at(rows + y * pitch, x))];
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> by_count(counts.begin(), counts.end());
    // Most pixels first; equal counts by colour, so that the order never depends on hashing.
    std::sort(by_count.begin(), by_count.end(), [](const auto& a, const auto& b) {
      return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    int n = 0;
    for (int r = 0; r < kCubeLevels; ++r) {
      for (int g = 0; g < kCubeLevels; ++g) {
        for (int b = 0; b < kCubeLevels; ++b) {
          const auto c = static_cast<std::uint32_t>((r * 51) << 16 | (g * 51) << 8 | (b * 51));
          palette[static_cast<std::size_t>(kFrequentColors + n++)] = c;
        }
      }
    }
    exact_color.fill(kNoColor);
    cell_has_exact.assign(32 * 32 * 32, 0);
    for (int i = kFrequentColors; i < kPaletteSize; ++i) {
      add_exact(palette[static_cast<std::size_t>(i)], i);
    }
    int frequent = 0;
    for (const auto& [color, count] : by_count) {
      if (frequent == kFrequentColors) break;
      if (is_exact(color)) continue;  // already in the cube
      palette[static_cast<std::size_t>(frequent)] = color;
      add_exact(color, frequent);
      ++frequent;
    }
    // Unused frequent slots repeat the cube's black; lookups find the cube's entry first.
    for (int i = frequent; i < kFrequentColors; ++i) palette[static_cast<std::size_t>(i)] = 0;
    nearest.assign(32 * 32 * 32, -1);
  }

  // The palette entry for a colour: its own when the palette has it, else the entry nearest to
  // the centre of its 15-bit cell (which stands for every colour in the cell).
  std::uint8_t index_of(std::uint32_t c) {
    const std::uint32_t key = cell_of(c);
    if (cell_has_exact[key] != 0) {
      for (std::size_t i = exact_slot(c, kExactSlots - 1);; i = (i + 1) & (kExactSlots - 1)) {
        if (exact_color[i] == c) return exact_index[i];
        if (exact_color[i] == kNoColor) break;
      }
    }
    std::int16_t& cached = nearest[key];
    if (cached < 0) {
      const std::uint32_t centre = (((key >> 10) & 0x1F) << 3 | 4) << 16 |
                                   (((key >> 5) & 0x1F) << 3 | 4) << 8 | ((key & 0x1F) << 3 | 4);
      int best = 0, best_d = distance2(centre, palette[0]);
      for (int i = 1; i < kPaletteSize; ++i) {
        const int d = distance2(centre, palette[static_cast<std::size_t>(i)]);
        if (d < best_d) {
          best = i;
          best_d = d;
        }
      }
      cached = static_cast<std::int16_t>(best);
    }
    return static_cast<std::uint8_t>(cached);
  }

  // The palette (from the current frame), the screen descriptor and the loop extension.
  bool put_header(std::string& problem) {
    GifColorType colors[kPaletteSize];
    for (int i = 0; i < kPaletteSize; ++i) {
      const std::uint32_t c = palette[static_cast<std::size_t>(i)];
      colors[i] = {static_cast<GifByteType>(c >> 16), static_cast<GifByteType>((c >> 8) & 0xFF),
                   static_cast<GifByteType>(c & 0xFF)};
    }
    ColorMapObject* map = GifMakeMapObject(kPaletteSize, colors);
    if (map == nullptr) {
      problem = "out of memory for the palette";
      return false;
    }
    const int ok = EGifPutScreenDesc(gif, width, height, 8, 0, map);
    GifFreeMapObject(map);
    // Loop forever: the NETSCAPE2.0 application extension with a loop count of 0.
    const GifByteType loop[3] = {1, 0, 0};
    if (ok == GIF_ERROR || EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_ERROR ||
        EGifPutExtensionBlock(gif, 3, loop) == GIF_ERROR ||
        EGifPutExtensionTrailer(gif) == GIF_ERROR) {
      problem = gif_error(gif->Error);
      return false;
    }
    header_written = true;
    return true;
  }
};

GifWriter::GifWriter() = default;

GifWriter::~GifWriter() {
  std::string ignored;
  if (is_open()) close(ignored);
}

bool GifWriter::is_open() const { return state_ != nullptr; }
int GifWriter::frame_count() const { return state_ ? state_->frames : 0; }
int GifWriter::output_width() const { return state_ ? state_->width : 0; }
int GifWriter::output_height() const { return state_ ? state_->height : 0; }

bool GifWriter::fail(std::string& error, const std::string& message) {
  error = (state_ ? "\"" + state_->path + "\": " : std::string()) + message;
  if (state_ && state_->gif != nullptr) {
    int ignored = 0;
    EGifCloseFile(state_->gif, &ignored);
  }
  state_.reset();
  return false;
}

bool GifWriter::open(const std::string& path, int width, int height, int delay_centiseconds,
                     std::string& error, int scale) {
  if (is_open()) {
    error = "\"" + path + "\": the GIF writer already has \"" + state_->path + "\" open";
    return false;
  }
  if (width <= 0 || height <= 0) {
    error = "\"" + path + "\": a GIF needs a positive size, not " + std::to_string(width) + "x" +
            std::to_string(height);
    return false;
  }
  if (scale < 1) {
    error = "\"" + path + "\": the scale must be 1 or more, not " + std::to_string(scale);
    return false;
  }
  const int out_w = std::max(1, width / scale), out_h = std::max(1, height / scale);
  if (out_w > kMaxSide || out_h > kMaxSide) {
    error = "\"" + path + "\": a GIF is at most 65535 pixels wide and high";
    return false;
  }
  // Opened here rather than by giflib, which creates files readable by their owner only: a GIF
  // gets the permissions a PNG written beside it gets (0666 less the umask).
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = "cannot create \"" + path + "\": " + std::strerror(errno);
    return false;
  }
  int code = 0;
  GifFileType* gif = EGifOpenFileHandle(fd, &code);
  if (gif == nullptr) {
    ::close(fd);
    error = "cannot create \"" + path + "\": " + gif_error(code);
    return false;
  }
  EGifSetGifVersion(gif, true);
  state_ = std::make_unique<State>();
  state_->gif = gif;
  state_->path = path;
  state_->in_width = width;
  state_->in_height = height;
  state_->width = out_w;
  state_->height = out_h;
  state_->scale = scale;
  state_->delay = std::clamp(delay_centiseconds, 1, 65535);
  return true;
}

bool GifWriter::add_frame(const Painter& painter, std::string& error) {
  // A painter's draw tells which pixels it may have changed: when this frame is the draw after
  // the one the last frame showed, only those are compared with the last frame.
  const Painter::Redraw redraw = painter.last_redraw();
  const bool follows =
      state_ && state_->from_image == redraw.image && redraw.serial == state_->painter_serial + 1 &&
      !redraw.full &&
      painter.changed_columns().size() == static_cast<std::size_t>(painter.height());
  const std::vector<std::pair<int, int>>* columns = follows ? &painter.changed_columns() : nullptr;
  const bool ok = add_frame(painter.data(), painter.width(), painter.height(), painter.stride(),
                            error, columns);
  if (ok && state_) {
    state_->from_image = redraw.image;
    state_->painter_serial = redraw.serial;
  }
  return ok;
}

bool GifWriter::add_frame(const PixelImage& image, std::string& error) {
  if (image.pixels.size() !=
      static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)) {
    error = "the image's pixels do not match its size";
    return false;
  }
  return add_frame(reinterpret_cast<const unsigned char*>(image.pixels.data()), image.width,
                   image.height, image.width * 4, error);
}

bool GifWriter::add_frame(const unsigned char* argb, int width, int height, int stride,
                          std::string& error) {
  return add_frame(argb, width, height, stride, error, nullptr);
}

bool GifWriter::add_frame(const unsigned char* argb, int width, int height, int stride,
                          std::string& error, const std::vector<std::pair<int, int>>* columns) {
  if (!is_open()) {
    error = "the GIF writer is not open";
    return false;
  }
  State& s = *state_;
  if (argb == nullptr || width != s.in_width || height != s.in_height || stride < width * 4) {
    // A wrong frame leaves the file as it is: the caller may still add right ones.
    error = "\"" + s.path + "\": a frame of " + std::to_string(width) + "x" +
            std::to_string(height) + " in a GIF of " + std::to_string(s.in_width) + "x" +
            std::to_string(s.in_height);
    return false;
  }

  // The frame at the output size: the pixels as given at scale 1, else each output pixel the
  // rounded average of scale x scale input pixels.
  const int n = s.scale;
  const auto out_w = static_cast<std::size_t>(s.width);
  const auto out_size = out_w * static_cast<std::size_t>(s.height);
  const unsigned char* rows = argb;
  std::ptrdiff_t pitch = stride;
  if (n > 1) {
    s.rgb.resize(out_size);
    const auto area = static_cast<std::uint32_t>(n * n);
    const auto avg = [area](std::uint32_t v) { return (v + area / 2) / area; };
    for (int y = 0; y < s.height; ++y) {
      for (int x = 0; x < s.width; ++x) {
        std::uint32_t r = 0, g = 0, b = 0;
        for (int dy = 0; dy < n; ++dy) {
          const unsigned char* row = argb + std::ptrdiff_t{y * n + dy} * stride;
          for (int dx = 0; dx < n; ++dx) {
            const std::uint32_t p = pixel_at(row, x * n + dx);
            r += (p >> 16) & 0xFF;
            g += (p >> 8) & 0xFF;
            b += p & 0xFF;
          }
        }
        s.rgb[static_cast<std::size_t>(y) * out_w + static_cast<std::size_t>(x)] =
            avg(r) << 16 | avg(g) << 8 | avg(b);
      }
    }
    rows = reinterpret_cast<const unsigned char*>(s.rgb.data());
    pitch = static_cast<std::ptrdiff_t>(out_w * 4);
  }

  if (!s.header_written) {
    s.build_palette(rows, pitch, s.width, s.height);
    std::string problem;
    if (!s.put_header(problem)) return fail(error, problem);
  }

  // The palette indices and the rectangle whose indices changed since the previous frame (all
  // of the first frame). Only pixels that differ from the last frame's are looked up: a row
  // that is the same is skipped whole, and in another only the span between its first and its
  // last changed pixel is. Same pixels give the same indices, so the rectangle is exactly the
  // one a comparison of every index would find.
  const bool first = s.frames == 0;
  // Only at scale 1 are the painter's rows the frame's rows.
  if (first || n > 1) columns = nullptr;
  s.from_image = 0;  // until add_frame(Painter) says whose draw this was
  if (first) {
    s.shown.resize(out_size);
    s.indices.resize(out_size);
  }
  int x0 = s.width, y0 = s.height, x1 = -1, y1 = -1;
  std::uint32_t last_color = ~0u;
  std::uint8_t last_index = 0;
  for (int y = 0; y < s.height; ++y) {
    const unsigned char* row = rows + y * pitch;
    std::uint32_t* seen = &s.shown[static_cast<std::size_t>(y) * out_w];
    std::uint8_t* index = &s.indices[static_cast<std::size_t>(y) * out_w];
    int a = 0, b = s.width - 1;
    int from = 0, to = s.width - 1;
    if (columns != nullptr) {
      const auto [c0, c1] = (*columns)[static_cast<std::size_t>(y)];
      if (c1 <= c0) continue;  // the draw left the row as the last frame had it
      from = std::max(0, c0), to = std::min(s.width, c1) - 1;
    }
    if (!first && !changed_span(row, seen, from, to, a, b)) continue;
    int changed_from = s.width, changed_to = -1;
    for (int x = a; x <= b; ++x) {
      // Whole blocks the same as the last frame keep their indices.
      if (!first && (x & 15) == 0 && x + 16 <= b &&
          std::memcmp(row + std::ptrdiff_t{x} * 4, seen + x, 64) == 0) {
        x += 15;
        continue;
      }
      const std::uint32_t p = pixel_at(row, x);
      seen[x] = p;
      const std::uint32_t c = rgb_of(p);
      if (c != last_color) {
        last_color = c;
        last_index = s.index_of(c);
      }
      if (first || index[x] != last_index) {
        index[x] = last_index;
        changed_from = std::min(changed_from, x);
        changed_to = x;
      }
    }
    if (changed_to < 0) continue;
    x0 = std::min(x0, changed_from);
    x1 = std::max(x1, changed_to);
    y0 = std::min(y0, y);
    y1 = y;
  }
  // An unchanged frame stores one pixel, so that every frame still shows for its delay.
  if (x1 < 0) x0 = y0 = x1 = y1 = 0;

  GraphicsControlBlock gcb{};
  gcb.DisposalMode = DISPOSE_DO_NOT;
  gcb.UserInputFlag = false;
  gcb.DelayTime = s.delay;
  gcb.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType ext[4];
  const std::size_t ext_len = EGifGCBToExtension(&gcb, ext);
  if (EGifPutExtension(s.gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(ext_len), ext) ==
          GIF_ERROR ||
      EGifPutImageDesc(s.gif, x0, y0, x1 - x0 + 1, y1 - y0 + 1, false, nullptr) == GIF_ERROR) {
    return fail(error, gif_error(s.gif->Error));
  }
  // The image descriptor has made giflib write the code size; the data follows as the blocks
  // of the encoder above (giflib's own first clear code stays in its buffer, unwritten), and an
  // empty block ends it.
  s.lzw.encode(&s.indices[static_cast<std::size_t>(y0) * out_w + static_cast<std::size_t>(x0)],
               x1 - x0 + 1, y1 - y0 + 1, out_w, s.data);
  for (std::size_t at = 0; at < s.data.size(); at += std::size_t{s.data[at]} + 1) {
    const int ok =
        at == 0 ? EGifPutCode(s.gif, 8, &s.data[at]) : EGifPutCodeNext(s.gif, &s.data[at]);
    if (ok == GIF_ERROR) return fail(error, gif_error(s.gif->Error));
  }
  if (EGifPutCodeNext(s.gif, nullptr) == GIF_ERROR) return fail(error, gif_error(s.gif->Error));
  ++s.frames;
  return true;
}

bool GifWriter::close(std::string& error) {
  if (!is_open()) {
    error = "the GIF writer is not open";
    return false;
  }
  State& s = *state_;
  if (!s.header_written) {
    // No frames: a valid GIF of the size with no images (the palette has the cube only).
    s.build_palette(nullptr, 0, 0, 0);
    std::string problem;
    if (!s.put_header(problem)) return fail(error, problem);
  }
  int code = 0;
  const int ok = EGifCloseFile(s.gif, &code);  // frees the handle whatever the result
  s.gif = nullptr;
  const std::string path = s.path;
  state_.reset();
  if (ok == GIF_ERROR) {
    error = "\"" + path + "\": " + gif_error(code);
    return false;
  }
  return true;
}

}  // namespace p2d
