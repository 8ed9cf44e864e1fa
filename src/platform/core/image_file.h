// Sprite images as files: a PNG's size read from its header before anything is decoded, so that
// a file that is not a PNG, or one that claims 60000 x 60000 pixels, is refused with what is
// wrong with it rather than with "out of memory". The painter decodes only what passes here;
// `validate` checks every image path of a scene with it.
#pragma once

#include <filesystem>
#include <string>

namespace p2d {

// Largest image side drawn, in pixels: 4096 x 4096 decodes to 64 MiB.
inline constexpr int kMaxImageSide = 4096;

// Checks that `file` is a PNG of at most kMaxImageSide pixels a side (and, like every data file,
// a regular file of at most 64 MiB). False with `why`: "not a PNG file (...)", "60000 x 60000
// pixels; images up to 4096 x 4096 are drawn", or why the file cannot be read.
bool check_png_file(const std::filesystem::path& file, int& width, int& height, std::string& why);

// The image of a sprite, `relative` to the scene's asset folder: the path resolved inside the
// folder (see resolve_asset_path) and the file checked. False with `why` naming the image.
bool check_sprite_image(const std::string& asset_folder, const std::string& relative,
                        std::filesystem::path& full, std::string& why);

}  // namespace p2d
