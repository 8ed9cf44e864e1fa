// Asset paths of scene files (sprite images, templates): relative to the scene's folder and never
// leaving it.
#pragma once

#include <filesystem>
#include <string>

namespace p2d {

// Resolves `relative` inside `folder` for reading an asset. Refuses absolute paths and paths that
// leave the folder (through "..", or through a link that points outside).
bool resolve_asset_path(const std::filesystem::path& folder, const std::string& relative,
                        std::filesystem::path& out, std::string& error);

}  // namespace p2d
