// The keys of a scene file that are not component fields, as field lists in the same form as a
// component type's fields: the scene's settings, a physics material's values and a scene object's
// own keys. Their defaults, limits and descriptions are written here once; the loader, the writer
// and the schema read them from these lists.
#pragma once

#include "platform/scene/field_info.h"

namespace p2d {

class SceneObject;
struct SceneSettings;
struct SurfaceMaterial;

// "settings": gravity, fixed_step, max_steps_per_frame, layers, sorting_layers, screen_size,
// background, seed.
const FieldList<SceneSettings>& settings_fields();
// Each entry of "materials": friction, bounciness.
const FieldList<SurfaceMaterial>& material_fields();
// An object's own keys: name, tag, layer, active, position, rotation, scale. Its "components"
// and "children" (and a copy's "template") are read by the loader.
const FieldList<SceneObject>& object_fields();

// The keys of an object that the loader reads itself, with what they hold, for the schema and
// the listing of `puzzle2d components`.
struct StructuralKey {
  const char* name;
  const char* description;
};
const std::vector<StructuralKey>& object_structural_keys();

}  // namespace p2d
