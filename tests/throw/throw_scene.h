// Scenes for the throw tests, loaded from scene text through the player's registry so that they
// run exactly as scene files do: real Box2D, real colliders, real line renderers.
#pragma once

#include "app/registry.h"
#include "platform/io/scene_file.h"
#include "platform/scene/scene.h"
#include "throw/line_trajectory.h"
#include "throw/throw_object.h"
#include "throw/trajectory_controller.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace p2d::throwing::test {

// Fixed physics step of every test scene; one rendered frame of this length runs one step.
constexpr float kStep = 0.02f;

// A 200 x 100 pixel screen under an orthographic camera of size 5 at the origin: 10 pixels per
// world unit, world (0, 0) at pixel (100, 50). Layer 8 is "Walls", layer 9 "Ball".
inline std::unique_ptr<Scene> load(const std::string& objects,
                                   const std::string& gravity = "[0, 0]") {
  const std::string text = R"({"format": "puzzle2d-scene", "version": 1,
    "settings": {"screen_size": [200, 100], "gravity": )" +
                           gravity + R"(, "layers": {"8": "Walls", "9": "Ball"}},
    "objects": [
      {"name": "camera", "position": [0, 0, -10], "components": [{"type": "Camera"}]})" +
                           (objects.empty() ? "" : ",\n") + objects + "]}";
  SceneLoad l = load_scene_text(text, "throw.json", ".", app::player_registry());
  for (const auto& e : l.errors) ADD_FAILURE() << e.to_string();
  return std::move(l.scene);
}

// A kinematic ball on layer 9 at (x, y) turned by `rotation` degrees, with a throw object of
// `force`; `extra` adds fields to its rigid body.
inline std::string ball(float x, float y, float rotation, float force,
                        const std::string& extra = "") {
  return R"({"name": "ball", "layer": 9, "position": [)" + std::to_string(x) + ", " +
         std::to_string(y) + R"(], "rotation": )" + std::to_string(rotation) +
         R"(, "components": [{"type": "_2D_Throw_Object", "throwForce": )" + std::to_string(force) +
         R"(}, {"type": "RigidBody2D", "body_type": "Kinematic")" + extra +
         R"(}, {"type": "CircleCollider2D", "radius": 0.2}]})";
}

// A static box on layer 8 ("Walls").
inline std::string wall(const std::string& name, float x, float y, float w, float h) {
  return R"({"name": ")" + name + R"(", "layer": 8, "position": [)" + std::to_string(x) + ", " +
         std::to_string(y) + R"(], "components": [{"type": "BoxCollider2D", "size": [)" +
         std::to_string(w) + ", " + std::to_string(h) + "]}]}";
}

// A line trajectory of the ball that bounces off `layers`; `fields` adds fields.
inline std::string trajectory(const std::string& fields = "", const std::string& layers = "[8]") {
  return R"({"name": "trajectory", "components": [{"type": "_2D_Line_Trajectory",
             "Throw_Object": "ball", "collision_layers": )" +
         layers + fields + R"(}, {"type": "LineRenderer"}]})";
}

inline std::string controller(const std::string& fields = R"(, "trajectory": "trajectory",
                                                              "ball": "ball")") {
  return R"({"name": "controller", "components": [{"type": "Trajectory_Controller")" + fields +
         "}]}";
}

}  // namespace p2d::throwing::test
