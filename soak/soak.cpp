// puzzle2d_soak: random scenes and random input from a seed, run frame by frame and checked
// after every frame. Run it in the sanitizer build (the `test` preset runs a bounded soak), where
// a crash or a sanitizer report ends it; it also fails, naming the scene and the frame, on a pose
// that is not finite without an error in the scene's log, and on a scene that, saved and loaded
// again, does not give the same text. Scene i of seed S is the same on every machine: rerun it
// alone with --seed S --first i --scenes 1. docs/reliability.md gives the figures of long runs.
#include "soak/random_scene.h"

#include "app/leak_suppressions.h"
#include "app/registry.h"
#include "platform/input/input.h"
#include "platform/io/scene_file.h"
#include "platform/painter/painter.h"
#include "platform/physics/rigid_body_2d.h"
#include "platform/scene/scene.h"
#include "platform/state/state_data.h"
#include "platform/state/state_machine.h"

#include <CLI/CLI.hpp>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace p2d;

struct Totals {
  long scenes = 0, loaded = 0, frames = 0, reloads = 0, round_trips = 0;
  long taken_out = 0, warnings = 0, errors = 0;
  // Scenes refused for the variable of the wrong kind or the missing one they were made with.
  long refused_bad_variable = 0;
  // Changes made to running machines: variables set anew without one or with one of another
  // kind, events sent from outside, machines switched off and on.
  long machine_edits = 0, transitions = 0;
  // Scenes stopped for taking longer than --scene-seconds.
  long slow = 0;
  std::vector<std::string> slow_scenes;
  soak::Generated generated;
  std::vector<std::string> findings;
};

bool finite(Quat q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

bool logged_error(Scene& scene) {
  for (const LogEntry& e : scene.log().entries()) {
    if (e.level == LogLevel::Error) return true;
  }
  return false;
}

// What must hold after every frame: local poses are finite, and so is every body's world pose,
// unless the body was taken out of the simulation with an error in the log.
std::string check_poses(Scene& scene) {
  for (SceneObject* o : scene.objects()) {
    const Transform& t = o->transform();
    if (!is_finite(t.local_position()) || !finite(t.local_rotation()) ||
        !is_finite(t.local_scale())) {
      return "the local pose of " + o->path() + " is not finite";
    }
  }
  for (RigidBody2D* b : scene.find_components<RigidBody2D>()) {
    if (b->taken_out()) {
      if (!logged_error(scene)) return b->object().path() + " was taken out without an error";
      continue;
    }
    if (!is_finite(b->transform().position()) && b->is_active_and_enabled()) {
      return "the world position of " + b->object().path() + " is not finite, unreported";
    }
    if (!is_finite(b->velocity()) || !std::isfinite(b->angular_velocity())) {
      return "the velocity of " + b->object().path() + " is not finite, unreported";
    }
  }
  return {};
}

// A value that stopped being a number or finite (game code's NaN, an arc of radius 1e20 whose
// points overflow, which the engine has refused where they would go and reported) is saved as
// "NaN" or "Infinity" and refused by the loader where it stands: the file says where the state
// was broken, which is what saving can do with it. The commands that write files check the text
// first (scene_text_problems) and write nothing then.
bool only_not_finite(const std::vector<SceneFileError>& errors) {
  for (const SceneFileError& e : errors) {
    if (e.message.find("\"NaN\" is not a number") == std::string::npos &&
        e.message.find("expected a finite number, found \"") == std::string::npos &&
        e.message.rfind("stopped after", 0) != 0) {
      return false;
    }
  }
  return !errors.empty();
}

// The scene saved, loaded for editing and saved again must give the same text. The text saved
// first is left in `saved`.
std::string check_round_trip(const Scene& scene, const std::string& folder, std::string& saved) {
  saved = save_scene(scene);
  SceneLoadOptions edit{false};
  edit.template_texts = &scene.template_texts();
  SceneLoad again = load_scene_text(saved, "saved.json", folder, app::player_registry(), edit);
  if (!again) {
    if (only_not_finite(again.errors)) return {};
    return "the saved scene does not load: " + again.errors.front().to_string();
  }
  const std::string resaved = save_scene(*again.scene);
  if (resaved == saved) return {};
  // The first line that differs, as a designer would look for it.
  std::size_t at = 0, line = 1;
  while (at < saved.size() && at < resaved.size() && saved[at] == resaved[at])
    line += saved[at++] == '\n';
  auto line_of = [&](const std::string& s) {
    const std::size_t start = s.rfind('\n', at == 0 ? 0 : at - 1);
    const std::size_t from = start == std::string::npos ? 0 : start + 1;
    return s.substr(from, s.find('\n', at) - from);
  };
  return "saved, loaded and saved again differs at line " + std::to_string(line) + ": " +
         line_of(saved) + " / " + line_of(resaved);
}

// Random input for one frame: moves, presses and releases (drags), keys, from `rng`.
void random_input(soak::Rng& rng, ManualInput& input, bool& held) {
  const Vec2 at{rng.uniform(-20, 340), rng.uniform(-20, 200)};
  if (rng.chance(0.3f)) input.move(at);
  if (!held && rng.chance(0.08f)) {
    input.press(at);
    held = true;
  } else if (held && rng.chance(0.05f)) {
    input.release(at);
    held = false;
  }
  if (rng.chance(0.04f)) {
    const Key keys[] = {Key::Space, Key::R, Key::Left, Key::Right, Key::Up, Key::A, Key::Enter};
    const Key k = keys[rng.below(sizeof keys / sizeof *keys)];
    input.key_down(k);
    if (rng.chance(0.7f)) input.key_up(k);
  }
}

// Now and then, what code and hooks can do to a running machine: its variables set anew with one
// left out or of another kind (its inputs then name a missing variable or one of the wrong kind,
// each an error and none from then on), an event sent from outside, a machine switched off and on.
void edit_machine(soak::Rng& rng, Scene& scene, Totals& t) {
  std::vector<StateMachine*> machines = scene.find_components<StateMachine>();
  if (machines.empty()) return;
  StateMachine& m = *machines[rng.below(machines.size())];
  ++t.machine_edits;
  switch (rng.below(3)) {
    case 0: {
      const FieldValue now = m.variables_value();
      const auto* p = now.get_if<std::shared_ptr<const StructuredValue>>();
      const auto* data = p && *p ? dynamic_cast<const VariablesData*>(p->get()) : nullptr;
      if (data == nullptr || data->variables.empty()) return;
      auto changed = std::make_shared<VariablesData>(*data);
      const std::size_t i = rng.below(changed->variables.size());
      if (rng.chance(0.5f)) {
        changed->variables.erase(changed->variables.begin() + static_cast<long>(i));
      } else {
        VariableData& v = changed->variables[i];
        v.type = FieldType{v.type.kind == FieldKind::Int ? FieldKind::String : FieldKind::Int};
        v.value = FieldValue();
      }
      m.set_variables_value(FieldValue(std::shared_ptr<const StructuredValue>(changed)));
      break;
    }
    case 1: {
      const char* events[] = {"go", "stop", "next", "again", "done", "FINISHED", ""};
      m.send_event(events[rng.below(std::size(events))]);
      break;
    }
    default:
      m.set_enabled(!m.enabled());
      break;
  }
}

void count_log(Scene& scene, Totals& t) {
  for (const LogEntry& e : scene.log().entries()) {
    t.warnings += e.level == LogLevel::Warning;
    t.errors += e.level == LogLevel::Error;
  }
}

void run_scene(std::uint64_t seed, long index, long frames, long paint_every, double scene_seconds,
               const std::string& assets, const std::string& keep, const std::string& write_dir,
               Totals& totals, bool verbose) {
  const std::uint64_t scene_seed = seed * 1000003ull + static_cast<std::uint64_t>(index);
  const std::string name = "soak_" + std::to_string(seed) + "_" + std::to_string(index) + ".json";
  soak::Generated made;
  std::map<std::string, std::string> templates;
  const std::string text =
      soak::random_scene(app::player_registry(), scene_seed, &made, &templates);
  totals.generated.add(made);
  SceneLoadOptions play;
  play.template_texts = &templates;
  SceneLoadOptions edit = play;
  edit.playing = false;
  if (verbose)
    std::fprintf(stderr, "soak: scene %ld of seed %llu\n", index,
                 static_cast<unsigned long long>(seed));
  // A scene's templates go beside it, at their paths from its folder, as it names them.
  auto write_files = [&](const std::string& dir) {
    std::ofstream(std::filesystem::path(dir) / name) << text;
    for (const auto& [file, t] : templates) {
      std::filesystem::create_directories((std::filesystem::path(dir) / file).parent_path());
      std::ofstream(std::filesystem::path(dir) / file) << t;
    }
  };
  if (!write_dir.empty()) write_files(write_dir);
  ++totals.scenes;
  auto finding = [&](long frame, const std::string& what) {
    totals.findings.push_back(name + ": frame " + std::to_string(frame) + ": " + what);
    if (!keep.empty()) write_files(keep);
  };
  SceneLoad loaded = load_scene_text(text, name, assets, app::player_registry(), play);
  if (loaded && made.inputs_bad_variable > 0) {
    finding(
        0,
        "a machine naming a variable of the wrong kind, a missing one or a missing state loaded");
    return;
  }
  if (!loaded) {
    if (loaded.errors.empty()) finding(0, "no scene and no error");
    totals.refused_bad_variable += made.inputs_bad_variable > 0;
    if (verbose && !loaded.errors.empty()) {
      std::fprintf(stderr, "soak: refused: %s\n", loaded.errors.front().to_string().c_str());
    }
    return;  // refused with a message: nothing more to run
  }
  ++totals.loaded;
  std::unique_ptr<Scene> scene = std::move(loaded.scene);
  soak::Rng rng(scene_seed ^ 0x5eed5eed5eedull);
  ManualInput input;
  scene->input().set_source(&input);
  Painter painter(scene->screen_width(), scene->screen_height());
  PaintOptions paint;
  bool held = false;
  const auto started = std::chrono::steady_clock::now();
  for (long f = 0; f < frames; ++f) {
    // A scene that takes longer than its budget is stopped and counted as slow (kept with
    // --keep): slowness is no crash, but one such scene would hold a long run for hours.
    if (scene_seconds > 0 && f % 10 == 0 &&
        std::chrono::steady_clock::now() - started > std::chrono::duration<double>(scene_seconds)) {
      ++totals.slow;
      totals.slow_scenes.push_back(name + " (stopped at frame " + std::to_string(f) + ")");
      if (!keep.empty()) std::ofstream(std::filesystem::path(keep) / name) << text;
      break;
    }
    random_input(rng, input, held);
    const float dt = rng.chance(0.05f) ? rng.uniform(0.001f, 0.2f) : 1.0f / 60;
    scene->frame(dt);
    ++totals.frames;
    if (const std::string problem = check_poses(*scene); !problem.empty()) {
      finding(f, problem);
      return;
    }
    if (rng.chance(0.003f)) edit_machine(rng, *scene, totals);
    if (paint_every > 0 && f % paint_every == 0) {
      paint.gizmos = rng.chance(0.5f);
      paint.colliders = paint.contacts = rng.chance(0.5f);
      painter.paint(*scene, paint);
    }
    if (rng.chance(0.002f)) {
      ++totals.round_trips;
      std::string saved;
      if (const std::string problem = check_round_trip(*scene, assets, saved); !problem.empty()) {
        finding(f, problem);
        if (!keep.empty()) std::ofstream(std::filesystem::path(keep) / (name + ".saved")) << saved;
        return;
      }
    }
    // A reload, asked for by the scene (a restart button) or now and then by the soak.
    if (scene->reload_requested() || rng.chance(0.003f)) {
      SceneLoad again = load_scene_text(text, name, assets, app::player_registry(), play);
      if (!again) {
        finding(f, "the scene does not load a second time");
        return;
      }
      count_log(*scene, totals);
      for (StateMachine* m : scene->find_components<StateMachine>()) {
        totals.transitions += m->transition_count();
      }
      again.scene->input().continue_from(scene->input());
      scene = std::move(again.scene);
      scene->input().set_source(&input);
      ++totals.reloads;
    }
  }
  for (RigidBody2D* b : scene->find_components<RigidBody2D>()) totals.taken_out += b->taken_out();
  for (StateMachine* m : scene->find_components<StateMachine>())
    totals.transitions += m->transition_count();
  count_log(*scene, totals);
  // The editor's view of the same file, its checks and its round trip.
  SceneLoad edited = load_scene_text(text, name, assets, app::player_registry(), edit);
  if (!edited) {
    finding(frames, "loads to play but not to edit");
    return;
  }
  edited.scene->validate_all();
  std::string saved;
  if (const std::string problem = check_round_trip(*edited.scene, assets, saved);
      !problem.empty()) {
    finding(frames, problem);
    if (!keep.empty()) std::ofstream(std::filesystem::path(keep) / (name + ".saved")) << saved;
  }
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"puzzle2d_soak: random scenes and random input, checked after every frame"};
  std::uint64_t seed = 1;
  long first = 0, scenes = 10, frames = 300, paint_every = 10;
  double scene_seconds = 0;
  std::string keep, write_dir, assets = P2D_SOAK_ASSETS;
  bool verbose = false;
  cli.add_option("--seed", seed, "Seed of the scenes and the input (default 1)");
  cli.add_option("--first", first, "Index of the first scene (default 0)")
      ->check(CLI::NonNegativeNumber);
  cli.add_option("--scenes", scenes, "Scenes to run (default 10)")->check(CLI::NonNegativeNumber);
  cli.add_option("--frames", frames, "Frames per scene (default 300)")
      ->check(CLI::NonNegativeNumber);
  cli.add_option("--paint-every", paint_every, "Paint every k-th frame, 0 never (default 10)")
      ->check(CLI::NonNegativeNumber);
  cli.add_option("--keep", keep, "Folder to write the scenes with findings into");
  cli.add_option("--scene-seconds", scene_seconds,
                 "Stop a scene after this many seconds and count it as slow (default 0: never)")
      ->check(CLI::NonNegativeNumber);
  cli.add_option("--write", write_dir, "Folder to write every scene's text into, before it runs");
  cli.add_option("--assets", assets, "Folder that the scenes' images are relative to");
  cli.add_flag("--verbose", verbose, "Name each scene on standard error before it runs");
  CLI11_PARSE(cli, argc, argv);
  if (!keep.empty()) std::filesystem::create_directories(keep);
  if (!write_dir.empty()) std::filesystem::create_directories(write_dir);

  const auto started = std::chrono::steady_clock::now();
  Totals totals;
  for (long i = first; i < first + scenes; ++i) {
    run_scene(seed, i, frames, paint_every, scene_seconds, assets, keep, write_dir, totals,
              verbose);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  for (const std::string& f : totals.findings) std::printf("finding: %s\n", f.c_str());
  for (const std::string& f : totals.slow_scenes) std::printf("slow: %s\n", f.c_str());
  // What the scenes held, by the registry's names.
  const soak::Generated& g = totals.generated;
  const Registry& reg = app::player_registry();
  std::size_t action_types_met = 0, component_types_met = 0;
  for (const auto& t : reg.action_types()) action_types_met += g.action_types.count(t->name);
  std::size_t creatable = 0;
  for (const auto& t : reg.types()) {
    if (!t->create) continue;
    ++creatable;
    component_types_met += g.component_types.count(t->name);
  }
  std::printf(
      "generated: %ld machines, %ld states, %ld transitions and %ld global ones, %ld actions (%zu "
      "of %zu action types), %ld variables (%zu kinds), %ld list proxies, %ld collider "
      "generators, %ld templates copied %ld times; inputs: %ld left out, %ld none, %ld literals, "
      "%ld variables, %ld naming a "
      "variable of the wrong kind, a missing one or a missing state (%ld scenes refused for it); "
      "components of "
      "%zu of %zu types; %ld machine edits while running, %ld transitions taken\n",
      g.machines, g.states, g.transitions, g.global_transitions, g.actions, action_types_met,
      reg.action_types().size(), g.variables, g.variable_kinds.size(), g.list_proxies,
      g.collider_generators, g.templates, g.copies, g.inputs_left_out, g.inputs_none,
      g.inputs_literal, g.inputs_variable, g.inputs_bad_variable, totals.refused_bad_variable,
      component_types_met, creatable, totals.machine_edits, totals.transitions);
  std::printf(
      "soak: seed %llu, scenes %ld to %ld: %ld scenes (%ld loaded, %ld refused with a message), "
      "%ld frames, %ld reloads, %ld round trips; %ld bodies taken out, %ld warnings, %ld errors; "
      "%zu findings, %ld scenes stopped as slow; %.1f s\n",
      static_cast<unsigned long long>(seed), first, first + scenes - 1, totals.scenes,
      totals.loaded, totals.scenes - totals.loaded, totals.frames, totals.reloads,
      totals.round_trips, totals.taken_out, totals.warnings, totals.errors, totals.findings.size(),
      totals.slow, seconds);
  return totals.findings.empty() ? 0 : 1;
}
