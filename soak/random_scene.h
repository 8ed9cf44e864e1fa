// Random scenes for the soak: from a seed, a scene file's text with a camera, a floor, bodies
// of every collider kind (some with children), hinge joints between them (some anchored far
// out), buttons and active objects whose hooks call random operations, the drag manager with its
// drag body, components of every registered type with random field values, the types that build
// colliders with extreme parameters, and state machines: random states of random actions of
// every registered action type, transitions and global transitions on a shared pool of events,
// variables of every kind, inputs left out, none, literals or variables (now and then one of the
// wrong kind or a missing one, or a transition to a missing state, which the loader must refuse
// at its place), and list proxies for
// the list actions to find. Fields and inputs are read from the registry, so a type or an action
// registered tomorrow is in tomorrow's soak. Values keep to what a field allows most of the time
// and go to its edges (0, huge, negative, the far end of a limit) the rest of the time, so that
// most scenes load and run.
#pragma once

#include "platform/scene/registry.h"

#include <cstdint>
#include <map>
#include <string>

namespace p2d::soak {

// SplitMix64: the same numbers from a seed with every compiler and standard library.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next();
  // Uniform in [lo, hi].
  float uniform(float lo, float hi);
  // 0 to n - 1 (n > 0).
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
  bool chance(float p) { return uniform(0, 1) < p; }

 private:
  std::uint64_t state_;
};

// What a scene was made of, for the soak's figures.
struct Generated {
  long machines = 0, states = 0, transitions = 0, global_transitions = 0, actions = 0;
  long variables = 0, list_proxies = 0, collider_generators = 0;
  // Action inputs: left out (the type's default), null, a literal, a variable of the machine.
  long inputs_left_out = 0, inputs_none = 0, inputs_literal = 0, inputs_variable = 0;
  // Inputs naming a variable of the wrong kind or one the machine lacks, and transitions to a
  // state it lacks: the scene must be refused with a message at its place.
  long inputs_bad_variable = 0;
  // Templates made of one of the scene's objects, and the copies of them placed.
  long templates = 0, copies = 0;
  std::map<std::string, long> component_types, action_types, variable_kinds;
  void add(const Generated& g);
};

// The text of a random scene of `registry`'s types, from `seed`; what it holds into `generated`
// when given. With `templates`, one of its objects may also become a template (its text stored
// there by its path) placed a few times as copies with random overrides.
std::string random_scene(const Registry& registry, std::uint64_t seed,
                         Generated* generated = nullptr,
                         std::map<std::string, std::string>* templates = nullptr);

}  // namespace p2d::soak
