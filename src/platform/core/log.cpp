#include "platform/core/log.h"

#include <algorithm>

namespace p2d {

const char* to_string(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "info";
}

void Log::info(std::string_view text, const Object* context) {
  write(LogLevel::Info, text, context);
}
void Log::warning(std::string_view text, const Object* context) {
  write(LogLevel::Warning, text, context);
}
void Log::error(std::string_view text, const Object* context) {
  write(LogLevel::Error, text, context);
}

void Log::write(LogLevel level, std::string_view text, const Object* context) {
  LogEntry e;
  e.level = level;
  e.text = std::string(text);
  if (context != nullptr) {
    e.context_object = Ref<Object>(const_cast<Object*>(context));
    if (describe) e.context = describe(context);
  }
  e.frame = frame;
  entries_.push_back(std::move(e));
  if (on_write) on_write(entries_.back());
}

void Log::once(LogLevel level, const Object* context, std::string_view text) {
  std::string key = std::to_string(context ? context->id() : 0) + "|" + std::string(text);
  if (std::find(once_keys_.begin(), once_keys_.end(), key) != once_keys_.end()) return;
  once_keys_.push_back(std::move(key));
  write(level, text, context);
}

std::vector<LogEntry> Log::since(std::size_t first) const {
  if (first >= entries_.size()) return {};
  return {entries_.begin() + static_cast<long>(first), entries_.end()};
}

bool Log::contains(std::string_view text) const { return count(text) > 0; }

std::size_t Log::count(std::string_view text) const {
  return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(),
                                                [&](const LogEntry& e) { return e.text == text; }));
}

void Log::clear() {
  entries_.clear();
  once_keys_.clear();
}

}  // namespace p2d
