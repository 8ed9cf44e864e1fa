// The registry of component types: for each type its name, editor menu path, required
// companions, designer fields (type, range, tooltip, header, gaps, hidden, stored or working
// state) and public operations. The scene loader and writer, hook wiring, button clicks and the
// player's `components` and `schema` commands all read this one registry. Types are registered in
// one explicit list per library (register_engine_types for the engine layer), never through
// static initialisers.
#pragma once

#include "platform/core/object.h"
#include "platform/scene/component.h"
#include "platform/scene/event_hook.h"
#include "platform/scene/field_info.h"
#include "platform/scene/field_value.h"

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <typeindex>
#include <utility>
#include <vector>

namespace p2d {

class Component;
class Collider2D;
class StateAction;
class VarBase;
struct Texture;

using FieldInfo = FieldOf<Component>;
// The designer inputs of a state action, in the same form as a component's fields.
using InputInfo = FieldOf<StateAction>;

struct OperationInfo {
  std::string name;
  bool is_public = true;
  std::optional<FieldType> argument;
  // Calls the operation. With an argument type, `arg` must hold a value of it; returns false
  // when it does not (the call is then skipped).
  std::function<bool(Component&, const FieldValue* arg)> invoke;
};

class TypeInfo {
 public:
  std::string name;
  std::string menu_path;
  std::string summary;
  std::type_index cpp_type = typeid(void);
  std::string base_name;  // registered base type, or empty (filled by Registry::finish)
  bool is_abstract = false;
  bool runs_in_editor = false;
  // Whether the type overrides any trigger or collision call point. The physics skips building
  // collision records for objects whose components do not (most bodies, every frame).
  bool receives_contacts = true;
  // Whether it overrides a stay call point (trigger or collision): the physics visits a pair
  // that touches on from step to step only while one of its objects has such a component.
  bool receives_stays = true;
  // Whether the type overrides the fixed step, the rendered frame, the late frame.
  bool calls_fixed_step = true;
  bool calls_frame = true;
  bool calls_late_frame = true;
  std::vector<std::string> required;  // companion type names, added first (Registry::finish)
  // The C++ types named by base<>() and requires_component<>(), resolved to names by finish()
  // whatever the order in which the types were registered.
  std::optional<std::type_index> base_type;
  std::vector<std::type_index> required_types;
  std::vector<FieldInfo> fields;
  // The hook fields of the type and of its bases (Registry::finish).
  std::vector<const FieldInfo*> hook_fields;
  std::vector<OperationInfo> operations;
  std::function<std::unique_ptr<Component>()> create;
  std::function<bool(const Component&)> is_instance;

  const FieldInfo* field(std::string_view field_name) const;
  const OperationInfo* operation(std::string_view op_name) const;
};

// A state action type: its name, where the editor lists it, its inputs and how to make one. The
// state machines read it to build actions from scene files, and the tools to list and describe it.
class ActionTypeInfo {
 public:
  std::string name;
  std::string menu_path;
  std::string summary;
  std::type_index cpp_type = typeid(void);
  std::vector<InputInfo> inputs;
  // A new action as constructed: inputs and working state at their construction values.
  std::function<std::unique_ptr<StateAction>()> create;
  // Each reaches the variable references of one input of an action of this type (one, or each
  // item of a list), so that the machine binds them to its variables.
  std::vector<std::function<void(StateAction&, const std::function<void(VarBase&)>&)>> var_inputs;

  const InputInfo* input(std::string_view input_name) const;
  // A new action with the editor's reset applied: its inputs hold the designer defaults.
  std::unique_ptr<StateAction> create_reset() const;
};

template <class T>
class TypeBuilder;
template <class T>
class ActionTypeBuilder;

class Registry {
 public:
  template <class T>
  TypeBuilder<T> add(std::string name);
  // A state action type (platform/state/action_type.h defines it).
  template <class T>
  ActionTypeBuilder<T> add_action(std::string name);
  // Resolves the bases and companions that types name by C++ type. Throws RegistryError, naming
  // every type whose base or companion is not registered, and every name registered twice. Call
  // it once every type is added; lookups before it see no bases and no companions.
  void finish();

  const TypeInfo* find(std::string_view name) const;
  const TypeInfo* find(std::type_index type) const;
  template <class T>
  const TypeInfo* find() const {
    return find(std::type_index(typeid(T)));
  }
  // The type of a live component: the most derived registered type.
  const TypeInfo* type_of(const Component& c) const;
  // Fields of the type and of its registered bases, base fields first.
  std::vector<const FieldInfo*> all_fields(const TypeInfo& type) const;
  const OperationInfo* find_operation(const TypeInfo& type, std::string_view op) const;
  const std::vector<std::unique_ptr<TypeInfo>>& types() const { return types_; }
  // The registered name closest to `name` (for "did you mean" messages), or empty.
  std::string nearest_name(std::string_view name) const;
  // Registered name of a C++ component type, or empty.
  std::string name_of(const std::type_info& t) const;

  const ActionTypeInfo* find_action(std::string_view name) const;
  const ActionTypeInfo* find_action(std::type_index type) const;
  const std::vector<std::unique_ptr<ActionTypeInfo>>& action_types() const { return action_types_; }

 private:
  template <class T>
  friend class ActionTypeBuilder;
  std::vector<std::unique_ptr<TypeInfo>> types_;
  std::vector<std::unique_ptr<ActionTypeInfo>> action_types_;
};

// A registry that cannot be finished: a programming error in the lists of types, reported at
// start-up rather than as a type silently missing its base or its companions.
class RegistryError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// The engine layer's own component types and state actions (camera, rigid body, colliders, joint,
// renderers, state machines), each part's own list in turn. Defined at the top of the layer
// (platform/engine_types.cpp), which knows every part.
void register_engine_types(Registry& registry);
// A registry with the engine's types, built on first use.
const Registry& engine_registry();

// [SECTION] Conversions between C++ field types and FieldValue.
#define P2D_PLAIN_CODEC(CppType, Kind)                               \
  template <>                                                        \
  struct FieldCodec<CppType> {                                       \
    static FieldType type() { return FieldType{FieldKind::Kind}; }   \
    static FieldValue to(const CppType& v) { return FieldValue(v); } \
    static bool from(const FieldValue& f, CppType& out) {            \
      if (auto* p = f.get_if<CppType>()) {                           \
        out = *p;                                                    \
        return true;                                                 \
      }                                                              \
      return false;                                                  \
    }                                                                \
  };
P2D_PLAIN_CODEC(bool, Bool)
P2D_PLAIN_CODEC(std::string, String)
P2D_PLAIN_CODEC(Vec2, Vec2)
P2D_PLAIN_CODEC(Vec3, Vec3)
P2D_PLAIN_CODEC(Color, Color)
P2D_PLAIN_CODEC(Rect, Rect)
P2D_PLAIN_CODEC(LayerMask, LayerMask)
P2D_PLAIN_CODEC(Quat, Quat)
P2D_PLAIN_CODEC(std::uint64_t, UInt64)
P2D_PLAIN_CODEC(Curve, Curve)
#undef P2D_PLAIN_CODEC

template <>
struct FieldCodec<int> {
  static FieldType type() { return FieldType{FieldKind::Int}; }
  static FieldValue to(const int& v) { return FieldValue(v); }
  static bool from(const FieldValue& f, int& out) {
    if (auto* p = f.get_if<int>()) {
      out = *p;
      return true;
    }
    return false;
  }
};

template <>
struct FieldCodec<float> {
  static FieldType type() { return FieldType{FieldKind::Float}; }
  static FieldValue to(const float& v) { return FieldValue(v); }
  static bool from(const FieldValue& f, float& out) {
    if (auto* p = f.get_if<float>()) {
      out = *p;
      return true;
    }
    if (auto* i = f.get_if<int>()) {
      out = static_cast<float>(*i);
      return true;
    }
    return false;
  }
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static FieldType type() { return FieldType{FieldKind::Enum}; }
  static FieldValue to(const E& v) { return FieldValue(static_cast<int>(v)); }
  static bool from(const FieldValue& f, E& out) {
    if (auto* p = f.get_if<int>()) {
      out = static_cast<E>(*p);
      return true;
    }
    return false;
  }
};

template <>
struct FieldCodec<Ref<SceneObject>> {
  static FieldType type() { return FieldType{FieldKind::ObjectRef}; }
  static FieldValue to(const Ref<SceneObject>& v) { return FieldValue(v.get()); }
  static bool from(const FieldValue& f, Ref<SceneObject>& out);
};

template <class C>
struct FieldCodec<Ref<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> {
  static FieldType type() {
    FieldType t{FieldKind::ComponentRef};
    t.component_type = &typeid(C);
    return t;
  }
  static FieldValue to(const Ref<C>& v) { return FieldValue(static_cast<Component*>(v.get())); }
  static bool from(const FieldValue& f, Ref<C>& out) {
    if (f.empty()) {
      out.reset();
      return true;
    }
    auto* p = f.get_if<Component*>();
    if (p == nullptr) return false;
    if (*p == nullptr) {
      out.reset();
      return true;
    }
    C* c = dynamic_cast<C*>(*p);
    if (c == nullptr) return false;
    out.reset(c);
    return true;
  }
};

template <>
struct FieldCodec<std::shared_ptr<SurfaceMaterial>> {
  static FieldType type() { return FieldType{FieldKind::MaterialRef}; }
  static FieldValue to(const std::shared_ptr<SurfaceMaterial>& v) { return FieldValue(v); }
  static bool from(const FieldValue& f, std::shared_ptr<SurfaceMaterial>& out) {
    if (f.empty()) {
      out.reset();
      return true;
    }
    if (auto* p = f.get_if<std::shared_ptr<SurfaceMaterial>>()) {
      out = *p;
      return true;
    }
    return false;
  }
};

template <>
struct FieldCodec<std::shared_ptr<const Texture>> {
  static FieldType type() { return FieldType{FieldKind::Texture}; }
  static FieldValue to(const std::shared_ptr<const Texture>& v) { return FieldValue(v); }
  static bool from(const FieldValue& f, std::shared_ptr<const Texture>& out) {
    if (f.empty()) {
      out.reset();
      return true;
    }
    if (auto* p = f.get_if<std::shared_ptr<const Texture>>()) {
      out = *p;
      return true;
    }
    return false;
  }
};

template <class H>
struct FieldCodec<H, std::enable_if_t<std::is_base_of_v<EventHookBase, H>>> {
  static FieldType type() {
    FieldType t{FieldKind::Hook};
    t.hook_name = "EventHook";
    return t;
  }
  static FieldValue to(const H& h) { return FieldValue(h.listeners()); }
  static bool from(const FieldValue& f, H& out) {
    if (auto* p = f.get_if<std::vector<HookListenerDesc>>()) {
      out.set_listeners(*p);
      return true;
    }
    return false;
  }
};

template <class E>
struct FieldCodec<std::vector<E>> {
  static FieldType type() {
    FieldType t{FieldKind::List};
    t.element = std::make_shared<const FieldType>(FieldCodec<E>::type());
    return t;
  }
  static FieldValue to(const std::vector<E>& v) {
    std::vector<FieldValue> out;
    out.reserve(v.size());
    for (const E& e : v) out.push_back(FieldCodec<E>::to(e));
    return FieldValue(std::move(out));
  }
  static bool from(const FieldValue& f, std::vector<E>& out) {
    auto* p = f.get_if<std::vector<FieldValue>>();
    if (p == nullptr) return false;
    std::vector<E> tmp(p->size());
    for (std::size_t i = 0; i < p->size(); ++i) {
      if (!FieldCodec<E>::from((*p)[i], tmp[i])) return false;
    }
    out = std::move(tmp);
    return true;
  }
};

// Operation arguments: plain values by value or const reference, components by pointer or
// reference, and the collision record.
template <class A>
struct ArgCodec {
  using D = std::remove_cvref_t<A>;
  static FieldType type() {
    if constexpr (std::is_pointer_v<D> && std::is_base_of_v<Component, std::remove_pointer_t<D>>) {
      return FieldCodec<Ref<std::remove_pointer_t<D>>>::type();
    } else if constexpr (std::is_base_of_v<Component, D>) {
      return FieldCodec<Ref<D>>::type();
    } else if constexpr (std::is_same_v<D, Collision2D>) {
      return FieldType{FieldKind::Collision};
    } else {
      return FieldCodec<D>::type();
    }
  }
  template <class Fn>
  static bool call(const FieldValue& f, Fn&& fn) {
    if constexpr (std::is_pointer_v<D> && std::is_base_of_v<Component, std::remove_pointer_t<D>>) {
      using C = std::remove_pointer_t<D>;
      auto* p = f.get_if<Component*>();
      if (p == nullptr) return false;
      C* c = *p ? dynamic_cast<C*>(*p) : nullptr;
      if (*p != nullptr && c == nullptr) return false;
      fn(c);
      return true;
    } else if constexpr (std::is_base_of_v<Component, D>) {
      auto* p = f.get_if<Component*>();
      if (p == nullptr || *p == nullptr) return false;
      D* c = dynamic_cast<D*>(*p);
      if (c == nullptr) return false;
      fn(*c);
      return true;
    } else if constexpr (std::is_same_v<D, Collision2D>) {
      auto* p = f.get_if<const Collision2D*>();
      if (p == nullptr || *p == nullptr) return false;
      fn(**p);
      return true;
    } else {
      D v{};
      if (!FieldCodec<D>::from(f, v)) return false;
      fn(v);
      return true;
    }
  }
};

template <class T>
class TypeBuilder : public FieldListBuilder<TypeBuilder<T>, T, Component> {
 public:
  explicit TypeBuilder(TypeInfo& t)
      : FieldListBuilder<TypeBuilder<T>, T, Component>(t.fields), type_(&t) {}

  TypeBuilder& menu(std::string path) {
    type_->menu_path = std::move(path);
    return *this;
  }
  TypeBuilder& summary(std::string text) {
    type_->summary = std::move(text);
    return *this;
  }
  TypeBuilder& runs_in_editor() {
    type_->runs_in_editor = true;
    return *this;
  }
  // A companion added before the component; it may be registered before or after this type.
  template <class Companion>
  TypeBuilder& requires_component() {
    type_->required_types.emplace_back(typeid(Companion));
    return *this;
  }
  template <class Base>
  TypeBuilder& base() {
    type_->base_type = std::type_index(typeid(Base));
    return *this;
  }

  // An operation without argument, or with one; the result, if any, is not used by tools.
  template <class R>
  TypeBuilder& operation(std::string name, R (T::*fn)(), bool is_public = true) {
    OperationInfo op;
    op.name = std::move(name);
    op.is_public = is_public;
    op.invoke = [fn](Component& c, const FieldValue*) {
      (static_cast<T&>(c).*fn)();
      return true;
    };
    type_->operations.push_back(std::move(op));
    return *this;
  }
  template <class R, class A>
  TypeBuilder& operation(std::string name, R (T::*fn)(A), bool is_public = true) {
    OperationInfo op;
    op.name = std::move(name);
    op.is_public = is_public;
    op.argument = ArgCodec<A>::type();
    op.invoke = [fn](Component& c, const FieldValue* arg) {
      if (arg == nullptr) return false;
      return ArgCodec<A>::call(*arg, [&](auto&& a) { (static_cast<T&>(c).*fn)(a); });
    };
    type_->operations.push_back(std::move(op));
    return *this;
  }
  // An operation of several plain-value arguments (numbers, vectors, flags, strings), named in
  // `names`: a hook listener gives them as {"name": value, ...}.
  template <class R, class... A>
  requires(sizeof...(A) >= 2) TypeBuilder& operation(std::string name, R (T::*fn)(A...),
                                                     std::vector<std::string> names,
                                                     bool is_public = true) {
    OperationInfo op;
    op.name = std::move(name);
    op.is_public = is_public;
    FieldType args{FieldKind::Arguments};
    auto parts = std::make_shared<std::vector<ArgumentPart>>();
    const FieldType kinds[] = {FieldCodec<std::remove_cvref_t<A>>::type()...};
    for (std::size_t i = 0; i < sizeof...(A); ++i) {
      parts->push_back({i < names.size() ? names[i] : "arg" + std::to_string(i), kinds[i]});
    }
    args.parts = std::move(parts);
    op.argument = std::move(args);
    op.invoke = [fn](Component& c, const FieldValue* arg) {
      const auto* values = arg ? arg->get_if<std::vector<FieldValue>>() : nullptr;
      if (values == nullptr || values->size() != sizeof...(A)) return false;
      return call_with_parts(static_cast<T&>(c), fn, *values, std::index_sequence_for<A...>{});
    };
    type_->operations.push_back(std::move(op));
    return *this;
  }

 private:
  template <class R, class... A, std::size_t... I>
  static bool call_with_parts(T& target, R (T::*fn)(A...), const std::vector<FieldValue>& values,
                              std::index_sequence<I...>) {
    std::tuple<std::remove_cvref_t<A>...> args;
    if (!(FieldCodec<std::remove_cvref_t<A>>::from(values[I], std::get<I>(args)) && ...)) {
      return false;
    }
    (target.*fn)(std::get<I>(args)...);
    return true;
  }

  TypeInfo* type_;
};

// Whether T (or a base between it and Component) overrides a contact call point: the type of
// &T::f names the class that declares f.
template <class T>
constexpr bool overrides_contact_call_points =
    !std::is_same_v<decltype(&T::on_trigger_begin), decltype(&Component::on_trigger_begin)> ||
    !std::is_same_v<decltype(&T::on_trigger_stay), decltype(&Component::on_trigger_stay)> ||
    !std::is_same_v<decltype(&T::on_trigger_end), decltype(&Component::on_trigger_end)> ||
    !std::is_same_v<decltype(&T::on_collision_begin), decltype(&Component::on_collision_begin)> ||
    !std::is_same_v<decltype(&T::on_collision_stay), decltype(&Component::on_collision_stay)> ||
    !std::is_same_v<decltype(&T::on_collision_end), decltype(&Component::on_collision_end)>;
template <class T>
constexpr bool overrides_stay_call_points =
    !std::is_same_v<decltype(&T::on_trigger_stay), decltype(&Component::on_trigger_stay)> ||
    !std::is_same_v<decltype(&T::on_collision_stay), decltype(&Component::on_collision_stay)>;

template <class T>
TypeBuilder<T> Registry::add(std::string name) {
  auto t = std::make_unique<TypeInfo>();
  t->name = std::move(name);
  t->cpp_type = std::type_index(typeid(T));
  t->is_abstract = std::is_abstract_v<T>;
  t->receives_contacts = overrides_contact_call_points<T>;
  t->receives_stays = overrides_stay_call_points<T>;
  t->calls_fixed_step =
      !std::is_same_v<decltype(&T::on_fixed_step), decltype(&Component::on_fixed_step)>;
  t->calls_frame = !std::is_same_v<decltype(&T::on_frame), decltype(&Component::on_frame)>;
  t->calls_late_frame =
      !std::is_same_v<decltype(&T::on_late_frame), decltype(&Component::on_late_frame)>;
  if constexpr (!std::is_abstract_v<T>) {
    t->create = [] { return std::unique_ptr<Component>(new T()); };
  }
  t->is_instance = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
  types_.push_back(std::move(t));
  return TypeBuilder<T>(*types_.back());
}

}  // namespace p2d
