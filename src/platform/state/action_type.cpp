/*
 * Makes actions already reset; a type with no create function gives nullptr.
 */
#include "platform/state/action_type.h"

namespace p2d {

std::unique_ptr<StateAction> ActionTypeInfo::create_reset() const {
  if (!create) return nullptr;
  std::unique_ptr<StateAction> a = create();
  a->reset();
  return a;
}

}  // namespace p2d
