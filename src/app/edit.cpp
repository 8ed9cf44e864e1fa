/*
 * Sends an edit to the window or, when a command file is named, to a batch run that loads the
 * scene and applies the commands in memory before it touches the disk. The texts to write gather
 * in one list, which is checked as a whole and then written in order; its last entry is also what
 * the closing report looks at. In the batch run a failure before the writing starts returns 2, a
 * later one 1.
 */
#include "app/edit.h"

#include "editor/command_file.h"

#include "app/edit_window.h"
#include "app/tools.h"
#include "platform/core/text_file.h"
#include "platform/io/scene_check.h"

#include <filesystem>
#include <ostream>

namespace p2d::app {

namespace {

int run_commands(const EditOptions& o, const Registry& registry, std::ostream& out,
                 std::ostream& err) {
  editor::EditModel model(registry);
  std::vector<SceneFileError> errors;
  if (!model.open(o.scene, errors)) {
    for (const auto& e : errors) err << e.to_string() << "\n";
    return 2;
  }
  std::string text, why;
  if (!read_text_file(o.commands, text, why)) {
    err << o.commands << ": cannot read the file: " << why << "\n";
    return 2;
  }
  std::vector<editor::Command> commands;
  if (!editor::read_commands(text, o.commands, commands, errors)) {
    for (const auto& e : errors) err << e.to_string() << "\n";
    return 2;
  }
  std::vector<editor::PendingSave> saves;
  std::string error;
  if (!editor::apply_commands(model, commands, saves, error)) {
    err << error << "\nnothing was written\n";
    return 2;
  }
  const std::string target = o.in_place ? o.scene : o.save;
  // Goes last, behind the saves the commands asked for, so that a file named twice ends with the
  // finished scene and saves.back() is that scene.
  if (!target.empty()) saves.push_back({target, model.text()});
  // Every text is checked before any is written, so a scene that would not load writes none.
  for (const editor::PendingSave& s : saves) {
    const std::vector<std::string> problems = scene_text_problems(s.text, registry, &model.scene(), s.file);
    if (!problems.empty()) {
      for (const std::string& p : problems) {
        err << s.file << ": not saved, since the file would not load again: " << p << "\n";
      }
      err << "nothing was written\n";
      return 2;
    }
  }
  int status = 0;
  std::string written;
  for (const editor::PendingSave& s : saves) {
    std::string why_not;
    // A failed write does not stop the loop: the remaining files are still tried, and the summary
    // below names just those that were written.
    if (!replace_file(s.file, s.text, why_not)) {
      err << "puzzle2d: " << why_not << "\n";
      status = 1;
      continue;
    }
    written += (written.empty() ? "" : ", ") + s.file;
  }
  out << o.scene << ": " << commands.size() << (commands.size() == 1 ? " command" : " commands")
      << " applied" << (written.empty() ? ", nothing written" : "; written to " + written) << "\n";
  // The problems of the scene as written (or as it would be), at their places in that text.
  const std::string shown = !saves.empty() ? saves.back().file : o.scene;
  // A bare name such as a.json has an empty parent path, which is passed on as "." below.
  const std::filesystem::path folder = std::filesystem::path(shown).parent_path();
  const int problems =
      report_scene_problems(!saves.empty() ? saves.back().text : model.text(), shown,
                            folder.empty() ? "." : folder.string(), registry, err);
  if (problems != 0) status = std::max(status, 1);
  return status;
}

}  // namespace

int edit_scene(const EditOptions& o, const Registry& registry, std::ostream& out,
               std::ostream& err) {
  if (!o.commands.empty()) return run_commands(o, registry, out, err);
  return edit_in_window(o, registry, err);
}

}  // namespace p2d::app
