// Curves: evaluation against points worked out by hand, and the curve sketched in text.
#include "platform/core/curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace p2d {
namespace {

TEST(Curve, EvaluatesHermiteSegmentsAndClampsOutsideTheKeys) {
  // Flat tangents from 0 to 1: the smoothstep 3s^2 - 2s^3.
  const Curve ease({{0, 0, 0, 0}, {1, 1, 0, 0}});
  // Leaves (0, 0) with slope 2, reaches (2, 1) with slope 0.5, then steps down to 3 at time 4
  // (two keys at one time) and holds a single value after.
  const Curve shaped({{0, 0, 9, 2}, {2, 1, 0.5f, 0}, {4, 5, 0, 0}, {4, 3, 0, 0}});
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const Curve* curve;
    float time;
    float value;
  } cases[] = {
      {&ease, 0.5f, 0.5f},
      {&ease, 0.25f, 0.15625f},  // 3/16 - 2/64
      {&ease, -3, 0},            // before the first key: its value
      {&ease, 7, 1},             // after the last key: its value
      {&ease, nan, 0},           // a NaN time reads as before the first key
      // s = 0.25, dt = 2: h10*dt*2 + h01*1 + h11*dt*0.5 = 0.5625 + 0.15625 - 0.046875.
      {&shaped, 0.5f, 0.671875f},
      {&shaped, 2, 1},
      {&shaped, 3, 3},  // halfway from 1 to 5 with flat tangents
      {&shaped, 4, 3},  // the jump: at its time the right-hand key holds
      {&shaped, 9, 3},
      // The first key's in tangent (9) never shows: before the first key the value is held.
      {&shaped, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    EXPECT_EQ(c.curve->evaluate(c.time), c.value);
  }
  EXPECT_EQ(Curve().evaluate(3), 0);                 // no keys
  EXPECT_EQ(Curve({{2, 7, 1, 1}}).evaluate(-5), 7);  // one key
  EXPECT_EQ(Curve({{2, 7, 1, 1}}).evaluate(5), 7);
}

TEST(Curve, SketchDrawsTheCurveInText) {
  const auto rows = sketch_curve(Curve({{0, 0, 0, 0}, {1, 1, 0, 0}}), 9, 3);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], "         1 |      ***");
  EXPECT_EQ(rows[1], "           |   ***   ");
  EXPECT_EQ(rows[2], "         0 |***      ");
  EXPECT_EQ(rows[3], "            time 0 to 1");
}

}  // namespace
}  // namespace p2d
