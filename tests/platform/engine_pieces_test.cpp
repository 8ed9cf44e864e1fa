// Engine pieces that state actions rely on: log texts for a terminal and the seeded random
// source's ranges.
#include "platform/core/log.h"
#include "platform/core/random.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>

namespace p2d {
namespace {

TEST(Log, TextsStayExactAndMarkupBecomesTerminalStylesOnRequest) {
  const std::string warning =
      "<b>[SetScaleByPercentage]</b><color=#FF9900ff> Does not go below 0% - Please "
      "review!</color>";
  Log log;
  log.warning(warning);
  EXPECT_EQ(log.entries().back().text, warning);  // stored exactly
  EXPECT_EQ(terminal_text(warning, false), warning);
  // Each recognised tag writes a reset and then the styles still open, so closing an inner tag
  // can't drop an outer one. In the nested case, </i> gives a reset and bold again, </b> a reset
  // alone, and the end of the text one more. FF9900 becomes 255;153;0 and the last two hex digits
  // have no effect. Text without a recognised pair gets no final reset either.
  struct Case {
    const char* text;
    const char* styled;
  } cases[] = {
      {"<b>bold</b> plain", "\x1b[0m\x1b[1mbold\x1b[0m plain\x1b[0m"},
      {"<color=#FF9900ff>amber</color>", "\x1b[0m\x1b[38;2;255;153;0mamber\x1b[0m\x1b[0m"},
      {"<b><i>both</i></b>", "\x1b[0m\x1b[1m\x1b[0m\x1b[1m\x1b[3mboth\x1b[0m\x1b[1m\x1b[0m\x1b[0m"},
      // Markup that does not pair up, or is not markup, stays as written.
      {"a <b> b", "a <b> b"},
      {"x </color> <color=#12>y</color>", "x </color> <color=#12>y</color>"},
      {"5 < 6 > 4", "5 < 6 > 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(terminal_text(c.text, true), c.styled);
  }
}

TEST(Random, RangesIncludeTheirEndsAndRepeatForASeed) {
  // Both sources must make the same draws in the same order: one call on b that is left out or
  // moved puts every later comparison out of step.
  Random a(42), b(42);
  for (int i = 0; i < 20000; ++i) {
    const float x = a.range(-0.3f, 0.3f);
    ASSERT_GE(x, -0.3f);
    ASSERT_LE(x, 0.3f);
    ASSERT_EQ(x, b.range(-0.3f, 0.3f));
    const float swapped = a.range(3.0f, 1.0f);
    ASSERT_TRUE(swapped >= 1.0f && swapped <= 3.0f) << swapped;
    ASSERT_EQ(swapped, b.range(3.0f, 1.0f));
    // The width of this range, twice FLT_MAX, doesn't fit in a float, so a plain high minus low
    // would become infinite.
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
