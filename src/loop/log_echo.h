// The warnings and errors of a running scene on the player's error stream, as they are written:
// `run` and `play` show them (asset problems, hooks cut short, bodies taken out of the
// simulation) instead of leaving them to the trace.
#pragma once

#include "platform/scene/scene.h"

#include <cstddef>
#include <iosfwd>
#include <string>

namespace p2d {

class LogEcho {
 public:
  // A run prints at most this many lines; the rest are counted (the run's summary counts all).
  static constexpr std::size_t kMaxLines = 50;

  LogEcho(std::ostream& out, std::string file) : out_(out), file_(std::move(file)) {}
  // Stops following the scene attached last, which may outlive the echo.
  ~LogEcho();
  LogEcho(const LogEcho&) = delete;
  LogEcho& operator=(const LogEcho&) = delete;
  // Prints what the scene's log holds already, then each warning and error as it is written.
  // Call again for the scene that a reload makes; the scene must outlive the echo or the next
  // attach.
  void attach(Scene& scene);
  // Says how many lines were not printed, if any.
  void finish();

 private:
  void print(const LogEntry& e);
  std::ostream& out_;
  std::string file_;
  Log* attached_ = nullptr;
  std::size_t printed_ = 0, unprinted_ = 0;
};

}  // namespace p2d
