#include "platform/core/text_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

namespace p2d {

bool read_text_file(const std::filesystem::path& file, std::string& text, std::string& why) {
  namespace fs = std::filesystem;
  text.clear();
  std::error_code ec;
  const fs::file_status status = fs::status(file, ec);
  if (ec) {
    why = ec.message();
    return false;
  }
  if (fs::is_directory(status)) {
    why = std::strerror(EISDIR);
    return false;
  }
  if (!fs::is_regular_file(status)) {
    why = "not a regular file";
    return false;
  }
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(file.c_str(), "rb"),
                                                           &std::fclose);
  if (in == nullptr) {
    why = std::strerror(errno);
    return false;
  }
  char buffer[1 << 16];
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
