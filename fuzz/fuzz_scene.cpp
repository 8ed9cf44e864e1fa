// libFuzzer target: scene files. Each input is loaded to play and run for a few frames (with the
// gizmo pass), loaded for editing and validated, then saved and loaded again, which must give
// the same text. A crash, a sanitizer report, a pose that is not finite without an error in the
// log, or a saved scene that does not load the same is a finding.
#include "app/leak_suppressions.h"
#include "app/registry.h"
#include "platform/io/scene_file.h"
#include "platform/physics/rigid_body_2d.h"
#include "platform/scene/scene.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const p2d::Registry& registry = p2d::app::player_registry();
  const std::string folder = P2D_FUZZ_ASSETS;

  p2d::SceneLoad played = p2d::load_scene_text(text, "fuzz.json", folder, registry);
  if (played) {
    for (int i = 0; i < 3; ++i) {
      played.scene->frame(1.0f / 60);
      check_poses(*played.scene);
    }
    played.scene->draw_gizmos();
  } else if (played.errors.empty()) {
    finding("no scene and no error");
  }

  p2d::SceneLoad edited =
      p2d::load_scene_text(text, "fuzz.json", folder, registry, p2d::SceneLoadOptions{false});
  if (!edited) return 0;
  edited.scene->validate_all();
  const std::string saved = p2d::save_scene(*edited.scene);
  p2d::SceneLoad again =
      p2d::load_scene_text(saved, "saved.json", folder, registry, p2d::SceneLoadOptions{false});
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
