// `puzzle2d bake`: what the editor does to a scene when it opens and saves it. Each scene is
// loaded for editing (the creation and enable of the components that run in the editor, then
// every component's validation), so that the shapes built in the editor (the outlines of shape
// colliders, their collider references) are made; then it is written back, unless its text
// would not load again (scene_text_problems, as the editor's save checks it).
#pragma once

#include "platform/core/log.h"
#include "platform/io/scene_file.h"
#include "platform/scene/registry.h"

#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace p2d::app {

struct BakeResult {
  // Empty when the file loaded; else why it did not (nothing else is set then).
  std::vector<SceneFileError> errors;
  // The baked scene as scene-file text; empty when it would not load again.
  std::string text;
  // Why the baked text would not load again (scene_text_problems, the check of the editor's
  // save), each at its object, component and field: such a scene is not written, and its file
  // is left as it was.
  std::vector<std::string> unsaveable;
  // What the editor pass changed, one line each: "ramp: Skew_Collider_2D.points: default ->
  // [4 items]", in the order of the file.
  std::vector<std::string> changes;
  // The warnings and errors the editor's checks logged.
  std::vector<LogEntry> problems;
};

// Bakes one scene file in memory; `templates` (by their paths relative to the file's folder)
// stand for the template files of those paths, as baked before.
BakeResult bake_scene(const std::string& file, const Registry& registry,
                      const std::map<std::string, std::string>* templates = nullptr);

// Bakes each file and writes it back, or into `out_dir` when it is not empty (with the file's
// own name). The templates a scene copies are baked first, each once, in place or into `out_dir`
// at their path from the scene's folder (so that the baked scene finds them there). A scene that
// bakes to the data it had is left as it is in place (its text is not rewritten), and written all
// the same into `out_dir`. Input scripts are passed over. Files are replaced whole: the text goes
// to a temporary file beside the target first. Returns the exit status: 0 clean, 1 problems found
// or a file not written (also one whose baked text would not load again: it is left as it was),
// 2 a file that does not load or two files to be written to one place.
int bake_scenes(const std::vector<std::string>& files, const std::string& out_dir,
                const Registry& registry, std::ostream& out, std::ostream& err);

}  // namespace p2d::app
