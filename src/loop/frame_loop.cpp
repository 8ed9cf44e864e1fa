/*
 * Runs a scene from its first load to the closing summary, on one frame count that goes on across
 * reloads. start() loads the script and the scene, and prepare() ties each new scene to the parts
 * that outlive it: echo, feed, script and watcher. In advance() the scene takes its events through
 * FeedInput, then the finished frame goes to the watcher, the hash, the hook and the trace. scene_
 * is null until start() has loaded one, so the calls that use it must come after that.
 */
#include "loop/frame_loop.h"

#include "platform/state/state_machine.h"

#include <ostream>
#include <sstream>

namespace p2d {

// The events of a frame: the front end's pending ones, then the script's for the run's frame
// number (not the scene's own count, which a reload starts again), counting the presses and keys
// given to the scene.
class FrameLoop::FeedInput final : public InputSource {
 public:
  explicit FeedInput(FrameLoop& loop) : loop_(loop) {}
  void events_for_frame(long frame, std::vector<InputEvent>& out) override {
    // `out` may already hold events, so the counting below begins at what this call appends.
    const std::size_t first = out.size();
    if (loop_.front_ != nullptr) loop_.front_->events_for_frame(frame, out);
    if (!loop_.options_.input.empty()) loop_.script_.events_for_frame(loop_.frame_, out);
    for (std::size_t i = first; i < out.size(); ++i) {
      presses += out[i].kind == InputEvent::Kind::PointerDown;
      keys += out[i].kind == InputEvent::Kind::KeyDown;
    }
  }
  int presses = 0;  // pointer presses and key presses given to the scene so far
  int keys = 0;

 private:
  FrameLoop& loop_;
};

FrameLoop::FrameLoop(const Registry& registry, std::ostream& err)
    : registry_(registry), err_(err), feed_(std::make_unique<FeedInput>(*this)) {}

// Defaulted here and not in the header, because destroying the unique_ptr needs the complete
// FeedInput.
FrameLoop::~FrameLoop() = default;

SceneLoad FrameLoop::load() const {
  if (source_.text) {
    return load_scene_text(*source_.text, source_.file, source_.asset_folder, registry_);
  }
  return load_scene(source_.file, registry_);
}

// Run for the first scene and again for each reloaded one. A given seed is applied every time, so
// a reloaded scene draws the same random numbers as the first did.
void FrameLoop::prepare(Scene& s) {
  echo_->attach(s);
  if (options_.seed) s.random().reseed(*options_.seed);
  s.input().set_source(feed_.get());
  script_.attach(&s);
  watcher_.start_scene();
}

bool FrameLoop::start(const SceneSource& source, const LoopOptions& options,
                      std::vector<SceneFileError>& errors) {
  source_ = source;
  options_ = options;
  if (!options_.input.empty() && !load_input_script(options_.input, script_, errors)) {
    return false;
  }
  SceneLoad loaded = load();
  if (!loaded) {
    errors = std::move(loaded.errors);
    return false;
  }
  scene_ = std::move(loaded.scene);
  // Must exist before prepare(), which attaches the scene to it.
  echo_ = std::make_unique<LogEcho>(err_, source_.file);
  prepare(*scene_);
  std::string error;
  if (!options_.trace.empty() && !trace_.open(options_.trace, error, options_.trace_options)) {
    err_ << "puzzle2d: " << error << "\n";
    return false;
  }
  return true;
}

void FrameLoop::advance(float dt) {
  scene_->frame(dt);
  watcher_.after_frame(*scene_);
  if (options_.hash) hash_.add_frame(*scene_, frame_);
  if (after_frame) after_frame(*scene_, frame_);
  if (trace_.is_open()) {
    // Run time at the start of the frame: frame x dt, not a running sum that drifts.
    trace_.write_frame(*scene_, frame_, static_cast<double>(frame_) * options_.dt);
  } else {
    scene_->clear_hook_calls();  // kept for traces only
  }
  // Raised last, so the script's events, the hash, the hook and the trace line of one frame all
  // carry the same number.
  ++frame_;
}

// The feed's counts reach the watcher only in finish(), so a mid-run outcome has to be given them
// here.
Outcome FrameLoop::outcome_so_far() const { return watcher_.so_far(feed_->presses, feed_->keys); }

const FramePlan& FrameLoop::plan(int image_w, int image_h, const PlanOptions& options) {
  plan_scene(*scene_, image_w, image_h, options, plan_);
  return plan_;
}

bool FrameLoop::reload_if_requested(bool forced, std::vector<SceneFileError>& errors) {
  if (!forced && !scene_->reload_requested()) return false;
  SceneLoad again = load();
  if (!again) {
    errors = std::move(again.errors);
    scene_->cancel_reload();
    return true;
  }
  // The old scene is destroyed by the assignment below, so its pointer state and its machines'
  // logs are taken first.
  again.scene->input().continue_from(scene_->input());
  collect_machine_logs(*scene_);
  scene_ = std::move(again.scene);
  prepare(*scene_);
  watcher_.add_reload();
  return true;
}

void FrameLoop::collect_machine_logs(Scene& scene) {
  constexpr std::size_t kShown = 40;
  for (StateMachine* m : scene.find_components<StateMachine>()) {
    if (!m->logging() || m->log_written() == 0) continue;
    const auto& entries = m->log_entries();
    std::ostringstream head;
    head << m->display_name() << " log, " << m->log_written()
         << (m->log_written() == 1 ? " entry" : " entries");
    if (entries.size() > kShown) head << " (the last " << kShown << ")";
    head << ":";
    machine_logs_.push_back(head.str());
    // Starts so that at most kShown entries follow the heading: with 50 entries held it begins at
    // index 10, with 40 or fewer at 0.
    for (std::size_t i = entries.size() > kShown ? entries.size() - kShown : 0; i < entries.size();
         ++i) {
      const MachineLogEntry& e = entries[i];
      std::ostringstream line;
      line << "  frame " << e.frame << " at " << e.time << " s, " << e.state << ": "
           << (e.level == LogLevel::Info ? "" : std::string(to_string(e.level)) + ": ") << e.text;
      machine_logs_.push_back(line.str());
    }
  }
}

RunSummary FrameLoop::finish() {
  RunSummary r;
  std::string error;
  if (!trace_.close(error)) {
    err_ << "puzzle2d: " << error << "\n";
    r.trace_failed = true;
  }
  watcher_.add_input(feed_->presses, feed_->keys);
  r.frames = frame_;
  r.outcome = watcher_.finish(*scene_);
  collect_machine_logs(*scene_);
  // Holds the logs of scenes replaced by reloads first, then those of the last scene, added just
  // above.
  r.machine_logs = std::move(machine_logs_);
  echo_->finish();
  r.summary = std::to_string(frame_) + (frame_ == 1 ? " frame" : " frames");
  if (const std::string what = r.outcome.text(); !what.empty()) r.summary += "; " + what;
  r.trace_hash = hash_.value();
  return r;
}

}  // namespace p2d
