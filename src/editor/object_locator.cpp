/*
 * Turns an object into a path of indices among saved siblings and walks such a path back; both
 * directions count over the list from saved_children, so they agree.
 */
#include "editor/object_locator.h"

#include "platform/scene/scene.h"

#include <algorithm>

namespace p2d::editor {

std::vector<SceneObject*> saved_children(const Scene& scene, const SceneObject* parent) {
  std::vector<SceneObject*> out;
  for (SceneObject* o : parent ? parent->children() : scene.roots()) {
    if (o->is_alive() && !o->transient()) out.push_back(o);
  }
  return out;
}

Locator locate(const SceneObject* object) {
  Locator out;
  if (object == nullptr || !object->is_alive() || !object->saved()) return out;
  // Climbing to the root yields the indices leaf first, so they are reversed below: the second
  // child of the first root is collected as 1, 0 and returned as 0, 1.
  for (const SceneObject* a = object; a != nullptr; a = a->parent()) {
    const std::vector<SceneObject*> level = saved_children(a->scene(), a->parent());
    const auto it = std::find(level.begin(), level.end(), a);
    out.push_back(static_cast<int>(it - level.begin()));
  }
  std::reverse(out.begin(), out.end());
  return out;
}

SceneObject* resolve(const Scene& scene, const Locator& where) {
  SceneObject* at = nullptr;
  for (const int i : where) {
    const std::vector<SceneObject*> level = saved_children(scene, at);
    if (i < 0 || static_cast<std::size_t>(i) >= level.size()) return nullptr;
    at = level[static_cast<std::size_t>(i)];
  }
  return at;
}

}  // namespace p2d::editor
