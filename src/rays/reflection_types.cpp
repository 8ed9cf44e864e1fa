#include "rays/rays_types.h"

namespace p2d::rays {

void register_reflection_types(Registry&) {}

}  // namespace p2d::rays
