// What a state machine costs over a component that does the same work by hand:
//   Actions/Layer/N vs Actions/Raw/N   one rendered frame of N objects, each storing a
//   float variable into another and comparing the two every frame (a SetFloat and a
//   CompareFloat with everyFrame, whose event no transition takes), against a component that
//   does the same with two floats.
// Actions/Layer/30 is the same frame of 30 machines, whose objects all stay in the nearest
// caches: a cost per machine that does not fall there is the instructions', not the memory's.
// Both are checked once, outside the timed loops, to leave the same values.
// See docs/benchmarks.md.
#include "platform/io/scene_file.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"
#include "platform/state/state_machine.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

// The hand-written equivalent of the two actions.
class CopyAndCompare final : public p2d::Component {
 public:
  float from = 2.5f;
  float to = 0;
  int equal = 0;
  void on_frame() override {
    to = from;
    if (std::fabs(to - from) <= 0) ++equal;
  }
};

const p2d::Registry& bench_registry() {
  static const p2d::Registry* r = [] {
    auto* reg = new p2d::Registry();
    p2d::register_engine_types(*reg);
    reg->add<CopyAndCompare>("CopyAndCompare");
    reg->finish();
    return reg;
  }();
  return *r;
}

std::unique_ptr<p2d::Scene> machines(int n) {
  std::string objects;
  for (int i = 0; i < n; ++i) {
    objects += std::string(i ? "," : "") + R"({"name": "m)" + std::to_string(i) +
               R"(", "components": [{"type": "StateMachine", "start": "run",
        "variables": [{"name": "from", "kind": "float", "value": 2.5},
                      {"name": "to", "kind": "float"}],
        "states": [{"name": "run", "actions": [
          {"type": "SetFloat", "variable": {"var": "to"}, "value": {"var": "from"},
           "everyFrame": true},
          {"type": "CompareFloat", "float1": {"var": "to"}, "float2": {"var": "from"},
           "equal": "same", "everyFrame": true}]}]}]})";
  }
  auto r = p2d::load_scene_text(
      R"({"format": "puzzle2d-scene", "version": 1, "objects": [)" + objects + "]}", "bench.json",
      "", bench_registry());
  return std::move(r.scene);
}

std::unique_ptr<p2d::Scene> components(int n) {
  auto scene = std::make_unique<p2d::Scene>(p2d::SceneSettings{}, &bench_registry());
  for (int i = 0; i < n; ++i) {
    scene->create_object("c" + std::to_string(i)).add_component<CopyAndCompare>();
  }
  return scene;
}

void Actions_Machine(benchmark::State& state) {
  auto scene = machines(static_cast<int>(state.range(0)));
  if (!scene) {
    state.SkipWithError("the machines' scene does not load");
    return;
  }
  scene->frame(1.0f / 60);
  const p2d::StateMachine* m = scene->find_components<p2d::StateMachine>().front();
  if (*m->variable("to")->value.get_if<float>() != 2.5f) {
    state.SkipWithError("the machine did not copy the variable");
    return;
  }
  for (auto _ : state) scene->frame(1.0f / 60);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void Actions_Component(benchmark::State& state) {
  auto scene = components(static_cast<int>(state.range(0)));
  scene->frame(1.0f / 60);
  if (scene->find_components<CopyAndCompare>().front()->to != 2.5f) {
    state.SkipWithError("the component did not copy the value");
    return;
  }
  for (auto _ : state) scene->frame(1.0f / 60);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(Actions_Machine)->Name("Actions/Layer")->Arg(1000)->Arg(30);
BENCHMARK(Actions_Component)->Name("Actions/Raw")->Arg(1000);

}  // namespace
