// The scene's random source: seeded, so that two runs with the same seed repeat exactly on every
// platform (the generator and the conversions to floats are our own, not the standard
// library's implementation-defined distributions).
#pragma once

#include "platform/core/math.h"

#include <cstdint>

namespace p2d {

class Random {
 public:
  explicit Random(std::uint64_t seed = 1) { reseed(seed); }
  void reseed(std::uint64_t seed);

  std::uint32_t next_u32();
  // Uniform in [0, 1].
  float value();
  // Uniform in [min, max], both included: the ends come out exactly (min for a draw of 0, max for
  // a draw of 1). With min > max the roles swap; bounds whose difference overflows still give a
  // number between them. One draw of value().
  float range(float min, float max);
  // Uniform integer in [min, max) (min when max <= min).
  int range(int min, int max_exclusive);
  // Uniform point inside the unit circle (length <= 1, the circle included): pairs of
  // range(-1, 1) for x then y, drawn until the point falls inside (4 in 5 pairs do), so it takes
  // two draws or a few more, always the same for the same seed.
  Vec2 inside_unit_circle();

 private:
  std::uint64_t s_[2]{};
};

}  // namespace p2d
