// Values of state machine variables and list items, of every variable kind, and the kinds by the
// names that scene files give them. A Value is safe to keep across frames: engine objects (scene
// objects, components) are held by Ref, so a destroyed one reads as none.
#pragma once

#include "platform/core/curve.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/scene/field_value.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace p2d {

class SceneObject;
class Component;
struct SurfaceMaterial;
struct Texture;

class Value {
 public:
  using List = std::vector<Value>;
  // Enumerations hold their index as an int; scene objects and other engine objects a Ref.
  using Variant = std::variant<std::monostate, bool, int, float, std::string, Vec2, Vec3, Color,
                               Rect, Quat, Curve, Ref<Object>, std::shared_ptr<SurfaceMaterial>,
                               std::shared_ptr<const Texture>, List>;
  Variant v;

  Value() = default;
  template <class T>
  requires(!std::is_same_v<std::remove_cvref_t<T>, Value> &&
           !std::is_pointer_v<std::remove_cvref_t<T>> && std::is_constructible_v<Variant, T&&>)
      Value(T&& x)
      : v(std::forward<T>(x)) {}
  // An engine object (a scene object or a component), or none.
  static Value object(Object* o) { return Value(Ref<Object>(o)); }

  template <class T>
  const T* get_if() const {
    return std::get_if<T>(&v);
  }
  template <class T>
  T* get_if() {
    return std::get_if<T>(&v);
  }
  bool empty() const { return std::holds_alternative<std::monostate>(v); }
  // The engine object held while it lives; nullptr for none, a destroyed one or another kind.
  Object* engine_object() const;
  // The scene object held while it lives; nullptr otherwise (a component included).
  SceneObject* scene_object() const;
};

// Whether two values are equal: numbers, texts, vectors and curves by value; engine objects,
// materials and textures by identity (two none or destroyed objects are equal); lists item by
// item.
bool same_value(const Value& a, const Value& b);

// [SECTION] Kinds
// A variable's kind is a FieldType: its FieldKind, with the item kind of an array (element) and
// the names of an enumeration (enum_names).
struct VariableKindName {
  const char* name;  // as scene files write it: "float", "vec3", "object"...
  FieldKind kind;
};
// Every variable kind, in the order the documentation lists them.
const std::vector<VariableKindName>& variable_kinds();
std::optional<FieldKind> variable_kind(std::string_view name);
// The name of a variable kind, or "" for a FieldKind that is not one.
const char* variable_kind_name(FieldKind kind);
// "float", "array of int", "enum (Low, High)", "none" for people.
std::string variable_type_text(const FieldType& type);
// Whether a value of `b` can stand where `a` is wanted: the same kind, the same item kind for
// arrays and the same names for enumerations.
bool same_variable_type(const FieldType& a, const FieldType& b);
// Whether `v` is a value of `type`: engine objects, materials and textures also when none.
bool holds_type(const Value& v, const FieldType& type);
// The value of a kind before anything is set: 0, false, empty, none.
Value default_value(const FieldType& type);

// [SECTION] Scene file values
// The codecs read and write FieldValues; state machines keep Values.
Value to_value(const FieldValue& f);
FieldValue to_field_value(const Value& v);

}  // namespace p2d
