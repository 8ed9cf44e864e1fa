// The registry the player uses: the engine's component types and every game type, in one
// explicit list.
#pragma once

#include "platform/scene/registry.h"

namespace p2d::app {

const Registry& player_registry();

}  // namespace p2d::app
