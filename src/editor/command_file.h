// Edits from a file, for tests and for batch changes to many levels: `puzzle2d edit SCENE
// --commands EDITS.json`. The file is a JSON array applied in order; each element is an object
// with one key, the command (docs/editor.md lists them):
//   {"select": PATH}  {"set": {"component": TYPE, "index": N, "field": F, "value": V}}
//   {"add_component": TYPE}  {"remove_component": TYPE or {"type": TYPE, "index": N}}
//   {"add_object": {"name": N, "parent": PATH or null}}  {"duplicate": PATH}  {"delete": PATH}
//   {"reparent": {"object": PATH, "parent": PATH or null}}  {"rename": NEW}
//   {"undo": N}  {"redo": N}  {"save": FILE}
// A command is the same call of the editing model that the window makes. One that cannot apply
// stops the run with its index and why; `save` commands only collect what they would write, so
// that a file that fails writes nothing.
#pragma once

#include "editor/edit_model.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace p2d::editor {

struct Command {
  std::size_t index = 0;  // in the file, from 0
  std::string name;       // "set", "select"...
  nlohmann::json argument;
  std::string where;  // "EDITS.json:3:5", for messages
};

// Reads a command file's text; false with every error (file, line, column, JSON path) when it is
// not a list of commands (unknown commands are errors here, with the nearest name).
bool read_commands(std::string_view text, const std::string& file_name, std::vector<Command>& out,
                   std::vector<SceneFileError>& errors);

// A scene text that a `save` command would write, once every command has applied.
struct PendingSave {
  std::string file;
  std::string text;
};

// Applies one command to the model; a refusal says why (its index is the caller's to add).
EditResult apply_command(EditModel& model, const Command& command, std::vector<PendingSave>& saves);

// Applies every command in order; stops at the first that cannot apply, with
// "EDITS.json:3:5: command 2 (set): why" in `error`.
bool apply_commands(EditModel& model, const std::vector<Command>& commands,
                    std::vector<PendingSave>& saves, std::string& error);

}  // namespace p2d::editor
