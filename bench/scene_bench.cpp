// How loading a scene file and tearing the scene down grow with the number of objects. Both must
// grow linearly: the time per object of Load/N and Teardown/N stays the same from 2,000 to
// 200,000 objects (docs/benchmarks.md). The scene is what a large level holds: groups of a
// parent with a body and three children with colliders, sprites, and a hinge between groups.
#include "platform/io/scene_file.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// `objects` objects in groups of four: a parent with a rigid body, a box collider and a sprite,
// and three children with a circle, a box and a sprite; every other group hinged to the one
// before it.
std::string level_text(int objects) {
  std::string s = R"({"format": "puzzle2d-scene", "version": 1, "objects": [)";
  s += R"({"name": "camera", "position": [0, 0, -10], "components": [{"type": "Camera"}]})";
  for (int g = 0; g < objects / 4; ++g) {
    const std::string name = "g" + std::to_string(g);
    const std::string x = std::to_string(g % 400), y = std::to_string(g / 400);
    s += R"(, {"name": ")" + name + R"(", "position": [)" + x + ", " + y +
         R"(], "components": [{"type": "RigidBody2D"}, {"type": "BoxCollider2D"},
                              {"type": "SpriteRenderer", "color": "#88c0d0"})";
    if (g % 2 == 1) {
      s += R"(, {"type": "HingeJoint2D", "connected_body": "g)" + std::to_string(g - 1) + R"("})";
    }
    s += R"(], "children": [
      {"name": "a", "position": [0.3, 0], "components": [{"type": "CircleCollider2D", "radius": 0.2}]},
      {"name": "b", "position": [-0.3, 0], "components": [{"type": "BoxCollider2D", "size": [0.2, 0.2]}]},
      {"name": "c", "components": [{"type": "SpriteRenderer", "size": [0.5, 0.5]}]}]})";
  }
  return s + "]}";
}

void check_loaded(benchmark::State& state, const p2d::SceneLoad& loaded) {
  if (!loaded) {
    state.SkipWithError(loaded.errors.empty() ? "no scene" : loaded.errors[0].to_string().c_str());
  }
}

void Load(benchmark::State& state) {
  const std::string text = level_text(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    p2d::SceneLoad loaded = p2d::load_scene_text(text, "level.json", "", p2d::engine_registry());
    check_loaded(state, loaded);
    state.PauseTiming();
    loaded.scene.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void Teardown(benchmark::State& state) {
  const std::string text = level_text(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    p2d::SceneLoad loaded = p2d::load_scene_text(text, "level.json", "", p2d::engine_registry());
    check_loaded(state, loaded);
    loaded.scene->frame(1.0f / 60);  // a world that has stepped, with its contacts
    state.ResumeTiming();
    loaded.scene.reset();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(Load)
    ->Name("SceneFile/Load")
    ->Arg(2000)
    ->Arg(20000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Teardown)
    ->Name("SceneFile/Teardown")
    ->Arg(2000)
    ->Arg(20000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond);
