#include "platform/core/random.h"

#include <cmath>

namespace p2d {

namespace {
std::uint64_t splitmix(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
}  // namespace

void Random::reseed(std::uint64_t seed) {
  s_[0] = splitmix(seed);
  s_[1] = splitmix(seed);
}

std::uint32_t Random::next_u32() {
  // xorshift128+
  std::uint64_t a = s_[0];
  const std::uint64_t b = s_[1];
  s_[0] = b;
  a ^= a << 23;
  s_[1] = a ^ b ^ (a >> 17) ^ (b >> 26);
  return static_cast<std::uint32_t>((s_[1] + b) >> 32);
}

float Random::value() {
  // 24 random bits over 2^24 - 1, so both 0 and 1 can come out.
  return static_cast<float>(next_u32() >> 8) / 16777215.0f;
}

float Random::range(float min, float max) {
  const float u = value();
  if (u >= 1.0f) return max;  // min + (max - min) need not round to max
  const float span = max - min;
  if (!std::isfinite(span)) return min * (1 - u) + max * u;  // e.g. -FLT_MAX to FLT_MAX
  return min + span * u;
}

int Random::range(int min, int max_exclusive) {
  if (max_exclusive <= min) return min;
  const std::uint64_t span =
      static_cast<std::uint64_t>(static_cast<std::int64_t>(max_exclusive) - min);
  // Rejection sampling keeps every integer equally likely.
  const std::uint64_t limit = (0x100000000ull / span) * span;
  std::uint64_t r;
  do {
    r = next_u32();
  } while (r >= limit);
  return static_cast<int>(static_cast<std::int64_t>(min) + static_cast<std::int64_t>(r % span));
}

Vec2 Random::inside_unit_circle() {
  for (;;) {
    const Vec2 p{range(-1.0f, 1.0f), range(-1.0f, 1.0f)};
    if (p.length_squared() <= 1.0f) return p;
  }
}

}  // namespace p2d
