// libFuzzer target: editor command files. Each input is read as a command file; its first
// commands are applied to the demo scene of shape colliders opened for editing, then every step
// is undone. A crash, a sanitizer report, or undoing every step without getting back the text
// the scene was opened with, is a finding. Save commands only collect their text (nothing is
// written by a command run that has not finished).
#include "editor/command_file.h"

#include "app/leak_suppressions.h"
#include "app/registry.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void finding(const std::string& what) {
  std::fprintf(stderr, "fuzz_edit_commands: %s\n", what.c_str());
  std::abort();
}

// Commands applied per input: enough for every kind to meet every other, few enough that an
// input of thousands of duplicates stays fast.
constexpr std::size_t kMaxCommands = 24;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<p2d::editor::Command> commands;
  std::vector<p2d::SceneFileError> errors;
  if (!p2d::editor::read_commands(text, "fuzz.json", commands, errors)) {
    if (errors.empty()) finding("a command file refused without an error");
    return 0;
  }
  p2d::editor::EditModel model(p2d::app::player_registry());
  if (!model.open(std::string(P2D_FUZZ_ASSETS) + "/colliders_edit.json", errors)) {
    finding("the demo scene does not open");
  }
  const std::string start = model.text();
  std::vector<p2d::editor::PendingSave> saves;
  bool dropped = false;
  for (std::size_t i = 0; i < commands.size() && i < kMaxCommands; ++i) {
    p2d::editor::apply_command(model, commands[i], saves);
  }
  for (int guard = 0; model.can_undo() && guard < 4 * static_cast<int>(kMaxCommands); ++guard) {
    if (!model.undo()) {
      // A step over a scene whose text does not load (a corner that overflowed) stays.
      dropped = true;
      break;
    }
  }
  if (!dropped && !model.can_undo() && model.text() != start) {
    finding("undoing every step does not give the opened scene back:\n" + model.text());
  }
  return 0;
}
