// Input scripts: a JSON timeline of pointer moves, presses and releases (in screen pixels or
// world units) and key presses, by frame, that drives a headless run exactly like a player would.
#pragma once

#include "platform/input/input.h"
#include "platform/io/scene_file.h"

#include <filesystem>
#include <string>
#include <vector>

namespace p2d {

// What a script may ask for: frame numbers (and "frames", and where a drag ends) up to
// kMaxScriptFrame, about 4 h 38 min at 60 frames per second, and at most kMaxScriptEvents
// pointer and key events in all, a drag counting one per frame. A script beyond either is an
// error at its place, so that a few bytes cannot ask for gigabytes of events or a run of years.
inline constexpr long kMaxScriptFrame = 1'000'000;
inline constexpr long kMaxScriptEvents = 1'000'000;

// One scripted event; world points are turned into pixels through the scene's main camera in
// the frame the event fires, so they stay right when the camera moves.
struct ScriptEvent {
  long frame = 0;
  InputEvent event;
  bool world = false;  // `event.position` is a world point
};

class InputScript final : public InputSource {
 public:
  // Frames the script asks to run (its "frames"), or 0 when it does not say.
  long frames = 0;
  std::vector<ScriptEvent> events;  // sorted by frame, stable

  // The scene whose main camera turns world points into pixels.
  void attach(Scene* scene) { scene_ = scene; }
  void events_for_frame(long frame, std::vector<InputEvent>& out) override;
  long last_frame() const { return events.empty() ? -1 : events.back().frame; }

 private:
  Scene* scene_ = nullptr;
  std::size_t next_ = 0;
  long last_asked_ = -1;
};

// Every key and word of the format (keys, pointer actions, units, key names), for tools: the
// fuzzers' dictionary is made from it.
std::vector<std::string> input_script_words();

// Reads a script; errors use the scene files' form (file, line, column, JSON path).
bool load_input_script(const std::filesystem::path& file, InputScript& out,
                       std::vector<SceneFileError>& errors);
bool parse_input_script(const std::string& text, const std::string& file_name, InputScript& out,
                        std::vector<SceneFileError>& errors);

}  // namespace p2d
