/*
 * Compares, names, checks and converts the values that variables and list items hold. One table
 * ties kind names to FieldKinds and serves the look-up in both directions. holds_type decides
 * whether a value fits a type, and default_value gives a starting value that passes that test for
 * every kind in the table. to_value and to_field_value carry values between the scene file form
 * and the kept form, and lists are handled by recursion throughout.
 */
#include "platform/state/value.h"

#include "platform/physics/surface_material.h"
#include "platform/scene/component.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/texture.h"

namespace p2d {

// The pointer is good only for the moment: the Ref is asked again at each call, so callers should
// fetch it anew rather than keep it.
Object* Value::engine_object() const {
  const auto* r = get_if<Ref<Object>>();
  return r ? r->get() : nullptr;
}

// A dynamic_cast of nullptr gives nullptr, so an empty value needs no test of its own.
SceneObject* Value::scene_object() const { return dynamic_cast<SceneObject*>(engine_object()); }

// Nothing is converted: the int 1 and the float 1.0 are different alternatives and so unequal.
// Floats use plain ==, so a NaN is not equal even to itself.
bool same_value(const Value& a, const Value& b) {
  if (a.v.index() != b.v.index()) return false;
  return std::visit(
      [&](const auto& x) -> bool {
        using T = std::decay_t<decltype(x)>;
        // std::get cannot throw here, since both variants were found to hold the same alternative.
        const T& y = std::get<T>(b.v);
        if constexpr (std::is_same_v<T, std::monostate>) {
          return true;
        } else if constexpr (std::is_same_v<T, Value::List>) {
          // The form with both ends also compares lengths, so {1, 2} and {1, 2, 3} differ instead
          // of reading past the shorter list. The recursion covers lists within lists.
          return std::equal(x.begin(), x.end(), y.begin(), y.end(),
                            [](const Value& p, const Value& q) { return same_value(p, q); });
        } else {
          return x == y;  // Ref compares the live targets; shared pointers their identity
        }
      },
      a.v);
}

// Built once, at the first call, and shared by reference afterwards. A kind added here also needs
// its case in holds_type, or no value would ever pass as that kind.
const std::vector<VariableKindName>& variable_kinds() {
  static const std::vector<VariableKindName> kinds = {
      {"float", FieldKind::Float},
      {"int", FieldKind::Int},
      {"bool", FieldKind::Bool},
      {"string", FieldKind::String},
      {"vec2", FieldKind::Vec2},
      {"vec3", FieldKind::Vec3},
      {"color", FieldKind::Color},
      {"rect", FieldKind::Rect},
      {"quat", FieldKind::Quat},
      {"object", FieldKind::ObjectRef},
      {"material", FieldKind::MaterialRef},
      {"texture", FieldKind::Texture},
      {"curve", FieldKind::Curve},
      {"array", FieldKind::List},
      {"enum", FieldKind::Enum},
      {"engine_object", FieldKind::EngineObject},
  };
  return kinds;
}

// The match is exact, case included: "vec2" is found, "Vec2" is not.
std::optional<FieldKind> variable_kind(std::string_view name) {
  for (const auto& k : variable_kinds()) {
    if (name == k.name) return k.kind;
  }
  return std::nullopt;
}

const char* variable_kind_name(FieldKind kind) {
  for (const auto& k : variable_kinds()) {
    if (k.kind == kind) return k.name;
  }
  return "";
}

// An array's item type is spelled by the same function, so an array of arrays of int reads "array
// of array of int", and one with no item type "array of values".
std::string variable_type_text(const FieldType& type) {
  if (type.kind == FieldKind::None) return "none";
  std::string s = variable_kind_name(type.kind);
  // Kinds outside the table still get a readable name this way.
  if (s.empty()) s = to_string(type.kind);
  if (type.kind == FieldKind::List) {
    s += " of " + (type.element ? variable_type_text(*type.element) : std::string("values"));
  }
  if (type.kind == FieldKind::Enum && !type.enum_names.empty()) {
    s += " (";
    for (std::size_t i = 0; i < type.enum_names.size(); ++i) {
      s += (i ? ", " : "") + type.enum_names[i];
    }
    s += ")";
  }
  return s;
}

bool same_variable_type(const FieldType& a, const FieldType& b) {
  if (a.kind != b.kind) return false;
  if (a.kind == FieldKind::List) {
    // An array with open items matches only another open one: it could hold texts where an array
    // of int is wanted.
    if (!a.element || !b.element) return !a.element && !b.element;
    return same_variable_type(*a.element, *b.element);
  }
  // Order counts as well as spelling. A value is kept as an index, so 0 means Low in (Low, High)
  // but High in (High, Low).
  if (a.kind == FieldKind::Enum) return a.enum_names == b.enum_names;
  return true;
}

// Tests the stored alternative without converting: an int 3 is no Float. An enumeration is tested
// as an int only, not against its names.
bool holds_type(const Value& v, const FieldType& type) {
  switch (type.kind) {
    case FieldKind::Float:
      return v.get_if<float>() != nullptr;
    case FieldKind::Int:
    case FieldKind::Enum:
      return v.get_if<int>() != nullptr;
    case FieldKind::Bool:
      return v.get_if<bool>() != nullptr;
    case FieldKind::String:
      return v.get_if<std::string>() != nullptr;
    case FieldKind::Vec2:
      return v.get_if<Vec2>() != nullptr;
    case FieldKind::Vec3:
      return v.get_if<Vec3>() != nullptr;
    case FieldKind::Color:
      return v.get_if<Color>() != nullptr;
    case FieldKind::Rect:
      return v.get_if<Rect>() != nullptr;
    case FieldKind::Quat:
      return v.get_if<Quat>() != nullptr;
    case FieldKind::Curve:
      return v.get_if<Curve>() != nullptr;
    case FieldKind::ObjectRef:
      // A Ref whose target is gone still fits, so destroying an object does not make its
      // variable's value invalid. A Ref to a live component is refused here but fits EngineObject.
      return v.empty() || (v.get_if<Ref<Object>>() != nullptr &&
                           (v.engine_object() == nullptr || v.scene_object() != nullptr));
    case FieldKind::EngineObject:
      return v.empty() || v.get_if<Ref<Object>>() != nullptr;
    case FieldKind::MaterialRef:
      return v.empty() || v.get_if<std::shared_ptr<SurfaceMaterial>>() != nullptr;
    case FieldKind::Texture:
      return v.empty() || v.get_if<std::shared_ptr<const Texture>>() != nullptr;
    case FieldKind::List: {
      const auto* items = v.get_if<Value::List>();
      if (items == nullptr) return false;
      // Without an item type any mixture of items fits. With one, a single wrong item refuses the
      // list, and an empty list passes.
      if (!type.element) return true;
      for (const Value& item : *items) {
        if (!holds_type(item, *type.element)) return false;
      }
      return true;
    }
    default:
      return false;
  }
}

// An enumeration starts at index 0, its first name.
Value default_value(const FieldType& type) {
  switch (type.kind) {
    case FieldKind::Float:
      return Value(0.0f);
    case FieldKind::Int:
    case FieldKind::Enum:
      return Value(0);
    case FieldKind::Bool:
      return Value(false);
    case FieldKind::String:
      return Value(std::string());
    case FieldKind::Vec2:
      return Value(Vec2{});
    case FieldKind::Vec3:
      return Value(Vec3{});
    case FieldKind::Color:
      return Value(Color{});
    case FieldKind::Rect:
      return Value(Rect{});
    case FieldKind::Quat:
      return Value(Quat{});
    case FieldKind::Curve:
      return Value(Curve{});
    case FieldKind::List:
      return Value(Value::List{});
    default:
      return Value();  // engine objects, materials and textures: none
  }
}

Value to_value(const FieldValue& f) {
  return std::visit(
      [](const auto& x) -> Value {
        using T = std::decay_t<decltype(x)>;
        // Pointers are taken first because Value's own constructor refuses them; they have to
        // become a Ref to be kept across frames.
        if constexpr (std::is_same_v<T, SceneObject*> || std::is_same_v<T, Component*>) {
          return Value::object(x);
        } else if constexpr (std::is_same_v<T, std::vector<FieldValue>>) {
          Value::List items;
          items.reserve(x.size());
          for (const FieldValue& e : x) items.push_back(to_value(e));
          // uint64 and LayerMask are named explicitly, so that no implicit conversion to a number
          // can let them in as an int or a float.
          return Value(std::move(items));
        } else if constexpr (std::is_constructible_v<Value::Variant, const T&> &&
                             !std::is_pointer_v<T> && !std::is_same_v<T, std::uint64_t> &&
                             !std::is_same_v<T, LayerMask>) {
          return Value(x);
        } else {
          return Value();  // hooks, collisions, layer masks: not values of a variable
        }
      },
      f.v);
}

// An enumeration comes out as its bare index, since a Value does not know its type; callers that
// need the names must store the type beside it.
FieldValue to_field_value(const Value& v) {
  return std::visit(
      [](const auto& x) -> FieldValue {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, Ref<Object>>) {
          // A destroyed target gives nullptr here, both casts then fail, and the result is empty.
          // Read back by to_value it is an empty Value, which still fits an object variable.
          Object* o = x.get();
          if (auto* so = dynamic_cast<SceneObject*>(o)) return FieldValue(so);
          if (auto* c = dynamic_cast<Component*>(o)) return FieldValue(c);
          return FieldValue();
        } else if constexpr (std::is_same_v<T, Value::List>) {
          std::vector<FieldValue> items;
          items.reserve(x.size());
          for (const Value& e : x) items.push_back(to_field_value(e));
          return FieldValue(std::move(items));
        } else if constexpr (std::is_same_v<T, std::monostate>) {
          return FieldValue();
        } else {
          return FieldValue(x);
        }
      },
      v.v);
}

}  // namespace p2d
