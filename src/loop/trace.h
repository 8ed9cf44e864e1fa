// The run trace: one JSON object per rendered frame (JSON Lines) with what a designer would check:
// each object's world pose by path, each enabled line renderer's world vertices, sprite colours,
// and the log lines and hook calls of the frame. docs/trace.md describes it.
#pragma once

#include "platform/scene/scene.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace p2d {

// What a trace line holds beyond what every line holds.
struct TraceOptions {
  // Every collider's shape where the physics has it, in world coordinates ("colliders").
  bool colliders = false;
};

class TraceWriter {
 public:
  ~TraceWriter();
  bool open(const std::string& path, std::string& error, const TraceOptions& options = {});
  bool is_open() const { return file_ != nullptr; }
  // Writes the frame that `scene` has just run as run frame `frame`, at run time `time`.
  void write_frame(Scene& scene, long frame, double time);
  // Closes the file; false when a write failed.
  bool close(std::string& error);
  // The line for one frame, without the newline (also used by tests).
  static std::string frame_line(Scene& scene, long frame, double time, std::size_t first_log,
                                const TraceOptions& options = {});

 private:
  std::FILE* file_ = nullptr;
  TraceOptions options_;
  bool failed_ = false;
  std::size_t log_seen_ = 0;
  Scene* scene_ = nullptr;
};

// A 64-bit hash (FNV-1a) of what the trace of a run holds, taken from the values themselves:
// the bits of every float, the paths, the log texts and the hook calls, frame by frame. It does
// not depend on how the trace is written as text, so the determinism test can store it and catch
// a run that drifts between builds, optimisation levels or physics library versions.
class TraceHash {
 public:
  // Adds the frame that `scene` has just run; call it before the frame's hook calls are cleared.
  void add_frame(Scene& scene, long frame);
  std::uint64_t value() const { return hash_; }

 private:
  void bytes(const void* data, std::size_t size);
  void number(float v);
  void number(std::uint64_t v);
  void text(std::string_view s);

  std::uint64_t hash_ = 14695981039346656037ull;
  std::size_t log_seen_ = 0;
  Scene* scene_ = nullptr;
};

}  // namespace p2d
