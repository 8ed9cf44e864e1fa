#include "throw/throw_types.h"

namespace p2d::throwing {

void register_types(Registry&) {}

}  // namespace p2d::throwing
