// Where a scene object stands, independent of the object itself: its index among its saved
// siblings at each level from the roots. The editor names objects so in undo steps, selections
// and problems, since undoing a change of structure loads the scene again from its text and so
// makes new objects at the same places.
#pragma once

#include <string>
#include <vector>

namespace p2d {
class Scene;
class SceneObject;
}  // namespace p2d

namespace p2d::editor {

using Locator = std::vector<int>;

// The locator of a live object; empty for none.
Locator locate(const SceneObject* object);
// The object at a locator, or nullptr when the scene has none there.
SceneObject* resolve(const Scene& scene, const Locator& where);
// The saved children of `parent` (nullptr: the roots) in their order, as the writer writes them.
std::vector<SceneObject*> saved_children(const Scene& scene, const SceneObject* parent);

}  // namespace p2d::editor
