#pragma once

#include "platform/scene/registry.h"

namespace p2d::rays {

// Adds this folder's component types to the registry.
void register_types(Registry& registry);

// The parts of it, one per file.
void register_reflection_types(Registry& registry);  // reflection_types.cpp
void register_sorting_types(Registry& registry);     // sorting_types.cpp

}  // namespace p2d::rays
