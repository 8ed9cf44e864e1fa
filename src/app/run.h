// A headless run of a scene: fixed frame time, scripted input, and the pictures, animation and
// trace it leaves. `puzzle2d run` and `puzzle2d demo` both use it.
#pragma once

#include "loop/outcome.h"

#include "platform/scene/registry.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace p2d::app {

struct RunOptions {
  std::string scene;
  std::string input;        // input script, or empty
  long frames = -1;         // -1: the script's "frames", else 300
  float dt = 1.0f / 60.0f;  // seconds per rendered frame
  std::optional<std::uint64_t> seed;
  std::string snapshot;    // PNG of the last frame
  std::string frames_dir;  // a PNG every `every` frames
  long every = 10;
  std::string gif;         // animated GIF of the run
  long gif_every = 2;      // frames per GIF frame
  std::string trace;       // JSON Lines trace
  bool gizmos = false;     // draw gizmos in the pictures
  bool colliders = false;  // draw collider outlines and contact points in the pictures
  bool progress = false;   // show progress on the terminal
  bool hash = false;       // compute RunResult::trace_hash
  // Called after every frame with the scene that ran it (a reload gives a new Scene), the run's
  // frame number and whether it was the last; tests watch the run through it.
  std::function<void(Scene&, long frame, bool last)> on_frame;
};

struct RunResult {
  // 0 success, 1 the run failed (an error in the scene's log, an output not written),
  // 2 a bad file (scene or input script that does not load).
  int status = 0;
  long frames = 0;
  double seconds = 0;            // wall time of the run
  Outcome outcome;               // what happened, as counts
  std::string summary;           // one line: the frames run, then the outcome's text
  std::uint64_t trace_hash = 0;  // with `hash`: the TraceHash of every frame
  // The own logs of the state machines that keep one, as `puzzle2d run` prints them under the
  // summary: a heading per machine, then its entries (the latest ones of a long log).
  std::vector<std::string> machine_logs;
};

RunResult run_headless(const RunOptions& options, const Registry& registry, std::ostream& err);

}  // namespace p2d::app
