// FieldValue: a designer field's value in a form that tools can read and write without knowing
// the component's C++ type (the scene loader and writer, hooks, the components listing).
#pragma once

#include "platform/core/curve.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <variant>
#include <vector>

namespace p2d {

class SceneObject;
class Component;
struct Collision2D;
struct SurfaceMaterial;
struct Texture;

enum class FieldKind {
  None,
  Bool,
  Int,
  Float,
  String,
  Vec2,
  Vec3,
  Color,
  Rect,
  LayerMask,
  Quat,
  Enum,
  ObjectRef,
  ComponentRef,
  MaterialRef,
  Collision,
  Hook,
  List,
  // The keys of scene files that are not component fields:
  Layer,         // int: a layer number 0 to 31, or a layer's name
  LayerNames,    // list of 32: a name (string) per layer the file names, none for the others
  EulerDegrees,  // Vec3: Euler angles in degrees; one number is an angle about z
  Scale,         // Vec3: one number for every axis, [x, y] or [x, y, z]
  UInt64,        // std::uint64_t: a whole number 0 or more (a random seed)
  // The arguments of an operation that takes several, as a hook listener gives them: named
  // values of the kinds in FieldType::parts, held as a list in their order.
  Arguments,
  // Values of state machines:
  Curve,         // Curve: keyframes of time, value and tangents
  Texture,       // std::shared_ptr<const Texture>: an image by its path, or none
  EngineObject,  // SceneObject* or Component*: any engine object, or none
  AnyValue,      // structured: a value of a kind chosen in the file
  VarRef,        // structured: an action input that is none, a literal or a variable; element:
                 // the literal's kind (none: any kind)
  Target,        // structured: the object an action works on (none, owner, variable, path)
  Event,         // std::string: an event's name, or none
  Variables,     // structured: a state machine's variables
  States,        // structured: a state machine's states, their actions and transitions
  Transitions,   // structured: transitions by event name to a state
  StateName      // std::string: the name of one of the machine's states
};

// How many kinds there are: the codec table has one entry for each.
inline constexpr std::size_t kFieldKindCount = static_cast<std::size_t>(FieldKind::StateName) + 1;

// A value of a structured kind (a state machine's variables and states, an action input that
// names a variable): the part of the engine that owns the kind defines its shape; tools pass it
// between the kind's codec and the field, and compare it, through this interface.
class StructuredValue {
 public:
  virtual ~StructuredValue() = default;
  virtual bool equals(const StructuredValue& other) const = 0;
};

const char* to_string(FieldKind kind);

struct ArgumentPart;

struct FieldType {
  FieldType() = default;
  explicit FieldType(FieldKind k) : kind(k) {}
  FieldKind kind = FieldKind::None;
  // ComponentRef: the C++ type referred to (its registered name comes from the registry).
  const std::type_info* component_type = nullptr;
  // Enum: the names of values 0, 1, 2...
  std::vector<std::string> enum_names;
  // List: the element type; Hook: the type of the argument passed to listeners (None: none).
  std::shared_ptr<const FieldType> element;
  // Hook: name of the hook type ("EventHook", "TriggerEvent"...).
  std::string hook_name;
  // List: the exact number of items, or 0 for any number.
  std::size_t count = 0;
  // Arguments: the name and kind of each, in the operation's order.
  std::shared_ptr<const std::vector<ArgumentPart>> parts;
};

struct ArgumentPart {
  std::string name;
  FieldType type;
};

// A listener stored with a scene: on `target`, the first component of type `component_type`,
// the operation `operation`, with `argument` when the listener gives one.
struct HookListenerDesc {
  Ref<SceneObject> target;  // none once the object is destroyed
  std::string component_type;
  std::string operation;
  bool has_argument = false;
  std::shared_ptr<const struct FieldValue> argument;
};

struct FieldValue;
// Whether two values are the same (the writer leaves out fields equal to their defaults).
bool same_value(const FieldValue& a, const FieldValue& b);

struct FieldValue {
  using Variant = std::variant<
      std::monostate, bool, int, float, std::string, p2d::Vec2, p2d::Vec3, p2d::Color, p2d::Rect,
      p2d::LayerMask, p2d::Quat, SceneObject*, Component*, std::shared_ptr<SurfaceMaterial>,
      const Collision2D*, std::vector<HookListenerDesc>, std::vector<FieldValue>, std::uint64_t,
      p2d::Curve, std::shared_ptr<const Texture>, std::shared_ptr<const StructuredValue>>;
  Variant v;

  FieldValue() = default;
  template <class T>
  requires(!std::is_same_v<std::remove_cvref_t<T>, FieldValue> &&
           std::is_constructible_v<Variant, T&&>) FieldValue(T&& x)
      : v(std::forward<T>(x)) {}

  template <class T>
  const T* get_if() const {
    return std::get_if<T>(&v);
  }
  bool empty() const { return std::holds_alternative<std::monostate>(v); }
};

}  // namespace p2d
