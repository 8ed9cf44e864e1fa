#include "platform/core/object.h"

#include <atomic>

namespace p2d {

namespace {
// Shared by every scene of the process, which may run on several threads (the demo gallery):
// within one thread the ids still rise in creation order, which is all that orders by them.
std::atomic<std::uint64_t> g_next_id{1};
}  // namespace

Object::Object()
    : life_(std::make_shared<const bool>(true)),
      id_(g_next_id.fetch_add(1, std::memory_order_relaxed)) {}

Object::~Object() = default;

}  // namespace p2d
