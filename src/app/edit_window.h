// The editor's window: the SDL2 window of the player with Dear ImGui's SDL2 and SDL_Renderer
// backends over it, the editor's panels (editor/ui), the painter's picture of the scene in the
// scene view, and play mode through the frame loop. Ctrl+S saves, Ctrl+Z undoes, Ctrl+Shift+Z
// (or Ctrl+Y) redoes, Delete deletes the selection, Ctrl+D duplicates it, Esc stops playing;
// closing the window with unsaved changes asks first.
#pragma once

#include "app/edit.h"

#include <cstdint>
#include <functional>

namespace p2d::editor {
class EditorUi;
}

namespace p2d::app {

// For scripted checks of the window (tests): called before each frame's events are read, with
// the frame's number, the interface as it was drawn last and SDL's id of the window (to push
// synthetic events into SDL's queue).
struct EditWindowHooks {
  std::function<void(long frame, const editor::EditorUi& ui, std::uint32_t window_id)> before_frame;
};

// Returns the exit status: 0 after quitting, 1 when no window can be opened or the screenshot
// cannot be written, 2 for a scene that does not load.
int edit_in_window(const EditOptions& options, const Registry& registry, std::ostream& err,
                   const EditWindowHooks* hooks = nullptr);

}  // namespace p2d::app
