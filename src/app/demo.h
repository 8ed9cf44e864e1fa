// The demo gallery: every scene of a folder run headless with its own input script, a PNG and an
// animated GIF per scene, one contact sheet of them all, and a table of what happened.
#pragma once

#include "platform/scene/registry.h"

#include <iosfwd>
#include <string>

namespace p2d::app {

struct DemoOptions {
  std::string out = "out/demo";
  // Empty: "scenes" in the working folder, else the installed scenes (share/puzzle2d/scenes
  // beside the bin folder that holds the program).
  std::string scenes;
  // Scenes run at once, each on a thread of its own; 0: as many as the machine has hardware
  // threads. The pictures and the table are the same whatever the number.
  int jobs = 0;
};

// 0 when every scene ran clean, 1 when a scene failed or an output could not be written, 2 when
// there is no scene folder or a scene file does not load.
int run_demo(const DemoOptions& options, const Registry& registry, std::ostream& out,
             std::ostream& err);

}  // namespace p2d::app
