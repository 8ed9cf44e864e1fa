// The engine layer's component types and state actions in one explicit list: each part registers
// its own (physics/, render/, state/), and this file, at the top of the layer, calls them in order.
#include "platform/physics/physics_types.h"
#include "platform/render/render_types.h"
#include "platform/scene/registry.h"
#include "platform/state/state_types.h"

namespace p2d {

void register_engine_types(Registry& r) {
  register_physics_types(r);
  register_render_types(r);
  register_state_types(r);
}

const Registry& engine_registry() {
  static const Registry* r = [] {
    auto* reg = new Registry();
    register_engine_types(*reg);
    reg->finish();
    return reg;
  }();
  return *r;
}

}  // namespace p2d
