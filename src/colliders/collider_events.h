// The two hook types of the bound collider: a trigger contact passes the other collider, a
// collision the engine's collision record (other collider and body, contact points, relative
// velocity). Scenes store their listeners like any hook's.
#pragma once

#include "platform/physics/physics.h"
#include "platform/scene/event_hook.h"

namespace p2d::colliders {

class TriggerEvent final : public EventHook<Collider2D*> {};
class CollisionEvent final : public EventHook<Collision2D> {};

}  // namespace p2d::colliders
