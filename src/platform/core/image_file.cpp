/*
 * Refuses unsuitable sprite images from the first 24 bytes of the file, without decoding any
 * pixels. The scene-level check resolves the path first, then runs the header check on the result
 * and puts the image's relative path before the reason. Both report failure by returning false
 * with the reason in `why`.
 */
#include "platform/core/image_file.h"

#include "platform/core/asset_path.h"
#include "platform/core/text_file.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace p2d {

bool check_png_file(const std::filesystem::path& file, int& width, int& height, std::string& why) {
  const FilePtr in = open_data_file(file, why);
  if (in == nullptr) return false;
  // The signature, then the first chunk, which must be IHDR: length, type, width, height.
  std::array<unsigned char, 24> head{};
  const std::size_t n = std::fread(head.data(), 1, head.size(), in.get());
  static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // Tested before the length of the whole header, so that a short file of another kind is called
  // "not a PNG file" rather than a damaged one.
  if (n < 8 || std::memcmp(head.data(), kSignature, 8) != 0) {
    why = "not a PNG file (it does not begin as a PNG does)";
    return false;
  }
  if (n < head.size() || std::memcmp(head.data() + 12, "IHDR", 4) != 0) {
    why = "not a whole PNG file (its header is cut short or damaged)";
    return false;
  }
  // PNG stores integers high byte first: 00 00 02 80 gives 2 * 256 + 128 = 640. Each byte is
  // widened before its shift, so a high byte of 0x80 or more does not reach a sign bit.
  auto be32 = [&](std::size_t at) {
    return (std::uint32_t{head[at]} << 24) | (std::uint32_t{head[at + 1]} << 16) |
           (std::uint32_t{head[at + 2]} << 8) | std::uint32_t{head[at + 3]};
  };
  const std::uint32_t w = be32(16), h = be32(20);
  if (w == 0 || h == 0) {
    why = "a PNG of " + std::to_string(w) + " x " + std::to_string(h) + " pixels, which has none";
    return false;
  }
  // Compared while still unsigned: as an int, a side of 0xFFFFFFFF would be negative and pass.
  // `width` and `height` are written only after this.
  if (w > static_cast<std::uint32_t>(kMaxImageSide) ||
      h > static_cast<std::uint32_t>(kMaxImageSide)) {
    why = std::to_string(w) + " x " + std::to_string(h) + " pixels; images up to " +
          std::to_string(kMaxImageSide) + " x " + std::to_string(kMaxImageSide) + " are drawn";
    return false;
  }
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

bool check_sprite_image(const std::string& asset_folder, const std::string& relative,
                        std::filesystem::path& full, std::string& why) {
  if (asset_folder.empty()) {
    why = "\"" + relative + "\": the scene has no asset folder";
    return false;
  }
  if (!resolve_asset_path(asset_folder, relative, full, why)) return false;
  int w = 0, h = 0;
  if (!check_png_file(full, w, h, why)) {
    why = "\"" + relative + "\": " + why;
    return false;
  }
  return true;
}

}  // namespace p2d
