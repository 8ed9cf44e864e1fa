/*
 * Makes an action whose inputs hold their reset values and writes those inputs to JSON; a type
 * without a create function, as an abstract one has, gives nullptr and an empty object.
 */
#include "platform/state/action_type.h"

#include "platform/io/value_codecs.h"

namespace p2d {

std::unique_ptr<StateAction> ActionTypeInfo::create_reset() const {
  if (!create) return nullptr;
  std::unique_ptr<StateAction> a = create();
  a->reset();
  return a;
}

nlohmann::ordered_json action_defaults(const Registry& registry, const ActionTypeInfo& type) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  const auto a = type.create_reset();
  if (!a) return out;
  write_fields(field_pointers(type.inputs), *a, static_cast<const StateAction*>(nullptr),
               WriteContext{registry}, out);
  return out;
}

}  // namespace p2d
