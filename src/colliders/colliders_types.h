#pragma once

#include "platform/scene/registry.h"

namespace p2d::colliders {

// Adds this folder's component types to the registry.
void register_types(Registry& registry);

}  // namespace p2d::colliders
