// Contact sheets: many pictures (painted frames, PNG files) as labelled thumbnails in a grid on
// one PNG, for looking over a run or a set of scenes at a glance.
#pragma once

#include "platform/painter/painter.h"

#include <string>
#include <vector>

namespace p2d {

struct SheetEntry {
  std::string label;     // drawn under the thumbnail, cut to its width
  std::string png_path;  // read when `image` is empty
  PixelImage image;      // a painter's snapshot, say
};

struct SheetLayout {
  int columns = 3;
  // Every thumbnail is this wide; its height keeps the picture's aspect.
  int thumbnail_width = 320;
};

// Writes the entries' thumbnails in rows of `columns`, in order, each with its label under it,
// on a dark background, as a PNG. False with `error` set when there is no entry, a picture
// cannot be read, or the file cannot be written (nothing is written then).
bool write_contact_sheet(const std::vector<SheetEntry>& entries, const std::string& path,
                         std::string& error, const SheetLayout& layout = {});

}  // namespace p2d
