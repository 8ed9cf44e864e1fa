#pragma once

#include "platform/scene/registry.h"

namespace p2d::actions {

// Adds this folder's state action types to the registry.
void register_types(Registry& registry);

}  // namespace p2d::actions
