// A small harness for the action tests: scenes written as scene-file JSON with one state machine
// ("level", on the object "level") whose states hold the actions under test, loaded through the
// player's registry, and run frame by frame.
#pragma once

#include "app/registry.h"
#include "platform/io/scene_file.h"
#include "platform/scene/scene.h"
#include "platform/state/state_machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace p2d::actions::test {

constexpr float kDt = 1.0f / 60;  // a frame of the action tests (testing::run_frames(s, n, kDt))

// A scene of these objects (scene-file JSON, without the brackets of the list) and a machine on
// the object "level" with these states (JSON, without brackets), starting in the first one.
inline std::unique_ptr<Scene> scene_of(const std::string& objects, const std::string& states,
                                       const std::string& variables = "",
                                       const std::string& settings = "{}",
                                       const std::string& start = "a") {
  const std::string text = R"({"format": "puzzle2d-scene", "version": 1, "settings": )" + settings +
                           R"(, "objects": [)" + objects + (objects.empty() ? "" : ",") +
                           R"({"name": "level", "components": [{"type": "StateMachine",
                               "name": "level", "logging": true, "start": ")" +
                           start + R"(", "variables": [)" + variables + R"(], "states": [)" +
                           states + "]}]}]}";
  SceneLoad l = load_scene_text(text, "actions.json", ".", app::player_registry());
  for (const auto& e : l.errors) ADD_FAILURE() << e.to_string();
  return std::move(l.scene);
}

inline StateMachine& level(Scene& s) { return *s.find("level")->get_component<StateMachine>(); }

inline SceneObject& object(Scene& s, const std::string& path) {
  SceneObject* o = s.find(path);
  if (o == nullptr) ADD_FAILURE() << "no object " << path;
  return *o;
}

// The texts of the machine's own log entries, in order (transitions included).
inline std::vector<std::string> machine_log(Scene& s) {
  std::vector<std::string> out;
  for (const MachineLogEntry& e : level(s).log_entries()) out.push_back(e.text);
  return out;
}

inline bool machine_logged(Scene& s, const std::string& text) {
  const auto log = machine_log(s);
  return std::find(log.begin(), log.end(), text) != log.end();
}

inline bool same_bits(const Vec3& a, const Vec3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
inline bool same_bits(const Quat& a, const Quat& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace p2d::actions::test
