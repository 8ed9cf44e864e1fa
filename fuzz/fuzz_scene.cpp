// libFuzzer target: scene files. Each input is loaded to play and run for a few frames (with the
// gizmo pass), loaded for editing and validated, then saved and loaded again, which must give
// the same text. A crash, a sanitizer report, a pose that is not finite without an error in the
// log, or a saved scene that does not load the same is a finding.
//
// An input may hold several files: the scene, then after each line "---- NAME" the text of the
// template file NAME (relative to the scene's folder), so that copies of templates, templates
// that copy one another (or themselves) and their overrides are fuzzed as one input. Templates
// not given are read from the demo folder (scenes/templates/...).
#include "app/leak_suppressions.h"
#include "app/registry.h"
#include "platform/io/scene_file.h"
#include "platform/physics/rigid_body_2d.h"
#include "platform/scene/scene.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void finding(const std::string& what) {
  std::fprintf(stderr, "fuzz_scene: %s\n", what.c_str());
  std::abort();
}

bool finite(p2d::Quat q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

bool has_errors(p2d::Scene& scene) {
  for (const p2d::LogEntry& e : scene.log().entries()) {
    if (e.level == p2d::LogLevel::Error) return true;
  }
  return false;
}

// Local poses are always finite; a body's world pose is, unless the body was reported and taken
// out of the simulation.
void check_poses(p2d::Scene& scene) {
  for (p2d::SceneObject* o : scene.objects()) {
    const p2d::Transform& t = o->transform();
    if (!p2d::is_finite(t.local_position()) || !finite(t.local_rotation()) ||
        !p2d::is_finite(t.local_scale())) {
      finding("a local pose that is not finite: " + o->path());
    }
  }
  for (p2d::RigidBody2D* b : scene.find_components<p2d::RigidBody2D>()) {
    if (b->taken_out() || p2d::is_finite(b->transform().position())) continue;
    if (!has_errors(scene))
      finding("a body's world pose is not finite, unreported: " + b->object().path());
  }
}

// The scene's text, and the templates after it by name.
std::string_view split_files(std::string_view input, std::map<std::string, std::string>& files) {
  constexpr std::string_view kMark = "\n---- ";
  constexpr auto npos = std::string_view::npos;
  std::size_t at = input.find(kMark);
  const std::string_view scene = input.substr(0, at);
  while (at != npos) {
    const std::string_view rest = input.substr(at + kMark.size());
    const std::size_t next = rest.find(kMark);
    const std::string_view part = rest.substr(0, next);  // the name's line, then the text
    const std::size_t line_end = part.find('\n');
    const std::string_view body = line_end == npos ? std::string_view() : part.substr(line_end + 1);
    files[std::string(part.substr(0, line_end))] = std::string(body);
    at = next == npos ? npos : at + kMark.size() + next;
  }
  return scene;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::map<std::string, std::string> templates;
  const std::string_view text =
      split_files(std::string_view(reinterpret_cast<const char*>(data), size), templates);
  const p2d::Registry& registry = p2d::app::player_registry();
  const std::string folder = P2D_FUZZ_ASSETS;
  p2d::SceneLoadOptions play;
  play.template_texts = &templates;
  play.own_template_key = "fuzz.json";
  p2d::SceneLoadOptions edit = play;
  edit.playing = false;

  p2d::SceneLoad played = p2d::load_scene_text(text, "fuzz.json", folder, registry, play);
  if (played) {
    for (int i = 0; i < 3; ++i) {
      played.scene->frame(1.0f / 60);
      check_poses(*played.scene);
    }
    played.scene->draw_gizmos();
  } else if (played.errors.empty()) {
    finding("no scene and no error");
  }

  p2d::SceneLoad edited = p2d::load_scene_text(text, "fuzz.json", folder, registry, edit);
  if (!edited) return 0;
  edited.scene->validate_all();
  const std::string saved = p2d::save_scene(*edited.scene);
  p2d::SceneLoad again = p2d::load_scene_text(saved, "saved.json", folder, registry, edit);
  if (!again) {
    // A value that stopped being a number or finite is saved as "NaN" or "Infinity" and refused
    // where it stands (see soak.cpp), and the commands that write files refuse the text
    // (scene_text_problems); anything else is a saved scene that does not load.
    for (const p2d::SceneFileError& e : again.errors) {
      if (e.message.find("\"NaN\" is not a number") == std::string::npos &&
          e.message.find("expected a finite number, found \"") == std::string::npos &&
          e.message.rfind("stopped after", 0) != 0) {
        finding("the saved scene does not load: " + e.to_string() + "\n" + saved);
      }
    }
    return 0;
  }
  const std::string saved_again = p2d::save_scene(*again.scene);
  if (saved_again != saved)
    finding("saved, loaded and saved again differs:\n" + saved + "\n" + saved_again);
  return 0;
}
