// The engine log: texts kept exactly and styled for a terminal on request, one line per object
// and text when asked, and bounds on the lines kept, their bytes and the keys of once().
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

// Lines about an object whose name is megabytes long: each is cut, and the lines kept hold at
// most kMaxBytes; once() remembers at most kMaxOnceKeys keys, whatever their length.
TEST(Log, KeepsAtMostItsBytesAndCutsLongLines) {
  Log log;
  const std::string name(Log::kMaxLineBytes * 3, 'n');
  log.describe = [&](const Object*) { return name; };
  Scene s;
  const SceneObject& o = s.create_object("o");
  log.warning("about " + name, &o);
  const LogEntry& first = log.entries().front();
  const std::string note =
      " ... (" + std::to_string(name.size() + 6 - (Log::kMaxLineBytes - 32)) + " more bytes)";
  EXPECT_EQ(first.text, "about " + name.substr(0, Log::kMaxLineBytes - 32 - 6) + note);
  EXPECT_LE(first.context.size(), Log::kMaxLineBytes);
  // A cut never splits a character: "é" is two bytes.
  std::string text;
  for (std::size_t i = 0; i < Log::kMaxLineBytes; ++i) text += "\xc3\xa9";
  EXPECT_EQ(shorten_text(text, 64).substr(0, 32), text.substr(0, 32));
  EXPECT_EQ(shorten_text(text, 65).substr(0, 33), text.substr(0, 32) + " ");
  std::size_t lines = 1;
  while (log.entries().size() == lines && lines < 10'000) {
    log.warning(name, &o);
    ++lines;
  }
  std::size_t bytes = 0;
  for (const LogEntry& e : log.entries())
    bytes += e.text.size() + e.context.size() + e.source.size();
  EXPECT_LE(bytes, Log::kMaxBytes);
  EXPECT_GT(bytes, Log::kMaxBytes - 2 * Log::kMaxLineBytes);
  EXPECT_EQ(log.written(LogLevel::Warning), lines);
  log.clear();
  log.describe = nullptr;
  for (std::size_t i = 0; i < Log::kMaxOnceKeys; ++i)
    log.once(LogLevel::Info, nullptr, std::to_string(i));
  log.once(LogLevel::Info, nullptr, "0");
  EXPECT_EQ(log.written(LogLevel::Info), Log::kMaxOnceKeys);
  // Beyond the keys it remembers, a new key's line comes every time.
  log.once(LogLevel::Info, nullptr, "new");
  log.once(LogLevel::Info, nullptr, "new");
  EXPECT_EQ(log.written(LogLevel::Info), Log::kMaxOnceKeys + 2);
}

}  // namespace
}  // namespace p2d
