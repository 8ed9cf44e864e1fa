// A headless run of a scene: fixed frame time, scripted input, and the pictures, animation and
// trace it leaves. `puzzle2d run` and `puzzle2d demo` both use it; the node build of the player
// runs the same frames without pictures (run_frames).
#pragma once

#include "loop/outcome.h"

#include "platform/scene/registry.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace p2d {
class FrameLoop;
struct PixelImage;
}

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
  bool trace_colliders = false;  // every collider's world outline in each trace line
  long save_at = -1;             // save the running scene after this run frame (from 0); -1: never
  std::string save_file;         // where
  // Called after every frame with the scene that ran it (a reload gives a new Scene), the run's
  // frame number and whether it was the last; tests watch the run through it.
  std::function<void(Scene&, long frame, bool last)> on_frame;
};

struct RunResult {
  // 0 success, 1 the run failed (an error in the scene's log, an output not written),
  // 2 a bad file (scene or input script that does not load) or a bad argument.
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

// What a run draws between its frames: the native player's PNGs and GIF (run.cpp); the node
// build has none.
class RunPictures {
 public:
  virtual ~RunPictures() = default;
  // Once the scene has loaded, before the first frame; false (said on `err`) when an output
  // cannot be made, which ends the run with status 1.
  virtual bool open(FrameLoop& loop, std::ostream& err) = 0;
  // After run frame `frame`; false when an output was not written (said on `err`): the run goes
  // on and ends with status 1.
  virtual bool after_frame(FrameLoop& loop, long frame, bool last, std::ostream& err) = 0;
  // After the last frame; false when an output was not finished.
  virtual bool close(std::ostream& err) = 0;
};

// The run's frames, drawn by `pictures` when not nullptr (the picture options of `options` are
// the pictures' business).
RunResult run_frames(const RunOptions& options, const Registry& registry, std::ostream& err,
                     RunPictures* pictures);

// run_frames with the pictures that the options ask for, drawn with the Cairo painter.
RunResult run_headless(const RunOptions& options, const Registry& registry, std::ostream& err);
// The same, the last frame's pixels kept in `last_frame` as well (left empty when the options
// draw no picture), so that a caller need not read its PNG back.
RunResult run_headless(const RunOptions& options, const Registry& registry, std::ostream& err,
                       PixelImage* last_frame);

}  // namespace p2d::app
