// A small harness for the collider tests: scenes written as scene-file JSON and loaded with the
// engine's and this folder's types, plus a listener component that hooks call, so that hooks
// are observed through real stored listeners, and the components of such scenes by object.
#pragma once

#include "colliders/bound_collider.h"
#include "colliders/camera_collider.h"
#include "colliders/colliders_types.h"
#include "platform/io/scene_file.h"
#include "platform/physics/collider_2d.h"
#include "platform/physics/physics.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace p2d::colliders::test {

// What hooks call: the calls it received, with the other object of each contact.
class Listener final : public Component {
 public:
  std::vector<std::string> calls;
  void Touched(Collider2D* other) {
    calls.push_back("touched " + (other ? other->object().name() : std::string("none")));
  }
  void Hit(const Collision2D& c) { calls.push_back("hit " + c.other_collider->object().name()); }
  void Left(const Collision2D& c) { calls.push_back("left " + c.other_collider->object().name()); }
  int count(const std::string& call) const {
    int n = 0;
    for (const std::string& c : calls) n += c == call;
    return n;
  }
};

inline const Registry& test_registry() {
  static const Registry* r = [] {
    auto* reg = new Registry();
    register_engine_types(*reg);
    register_types(*reg);
    reg->add<Listener>("Listener")
        .operation("Touched", &Listener::Touched)
        .operation("Hit", &Listener::Hit)
        .operation("Left", &Listener::Left);
    reg->finish();
    return reg;
  }();
  return *r;
}

// A scene of these objects (scene-file JSON, without the brackets of the list), played or edited.
inline std::unique_ptr<Scene> scene_of(const std::string& objects, bool playing = true,
                                       const std::string& settings = "{}") {
  const std::string text = R"({"format": "puzzle2d-scene", "version": 1, "settings": )" + settings +
                           R"(, "materials": {"bouncy": {"bounciness": 1}},
                           "objects": [)" +
                           objects + "]}";
  SceneLoad l =
      load_scene_text(text, "colliders.json", ".", test_registry(), SceneLoadOptions{playing});
  for (const auto& e : l.errors) ADD_FAILURE() << e.to_string();
  return std::move(l.scene);
}

// One object "shape" with these components (scene-file JSON, without the brackets of the list)
// and these keys of its own, then more objects; played or edited.
inline std::unique_ptr<Scene> one(const std::string& components, bool playing = true,
                                  const std::string& object_keys = "",
                                  const std::string& more_objects = "") {
  return scene_of(R"({"name": "shape")" + object_keys + R"(, "components": [)" + components + "]}" +
                      more_objects,
                  playing);
}

// The first component of this type on the object at `path`.
template <class T>
T* on(Scene& s, const char* path = "shape") {
  return s.find(path)->get_component<T>();
}
inline _2D_Camera_Collider* frame_of(Scene& s) { return on<_2D_Camera_Collider>(s, "cam"); }
inline _2D_Bound_Collider* bound(Scene& s, const char* path = "m") {
  return on<_2D_Bound_Collider>(s, path);
}

constexpr float kD = 0.017453292f;  // degrees to radians in single precision

}  // namespace p2d::colliders::test
