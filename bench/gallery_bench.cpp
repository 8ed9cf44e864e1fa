// Benchmarks of the demo gallery: how many times faster than real time a demo scene runs, with
// and without its pictures, and the whole gallery one scene after the other and side by side.
//   Scene/Simulate/NAME   the scene's scripted run, no pictures
//   Scene/Pictures/NAME   the same run with what the gallery writes: a GIF of every other frame
//                         and a PNG of the last, gizmos drawn
//   Gallery/Serial        `puzzle2d demo --jobs 1`
//   Gallery/Parallel      `puzzle2d demo` (as many scenes at once as hardware threads)
// Each reports `rtf`, simulated seconds per second of wall time (the real-time factor). The
// parallel gallery is checked once, outside the timed runs, to write the same files as the
// serial one, byte for byte; a gallery that does not is reported as an error instead of a
// figure. See docs/benchmarks.md.
#include "app/demo.h"
#include "app/registry.h"
#include "app/run.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using p2d::app::player_registry;

const fs::path kScenes = fs::path(P2D_SOURCE_DIR) / "scenes";
constexpr double kFrameTime = 1.0 / 60.0;  // the run's default frame time

// Where the runs write, removed when the program ends.
const fs::path& out_dir() {
  static const struct Dir {
    fs::path path = fs::temp_directory_path() / ("puzzle2d_gallery_" + std::to_string(getpid()));
    Dir() { fs::create_directories(path); }
    ~Dir() {
      std::error_code ec;
      fs::remove_all(path, ec);
    }
  } dir;
  return dir.path;
}

std::vector<std::string> scene_names() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(kScenes)) {
    const std::string name = e.path().filename().string();
    if (e.path().extension() != ".json" || name.ends_with(".input.json")) continue;
    names.push_back(e.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

void BM_Scene(benchmark::State& state, const std::string& name, bool pictures) {
  p2d::app::RunOptions run;
  run.scene = (kScenes / (name + ".json")).string();
  const fs::path input = kScenes / (name + ".input.json");
  if (fs::is_regular_file(input)) run.input = input.string();
  run.gizmos = true;
  if (pictures) {
    run.snapshot = (out_dir() / (name + ".png")).string();
    run.gif = (out_dir() / (name + ".gif")).string();
  }
  long frames = 0;
  for (auto _ : state) {
    std::ostringstream err;
    const p2d::app::RunResult r = run_headless(run, player_registry(), err);
    if (r.status != 0) {
      state.SkipWithError(("scene " + name + " failed: " + err.str()).c_str());
      return;
    }
    frames = r.frames;
  }
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["rtf"] = benchmark::Counter(static_cast<double>(frames) * kFrameTime,
                                             benchmark::Counter::kIsIterationInvariantRate);
}

// Simulated seconds of the whole gallery.
double gallery_seconds() {
  static const double seconds = [] {
    double s = 0;
    for (const std::string& name : scene_names()) {
      p2d::app::RunOptions run;
      run.scene = (kScenes / (name + ".json")).string();
      const fs::path input = kScenes / (name + ".input.json");
      if (fs::is_regular_file(input)) run.input = input.string();
      std::ostringstream err;
      s += static_cast<double>(run_headless(run, player_registry(), err).frames) * kFrameTime;
    }
    return s;
  }();
  return seconds;
}

int run_gallery(int jobs, const fs::path& out) {
  p2d::app::DemoOptions o;
  o.scenes = kScenes.string();
  o.out = out.string();
  o.jobs = jobs;
  std::ostringstream table, err;
  return run_demo(o, player_registry(), table, err);
}

std::string file_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Empty when the parallel gallery writes the same files as the serial one.
const std::string& parallel_problem() {
  static const std::string problem = [] {
    const fs::path serial = out_dir() / "serial", parallel = out_dir() / "parallel";
    if (run_gallery(1, serial) != 0 || run_gallery(0, parallel) != 0) {
      return std::string("the gallery does not run clean");
    }
    int files = 0;
    for (const auto& e : fs::directory_iterator(serial)) {
      ++files;
      const fs::path other = parallel / e.path().filename();
      if (!fs::is_regular_file(other) || file_bytes(e.path()) != file_bytes(other)) {
        return "the parallel gallery wrote another " + e.path().filename().string();
      }
    }
    if (files == 0) return std::string("the gallery wrote nothing");
    return std::string();
  }();
  return problem;
}

void BM_Gallery(benchmark::State& state, int jobs) {
  if (!parallel_problem().empty()) {
    state.SkipWithError(parallel_problem().c_str());
    return;
  }
  const fs::path out = out_dir() / (jobs == 1 ? "serial" : "parallel");
  for (auto _ : state) {
    if (run_gallery(jobs, out) != 0) {
      state.SkipWithError("the gallery failed");
      return;
    }
  }
  const int used = jobs > 0 ? jobs : static_cast<int>(std::thread::hardware_concurrency());
  state.counters["jobs"] = std::min(used, static_cast<int>(scene_names().size()));
  state.counters["rtf"] =
      benchmark::Counter(gallery_seconds(), benchmark::Counter::kIsIterationInvariantRate);
}

double minimum(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

void register_benchmarks() {
  for (const std::string& name : scene_names()) {
    for (bool pictures : {false, true}) {
      benchmark::RegisterBenchmark(
          ("Scene/" + std::string(pictures ? "Pictures/" : "Simulate/") + name).c_str(), BM_Scene,
          name, pictures)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->ComputeStatistics("min", minimum);
    }
  }
  for (int jobs : {1, 0}) {
    benchmark::RegisterBenchmark(jobs == 1 ? "Gallery/Serial" : "Gallery/Parallel", BM_Gallery,
                                 jobs)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->ComputeStatistics("min", minimum);
  }
}

}  // namespace

int main(int argc, char** argv) {
  register_benchmarks();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
