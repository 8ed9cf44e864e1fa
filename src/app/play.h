// `puzzle2d play`: a scene in a real window, with the mouse and touch as the pointer and the
// keyboard, and the player's keys: R reload, G gizmos, C collider outlines, P pause, N one step
// while paused, F12 screenshot, Escape quit.
#pragma once

#include "platform/scene/registry.h"

#include <iosfwd>
#include <string>

namespace p2d::app {

struct PlayOptions {
  std::string scene;
  long frames = -1;        // quit after this many frames; -1 never
  std::string input;       // an input script fed along with the window's input
  std::string screenshot;  // PNG of the last frame, written when the window closes
};

// Returns the exit status: 0 after a normal quit, 1 when no window can be opened (with a message
// that points to `puzzle2d run`) or a screenshot cannot be written, 2 for a bad file.
int play_scene(const PlayOptions& options, const Registry& registry, std::ostream& err);

}  // namespace p2d::app
