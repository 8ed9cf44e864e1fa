// The engine log: texts kept exactly and styled for a terminal on request, one line per object
// and text when asked, and a bound on the lines kept.
#include "platform/core/log.h"

#include "platform/scene/scene.h"

#include <gtest/gtest.h>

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

TEST(Log, OnceWritesOneLinePerObjectAndText) {
  Scene s;
  SceneObject& o = s.create_object("thing");
  for (int i = 0; i < 3; ++i) s.log().once(LogLevel::Warning, &o, "no camera");
  s.log().once(LogLevel::Warning, nullptr, "no camera");
  EXPECT_EQ(s.log().count("no camera"), 2u);
  EXPECT_EQ(s.log().entries().front().context, "thing");
}

// A scene that warns every frame for hours keeps the first lines and counts the rest.
TEST(Log, KeepsItsFirstLinesAndCountsEveryOne) {
  Log log;
  std::size_t echoed = 0;
  log.on_write = [&](const LogEntry&) { ++echoed; };
  for (std::size_t i = 0; i < Log::kMaxEntries + 5; ++i) log.warning("again");
  log.error("last");
  EXPECT_EQ(log.entries().size(), Log::kMaxEntries);
  EXPECT_EQ(log.written(LogLevel::Warning), Log::kMaxEntries + 5);
  EXPECT_EQ(log.written(LogLevel::Error), 1u);
  EXPECT_EQ(echoed, Log::kMaxEntries + 6);
}

}  // namespace
}  // namespace p2d
