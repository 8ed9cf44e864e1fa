#include "app/demo.h"

#include "app/run.h"
#include "platform/painter/contact_sheet.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <vector>

namespace p2d::app {

namespace fs = std::filesystem;

namespace {

fs::path find_scenes(const std::string& given, std::ostream& err) {
  if (!given.empty()) return given;
  if (fs::is_directory("scenes")) return "scenes";
#ifdef P2D_DEFAULT_SCENES_DIR
  if (fs::is_directory(P2D_DEFAULT_SCENES_DIR)) return P2D_DEFAULT_SCENES_DIR;
#endif
  err << "puzzle2d: no scenes folder here; give one with --scenes\n";
  return {};
}

// The demo scenes of a folder in name order: NAME.json, not NAME.input.json.
std::vector<fs::path> demo_scenes(const fs::path& folder) {
  std::vector<fs::path> scenes;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (!e.is_regular_file() || e.path().extension() != ".json") continue;
    if (name.size() > 11 && name.ends_with(".input.json")) continue;
    scenes.push_back(e.path());
  }
  std::sort(scenes.begin(), scenes.end());
  return scenes;
}

}  // namespace

int run_demo(const DemoOptions& options, const Registry& registry, std::ostream& out,
             std::ostream& err) {
  const fs::path folder = find_scenes(options.scenes, err);
  if (folder.empty()) return 2;
  if (!fs::is_directory(folder)) {
    err << "puzzle2d: " << folder.string() << " is not a folder\n";
    return 2;
  }
  const std::vector<fs::path> scenes = demo_scenes(folder);
  if (scenes.empty()) {
    err << "puzzle2d: no scene files (.json) in " << folder.string() << "\n";
    return 2;
  }
  std::error_code ec;
  fs::create_directories(options.out, ec);
  if (ec) {
    err << "puzzle2d: cannot make " << options.out << ": " << ec.message() << "\n";
    return 1;
  }

  struct Row {
    std::string scene;
    long frames;
    std::string what;
    double seconds;
  };
  std::vector<Row> rows;
  std::vector<SheetEntry> sheet;
  int status = 0;
  for (const fs::path& scene : scenes) {
    const std::string name = scene.stem().string();
    RunOptions run;
    run.scene = scene.string();
    const fs::path input = folder / (name + ".input.json");
    if (fs::is_regular_file(input)) run.input = input.string();
    run.snapshot = (fs::path(options.out) / (name + ".png")).string();
    run.gif = (fs::path(options.out) / (name + ".gif")).string();
    // Gizmos show what the game code predicts (a laser's path, say): a designer wants them here.
    run.gizmos = true;
    const RunResult r = run_headless(run, registry, err);
    status = std::max(status, r.status);
    rows.push_back({name, r.frames, r.status == 2 ? "did not load" : r.summary, r.seconds});
    if (r.status != 2 && fs::is_regular_file(run.snapshot))
      sheet.push_back({name, run.snapshot, {}});
  }

  std::string error;
  const std::string sheet_path = (fs::path(options.out) / "contact_sheet.png").string();
  if (!sheet.empty() && !write_contact_sheet(sheet, sheet_path, error)) {
    err << "puzzle2d: " << error << "\n";
    status = std::max(status, 1);
  }

  std::size_t width = 5;
  for (const Row& r : rows) width = std::max(width, r.scene.size());
  char line[64];
  std::snprintf(line, sizeof line, "%-*s %7s  %8s  ", static_cast<int>(width), "scene", "frames",
                "time");
  out << line << "what happened\n";
  double total = 0;
  for (const Row& r : rows) {
    std::snprintf(line, sizeof line, "%-*s %7ld  %7.2fs  ", static_cast<int>(width),
                  r.scene.c_str(), r.frames, r.seconds);
    out << line << r.what << "\n";
    total += r.seconds;
  }
  out << "\n"
      << rows.size() << (rows.size() == 1 ? " scene" : " scenes") << " in " << total
      << " s; pictures in " << options.out << " (contact_sheet.png, NAME.png, NAME.gif)\n";
  return status;
}

}  // namespace p2d::app
