/*
 * Loads a whole file into a string under a fixed size limit. read_text_file gets its handle from
 * open_data_file, which looks at the path's type and size before opening it, then reads in blocks
 * and counts the bytes itself. On failure the text is left empty, and the handle closes when its
 * FilePtr goes out of scope.
 */
#include "platform/core/text_file.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>

namespace p2d {

FilePtr open_data_file(const std::filesystem::path& file, std::string& why) {
  namespace fs = std::filesystem;
  FilePtr none(nullptr, &std::fclose);
  std::error_code ec;
  const fs::file_status status = fs::status(file, ec);
  if (ec) {
    why = ec.message();
    return none;
  }
  if (fs::is_directory(status)) {
    why = std::strerror(EISDIR);
    return none;
  }
  // This must come before fopen, because opening a pipe for reading can itself block until a
  // writer appears.
  if (!fs::is_regular_file(status)) {
    why = "not a regular file";
    return none;
  }
  const std::uintmax_t bytes = fs::file_size(file, ec);
  // A failed size query is not fatal here: read_text_file still enforces the limit while reading.
  if (!ec && bytes > kMaxTextFileBytes) {
    why = "larger than " + std::to_string(kMaxTextFileBytes >> 20) + " MiB";
    return none;
  }
  FilePtr in(std::fopen(file.c_str(), "rb"), &std::fclose);
  if (in == nullptr) why = std::strerror(errno);
  return in;
}

bool read_text_file(const std::filesystem::path& file, std::string& text, std::string& why) {
  text.clear();
  const FilePtr in = open_data_file(file, why);
  if (in == nullptr) return false;
  // The size is checked again while reading: a file may grow after it was looked at.
  char buffer[1 << 16];
  // Cleared so that an errno left by an earlier call is not reported as the cause of a read error.
  errno = 0;
  for (;;) {
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, in.get());
    if (text.size() + n > kMaxTextFileBytes) {
      why = "larger than " + std::to_string(kMaxTextFileBytes >> 20) + " MiB";
      text.clear();
      return false;
    }
    text.append(buffer, n);
    if (n < sizeof buffer) break;
  }
  if (std::ferror(in.get()) != 0) {
    why = std::strerror(errno != 0 ? errno : EIO);
    text.clear();
    return false;
  }
  return true;
}

}  // namespace p2d
