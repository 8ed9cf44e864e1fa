/*
 * Replays a scene's log and then follows new entries through its write callback, printing all but
 * info lines up to a shared cap.
 */
#include "loop/log_echo.h"

#include <ostream>

namespace p2d {

LogEcho::~LogEcho() {
  if (attached_ != nullptr) attached_->on_write = nullptr;
}

void LogEcho::attach(Scene& scene) {
  for (const LogEntry& e : scene.log().entries()) print(e);
  scene.log().on_write = [this](const LogEntry& e) { print(e); };
  attached_ = &scene.log();
}

void LogEcho::print(const LogEntry& e) {
  if (e.level == LogLevel::Info) return;
  // The count carries over from scene to scene: with 53 warnings, 50 are printed and `finish`
  // reports 3.
  if (printed_ == kMaxLines) {
    ++unprinted_;
    return;
  }
  ++printed_;
  out_ << file_ << ": frame " << e.frame << ": " << to_string(e.level) << ": " << e.text << "\n";
}

void LogEcho::finish() {
  if (unprinted_ == 0) return;
  out_ << file_ << ": " << unprinted_ << " more warnings and errors not printed\n";
  unprinted_ = 0;
}

}  // namespace p2d
