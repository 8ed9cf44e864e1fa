/*
 * Gives the field kinds their names for messages and compares field values by content. The two
 * comparisons call each other: a value can be a list of hook listeners, and a listener can hold an
 * argument that is itself a value. Lists of values recurse in the same way, so nested values are
 * compared all the way down.
 */
#include "platform/scene/field_value.h"

#include <algorithm>
#include <type_traits>

namespace p2d {

// invoke_persistent puts these names into its warnings. The switch has no default, so a compiler
// can warn about a kind left without a name; a number outside the enumeration falls through to the
// last return.
const char* to_string(FieldKind kind) {
  switch (kind) {
    case FieldKind::None:
      return "none";
    case FieldKind::Bool:
      return "bool";
    case FieldKind::Int:
      return "int";
    case FieldKind::Float:
      return "float";
    case FieldKind::String:
      return "string";
    case FieldKind::Vec2:
      return "Vec2";
    case FieldKind::Vec3:
      return "Vec3";
    case FieldKind::Color:
      return "colour";
    case FieldKind::Rect:
      return "rectangle";
    case FieldKind::LayerMask:
      return "layer mask";
    case FieldKind::Quat:
      return "quaternion";
    case FieldKind::Enum:
      return "enumeration";
    case FieldKind::ObjectRef:
      return "object reference";
    case FieldKind::ComponentRef:
      return "component reference";
    case FieldKind::MaterialRef:
      return "physics material";
    case FieldKind::Collision:
      return "collision record";
    case FieldKind::Hook:
      return "hook";
    case FieldKind::List:
      return "list";
    case FieldKind::Layer:
      return "layer";
    case FieldKind::LayerNames:
      return "layer names";
    case FieldKind::EulerDegrees:
      return "Euler degrees";
    case FieldKind::Scale:
      return "scale";
    case FieldKind::UInt64:
      return "whole number";
    case FieldKind::Arguments:
      return "arguments";
    case FieldKind::Curve:
      return "curve";
    case FieldKind::Texture:
      return "texture";
    case FieldKind::EngineObject:
      return "engine object";
    case FieldKind::AnyValue:
      return "value of any kind";
    case FieldKind::VarRef:
      return "variable reference";
    case FieldKind::Target:
      return "target object";
    case FieldKind::Event:
      return "event";
    case FieldKind::Variables:
      return "variables";
    case FieldKind::States:
      return "states";
    case FieldKind::Transitions:
      return "transitions";
    case FieldKind::StateName:
      return "state name";
  }
  return "none";
}

namespace {

// Targets are compared by identity, so two objects that look alike still make different listeners.
bool same_listener(const HookListenerDesc& a, const HookListenerDesc& b) {
  if (a.target.get() != b.target.get() || a.component_type != b.component_type ||
      a.operation != b.operation || a.has_argument != b.has_argument) {
    return false;
  }
  // has_argument is already known to be equal here, so testing one side is enough before both
  // arguments are dereferenced. A listener marked as having an argument must therefore hold one.
  return !a.has_argument || same_value(*a.argument, *b.argument);
}

}  // namespace

bool same_value(const FieldValue& a, const FieldValue& b) {
  // Values held as different alternatives are unequal, with no conversion between number types.
  // The std::get below relies on this test, as it throws when the alternative differs.
  if (a.v.index() != b.v.index()) return false;
  return std::visit(
      [&](const auto& x) -> bool {
        using T = std::decay_t<decltype(x)>;
        const T& y = std::get<T>(b.v);
        if constexpr (std::is_same_v<T, std::vector<HookListenerDesc>>) {
          // Given both ends, std::equal also compares the lengths. Order counts: the same
          // listeners in another order make a different value, as they would run in another order.
          return std::equal(x.begin(), x.end(), y.begin(), y.end(), same_listener);
        } else if constexpr (std::is_same_v<T, std::vector<FieldValue>>) {
          return std::equal(x.begin(), x.end(), y.begin(), y.end(), same_value);
        } else if constexpr (std::is_same_v<T, std::monostate>) {
          return true;
        } else if constexpr (std::is_same_v<T, std::shared_ptr<const StructuredValue>>) {
          // Two structured values are compared by content, not by address. When either is null
          // they are equal only if both are.
          return x && y ? x->equals(*y) : x == y;
        } else {
          return x == y;
        }
      },
      a.v);
}

}  // namespace p2d
