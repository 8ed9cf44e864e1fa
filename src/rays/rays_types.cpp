/*
 * Fills one registry in sequence, reflection types first, then sorting types.
 */
#include "rays/rays_types.h"

namespace p2d::rays {

void register_types(Registry& registry) {
  register_reflection_types(registry);
  register_sorting_types(registry);
}

}  // namespace p2d::rays
