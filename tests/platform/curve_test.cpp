// Curves: evaluation against points worked out by hand, and keys as scene files write them.
#include "platform/core/curve.h"

#include "platform/io/json_positions.h"
#include "platform/io/value_codecs.h"
#include "platform/scene/registry.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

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

// Reads a curve as a scene file holds it; "" when it reads, else the first error.
std::string read_curve(const std::string& text, Curve& out) {
  const nlohmann::json j = nlohmann::json::parse(text);
  JsonPositions positions;
  positions.scan(text);
  ReadContext cx("curve.json", positions);
  FieldValue v;
  const bool ok = codec_of(FieldKind::Curve).read(cx, j, FieldType{FieldKind::Curve}, "", v);
  if (!ok) return cx.errors.empty() ? "failed without an error" : cx.errors.front().message;
  out = *v.get_if<Curve>();
  return "";
}

TEST(Curve, KeysOfTwoNumbersTakeSmoothTangentsAndAreWrittenBackShort) {
  Curve c;
  ASSERT_EQ(read_curve("[[0, 0], [1, 2], [3, 3, 0, 0.5]]", c), "");
  ASSERT_EQ(c.keys().size(), 3u);
  EXPECT_EQ(c.keys()[0].out_tangent, 2);     // the first segment's slope
  EXPECT_EQ(c.keys()[1].in_tangent, 1);      // (3 - 0) / (3 - 0)
  EXPECT_EQ(c.keys()[2].out_tangent, 0.5f);  // given
  // s = 0.5: h10*2 + h01*2 + h11*1 = 0.25 + 1 - 0.125.
  EXPECT_EQ(c.evaluate(0.5f), 1.125f);
  const Registry registry;
  const auto written =
      codec_of(FieldKind::Curve)
          .write(FieldValue(c), FieldType{FieldKind::Curve}, WriteContext{registry});
  EXPECT_EQ(written.dump(), "[[0.0,0.0],[1.0,2.0],[3.0,3.0,0.0,0.5]]");

  struct Bad {
    const char* text;
    const char* says;
  } bad[] = {
      {"[[0, 0], [1]]", "expected a key"},       {"[[0, 0, 1]]", "not 3 numbers"},
      {"[[1, 0], [0.5, 1]]", "key times go up"}, {"[[0, \"Infinity\"]]", "finite"},
      {"{\"keys\": []}", "expected a curve"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.text);
    const std::string error = read_curve(b.text, c);
    EXPECT_NE(error.find(b.says), std::string::npos) << error;
  }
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
