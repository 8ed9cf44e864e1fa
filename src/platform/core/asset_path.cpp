/*
 * Checks a path in two stages: first its text alone, then, with links resolved on disk, its real
 * place against the folder's.
 */
#include "platform/core/asset_path.h"

#include "platform/core/text.h"

#include <algorithm>

namespace p2d {

bool resolve_asset_path(const std::filesystem::path& folder, const std::string& relative,
                        std::filesystem::path& out, std::string& error, const char* what) {
  namespace fs = std::filesystem;
  const fs::path rel(relative);
  if (relative.empty()) {
    error = std::string("the ") + what + " path is empty";
    return false;
  }
  // On Windows "C:a.png" has a root name yet is not absolute, so it needs the second test.
  if (rel.is_absolute() || rel.has_root_name()) {
    error = what + (" " + in_quotes(relative)) + " must be relative to the scene's folder";
    return false;
  }
  // Folding puts any escape in front: "a/../../b" becomes "../b" and is refused, "a/../b" becomes
  // "b" and passes.
  const fs::path normal = rel.lexically_normal();
  if (!normal.empty() && *normal.begin() == "..") {
    error = what + (" " + in_quotes(relative)) + " leaves the scene's folder";
    return false;
  }
  std::error_code ec;
  const fs::path root = fs::weakly_canonical(folder, ec);
  // The weak form accepts a missing tail, so a file that does not exist is no error here.
  const fs::path full = fs::weakly_canonical(folder / normal, ec);
  if (ec) {
    error = what + (" " + in_quotes(relative)) + ": " + ec.message();
    return false;
  }
  // A link inside the folder may still point outside it.
  const auto [end_root, unused] = std::mismatch(root.begin(), root.end(), full.begin(), full.end());
  (void)unused;
  // Whole components are compared, so "/a/scene2" does not pass as inside "/a/scene".
  if (end_root != root.end()) {
    error = what + (" " + in_quotes(relative)) + " leaves the scene's folder";
    return false;
  }
  out = full;
  return true;
}

}  // namespace p2d
