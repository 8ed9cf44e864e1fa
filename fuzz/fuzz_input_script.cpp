// libFuzzer target: input scripts. Each input is parsed; a script that loads is replayed on a
// demo scene (dragging or throwing, by the size of the input) for up to 60 frames, and every
// later frame that it names is looked up. A crash, a sanitizer report, an error without a
// message, or events out of frame order is a finding.
#include "loop/input_script.h"

#include "app/leak_suppressions.h"
#include "app/registry.h"
#include "platform/core/text_file.h"
#include "platform/io/scene_file.h"
#include "platform/scene/scene.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

[[noreturn]] void finding(const std::string& what) {
  std::fprintf(stderr, "fuzz_input_script: %s\n", what.c_str());
  std::abort();
}

// The text of the demo scene that a script is replayed on: 0 drag.json, 1 throw.json.
const std::string& demo_scene(int which) {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> out;
    for (const char* name : {"/drag.json", "/throw.json"}) {
      std::string text, why;
      if (!p2d::read_text_file(std::string(P2D_FUZZ_ASSETS) + name, text, why)) {
        finding(std::string(name) + " cannot be read: " + why);
      }
      out.push_back(std::move(text));
    }
    return out;
  }();
  return texts[static_cast<std::size_t>(which)];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  p2d::InputScript script;
  std::vector<p2d::SceneFileError> errors;
  const bool ok = p2d::parse_input_script(text, "fuzz.input.json", script, errors);
  if (ok != errors.empty()) finding("the result and the errors disagree");
  for (const p2d::SceneFileError& e : errors) {
    if (e.message.empty()) finding("an error without a message");
  }
  if (!ok) return 0;
  for (std::size_t i = 1; i < script.events.size(); ++i) {
    if (script.events[i].frame < script.events[i - 1].frame) finding("events out of frame order");
  }

  p2d::SceneLoad loaded = p2d::load_scene_text(demo_scene(static_cast<int>(size % 2)), "demo.json",
                                               P2D_FUZZ_ASSETS, p2d::app::player_registry());
  if (!loaded) finding("the demo scene does not load: " + loaded.errors.front().to_string());
  p2d::Scene& scene = *loaded.scene;
  script.attach(&scene);
  scene.input().set_source(&script);
  const long frames = std::min(60l, script.frames > 0 ? script.frames : script.last_frame() + 2);
  for (long f = 0; f < frames; ++f) scene.frame(1.0f / 60);
  // The frames beyond are only looked up: the script's timeline, not the physics, is tested.
  std::vector<p2d::InputEvent> out;
  for (const p2d::ScriptEvent& e : script.events) {
    if (e.frame < frames) continue;
    out.clear();
    script.events_for_frame(e.frame, out);
    if (out.empty()) finding("a frame with events gives none");
  }
  scene.input().set_source(nullptr);
  return 0;
}
