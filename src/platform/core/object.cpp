#include "platform/core/object.h"

namespace p2d {

namespace {
std::uint64_t g_next_id = 1;
}

Object::Object() : life_(std::make_shared<const bool>(true)), id_(g_next_id++) {}

Object::~Object() = default;

}  // namespace p2d
