// The demo scenes' headless runs, timed from the first frame to the last (loading, and the
// process's and the module's start-up, excluded), so that the native player and its WebAssembly
// build are compared on the frames alone: the release preset builds it natively, the web preset
// for node (bench/web/page_bench.mjs runs both and gives the ratios; docs/benchmarks.md).
//   puzzle2d_headless_bench SCENES_DIR [REPEATS]
// prints a JSON line per scene: {"scene", "frames", "seconds"}, the fastest of REPEATS runs
// (default 5), each with its input script as `puzzle2d run` runs it, after one run of every
// scene that is not timed (caches filled; under node, the code compiled for speed).
#include "loop/frame_loop.h"

#include "app/registry.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One run's frames, in seconds; negative when the scene does not load.
double time_run(const fs::path& scene, const fs::path& script, long& frames) {
  std::ostringstream err;
  p2d::FrameLoop loop(p2d::app::player_registry(), err);
  p2d::LoopOptions o;
  o.input = script.string();
  std::vector<p2d::SceneFileError> errors;
  if (!loop.start(p2d::SceneSource::from_file(scene.string()), o, errors)) return -1;
  frames = loop.script_frames() > 0 ? loop.script_frames() : 300;
  const auto start = std::chrono::steady_clock::now();
  for (long f = 0; f < frames; ++f) {
    loop.advance(o.dt);
    if (f + 1 < frames && loop.reload_if_requested(false, errors) && !errors.empty()) return -1;
  }
  const auto end = std::chrono::steady_clock::now();
  loop.finish();
  return std::chrono::duration<double>(end - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: puzzle2d_headless_bench SCENES_DIR [REPEATS]\n");
    return 2;
  }
  const fs::path dir = argv[1];
  const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    if (e.path().extension() == ".json" && !name.ends_with(".input.json") &&
        fs::exists(dir / (e.path().stem().string() + ".input.json"))) {
      names.push_back(e.path().stem().string());
    }
  }
  if (ec || names.empty()) {
    std::fprintf(stderr, "puzzle2d_headless_bench: no demo scenes in %s\n", dir.c_str());
    return 2;
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    long frames = 0;
    if (time_run(dir / (name + ".json"), dir / (name + ".input.json"), frames) < 0) {
      std::fprintf(stderr, "puzzle2d_headless_bench: %s does not run\n", name.c_str());
      return 1;
    }
  }
  for (const std::string& name : names) {
    double best = -1;
    long frames = 0;
    for (int r = 0; r < repeats; ++r) {
      const double s = time_run(dir / (name + ".json"), dir / (name + ".input.json"), frames);
      if (s < 0) {
        std::fprintf(stderr, "puzzle2d_headless_bench: %s does not run\n", name.c_str());
        return 1;
      }
      best = best < 0 ? s : std::min(best, s);
    }
    std::printf("{\"scene\": \"%s\", \"frames\": %ld, \"seconds\": %.6f}\n", name.c_str(), frames,
                best);
  }
  return 0;
}
