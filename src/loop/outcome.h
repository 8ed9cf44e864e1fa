// What a run did, as counts: drags and jump-backs, throws, rays switched on and targets lit, laser
// legs and receiver hits, doors opened, button clicks, state machine transitions, bodies at rest,
// the input given, warnings.
// `puzzle2d run` prints them, the demo table shows them, and tests compare them. The counts come
// from the state of the scene's components, watched after every frame, and from the scene's log.
#pragma once

#include "platform/scene/scene.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace p2d {

struct OutcomeCount {
  std::string key;  // what is counted: "drags", "receiver hits", "target lit", a clip's name
  long value = 0;
  std::string text;  // as a designer reads it: "3 drags", "1 receiver hit", "door opened"
};

class Outcome {
 public:
  // The value of `key`, 0 when nothing of the kind happened.
  long count(std::string_view key) const;
  // Every count that is not 0, in reading order (game code first, then bodies, input, problems).
  const std::vector<OutcomeCount>& counts() const { return counts_; }
  // One line: "3 drags, 1 jump back; bodies: 5 at rest; 5 presses". Empty when nothing happened.
  std::string text() const;

 private:
  friend class OutcomeWatcher;
  // Counts of 0 are left out.
  void add(std::string key, long value, int group, std::string text);
  void add(const char* key, const char* one, long value, int group);
  void add_event(std::string key, long value, int group, const std::string& words);
  std::vector<OutcomeCount> counts_;
  std::vector<int> groups_;  // the group of each count; groups are joined with "; "
};

// Watches a run: call `start_scene` when a scene is loaded (and again after each reload),
// `after_frame` after every frame, and `finish` once on the last scene.
class OutcomeWatcher {
 public:
  void start_scene();
  void after_frame(Scene& scene);
  // Pointer presses and key presses given to the scene, reloads done; counted by the run loop.
  void add_input(int presses, int keys) { presses_ += presses, keys_ += keys; }
  void add_reload() { ++reloads_; }
  // Also runs the gizmo pass of an editor preview (the laser) once, so that what it shows on
  // the last frame is counted whether or not pictures were drawn.
  Outcome finish(Scene& scene);
  // The counts so far, while the run goes on, with `presses` and `keys` given so far: what the
  // frames have counted (game events, clips, input, hook calls, warnings and errors), without
  // what only the end of a run says (drags still held, the laser's last pass, the bodies).
  // Changes nothing, so a page can show it after every frame.
  Outcome so_far(int presses, int keys) const;

 private:
  // The previous state of one component, by its id (unique in the process, where an address of
  // a destroyed component may be reused), for the scene being watched.
  struct Seen {
    bool on = false;        // dragging, aiming, switched on, picking
    bool touching = false;  // a dragged body touches an obstacle
    long count = 0;         // a counter the component keeps: clicks, clips played, times lit
    long stops = 0;         // times an active object was let go
  };
  Seen& seen(const Object* component, bool on_first_sight);
  void count_log(Scene& scene);
  // What only the end of a run says.
  struct End {
    long held = 0, legs = 0, mirrors = 0, splits = 0, receivers = 0;
    int resting = 0, moving = 0, taken_out = 0;
  };
  // The counts of the frames with `end` (none while the run goes on), in the line's order.
  Outcome outcome(const End* end, int presses, int keys) const;

  std::unordered_map<std::uint64_t, Seen> seen_;
  long warnings_seen_ = 0, errors_seen_ = 0;  // of the scene being watched
  long totals_[16]{};
  long hook_calls_ = 0, warnings_ = 0, errors_ = 0;
  int presses_ = 0, keys_ = 0, reloads_ = 0;
  std::vector<std::pair<std::string, long>> clips_;  // clips played, by name, in first-play order
};

}  // namespace p2d
