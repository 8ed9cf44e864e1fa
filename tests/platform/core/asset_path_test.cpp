// Asset paths of a scene: inside the scene's folder they resolve; leaving it (by "..", an
// absolute path or a link) or an empty path is refused with a message.
#include "platform/core/asset_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace p2d {
namespace {

TEST(SceneFile, AssetsStayInsideTheScenesFolder) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / "p2d_assets_test";
  fs::remove_all(dir);
  fs::create_directories(dir / "scene" / "img");
  std::ofstream(dir / "scene" / "img" / "a.png") << "x";
  std::ofstream(dir / "secret.png") << "x";
  fs::create_symlink(dir / "secret.png", dir / "scene" / "link.png");
  fs::path out;
  std::string err;
  EXPECT_TRUE(resolve_asset_path(dir / "scene", "img/a.png", out, err)) << err;
  EXPECT_TRUE(resolve_asset_path(dir / "scene", "img/../img/a.png", out, err)) << err;
  for (const char* bad : {"../secret.png", "img/../../secret.png", "/etc/passwd", "link.png", ""}) {
    EXPECT_FALSE(resolve_asset_path(dir / "scene", bad, out, err)) << bad;
    EXPECT_FALSE(err.empty());
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace p2d
