// Helpers that tests of every area share: vectors compared within a tolerance, frames and
// physics steps run in a row, a ball of scene-file JSON, components found by path, the lines of
// a scene's log, files and scratch folders, and commands run through the shell. An area's own
// fixtures live beside its tests (drag_scene.h, colliders_scene.h, state_test_support.h ...).
//
// [SECTION] Index
//   Numbers   - the scenes' fixed step, NaN, a float's bits, expect_near for Vec2, Vec3 and
//               point lists
//   Running   - frames and physics steps in a row
//   Scenes    - a ball written as scene-file JSON
//   Reading   - a component by its object's path, the object a ray hit
//   Logs      - the lines of a scene's log of one level, its warnings and errors
//   Files     - a file's bytes, a fresh scratch folder
//   Commands  - a shell command's exit status and output; the player built with the tests
#pragma once

#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/physics/collider_2d.h"
#include "platform/physics/physics.h"
#include "platform/scene/scene.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace p2d::testing {

// [SECTION] Numbers

// The scenes' default fixed step (SceneSettings::fixed_step): a frame of this length runs one.
constexpr float kFixedStep = 0.02f;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The bits of a float, to compare results exactly.
inline std::uint32_t bits(float x) { return std::bit_cast<std::uint32_t>(x); }

// Each component of `a` within `tol` of `b`'s.
inline void expect_near(Vec2 a, Vec2 b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol) << "x";
  EXPECT_NEAR(a.y, b.y, tol) << "y";
}
inline void expect_near(Vec3 a, Vec3 b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol) << "x";
  EXPECT_NEAR(a.y, b.y, tol) << "y";
  EXPECT_NEAR(a.z, b.z, tol) << "z";
}
// As many points as `want`, each within `tol` of its own.
inline void expect_near(const std::vector<Vec2>& got, const std::vector<Vec2>& want,
                        float tol = 1e-4f) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, tol) << i;
    EXPECT_NEAR(got[i].y, want[i].y, tol) << i;
  }
}

// [SECTION] Running

// n frames of `dt` seconds each (by default one fixed step per frame).
inline void run_frames(Scene& s, int n, float dt = kFixedStep) {
  for (int i = 0; i < n; ++i) s.frame(dt);
}

// n steps of the physics alone, without the components' passes.
inline void step_physics(Scene& s, int n, float dt = kFixedStep) {
  for (int i = 0; i < n; ++i) s.physics().step(dt);
}

// [SECTION] Scenes

// A dynamic ball of radius 0.25 at `at`, as scene-file JSON (an object of a list of objects).
inline std::string ball_json(const std::string& name, Vec2 at) {
  return R"({"name": ")" + name + R"(", "position": [)" + std::to_string(at.x) + ", " +
         std::to_string(at.y) +
         R"(], "components": [{"type": "RigidBody2D"}, {"type": "CircleCollider2D", "radius": 0.25}]})";
}

// [SECTION] Reading

// The first component of type T on the object at `path`; fails the test, and throws so that the
// test stops there, when there is none.
template <class T>
T& component_at(Scene& s, const std::string& path) {
  SceneObject* o = s.find(path);
  EXPECT_NE(o, nullptr) << path;
  T* c = o != nullptr ? o->get_component<T>() : nullptr;
  EXPECT_NE(c, nullptr) << path;
  if (c == nullptr) throw std::runtime_error("no component on " + path);
  return *c;
}

// The name of the object whose collider a ray hit; empty when it hit none.
inline std::string hit_name(const RayHit2D& hit) {
  return hit.collider ? hit.collider->object().name() : std::string();
}

// [SECTION] Logs

// The texts of the scene's log entries of this level, in order.
inline std::vector<std::string> log_lines(Scene& s, LogLevel level) {
  std::vector<std::string> out;
  for (const LogEntry& e : s.log().entries()) {
    if (e.level == level) out.push_back(e.text);
  }
  return out;
}

// The texts of the scene's warnings and errors, in order.
inline std::vector<std::string> log_problems(Scene& s) {
  std::vector<std::string> out;
  for (const LogEntry& e : s.log().entries()) {
    if (e.level != LogLevel::Info) out.push_back(e.text);
  }
  return out;
}

// [SECTION] Files

// The file's bytes; empty when it cannot be read.
inline std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// An empty folder of the system's scratch space, named after `name` and this process (CTest runs
// tests side by side, each in a process of its own).
inline std::filesystem::path temp_dir(const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path d = fs::temp_directory_path() / ("p2d_" + name + "_" + std::to_string(getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

// [SECTION] Commands

struct CommandRun {
  int status = -1;     // the exit status; -1 when a signal ended the command
  std::string output;  // standard output and standard error together
};

// Runs a command line through the shell, its standard error with its standard output. The
// command line is the test's own: no outside text goes into it.
inline CommandRun run_command(const std::string& command_line) {
  CommandRun r;
  const std::string command = command_line + " 2>&1";
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return r;
  std::array<char, 4096> buffer;
  std::size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), p)) > 0) r.output.append(buffer.data(), n);
  const int raw = pclose(p);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

#ifdef PUZZLE2D_EXE
// The player built with these tests (PUZZLE2D_EXE, which the app tests define) with these
// arguments; `prefix` runs it through another program ("setpriv ...", "env -u LSAN_OPTIONS ").
inline CommandRun run_player(const std::string& args, const std::string& prefix = "") {
  return run_command(prefix + "'" + std::string(PUZZLE2D_EXE) + "' " + args);
}
#endif

}  // namespace p2d::testing
