// Reading a whole data file (a scene, an input script) into memory, with the reason when it
// cannot be read: a missing file, a folder, a device, no permission, or a size no data file has.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace p2d {

// Data files above this size are refused unread: a scene or an input script is kilobytes, and
// a device such as /dev/zero would otherwise fill the memory.
inline constexpr std::size_t kMaxTextFileBytes = std::size_t{64} << 20;  // 64 MiB

using FilePtr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Opens `file` for reading if it is a regular file of at most kMaxTextFileBytes (the limit of
// every file the player reads: scenes, input scripts, images). On failure returns a null handle
// and sets `why` as read_text_file does.
FilePtr open_data_file(const std::filesystem::path& file, std::string& why);

// Reads `file` into `text`. On failure returns false and sets `why` to the reason in a few
// words ("No such file or directory", "Is a directory", "not a regular file", ...). Only regular
// files are read: a pipe or a device is refused, so that reading never waits or runs forever.
bool read_text_file(const std::filesystem::path& file, std::string& text, std::string& why);

}  // namespace p2d
