// What a scene tells the physics of its world. The scene drives the physics (pending changes
// applied, steps taken, the world let go at teardown) and tells it of changes to the objects that
// carry bodies and colliders; the physics part implements this interface (physics/physics.h), so
// that the scene part knows no physics type and does not depend on the physics part.
#pragma once

#include <memory>

namespace p2d {

class Physics;
class Scene;
class SceneObject;

class SceneWorld {
 public:
  virtual ~SceneWorld() = default;
  // Applies pending transform, shape, body and joint changes.
  virtual void sync() = 0;
  // One physics step of dt seconds, contact callbacks included.
  virtual void step(float dt) = 0;
  // The scene is being destroyed: what lives in the world is let go at once with it.
  virtual void begin_teardown() = 0;
  // A component that receives contacts was enabled or disabled.
  virtual void contact_listeners_changed() = 0;
  // An object whose subtree holds bodies or colliders moved, was re-parented or changed layer.
  virtual void mark_transform_dirty(SceneObject& o) = 0;
  virtual void hierarchy_changed(SceneObject& o) = 0;
  virtual void object_layer_changed(SceneObject& o) = 0;
};

// The physics of a new scene, made by the physics part (physics/physics.cpp); `physics` is set to
// the same object, for Scene::physics().
std::unique_ptr<SceneWorld> make_scene_physics(Scene& scene, Physics*& physics);

}  // namespace p2d
