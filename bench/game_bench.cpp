// What the game's components and state actions cost against the same work written by hand, each
// pair in one run (Group/Layer/... against Group/Raw/..., read as a ratio by bench/ratios.py):
//   Actions4/Layer/N     vs Actions4/Raw/N      one frame of N machines of four actions each
//                                               (SetFloat, SetInt, CompareFloat, CompareInt,
//                                               every frame) against a component doing the same
//   Transition/Layer/N   vs Transition/Raw/N    one frame of N machines that go to their other
//                                               state every frame (a Wait that ends in the frame)
//   Shake/Layer/N        vs Shake/Raw/N         one frame of N objects shaken by
//                                               GameObjectShake2D against a component that
//                                               draws and writes the same poses
//   ContainsCount/Layer/N vs ContainsCount/Raw/N  ArrayListContainsCount over a list of N
//                                               floats, against a loop over the same stored items
//   BoundCollider/Layer/N vs BoundCollider/Raw/N  one physics step of N sprites at rest with a
//                                               _2D_Bound_Collider, against a component that fits
//                                               a child box to each sprite by hand
//   CameraEdge/Layer     vs CameraEdge/Raw      one frame of a moving camera with a
//                                               _2D_Camera_Collider, against the camera alone
//   Fields/Layer/N       vs Fields/Raw/N        one frame of N machines that set a sprite's
//                                               colour by name from a variable and get it back
//                                               into another (SetField, GetField, every frame)
//                                               against a component doing the same
//   SceneFile/LoadMachines/N                    loading a scene of N state machines
// Each pair is checked once outside its timed loop to leave the same values. Every benchmark
// reports `allocs`, the heap allocations per unit of work (bench_common.h). See
// docs/benchmarks.md.
#include "bench_common.h"

#include "actions/actions_types.h"
#include "actions/array_list_contains_count.h"
#include "colliders/bound_collider.h"
#include "colliders/camera_collider.h"
#include "colliders/colliders_types.h"
#include "platform/core/random.h"
#include "platform/io/scene_file.h"
#include "platform/physics/box_collider_2d.h"
#include "platform/render/camera.h"
#include "platform/render/sprite_renderer.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/transform.h"
#include "platform/state/list_proxy.h"
#include "platform/state/state_machine.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

using p2d::bench::allocations;
using p2d::bench::report_allocations;

constexpr float kFrame = 1.0f / 60;

// [SECTION] The hand-written components

// SetFloat, SetInt, CompareFloat and CompareInt of every frame, by hand.
class FourByHand final : public p2d::Component {
 public:
  float f_from = 2.5f, f_to = 0;
  int i_from = 7, i_to = 0;
  int equal = 0;
  void on_frame() override {
    f_to = f_from;
    i_to = i_from;
    if (std::fabs(f_to - f_from) <= 0) ++equal;
    if (i_to == i_from) ++equal;
  }
};

// Two states and a wait that ends in the frame, by hand.
class FlipByHand final : public p2d::Component {
 public:
  int state = 0;
  float elapsed = 0;
  int transitions = 0;
  void on_frame() override {
    elapsed += scene().time().delta;
    if (elapsed >= 0.001f) {
      state = 1 - state;
      elapsed = 0;
      ++transitions;
    }
  }
};

// GameObjectShake2D's direct mode with its wobble, by hand: a point of the unit circle around the
// start, three draws for the rotation, both written to the transform.
class ShakeByHand final : public p2d::Component {
 public:
  float amount = 0.02f, wobble = 0.3f;
  void on_start() override {
    start_ = transform().local_position();
    start_rotation_ = transform().local_rotation();
  }
  void on_frame() override {
    p2d::Random& rng = scene().random();
    const p2d::Vec2 p = start_.xy() + rng.inside_unit_circle() * amount;
    transform().set_local_position({p.x, p.y, start_.z});
    const float a = rng.range(-wobble, wobble);
    const float b = rng.range(-wobble, wobble);
    const float c = rng.range(-wobble, wobble);
    transform().set_local_rotation({start_rotation_.x + 0.2f * a, start_rotation_.y + 0.2f * b,
                                    start_rotation_.z, start_rotation_.w + 0.2f * c});
  }

 private:
  p2d::Vec3 start_;
  p2d::Quat start_rotation_;
};

// A sprite's box fitted by hand on a child, as _2D_Bound_Collider fits it: size from the
// sprite's world bounds over the object's scale, offset from the bounds' centre.
class FitByHand final : public p2d::Component {
 public:
  void on_start() override {
    sprite_ = object().get_component<p2d::SpriteRenderer>();
    p2d::SceneObject& child = scene().create_object("fitted");
    child.set_parent(&object(), true);
    box_ = child.add_component<p2d::BoxCollider2D>();
  }
  void on_fixed_step() override {
    const p2d::Bounds b = sprite_->bounds();
    const p2d::Vec3 scale = transform().local_scale();
    box_->set_size({std::fabs(b.size.x / scale.x), std::fabs(b.size.y / scale.y)});
    const p2d::Vec3 pos = transform().position();
    box_->set_offset({b.center.x - pos.x, b.center.y - pos.y});
  }
  p2d::BoxCollider2D* box() const { return box_; }

 private:
  p2d::SpriteRenderer* sprite_ = nullptr;
  p2d::BoxCollider2D* box_ = nullptr;
};

// SetField and GetField of a sprite's colour, every frame, by hand.
class FieldsByHand final : public p2d::Component {
 public:
  p2d::Color tint{1, 0, 0, 1}, got;
  void on_start() override { sprite_ = object().get_component<p2d::SpriteRenderer>(); }
  void on_frame() override {
    sprite_->set_color(tint);
    got = sprite_->color();
  }

 private:
  p2d::SpriteRenderer* sprite_ = nullptr;
};

// Moves its object (a camera) a little every fixed step.
class Pan final : public p2d::Component {
 public:
  void on_fixed_step() override {
    const p2d::Vec3 p = transform().local_position();
    transform().set_local_position({p.x + 0.01f, p.y, p.z});
  }
};

const p2d::Registry& registry() {
  static const p2d::Registry* r = [] {
    auto* reg = new p2d::Registry();
    p2d::register_engine_types(*reg);
    p2d::colliders::register_types(*reg);
    p2d::actions::register_types(*reg);
    reg->add<FourByHand>("FourByHand");
    reg->add<FlipByHand>("FlipByHand");
    reg->add<ShakeByHand>("ShakeByHand");
    reg->add<FitByHand>("FitByHand");
    reg->add<Pan>("Pan");
    reg->add<FieldsByHand>("FieldsByHand");
    reg->finish();
    return reg;
  }();
  return *r;
}

std::unique_ptr<p2d::Scene> load(const std::string& objects, const std::string& settings = "") {
  auto r = p2d::load_scene_text(R"({"format": "puzzle2d-scene", "version": 1, )" + settings +
                                    R"("objects": [)" + objects + "]}",
                                "bench.json", "", registry());
  return std::move(r.scene);
}

std::string machine(int i, const std::string& variables, const std::string& states,
                    const std::string& start) {
  return std::string(i ? "," : "") + R"({"name": "m)" + std::to_string(i) +
         R"(", "components": [{"type": "StateMachine", "start": ")" + start +
         R"(", "variables": [)" + variables + R"(], "states": [)" + states + "]}]}";
}

std::string plain(int i, const std::string& type) {
  return std::string(i ? "," : "") + R"({"name": "c)" + std::to_string(i) +
         R"(", "components": [{"type": ")" + type + R"("}]})";
}

// One frame (one fixed step: the step is 1/60 s) of the scene, the items being the objects.
void time_frames(benchmark::State& state, p2d::Scene& scene, double units) {
  const std::uint64_t before = allocations();
  for (auto _ : state) scene.frame(kFrame);
  report_allocations(state, before, allocations(), units);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(units));
}

const std::string kOneStep = R"("settings": {"fixed_step": 0.016666668}, )";

// [SECTION] Four actions, and a transition every frame

void BM_Actions4(benchmark::State& state, bool layer) {
  const int n = static_cast<int>(state.range(0));
  std::string objects;
  for (int i = 0; i < n; ++i) {
    objects += layer ? machine(i, R"({"name": "f", "kind": "float", "value": 2.5},
                                    {"name": "g", "kind": "float"},
                                    {"name": "i", "kind": "int", "value": 7},
                                    {"name": "j", "kind": "int"})",
                               R"({"name": "run", "actions": [
          {"type": "SetFloat", "variable": {"var": "g"}, "value": {"var": "f"}, "everyFrame": true},
          {"type": "SetInt", "variable": {"var": "j"}, "value": {"var": "i"}, "everyFrame": true},
          {"type": "CompareFloat", "float1": {"var": "g"}, "float2": {"var": "f"},
           "equal": "same", "everyFrame": true},
          {"type": "CompareInt", "integer1": {"var": "j"}, "integer2": {"var": "i"},
           "equal": "same", "everyFrame": true}]})",
                               "run")
                     : plain(i, "FourByHand");
  }
  auto scene = load(objects);
  if (!scene) return state.SkipWithError("the scene does not load");
  scene->frame(kFrame);
  if (layer) {
    const auto* m = scene->find_components<p2d::StateMachine>().front();
    if (*m->variable("j")->value.get_if<int>() != 7) {
      return state.SkipWithError("the machine did not copy the int");
    }
  } else if (scene->find_components<FourByHand>().front()->i_to != 7) {
    return state.SkipWithError("the component did not copy the int");
  }
  time_frames(state, *scene, n);
}

void BM_Transition(benchmark::State& state, bool layer) {
  const int n = static_cast<int>(state.range(0));
  std::string objects;
  for (int i = 0; i < n; ++i) {
    objects += layer ? machine(i, "",
                               R"({"name": "a", "actions": [{"type": "Wait", "time": 0.001,
                                   "finishEvent": "go"}], "transitions": {"go": "b"}},
                                  {"name": "b", "actions": [{"type": "Wait", "time": 0.001,
                                   "finishEvent": "go"}], "transitions": {"go": "a"}})",
                               "a")
                     : plain(i, "FlipByHand");
  }
  auto scene = load(objects);
  if (!scene) return state.SkipWithError("the scene does not load");
  scene->frame(kFrame);
  scene->frame(kFrame);
  if (layer) {
    if (scene->find_components<p2d::StateMachine>().front()->current_state_name() != "a") {
      return state.SkipWithError("the machine did not go to b and back");
    }
  } else if (scene->find_components<FlipByHand>().front()->transitions != 2) {
    return state.SkipWithError("the component did not flip twice");
  }
  time_frames(state, *scene, n);
}

// [SECTION] Fields by name

void BM_Fields(benchmark::State& state, bool layer) {
  const int n = static_cast<int>(state.range(0));
  std::string objects;
  for (int i = 0; i < n; ++i) {
    objects += std::string(i ? "," : "") + R"({"name": "s)" + std::to_string(i) +
               R"(", "components": [{"type": "SpriteRenderer"}, )" +
               (layer ? R"({"type": "StateMachine", "start": "run",
        "variables": [{"name": "tint", "kind": "color", "value": "#ff0000"},
                      {"name": "got", "kind": "color"}],
        "states": [{"name": "run", "actions": [
          {"type": "SetField", "component": "SpriteRenderer", "field": "color",
           "value": {"var": "tint"}, "everyFrame": true},
          {"type": "GetField", "component": "SpriteRenderer", "field": "color",
           "storeValue": {"var": "got"}, "everyFrame": true}]}]}]})"
                      : R"({"type": "FieldsByHand"}]})");
  }
  auto scene = load(objects);
  if (!scene) return state.SkipWithError("the scene does not load");
  scene->frame(kFrame);
  if (layer) {
    const auto* m = scene->find_components<p2d::StateMachine>().front();
    if (*m->variable("got")->value.get_if<p2d::Color>() != p2d::Color{1, 0, 0, 1}) {
      return state.SkipWithError("the machine did not get the colour back");
    }
  } else if (scene->find_components<FieldsByHand>().front()->got != p2d::Color{1, 0, 0, 1}) {
    return state.SkipWithError("the component did not get the colour back");
  }
  time_frames(state, *scene, n);
}

// [SECTION] The shake

void BM_Shake(benchmark::State& state, bool layer) {
  const int n = static_cast<int>(state.range(0));
  std::string objects;
  for (int i = 0; i < n; ++i) {
    objects += layer ? machine(i, "",
                               R"({"name": "shake", "actions": [{"type": "GameObjectShake2D",
                                   "gameObject": "owner", "loop": true}]})",
                               "shake")
                     : plain(i, "ShakeByHand");
  }
  auto scene = load(objects);
  if (!scene) return state.SkipWithError("the scene does not load");
  scene->frame(kFrame);
  if (scene->find("m0") != nullptr &&
      scene->find("m0")->transform().local_position().length() == 0) {
    return state.SkipWithError("the machine did not shake its object");
  }
  if (scene->find("c0") != nullptr &&
      scene->find("c0")->transform().local_position().length() == 0) {
    return state.SkipWithError("the component did not shake its object");
  }
  time_frames(state, *scene, n);
}

// [SECTION] Counting in a list

std::string float_items(int n) {
  std::string items;
  for (int i = 0; i < n; ++i) items += std::string(i ? ", " : "") + (i % 4 == 0 ? "1.5" : "2.5");
  return items;
}

void BM_ContainsCountLayer(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto scene = load(R"({"name": "bag", "components": [{"type": "ListProxy", "reference": "items",
                         "items": [)" +
                    float_items(n) + R"(]}]},
    {"name": "counter", "components": [{"type": "StateMachine", "start": "idle",
      "variables": [{"name": "c", "kind": "int"}],
      "states": [{"name": "idle"},
                 {"name": "count", "actions": [{"type": "ArrayListContainsCount",
                    "gameObject": "bag", "reference": "items", "variable": [1.5],
                    "count": [{"var": "c"}]}], "transitions": {"FINISHED": "idle"}}],
      "global_transitions": {"again": "count"}}]})");
  if (!scene) return state.SkipWithError("the scene does not load");
  scene->frame(kFrame);
  auto* m = scene->find_components<p2d::StateMachine>().front();
  m->send_event("again");
  if (*m->variable("c")->value.get_if<int>() != (n + 3) / 4) {
    return state.SkipWithError("the action counted another number");
  }
  // A frame between counts (a machine takes at most 100 transitions a frame), as in the loop by
  // hand below.
  const std::uint64_t before = allocations();
  for (auto _ : state) {
    scene->frame(kFrame);
    m->send_event("again");
  }
  report_allocations(state, before, allocations(), n);
  if (*m->variable("c")->value.get_if<int>() != (n + 3) / 4) {
    state.SkipWithError("the action counted another number");
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_ContainsCountRaw(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto scene = load(R"({"name": "bag", "components": [{"type": "ListProxy", "reference": "items",
                         "items": [)" +
                    float_items(n) + "]}]}");
  if (!scene) return state.SkipWithError("the scene does not load");
  const p2d::ListProxy& list = *scene->find_components<p2d::ListProxy>().front();
  const float value = 1.5f;
  int count = 0;
  const std::uint64_t before = allocations();
  for (auto _ : state) {
    scene->frame(kFrame);
    count = 0;
    for (const p2d::AnyValue& item : list.items()) {
      const float* f = item.value.get_if<float>();
      if (f != nullptr && *f == value) ++count;
    }
    benchmark::DoNotOptimize(count);
  }
  report_allocations(state, before, allocations(), n);
  state.SetItemsProcessed(state.iterations() * n);
  if (count != (n + 3) / 4) state.SkipWithError("the loop counted another number");
}

// [SECTION] Colliders

std::string sprites(int n, const std::string& type) {
  std::string objects;
  for (int i = 0; i < n; ++i) {
    objects += std::string(i ? "," : "") + R"({"name": "s)" + std::to_string(i) +
               R"(", "position": [)" + std::to_string(i % 40 * 2) + ", " +
               std::to_string(i / 40 * 2) + R"(], "components": [
                 {"type": "SpriteRenderer", "size": [1.2, 0.8]}, {"type": ")" +
               type + R"("}]})";
  }
  return objects;
}

void BM_BoundCollider(benchmark::State& state, bool layer) {
  const int n = static_cast<int>(state.range(0));
  auto scene = load(sprites(n, layer ? "_2D_Bound_Collider" : "FitByHand"), kOneStep);
  if (!scene) return state.SkipWithError("the scene does not load");
  for (int k = 0; k < 3; ++k) scene->frame(kFrame);
  const p2d::BoxCollider2D* box =
      layer ? scene->find_components<p2d::colliders::_2D_Bound_Collider>().front()->box()
            : scene->find_components<FitByHand>().front()->box();
  if (box == nullptr || box->size() != p2d::Vec2(1.2f, 0.8f)) {
    return state.SkipWithError("the box is not the sprite's");
  }
  time_frames(state, *scene, n);
}

void BM_CameraEdge(benchmark::State& state, bool layer) {
  auto scene = load(std::string(R"({"name": "camera", "position": [0, 0, -10], "components": [
      {"type": "Camera", "orthographic_size": 5}, {"type": "Pan"})") +
                        (layer ? R"(, {"type": "_2D_Camera_Collider"})" : "") + "]}",
                    kOneStep);
  if (!scene) return state.SkipWithError("the scene does not load");
  for (int k = 0; k < 3; ++k) scene->frame(kFrame);
  if (layer &&
      scene->find_components<p2d::colliders::_2D_Camera_Collider>().front()->edge_collider() ==
          nullptr) {
    return state.SkipWithError("the camera has no frame");
  }
  time_frames(state, *scene, 1);
}

// [SECTION] Loading state machines

void BM_LoadMachines(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::string objects;
  for (int i = 0; i < n; ++i) {
    objects += machine(i, R"({"name": "from", "kind": "float", "value": 2.5},
                             {"name": "to", "kind": "float"})",
                       R"({"name": "run", "actions": [
          {"type": "SetFloat", "variable": {"var": "to"}, "value": {"var": "from"},
           "everyFrame": true},
          {"type": "CompareFloat", "float1": {"var": "to"}, "float2": {"var": "from"},
           "equal": "same", "everyFrame": true}], "transitions": {"same": "run"}},
          {"name": "idle", "actions": [{"type": "Wait", "time": 1}]})",
                       "run");
  }
  const std::string text =
      R"({"format": "puzzle2d-scene", "version": 1, "objects": [)" + objects + "]}";
  for (auto _ : state) {
    auto r = p2d::load_scene_text(text, "machines.json", "", registry());
    if (!r.scene) return state.SkipWithError("the scene does not load");
    state.PauseTiming();
    r.scene.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["per_machine"] = benchmark::Counter(
      n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void register_pair(const std::string& group, void (*fn)(benchmark::State&, bool), int arg) {
  for (bool layer : {true, false}) {
    auto* b = benchmark::RegisterBenchmark(
        (group + (layer ? "/Layer" : "/Raw")).c_str(), fn, layer);
    if (arg > 0) b->Arg(arg);
    b->Unit(benchmark::kMicrosecond);
  }
}

}  // namespace

namespace p2d::bench {

void register_game_benchmarks() {
  register_pair("Actions4", BM_Actions4, 1000);
  register_pair("Transition", BM_Transition, 1000);
  register_pair("Shake", BM_Shake, 1000);
  register_pair("Fields", BM_Fields, 1000);
  register_pair("BoundCollider", BM_BoundCollider, 100);
  register_pair("CameraEdge", BM_CameraEdge, 0);
  benchmark::RegisterBenchmark("ContainsCount/Layer", BM_ContainsCountLayer)
      ->Arg(100000)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("ContainsCount/Raw", BM_ContainsCountRaw)
      ->Arg(100000)
      ->Unit(benchmark::kMicrosecond);
  for (int n : {1000, 4000}) {
    benchmark::RegisterBenchmark("SceneFile/LoadMachines", BM_LoadMachines)
        ->Arg(n)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(n == 1000 ? 3 : 1);
  }
}

}  // namespace p2d::bench
