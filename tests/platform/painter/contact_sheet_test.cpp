// Contact sheets: thumbnails of painted scenes in a grid, and sheets that cannot be made.
#include "platform/painter/contact_sheet.h"

#include "painted_scene.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace p2d {
namespace {

namespace fs = std::filesystem;

using testing::paint;
using testing::Painted;
using testing::scene_text;
using testing::sprite;

TEST(ContactSheet, ThumbnailsInAGrid) {
  Painted p = paint(scene_text(sprite("a", "[0, 0]", "#ff0000")));
  const fs::path file =
      fs::temp_directory_path() / ("p2d_sheet_" + std::to_string(getpid()) + ".png");
  std::vector<SheetEntry> entries;
  for (int i = 0; i < 4; ++i)
    entries.push_back({"scene " + std::to_string(i), "", p.painter.snapshot()});
  std::string error;
  SheetLayout layout;
  layout.columns = 3;
  layout.thumbnail_width = 100;
  ASSERT_TRUE(write_contact_sheet(entries, file.string(), error, layout)) << error;
  PixelImage sheet;
  ASSERT_TRUE(read_png(file.string(), sheet, error)) << error;
  EXPECT_GE(sheet.width, 300);   // three thumbnails of 100 in a row
  EXPECT_GE(sheet.height, 100);  // two rows of 50

  // Opaque pictures: the same sheet from the pixels in memory as from their PNG files (the
  // gallery makes its sheet from the frames it holds).
  const fs::path picture =
      fs::temp_directory_path() / ("p2d_sheet_pic_" + std::to_string(getpid()) + ".png");
  ASSERT_TRUE(p.painter.write_png(picture.string(), error)) << error;
  const fs::path from_files =
      fs::temp_directory_path() / ("p2d_sheet_files_" + std::to_string(getpid()) + ".png");
  std::vector<SheetEntry> files;
  for (int i = 0; i < 4; ++i) files.push_back({"scene " + std::to_string(i), picture.string(), {}});
  ASSERT_TRUE(write_contact_sheet(files, from_files.string(), error, layout)) << error;
  EXPECT_TRUE(testing::read_file(file) == testing::read_file(from_files));
  fs::remove(picture);
  fs::remove(from_files);
  fs::remove(file);

  EXPECT_FALSE(write_contact_sheet({}, file.string(), error));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(write_contact_sheet({{"missing", "/nonexistent.png", {}}}, file.string(), error));
  EXPECT_NE(error.find("nonexistent"), std::string::npos);
  EXPECT_FALSE(fs::exists(file));
}

}  // namespace
}  // namespace p2d
