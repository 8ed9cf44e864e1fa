// Scenes painted for the painter's tests: a 200 x 100 screen under one camera, sprites written as
// scene-file JSON, and the painter that painted the scene's first frame.
#pragma once

#include "platform/io/scene_file.h"
#include "platform/painter/painter.h"
#include "platform/scene/scene.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace p2d::testing {

// A 200 x 100 screen under an orthographic camera of size 5 at the origin: 10 pixels per unit,
// world (0, 0) at pixel (100, 50), y up.
inline std::string scene_text(const std::string& objects, const std::string& camera_extra = "") {
  return R"({"format": "puzzle2d-scene", "version": 1,
    "settings": {"screen_size": [200, 100], "background": "#000000",
                 "sorting_layers": ["Back", "Default", "Front"]},
    "objects": [
      {"name": "camera", "position": [0, 0, -10],
       "components": [{"type": "Camera", "orthographic_size": 5)" +
         camera_extra + R"(}]})" + (objects.empty() ? "" : ",\n") + objects + "]}";
}

struct Painted {
  std::unique_ptr<Scene> scene;
  std::unique_ptr<Painter> owned = std::make_unique<Painter>(200, 100);
  Painter& painter = *owned;
};

inline Painted paint(const std::string& text, const std::string& folder = "",
                     const PaintOptions& options = {}) {
  // The engine's registry outlives the scene, which keeps a pointer to it.
  SceneLoad load = load_scene_text(text, "test.json", folder, engine_registry());
  for (const auto& e : load.errors) ADD_FAILURE() << e.to_string();
  Painted p;
  p.scene = std::move(load.scene);
  if (p.scene) {
    p.scene->frame(1.0f / 60);
    p.painter.paint(*p.scene, options);
  }
  return p;
}

inline std::string sprite(const std::string& name, const std::string& at, const std::string& color,
                          const std::string& extra = "") {
  return R"({"name": ")" + name + R"(", "position": )" + at +
         R"(, "components": [{"type": "SpriteRenderer", "size": [4, 4], "color": ")" + color +
         "\"" + extra + "}]}";
}

}  // namespace p2d::testing
