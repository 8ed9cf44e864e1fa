// Asset paths of scene files (sprite images, templates): relative to the scene's folder and never
// leaving it.
#pragma once

#include <filesystem>
#include <string>

namespace p2d {

// Resolves `relative` inside `folder` for reading an asset. Refuses absolute paths and paths that
// leave the folder (through "..", or through a link that points outside). `what` names the
// kind of file in the error ("asset", "template").
bool resolve_asset_path(const std::filesystem::path& folder, const std::string& relative,
                        std::filesystem::path& out, std::string& error, const char* what = "asset");

}  // namespace p2d
