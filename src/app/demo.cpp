#include "app/demo.h"

#include "app/run.h"
#include "platform/painter/contact_sheet.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <vector>

namespace p2d::app {

namespace fs = std::filesystem;

namespace {

// The installed scenes: <prefix>/share/puzzle2d/scenes beside <prefix>/bin/puzzle2d, found from
// where the running program is, so that an installed tree still works after it is moved.
fs::path installed_scenes() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec || self.empty()) return {};
#ifdef P2D_DATA_FROM_BIN
  return (self.parent_path() / P2D_DATA_FROM_BIN / "scenes").lexically_normal();
#else
  return {};
#endif
}

fs::path find_scenes(const std::string& given, std::ostream& err) {
  if (!given.empty()) return given;
  std::error_code ec;
  if (fs::is_directory("scenes", ec)) return "scenes";
  const fs::path installed = installed_scenes();
  if (!installed.empty() && fs::is_directory(installed, ec)) return installed;
  err << "puzzle2d: no scenes folder: neither scenes/ here"
      << (installed.empty() ? std::string() : " nor " + installed.string())
      << " is one; give one with --scenes DIR\n";
  return {};
}

// The demo scenes of a folder in name order: NAME.json, not NAME.input.json.
bool demo_scenes(const fs::path& folder, std::vector<fs::path>& scenes, std::ostream& err) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code type_ec;
    if (!it->is_regular_file(type_ec) || it->path().extension() != ".json") continue;
    if (name.size() > 11 && name.ends_with(".input.json")) continue;
    scenes.push_back(it->path());
  }
  if (ec) {
    err << "puzzle2d: cannot read the folder " << folder.string() << ": " << ec.message() << "\n";
    return false;
  }
  std::sort(scenes.begin(), scenes.end());
  return true;
}

struct Row {
  std::string scene;
  int status = 0;
  long frames = 0;
  double seconds = 0;
  std::string what;      // what happened
  std::string picture;   // the PNG of the last frame, when it was written
  std::string messages;  // what the run said on its error stream
};

// One scene of the gallery: run with its input script and gizmos, the last frame and an
// animated GIF written into the output folder. Touches nothing shared, so that scenes can run
// side by side.
Row run_scene(const fs::path& scene, const fs::path& folder, const fs::path& out,
              const Registry& registry) {
  Row row;
  row.scene = scene.stem().string();
  RunOptions run;
  run.scene = scene.string();
  const fs::path input = folder / (row.scene + ".input.json");
  std::error_code ec;
  if (fs::is_regular_file(input, ec)) run.input = input.string();
  run.snapshot = (out / (row.scene + ".png")).string();
  run.gif = (out / (row.scene + ".gif")).string();
  // Gizmos show what the game code predicts (a laser's path, say): a designer wants them here.
  run.gizmos = true;
  std::ostringstream err;
  const RunResult r = run_headless(run, registry, err);
  row.status = r.status;
  row.frames = r.frames;
  row.seconds = r.seconds;
  row.messages = err.str();
  if (r.status == 2) {
    row.what = "did not load";
  } else {
    row.what = r.outcome.text();
    if (row.what.empty()) row.what = "nothing moved";
    if (fs::is_regular_file(run.snapshot, ec)) row.picture = run.snapshot;
  }
  return row;
}

std::string seconds_text(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f s", s);
  return buf;
}

}  // namespace

int run_demo(const DemoOptions& options, const Registry& registry, std::ostream& out,
             std::ostream& err) {
  const fs::path folder = find_scenes(options.scenes, err);
  if (folder.empty()) return 2;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    err << "puzzle2d: " << folder.string() << " is not a folder\n";
    return 2;
  }
  std::vector<fs::path> scenes;
  if (!demo_scenes(folder, scenes, err)) return 2;
  if (scenes.empty()) {
    err << "puzzle2d: no scene files (.json) in " << folder.string() << "\n";
    return 2;
  }
  fs::create_directories(options.out, ec);
  if (ec) {
    err << "puzzle2d: cannot make " << options.out << ": " << ec.message() << "\n";
    return 1;
  }

  std::vector<Row> rows;
  for (const fs::path& scene : scenes)
    rows.push_back(run_scene(scene, folder, options.out, registry));

  int status = 0;
  std::vector<SheetEntry> sheet;
  for (const Row& r : rows) {
    err << r.messages;
    status = std::max(status, r.status);
    if (!r.picture.empty()) sheet.push_back({r.scene, r.picture, {}});
  }
  std::string error;
  const std::string sheet_path = (fs::path(options.out) / "contact_sheet.png").string();
  if (!sheet.empty() && !write_contact_sheet(sheet, sheet_path, error)) {
    err << "puzzle2d: " << error << "\n";
    status = std::max(status, 1);
  }

  std::size_t width = 5;
  for (const Row& r : rows) width = std::max(width, r.scene.size());
  char line[160];
  std::snprintf(line, sizeof line, "%-*s %7s %9s  ", static_cast<int>(width), "scene", "frames",
                "time");
  out << line << "what happened\n";
  double total = 0;
  for (const Row& r : rows) {
    std::snprintf(line, sizeof line, "%-*s %7ld %9s  ", static_cast<int>(width), r.scene.c_str(),
                  r.frames, seconds_text(r.seconds).c_str());
    out << line << r.what << "\n";
    total += r.seconds;
  }
  out << "\n"
      << rows.size() << (rows.size() == 1 ? " scene" : " scenes") << " in " << seconds_text(total)
      << "; pictures in " << options.out << " (contact_sheet.png, NAME.png, NAME.gif)\n";
  return status;
}

}  // namespace p2d::app
