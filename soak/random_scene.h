// Random scenes for the soak: from a seed, a scene file's text with a camera, a floor, bodies
// of every collider kind (some with children), hinge joints between them (some anchored far
// out), buttons and active objects whose hooks call random operations, the drag manager with its
// drag body, and components of every registered type with random field values. Fields are read
// from the registry, so a type registered tomorrow is in tomorrow's soak. Values keep to what a
// field allows most of the time and go to its edges (0, huge, negative, the far end of a limit)
// the rest of the time, so that most scenes load and run.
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

// The text of a random scene of `registry`'s types, from `seed`. With `templates`, one of its
// objects may also become a template (its text stored there by its path) placed a few times as
// copies with random overrides.
std::string random_scene(const Registry& registry, std::uint64_t seed,
                         std::map<std::string, std::string>* templates = nullptr);

}  // namespace p2d::soak
