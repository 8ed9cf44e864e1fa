// The engine log: information, warning and error lines, each with an optional context object.
// Every line is kept so that tests and the player's trace can read what a frame wrote.
#pragma once

#include "platform/core/object.h"

#include <functional>
#include <string>
#include <string_view>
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
};

class Log {
 public:
  void info(std::string_view text, const Object* context = nullptr);
  void warning(std::string_view text, const Object* context = nullptr);
  void error(std::string_view text, const Object* context = nullptr);
  void write(LogLevel level, std::string_view text, const Object* context = nullptr);

  // Writes a line only the first time `key` is seen; for problems that would otherwise repeat
  // every frame (a missing companion, a bad setting). The key is usually the object and the text.
  void once(LogLevel level, const Object* context, std::string_view text);

  const std::vector<LogEntry>& entries() const { return entries_; }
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
  std::vector<std::string> once_keys_;
};

}  // namespace p2d
