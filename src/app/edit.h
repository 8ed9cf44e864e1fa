// `puzzle2d edit SCENE`: the scene editor. With --commands it applies a command file to the scene
// without a window (editor/command_file.h) and writes what the commands and --save or --in-place
// ask for; without, it opens the editor's window (app/edit_window.h).
#pragma once

#include "platform/scene/registry.h"

#include <iosfwd>
#include <string>

namespace p2d::app {

struct EditOptions {
  std::string scene;
  std::string commands;   // a command file; empty: the window
  std::string save;       // --save OUT: the edited scene is written there after the last command
  bool in_place = false;  // --in-place: written over `scene`
  // The window, for scripted checks: quit after this many frames (-1: never) and write a
  // picture of the whole window when it closes.
  long frames = -1;
  std::string screenshot;
};

// Exit status: 0 done, 1 problems found by the editor checks (printed as `validate` prints
// them; the files are written all the same) or a file that could not be written or no window,
// 2 a scene or command file that does not load, a command that cannot apply or a scene that
// would not load again (nothing is written then).
int edit_scene(const EditOptions& options, const Registry& registry, std::ostream& out,
               std::ostream& err);

}  // namespace p2d::app
