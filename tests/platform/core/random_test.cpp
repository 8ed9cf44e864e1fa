// The seeded random source: a seed repeats its numbers, and ranges stay inside their ends.
#include "platform/core/random.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace p2d {
namespace {

TEST(Random, RepeatsForASeedAndStaysInRange) {
  Random a(42), b(42), c(43);
  bool differs = false;
  for (int i = 0; i < 1000; ++i) {
    const float x = a.range(-2.0f, 3.0f);
    EXPECT_EQ(x, b.range(-2.0f, 3.0f));
    EXPECT_GE(x, -2.0f);
    EXPECT_LE(x, 3.0f);
    differs |= x != c.range(-2.0f, 3.0f);
    const Vec2 p = a.inside_unit_circle();
    // b and c draw a point as well, to stay in step with a; if b skipped this, its next range()
    // would compare a different draw.
    b.inside_unit_circle();
    c.inside_unit_circle();
    EXPECT_LE(p.length_squared(), 1.0f);
  }
  EXPECT_TRUE(differs);
  int seen[6] = {};
  for (int i = 0; i < 6000; ++i) {
    // With integers the upper end is left out, so range(0, 6) can index seen directly.
    const int k = a.range(0, 6);
    ASSERT_GE(k, 0);
    ASSERT_LT(k, 6);
    ++seen[k];
  }
  // An even spread gives about 1000 per value; the fixed seed makes the counts repeat from run to
  // run.
  for (int k : seen) EXPECT_GT(k, 800);
  EXPECT_EQ(a.range(5, 5), 5);
}

TEST(Random, RangesIncludeTheirEndsAndRepeatForASeed) {
  Random a(42), b(42);
  for (int i = 0; i < 20000; ++i) {
    const float x = a.range(-0.3f, 0.3f);
    ASSERT_GE(x, -0.3f);
    ASSERT_LE(x, 0.3f);
    ASSERT_EQ(x, b.range(-0.3f, 0.3f));
    // Ends given in reverse still yield a value between 1 and 3.
    const float swapped = a.range(3.0f, 1.0f);
    ASSERT_TRUE(swapped >= 1.0f && swapped <= 3.0f) << swapped;
    ASSERT_EQ(swapped, b.range(3.0f, 1.0f));
    // The width of this range, 2 * FLT_MAX, overflows a float to infinity, so a plain low + t *
    // (high - low) would fail here.
    const float wide = a.range(-FLT_MAX, FLT_MAX);
    ASSERT_TRUE(std::isfinite(wide));
    ASSERT_EQ(wide, b.range(-FLT_MAX, FLT_MAX));
    const Vec2 p = a.inside_unit_circle();
    ASSERT_LE(p.length_squared(), 1.0f);
    ASSERT_EQ(p, b.inside_unit_circle());
  }
  EXPECT_EQ(Random(7).range(2.0f, 2.0f), 2.0f);
}

}  // namespace
}  // namespace p2d
