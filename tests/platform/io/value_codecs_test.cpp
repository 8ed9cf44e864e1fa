// The value codecs: a curve's keys as scene files hold them (keys of two numbers take smooth
// tangents and are written back short) and the mistakes a curve's keys can have.
#include "platform/io/value_codecs.h"

#include "platform/core/curve.h"
#include "platform/io/json_positions.h"
#include "platform/io/read_context.h"
#include "platform/scene/registry.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace p2d {
namespace {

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

}  // namespace
}  // namespace p2d
