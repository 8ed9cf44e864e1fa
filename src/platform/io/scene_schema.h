// A JSON Schema (draft 2020-12) of scene files, made from the same field lists and codecs that
// the loader reads with: every component type of the registry with its fields, defaults,
// descriptions and the limits that loading enforces; editor ranges only as hints
// ("x-editor-range"). A component's branch is chosen by its "type", so that a validator points
// at the field at fault.
#pragma once

#include <string>

namespace p2d {

class Registry;

std::string scene_schema(const Registry& registry);

}  // namespace p2d
