#include "app/demo.h"

#include "app/run.h"
#include "platform/painter/contact_sheet.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <system_error>
#include <thread>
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
  PixelImage last;       // its pixels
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
  RunResult r;
  PixelImage last;  // the last frame, for the contact sheet
  try {
    r = run_headless(run, registry, err, &last);
  } catch (const std::exception& e) {
    // A fault of the player in one scene: said in its row, and the other scenes still run.
    err << "puzzle2d: " << run.scene << ": stopped by an unexpected error: " << e.what() << "\n";
    r.status = 1;
  }
  row.status = r.status;
  row.frames = r.frames;
  row.seconds = r.seconds;
  row.messages = err.str();
  if (r.status == 2) {
    row.what = "did not load";
  } else {
    row.what = r.outcome.text();
    if (row.what.empty()) row.what = "nothing moved";
    if (fs::is_regular_file(run.snapshot, ec)) {
      row.picture = run.snapshot;
      row.last = std::move(last);
    }
  }
  return row;
}

// Every scene of the gallery, `jobs` at a time: each thread takes the next scene not taken yet.
// A run touches nothing that another uses (its own scene, painter, files and error stream), so
// the rows, and the files, are those of one run after the other; the rows come back in scene
// order.
std::vector<Row> run_scenes(const std::vector<fs::path>& scenes, const fs::path& folder,
                            const fs::path& out, const Registry& registry, int jobs) {
  std::vector<Row> rows(scenes.size());
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i = next++; i < scenes.size(); i = next++) {
      try {
        rows[i] = run_scene(scenes[i], folder, out, registry);
      } catch (const std::exception& e) {
        // Out of memory, say: the row says so and the other scenes go on.
        rows[i].scene = scenes[i].stem().string();
        rows[i].status = 1;
        rows[i].what = "stopped";
        rows[i].messages = "puzzle2d: " + rows[i].scene + ": " + e.what() + "\n";
      }
    }
  };
  std::vector<std::thread> threads;
  for (int j = 1; j < jobs; ++j) {
    try {
      threads.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // no more threads to be had: fewer scenes at once
    }
  }
  work();  // this thread is one of the jobs
  for (std::thread& t : threads) t.join();
  return rows;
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

  int jobs =
      options.jobs > 0 ? options.jobs : static_cast<int>(std::thread::hardware_concurrency());
  jobs = std::clamp(jobs, 1, static_cast<int>(scenes.size()));
  const auto started = std::chrono::steady_clock::now();
  std::vector<Row> rows = run_scenes(scenes, folder, options.out, registry, jobs);
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  int status = 0;
  std::vector<SheetEntry> sheet;
  for (Row& r : rows) {
    err << r.messages;
    status = std::max(status, r.status);
    if (r.picture.empty()) continue;
    // The frame in memory is the PNG's picture when every pixel is opaque (a PNG keeps colour
    // unpremultiplied, so a translucent pixel reads back a little changed): the sheet is then
    // made without reading the files again.
    const bool opaque = std::all_of(r.last.pixels.begin(), r.last.pixels.end(),
                                    [](std::uint32_t p) { return (p >> 24) == 0xFF; });
    if (!r.last.empty() && opaque) {
      sheet.push_back({r.scene, {}, std::move(r.last)});
    } else {
      sheet.push_back({r.scene, r.picture, {}});
    }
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
  // With several jobs the scenes' times add up to more than the gallery took.
  out << "\n"
      << rows.size() << (rows.size() == 1 ? " scene" : " scenes") << " in "
      << seconds_text(jobs > 1 ? wall : total);
  if (jobs > 1) out << "; " << jobs << " at a time, " << seconds_text(total) << " of runs";
  out << "; pictures in " << options.out << " (contact_sheet.png, NAME.png, NAME.gif)\n";
  return status;
}

}  // namespace p2d::app
