// Every demo scene written back by the scene writer and read again is the same scene: the same
// text when written a second time, and the same poses after it runs.
#include "app/registry.h"
#include "platform/io/scene_file.h"
#include "platform/io/scene_keys.h"
#include "platform/physics/surface_material.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace p2d::app {
namespace {

namespace fs = std::filesystem;

// Keeps the .json files whose "format" key matches, so other JSON in the folder is left out.
std::vector<fs::path> demo_scenes() {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(fs::path(P2D_SOURCE_DIR) / "scenes")) {
    if (e.path().extension() != ".json") continue;
    std::ifstream in(e.path());
    // With exceptions off, a malformed file parses to a discarded value, which is not an object,
    // so it is skipped here rather than failing the test.
    const auto j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_object() && j.value("format", "") == kSceneFormat) out.push_back(e.path());
  }
  // Directory iteration has no defined order; sorting keeps runs comparable.
  std::sort(out.begin(), out.end());
  return out;
}

// Advances the scene itself, so save it first. Only positions are compared, in object order; a
// rotation difference alone goes unnoticed.
std::vector<Vec3> poses_after(Scene& s, int frames) {
  for (int i = 0; i < frames; ++i) s.frame(1.0f / 60);
  std::vector<Vec3> out;
  for (SceneObject* o : s.objects()) out.push_back(o->transform().position());
  return out;
}

TEST(SceneRoundTrip, EveryDemoSceneSavesAndLoadsAsTheSameScene) {
  const auto scenes = demo_scenes();
  // Without a minimum, an empty list would pass the loop unchecked.
  ASSERT_GE(scenes.size(), 6u);
  for (const fs::path& file : scenes) {
    SCOPED_TRACE(file.filename().string());
    SceneLoad first = load_scene(file, player_registry());
    ASSERT_TRUE(first);
    const std::string saved = save_scene(*first.scene);
    SceneLoad second =
        load_scene_text(saved, "saved.json", file.parent_path().string(), player_registry());
    // Reported before the assertion below, which would leave the test without showing them.
    for (const auto& e : second.errors) ADD_FAILURE() << e.to_string() << "\n" << saved;
    ASSERT_TRUE(second);
    EXPECT_EQ(save_scene(*second.scene), saved);
    // Exact float equality over 1.5 simulated seconds (90 / 60), so both runs must be
    // deterministic.
    EXPECT_EQ(poses_after(*first.scene, 90), poses_after(*second.scene, 90));
  }
}

TEST(SceneRoundTrip, SettingsMaterialAndObjectKeysAreDescribed) {
  auto check = [](const auto& fields, const char* what) {
    for (const auto& f : fields) EXPECT_FALSE(f.description.empty()) << what << "." << f.name;
  };
  check(settings_fields().fields(), "settings");
  check(material_fields().fields(), "materials");
  check(object_fields().fields(), "object");
}

}  // namespace
}  // namespace p2d::app
