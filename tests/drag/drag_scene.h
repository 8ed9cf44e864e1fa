// A small harness for the drag tests: scenes written as scene-file JSON, loaded with the engine's
// and the drag folder's types (plus a draggable that records its calls), and driven frame by
// frame with pointer input given in world units.
#pragma once

#include "test_support.h"

#include "drag/drag_manager.h"
#include "drag/drag_types.h"
#include "drag/draggable.h"
#include "platform/io/scene_file.h"
#include "platform/render/camera.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace p2d::drag::test {

using testing::expect_near;

// How near the drag tests' points and positions must come to the expected ones.
constexpr float kNear = 1e-3f;

// A draggable that records what the manager calls, with the points it passes.
class Recorder final : public _2D_IDraggable {
 public:
  struct Call {
    std::string what;
    Vec2 point;
  };
  float lerp = 1;
  std::vector<Call> calls;
  RigidBody2D* rigid = nullptr;

  void Start_Drag(Vec2 point, RigidBody2D* body) override {
    calls.push_back({"start", point});
    rigid = body;
  }
  void Update_Drag(Vec2 point) override { calls.push_back({"update", point}); }
  void Stop_Drag() override { calls.push_back({"stop", {}}); }
  float Get_Lerp_Speed() override {
    calls.push_back({"lerp", {}});
    return lerp;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const Call& c : calls) out.push_back(c.what);
    return out;
  }
};

inline const Registry& test_registry() {
  static const Registry* r = [] {
    auto* reg = new Registry();
    register_engine_types(*reg);
    register_types(*reg);
    reg->add<Recorder>("Recorder").base<_2D_IDraggable>().field("lerp", &Recorder::lerp);
    reg->finish();
    return reg;
  }();
  return *r;
}

// The usual set-up: a camera at z = -10 (half-height 5 on a 960 x 540 screen) carrying the drag
// manager, with the drag body on its child "temp_rigid". `temp_rigid` replaces that child's
// JSON, "" leaves the child out.
inline std::string rig(const std::string& temp_rigid =
                           R"({"name": "temp_rigid",
                               "components": [{"type": "RigidBody2D", "gravity_scale": 0}]})") {
  return R"({"name": "camera", "position": [0, 0, -10],
             "components": [{"type": "Camera", "orthographic_size": 5},
                            {"type": "_2D_Drag_Manager"}],
             "children": [)" +
         temp_rigid + "]}";
}

// A box at `pos` with a 1 x 1 collider and the extra components given (JSON, after a comma).
inline std::string box(const std::string& name, const std::string& pos,
                       const std::string& components, const std::string& extra = "") {
  return R"({"name": ")" + name + R"(", "position": )" + pos + extra +
         R"(, "components": [{"type": "BoxCollider2D", "size": [1, 1]})" +
         (components.empty() ? "" : ", " + components) + "]}";
}

struct DragScene {
  std::unique_ptr<Scene> scene;
  ManualInput input;

  // `objects`: the JSON of the root objects, comma-separated. `gravity` as [x, y].
  explicit DragScene(const std::string& objects, const std::string& gravity = "[0, -9.81]") {
    const std::string text = R"({"format": "puzzle2d-scene", "version": 1,
      "settings": {"gravity": )" +
                             gravity +
                             R"(, "layers": {"8": "Obstacles", "9": "Other"},
                   "screen_size": [960, 540]},
      "objects": [)" + objects +
                             "]}";
    SceneLoad l = load_scene_text(text, "drag-test.json", ".", test_registry());
    for (const auto& e : l.errors) ADD_FAILURE() << e.to_string();
    scene = std::move(l.scene);
    if (scene) scene->input().set_source(&input);
  }
  explicit operator bool() const { return scene != nullptr; }

  void frame(float dt = 1.0f / 60) { scene->frame(dt); }
  void frames(int n) { testing::run_frames(*scene, n, 1.0f / 60); }
  // World point to pixels through the main camera.
  Vec2 px(Vec2 world) const { return scene->main_camera()->world_to_screen(Vec3(world, 0)).xy(); }
  void press(Vec2 world) { input.press(px(world)); }
  void move(Vec2 world) { input.move(px(world)); }
  void release() { input.release(); }

  SceneObject& obj(const std::string& path) const {
    SceneObject* o = scene->find(path);
    if (o == nullptr) ADD_FAILURE() << "no object " << path;
    return *o;
  }
  template <class T>
  T& get(const std::string& path) const {
    return testing::component_at<T>(*scene, path);
  }
  _2D_Drag_Manager& manager() const { return get<_2D_Drag_Manager>("camera"); }
  RigidBody2D& drag_body() const { return get<RigidBody2D>("camera/temp_rigid"); }
  Vec3 pos(const std::string& path) const { return obj(path).transform().position(); }

  std::vector<std::string> problems() const { return testing::log_problems(*scene); }
};

}  // namespace p2d::drag::test
