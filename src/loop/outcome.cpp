#include "loop/outcome.h"

#include "drag/hinge_drag.h"
#include "drag/kinematic_drag.h"
#include "platform/physics/rigid_body_2d.h"
#include "platform/render/animation.h"
#include "platform/render/ui_button.h"
#include "platform/state/state_machine.h"
#include "rays/active_object.h"
#include "rays/laser.h"
#include "rays/reflection.h"
#include "rays/sorting_raycast_example.h"
#include "throw/trajectory_controller.h"

#include <algorithm>

namespace p2d {

namespace {

// The groups of the line, joined with "; ".
enum Group { kGame, kBodies, kInput, kProblems };

// What the watcher adds up over the frames, in the order the line reads.
enum Tally {
  kDrags,            // kinematic drags started
  kObstacleTouches,  // a dragged body began touching an obstacle layer (it is tinted)
  kJumpBacks,        // a kinematic drag let go over an obstacle: the body went back
  kSwings,           // hinge drags started
  kThrows,           // a trajectory controller threw its ball
  kRaysOn,           // a reflection tracer switched on after its start
  kTargetsLit,       // a ray began touching an active object
  kTargetsUnlit,     // ... and stopped
  kPicks,            // the depth-sorted pick found a sprite
  kClicks,           // UI button clicks
  kTransitions,      // state machine transitions taken by events
  kTallies
};

struct Noun {
  const char* key;
  const char* one;  // the words for one: "drag"
  bool event;       // said as "target lit 3 times" rather than "3 drags"
};

constexpr Noun kTallyNouns[kTallies] = {
    {"drags", "drag", false},
    {"obstacle touches", "obstacle touch", false},
    {"jump backs", "jump back", false},
    {"swings", "swing", false},
    {"throws", "throw", false},
    {"rays switched on", "ray switched on", false},
    {"target lit", "target lit", true},
    {"target unlit", "target unlit", true},
    {"picks", "pick", false},
    {"clicks", "click", false},
    {"transitions", "transition", false},
};

// The reaction clips that scenes name, as a designer says what they show.
const char* clip_words(const std::string& clip) {
  if (clip == "door_open") return "door opened";
  if (clip == "door_close") return "door closed";
  if (clip == "button_on") return "button on";
  if (clip == "button_off") return "button off";
  return nullptr;
}

}  // namespace

long Outcome::count(std::string_view key) const {
  for (const OutcomeCount& c : counts_) {
    if (c.key == key) return c.value;
  }
  return 0;
}

void Outcome::add(std::string key, long value, int group, std::string text) {
  if (value == 0) return;
  counts_.push_back({std::move(key), value, std::move(text)});
  groups_.push_back(group);
}

void Outcome::add(const char* key, const char* one, long value, int group) {
  add(key, value, group, std::to_string(value) + " " + (value == 1 ? one : key));
}

void Outcome::add_event(std::string key, long value, int group, const std::string& words) {
  add(std::move(key), value, group,
      value == 1 ? words : words + " " + std::to_string(value) + " times");
}

std::string Outcome::text() const {
  std::string s;
  for (std::size_t i = 0; i < counts_.size(); ++i) {
    const bool group_starts = i == 0 || groups_[i] != groups_[i - 1];
    if (i > 0) s += group_starts ? "; " : ", ";
    if (group_starts && groups_[i] == kBodies) s += "bodies: ";
    s += counts_[i].text;
  }
  return s;
}

OutcomeWatcher::Seen& OutcomeWatcher::seen(const Object* component, bool on_first_sight) {
  auto [it, added] = seen_.try_emplace(component->id());
  if (added) it->second.on = on_first_sight;
  return it->second;
}

void OutcomeWatcher::start_scene() {
  // A reloaded scene has new components and a log of its own.
  seen_.clear();
  warnings_seen_ = errors_seen_ = 0;
}

void OutcomeWatcher::count_log(Scene& scene) {
  // From the log's own counts, which go on past the lines it keeps.
  const auto warnings = static_cast<long>(scene.log().written(LogLevel::Warning));
  const auto errors = static_cast<long>(scene.log().written(LogLevel::Error));
  warnings_ += warnings - warnings_seen_;
  errors_ += errors - errors_seen_;
  warnings_seen_ = warnings;
  errors_seen_ = errors;
}

void OutcomeWatcher::after_frame(Scene& scene) {
  using drag::_2D_Hinge_Drag;
  using drag::_2D_Kinematic_Drag;
  // A state change counts from the state it had when last seen; a component seen for the first
  // time starts from "not doing it", so that a drag begun in the first frame counts, except for
  // tracers, which switch on at their start by design.
  for (_2D_Kinematic_Drag* d : scene.find_components<_2D_Kinematic_Drag>()) {
    Seen& s = seen(d, false);
    const bool touching = d->dragging() && d->collided();
    if (d->dragging() && !s.on) ++totals_[kDrags];
    // The body goes back when it is let go while it touches an obstacle.
    if (!d->dragging() && s.on && s.touching) ++totals_[kJumpBacks];
    if (touching && !s.touching) ++totals_[kObstacleTouches];
    s.on = d->dragging();
    s.touching = touching;
  }
  for (_2D_Hinge_Drag* d : scene.find_components<_2D_Hinge_Drag>()) {
    Seen& s = seen(d, false);
    if (d->dragging() && !s.on) ++totals_[kSwings];
    s.on = d->dragging();
  }
  for (throwing::Trajectory_Controller* c :
       scene.find_components<throwing::Trajectory_Controller>()) {
    Seen& s = seen(c, true);
    if (!c->aiming() && s.on) ++totals_[kThrows];
    s.on = c->aiming();
  }
  for (rays::_2D_Reflection* r : scene.find_components<rays::_2D_Reflection>()) {
    Seen& s = seen(r, r->is_active());
    if (r->is_active() && !s.on) ++totals_[kRaysOn];
    s.on = r->is_active();
  }
  for (rays::_2D_Active_Object* a : scene.find_components<rays::_2D_Active_Object>()) {
    Seen& s = seen(a, false);
    totals_[kTargetsLit] += a->raycast_count() - s.count;
    totals_[kTargetsUnlit] += a->raycast_stop_count() - s.stops;
    s.count = a->raycast_count();
    s.stops = a->raycast_stop_count();
  }
  for (rays::Sorting_Raycast_Example* e : scene.find_components<rays::Sorting_Raycast_Example>()) {
    Seen& s = seen(e, false);
    if (e->selected() != nullptr && !s.on) ++totals_[kPicks];
    s.on = e->selected() != nullptr;
  }
  for (UIButton* b : scene.find_components<UIButton>()) {
    Seen& s = seen(b, false);
    totals_[kClicks] += b->click_count() - s.count;
    s.count = b->click_count();
  }
  for (Animation* a : scene.find_components<Animation>()) {
    Seen& s = seen(a, false);
    const auto& played = a->played();
    for (auto i = static_cast<std::size_t>(s.count); i < played.size(); ++i) {
      auto it = std::find_if(clips_.begin(), clips_.end(),
                             [&](const auto& c) { return c.first == played[i]; });
      if (it == clips_.end()) {
        clips_.emplace_back(played[i], 1);
      } else {
        ++it->second;
      }
    }
    s.count = static_cast<long>(played.size());
  }
  for (StateMachine* m : scene.find_components<StateMachine>()) {
    Seen& s = seen(m, false);
    totals_[kTransitions] += m->transition_count() - s.count;
    s.count = m->transition_count();
  }
  hook_calls_ += static_cast<long>(scene.hook_calls_made());
  count_log(scene);
}

Outcome OutcomeWatcher::finish(Scene& scene) {
  // What was written after the last frame's look: the painter's warnings about images.
  count_log(scene);
  long held = 0;
  for (auto* d : scene.find_components<drag::_2D_Kinematic_Drag>()) held += d->dragging();
  for (auto* d : scene.find_components<drag::_2D_Hinge_Drag>()) held += d->dragging();

  // The laser is an editor preview: it traces in the gizmo pass and says what it hit as info
  // lines of the log. One pass over the last frame shows what a designer sees.
  long legs = 0, mirrors = 0, splits = 0, receivers = 0;
  const auto lasers = scene.find_components<rays::Laser>();
  if (!lasers.empty()) {
    const std::size_t before = scene.log().entries().size();
    scene.draw_gizmos();
    for (const rays::Laser* l : lasers) legs += l->legs_drawn();
    const auto& entries = scene.log().entries();
    for (std::size_t i = before; i < entries.size(); ++i) {
      if (entries[i].level != LogLevel::Info) continue;
      mirrors += entries[i].text == "Mirror Hit";
      splits += entries[i].text == "Splitting";
      receivers += entries[i].text == "Receiver hit";
    }
    count_log(scene);
  }

  int resting = 0, moving = 0, taken_out = 0;
  for (RigidBody2D* b : scene.find_components<RigidBody2D>()) {
    if (!b->is_active_and_enabled() || b->body_type() == BodyType::Static) continue;
    if (b->taken_out()) {
      ++taken_out;
      continue;
    }
    (b->is_awake() && b->velocity().length() > 0.01f ? moving : resting)++;
  }

  End end;
  end.held = held, end.legs = legs, end.mirrors = mirrors, end.splits = splits;
  end.receivers = receivers;
  end.resting = resting, end.moving = moving, end.taken_out = taken_out;
  return outcome(&end, presses_, keys_);
}

Outcome OutcomeWatcher::so_far(int presses, int keys) const {
  return outcome(nullptr, presses_ + presses, keys_ + keys);
}

Outcome OutcomeWatcher::outcome(const End* end, int presses, int keys) const {
  Outcome o;
  for (int t = 0; t < kTallies; ++t) {
    const Noun& n = kTallyNouns[t];
    if (n.event) {
      o.add_event(n.key, totals_[t], kGame, n.one);
    } else {
      o.add(n.key, n.one, totals_[t], kGame);
    }
  }
  if (end != nullptr) {
    o.add("still held", "still held", end->held, kGame);
    o.add("laser legs", "laser leg", end->legs, kGame);
    o.add("mirror hits", "mirror hit", end->mirrors, kGame);
    o.add("splits", "split", end->splits, kGame);
    o.add("receiver hits", "receiver hit", end->receivers, kGame);
  }
  for (const auto& [clip, n] : clips_) {
    // "door opened", "door opened 2 times", "played fanfare".
    const char* words = clip_words(clip);
    o.add_event(clip, n, kGame, words != nullptr ? std::string(words) : "played " + clip);
  }
  if (end != nullptr) {
    o.add("at rest", "at rest", end->resting, kBodies);
    o.add("moving", "moving", end->moving, kBodies);
    o.add("taken out", "taken out", end->taken_out, kBodies);
  }
  o.add("presses", "press", presses, kInput);
  o.add("keys", "key", keys, kInput);
  o.add("reloads", "reload", reloads_, kInput);
  o.add("hook calls", "hook call", hook_calls_, kInput);
  o.add("warnings", "warning", warnings_, kProblems);
  o.add("errors", "error", errors_, kProblems);
  return o;
}

}  // namespace p2d
