// The frame loop: the one way a front end runs a scene. It loads the scene (and an input script),
// feeds each frame its input events (the front end's own, from a window or a page, then the
// script's for the run's frame), runs the frame, counts what happened for the summary line,
// writes the trace and its hash, echoes the scene's warnings, keeps the state machines' logs and
// reloads the scene when asked, keeping the run's timeline and the pointer. Pictures and windows
// are not its business: a front end draws between frames from plan() (render/frame_plan.h),
// which also runs the gizmo pass, so that `run`, `play`, `demo`, the editor's play mode and the
// browser all run and draw a scene the same way. No Cairo, giflib or SDL2 here.
//
// [SECTION] A frame, in order (advance):
//   1. the front end's pending events, then the script's events for the run's frame number;
//   2. Scene::frame(dt);
//   3. the outcome watcher, the trace hash, the front end's after_frame hook;
//   4. the trace line of the frame (or, without a trace, the frame's hook calls are cleared).
// Between frames the front end may plan and draw the frame, and reload (reload_if_requested).
#pragma once

#include "loop/input_script.h"
#include "loop/log_echo.h"
#include "loop/outcome.h"
#include "loop/trace.h"

#include "platform/input/input.h"
#include "platform/io/scene_file.h"
#include "platform/render/frame_plan.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace p2d {

// Where a run's scene comes from, for its first load and for every reload: a file, or the text
// of one (the editor's copy of the scene it edits) with the name messages give it and the folder
// its assets are relative to.
struct SceneSource {
  std::string file;  // the scene file; with `text`, only the name in messages
  std::optional<std::string> text;
  std::string asset_folder;  // with `text`: the folder of the scene's images

  static SceneSource from_file(std::string path) { return {std::move(path), std::nullopt, {}}; }
};

struct LoopOptions {
  std::string input;  // input script, or empty
  std::optional<std::uint64_t> seed;
  // Seconds per frame of the run's timeline: the trace gives frame x this as each frame's time.
  float dt = 1.0f / 60.0f;
  std::string trace;  // JSON Lines trace file, or empty for none
  TraceOptions trace_options;  // what its lines hold beyond the usual
  bool hash = false;  // keep the TraceHash of every frame (RunSummary::trace_hash)
};

// What a run did, when it ends.
struct RunSummary {
  long frames = 0;
  Outcome outcome;
  std::string summary;           // one line: the frames run, then the outcome's text
  std::uint64_t trace_hash = 0;  // with LoopOptions::hash
  // The own logs of the state machines that keep one, as `puzzle2d run` prints them under the
  // summary: a heading per machine, then its entries (the latest ones of a long log).
  std::vector<std::string> machine_logs;
  bool trace_failed = false;  // a trace line could not be written (said on the error stream)
};

class FrameLoop {
 public:
  // `err` gets the scene's warnings and errors as they are written (LogEcho) and the loop's own
  // problems; `registry` gives the component types. Both outlive the loop.
  FrameLoop(const Registry& registry, std::ostream& err);
  ~FrameLoop();
  FrameLoop(const FrameLoop&) = delete;
  FrameLoop& operator=(const FrameLoop&) = delete;

  // Loads the input script (if any) and the scene, opens the trace. False with the files'
  // located errors in `errors` (a bad scene or script), or with a message on the error stream
  // and no error (a trace that cannot be opened).
  bool start(const SceneSource& source, const LoopOptions& options,
             std::vector<SceneFileError>& errors);

  Scene& scene() { return *scene_; }
  const Scene& scene() const { return *scene_; }
  // Frames run so far: the number of the next frame on the run's timeline.
  long frame() const { return frame_; }
  // The script's "frames", 0 when it does not say (or there is no script).
  long script_frames() const { return script_.frames; }

  // The front end's own events (a window's, a page's), fed to the scene at the start of each
  // frame before the script's; nullptr for none.
  void set_front_input(InputSource* source) { front_ = source; }

  // Called after every frame with the scene that ran it and its run frame number, before the
  // frame's trace line is written and its hook calls cleared (tests watch a run through it).
  std::function<void(Scene&, long frame)> after_frame;

  // Runs one frame of dt seconds (see the section above).
  void advance(float dt);

  // What the run has counted so far (OutcomeWatcher::so_far): a page shows it while it plays.
  Outcome outcome_so_far() const;
  // The TraceHash of the frames run so far (with LoopOptions::hash): what `run --hash` prints
  // for a run of that many frames.
  std::uint64_t trace_hash() const { return hash_.value(); }

  // What the frame shows, for an image of image_w x image_h pixels: runs the scene's gizmo pass
  // first when the options ask for gizmos. The plan stays valid until the next call or frame.
  const FramePlan& plan(int image_w, int image_h, const PlanOptions& options);

  // Reloads the scene from its source when it asked for a reload (Scene::request_reload) or
  // `forced`; the new scene keeps the pointer, the run's timeline and the counts. A new scene
  // that does not load leaves the running one in place, its request cancelled, and gives the
  // errors. Returns whether a reload was tried.
  bool reload_if_requested(bool forced, std::vector<SceneFileError>& errors);

  // The end of the run: the outcome counts, the summary line, the machines' logs, the trace
  // closed. Call once.
  RunSummary finish();

 private:
  class FeedInput;
  void prepare(Scene& scene);
  SceneLoad load() const;
  void collect_machine_logs(Scene& scene);

  const Registry& registry_;
  std::ostream& err_;
  SceneSource source_;
  LoopOptions options_;
  InputScript script_;
  std::unique_ptr<FeedInput> feed_;
  InputSource* front_ = nullptr;
  std::unique_ptr<Scene> scene_;
  OutcomeWatcher watcher_;
  std::unique_ptr<LogEcho> echo_;  // made by start, for the scene file's name
  TraceWriter trace_;
  TraceHash hash_;
  FramePlan plan_;
  std::vector<std::string> machine_logs_;
  long frame_ = 0;
  bool trace_failed_ = false;
};

}  // namespace p2d
