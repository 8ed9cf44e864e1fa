/*
 * Builds the one shared registry on first use, when each module adds its types before finish(),
 * and returns that same instance to later callers; it is never deleted.
 */
#include "app/registry.h"

#include "actions/actions_types.h"
#include "colliders/colliders_types.h"
#include "drag/drag_types.h"
#include "rays/rays_types.h"
#include "throw/throw_types.h"

namespace p2d::app {

const Registry& player_registry() {
  static const Registry* r = [] {
    auto* reg = new Registry();
    register_engine_types(*reg);
    drag::register_types(*reg);
    throwing::register_types(*reg);
    rays::register_types(*reg);
    colliders::register_types(*reg);
    actions::register_types(*reg);
    reg->finish();
    return reg;
  }();
  return *r;
}

}  // namespace p2d::app
