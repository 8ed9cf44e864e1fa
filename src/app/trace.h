// The run trace: one JSON object per rendered frame (JSON Lines) with what a designer would check:
// each object's world pose by path, each enabled line renderer's world vertices, sprite colours,
// and the log lines and hook calls of the frame. docs/trace.md describes it.
#pragma once

#include "platform/scene/scene.h"

#include <cstdio>
#include <string>

namespace p2d::app {

class TraceWriter {
 public:
  ~TraceWriter();
  bool open(const std::string& path, std::string& error);
  bool is_open() const { return file_ != nullptr; }
  // Writes the frame that `scene` has just run as run frame `frame`, at run time `time`.
  void write_frame(Scene& scene, long frame, double time);
  // Closes the file; false when a write failed.
  bool close(std::string& error);
  // The line for one frame, without the newline (also used by tests).
  static std::string frame_line(Scene& scene, long frame, double time, std::size_t first_log);

 private:
  std::FILE* file_ = nullptr;
  bool failed_ = false;
  std::size_t log_seen_ = 0;
  Scene* scene_ = nullptr;
};

}  // namespace p2d::app
