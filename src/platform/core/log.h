// The engine log: information, warning and error lines, each with an optional context object.
// Lines are kept, up to the bounds below, so that tests and the player's trace can read what a
// frame wrote.
#pragma once

#include "platform/core/object.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace p2d {

enum class LogLevel { Info, Warning, Error };

const char* to_string(LogLevel level);

struct LogEntry {
  LogLevel level = LogLevel::Info;
  std::string text;
  // Name of the context object's scene object path at the time of writing, or empty.
  std::string context;
  Ref<Object> context_object;
  long frame = 0;
  // Where the stored data at fault stands in its file, "file:line:column: /json/path", for lines
  // about a scene file's content (an editor check of a state action); empty otherwise.
  std::string source;
};

class Log {
 public:
  // Lines kept, and the bytes of their texts, contexts and sources together; a line beyond either
  // is counted (written()) and passed to on_write, not kept, so that a scene that warns every
  // frame for hours, or about an object whose name is megabytes long, does not fill the memory.
  static constexpr std::size_t kMaxEntries = 100'000;
  static constexpr std::size_t kMaxBytes = std::size_t{64} << 20;  // 64 MiB
  // A text, context or source longer than this is cut (see shorten_text).
  static constexpr std::size_t kMaxLineBytes = std::size_t{64} << 10;  // 64 KiB
  // Keys that once() remembers; beyond them a line of a new key is written every time (and
  // counted, or kept while there is room).
  static constexpr std::size_t kMaxOnceKeys = 100'000;

  void info(std::string_view text, const Object* context = nullptr);
  void warning(std::string_view text, const Object* context = nullptr);
  void error(std::string_view text, const Object* context = nullptr);
  // Texts are kept exactly as given, markup such as "<b>" and "<color=#FF9900ff>" included
  // (terminal_text renders it for a terminal), up to kMaxLineBytes.
  void write(LogLevel level, std::string_view text, const Object* context = nullptr,
             std::string_view source = {});

  // Writes a line only the first time `key` is seen; for problems that would otherwise repeat
  // every frame (a missing companion, a bad setting). The key is usually the object and the text.
  void once(LogLevel level, const Object* context, std::string_view text);

  const std::vector<LogEntry>& entries() const { return entries_; }
  // Lines of this level written so far, kept or not.
  std::size_t written(LogLevel level) const { return written_[static_cast<int>(level)]; }
  // Entries written since `first` (an index into entries()).
  std::vector<LogEntry> since(std::size_t first) const;
  bool contains(std::string_view text) const;
  std::size_t count(std::string_view text) const;
  void clear();

  // Called for every entry as it is written (the player echoes to standard error).
  std::function<void(const LogEntry&)> on_write;
  // Resolves a context object to a readable name; set by the scene.
  std::function<std::string(const Object*)> describe;
  long frame = 0;

 private:
  std::vector<LogEntry> entries_;
  std::size_t kept_bytes_ = 0;
  std::size_t written_[3] = {0, 0, 0};
  // Hashes of the keys: a key holds a whole text, which may be long.
  std::unordered_set<std::uint64_t> once_keys_;
};

// `text` when it has at most `max_bytes` bytes; otherwise its first bytes (cut at the start of a
// UTF-8 character) and " ... (N more bytes)", at most `max_bytes` in all (for `max_bytes` of 32 or
// more). Bounded logs keep long texts so.
std::string shorten_text(std::string_view text, std::size_t max_bytes);

// A log text for a terminal: with `styles`, the markup <b>...</b>, <i>...</i> and
// <color=#rrggbb>...</color> (or #rrggbbaa, alpha ignored) becomes terminal bold, italic and
// 24-bit colour; without, the text comes back unchanged. Markup that does not pair up stays as
// written.
std::string terminal_text(std::string_view text, bool styles);

}  // namespace p2d
