// The physics part's component types, registered by register_engine_types.
#pragma once

namespace p2d {

class Registry;

void register_physics_types(Registry& registry);

}  // namespace p2d
