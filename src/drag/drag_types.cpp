#include "drag/drag_types.h"

namespace p2d::drag {

void register_types(Registry&) {}

}  // namespace p2d::drag
