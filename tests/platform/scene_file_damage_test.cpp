// Damaged scene files: every cut and many changed bytes of a real scene either load or give
// errors, never a crash, a hang or a scene that is half there; whatever loads also runs.
#include "platform/io/scene_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace p2d {
namespace {

std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void load_and_run(const std::string& text, const Registry& registry, const std::string& what) {
  SceneLoad r = load_scene_text(text, "damaged.json", "", registry);
  if (r.scene == nullptr) {
    EXPECT_FALSE(r.errors.empty()) << what << ": no scene and no error";
    for (const SceneFileError& e : r.errors) EXPECT_FALSE(e.message.empty()) << what;
    return;
  }
  EXPECT_TRUE(r.errors.empty()) << what << ": a scene and errors";
  for (int i = 0; i < 5; ++i) r.scene->frame(1.0f / 60);
}

void damage(const std::string& scene, const Registry& registry) {
  // Every cut of the file, in steps small enough to land inside keys, numbers and strings.
  for (std::size_t n = 0; n < scene.size(); n += 11) {
    load_and_run(scene.substr(0, n), registry, "cut at " + std::to_string(n));
  }
  // Bytes changed into characters that JSON gives a meaning to, at pseudo-random places: values
  // of the wrong type, numbers out of range, broken nesting.
  const char replacements[] = {'-', '9', '"', '{', '[', ']', ',', 'e', '0', ' ', 'x', '.'};
  std::uint64_t state = 12345;
  for (int i = 0; i < 400; ++i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    std::string damaged = scene;
    const std::size_t at = static_cast<std::size_t>(state >> 33) % damaged.size();
    const char c = replacements[(state >> 20) % sizeof replacements];
    damaged[at] = c;
    load_and_run(damaged, registry, "byte " + std::to_string(at) + " set to '" + c + "'");
  }
}

TEST(DamagedSceneFiles, LoadOrFailCleanly) {
  Registry registry;
  register_engine_types(registry);
  registry.finish();
  // A scene of bodies, and one of a state machine, whose nested values have codecs of their own.
  for (const char* name : {"falling.json", "flow.json"}) {
    SCOPED_TRACE(name);
    const std::string scene = read(std::string(P2D_SOURCE_DIR) + "/scenes/" + name);
    ASSERT_FALSE(scene.empty());
    damage(scene, registry);
  }
}

}  // namespace
}  // namespace p2d
