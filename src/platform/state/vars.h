// The inputs of state actions: variable references of every kind, the target object, events,
// and the values of a kind chosen in the file. Each input is none (not set: it reads as its
// kind's default and a value stored into it goes nowhere), a literal written in the file, or a
// variable of its machine named in the file ({"var": "speed"}), which the machine binds when it
// prepares. The FieldCodec bindings at the end let action types register these members as
// inputs, like component fields.
#pragma once

#include "platform/scene/registry.h"
#include "platform/state/value.h"

#include <string>
#include <type_traits>
#include <utility>

namespace p2d {

class SceneObject;

// The longest text that a state action stores into an input, a variable or a literal: a longer
// one is not stored (the input keeps its value) and the action's machine logs one error naming
// itself, the action and the state (StateAction::report_limit). A flow that formats a text into
// the variable it reads (FormatText "{0}{0}") would otherwise double it every frame.
inline constexpr std::size_t kMaxMachineTextBytes = std::size_t{1} << 20;  // 1 MiB

// A variable of a state machine: its name, its kind and its current value.
struct Variable {
  std::string name;
  FieldType type;
  Value value;
};

class VarBase {
 public:
  enum class Mode {
    None,      // not set
    Literal,   // a value written with the action
    Variable,  // a variable of the machine, by name
    Owner      // TargetRef only: the machine's owner
  };

  Mode mode() const { return mode_; }
  bool is_none() const { return mode_ == Mode::None; }
  bool uses_variable() const { return mode_ == Mode::Variable; }
  const std::string& variable_name() const { return name_; }
  // The kind of value the input holds (AnyVar: its literal's or its variable's).
  const FieldType& type() const { return type_; }
  // Whether the kind is chosen in the file (AnyVar).
  bool any_kind() const { return any_kind_; }

  void set_none();
  // A variable of the machine; it reads and writes the variable once the machine binds it.
  void use_variable(std::string name);
  // The variable read and written, or nullptr (none, a literal, or unbound).
  Variable* bound() const { return slot_; }
  // Binds to `v` when its kind fits the input's (the machine's work); false otherwise, and the
  // input then reads as none.
  bool bind(Variable* v);

 protected:
  // The value read: the literal, the bound variable's value, or nullptr for none and for a
  // variable that is not bound.
  const Value* current() const;
  // Stores `v`: into the literal, or into the bound variable; nowhere for none. False when it
  // went nowhere, `v` is not of the input's kind, or it is a text beyond kMaxMachineTextBytes.
  bool write(const Value& v);
  void set_literal_value(Value v);

  // What a read needs first (the mode and the bound variable) together, before the rest.
  Mode mode_ = Mode::None;
  bool any_kind_ = false;
  bool takes_owner_ = false;  // TargetRef
  Variable* slot_ = nullptr;
  Value literal_;
  std::string name_;
  FieldType type_;

  friend FieldValue var_ref_to_field(const VarBase& v);
  friend bool var_ref_from_field(const FieldValue& f, VarBase& out);
};

// An input of one kind: FloatVar, IntVar, BoolVar, StringVar, Vec2Var, Vec3Var, ColorVar,
// RectVar, QuatVar, CurveVar, MaterialVar, TextureVar.
template <class T>
class Var : public VarBase {
 public:
  Var() { type_ = FieldCodec<T>::type(); }
  Var(T literal) : Var() { set_literal(std::move(literal)); }
  Var& operator=(T literal) {
    set_literal(std::move(literal));
    return *this;
  }
  void set_literal(T v) { set_literal_value(Value(std::move(v))); }

  // The current value; none (and an unbound variable) reads as T's default: 0, false, empty.
  // Inline, and straight from the literal or the bound variable: actions read their inputs
  // every frame.
  const T& get() const {
    const Value* v = mode_ == Mode::Literal                      ? &literal_
                     : mode_ == Mode::Variable && slot_ != nullptr ? &slot_->value
                                                                   : nullptr;
    if (v != nullptr) {
      if (const T* p = v->get_if<T>()) return *p;
    }
    static const T kNone{};
    return kNone;
  }
  // Stores a value: into the variable or the literal; nowhere for none. Where the value there
  // already is a T (the input's kind holds nothing else), it is replaced in place; a text beyond
  // kMaxMachineTextBytes goes to write, which refuses it and says so.
  void set(const T& v) {
    if constexpr (std::is_same_v<T, std::string>) {
      if (v.size() > kMaxMachineTextBytes) {
        write(Value(v));
        return;
      }
    }
    Value* to = mode_ == Mode::Literal                      ? &literal_
                : mode_ == Mode::Variable && slot_ != nullptr ? &slot_->value
                                                              : nullptr;
    if (to != nullptr) {
      if (T* p = to->get_if<T>()) {
        *p = v;
        return;
      }
    }
    write(Value(v));
  }
};

using FloatVar = Var<float>;
using IntVar = Var<int>;
using BoolVar = Var<bool>;
using StringVar = Var<std::string>;
using Vec2Var = Var<Vec2>;
using Vec3Var = Var<Vec3>;
using ColorVar = Var<Color>;
using RectVar = Var<Rect>;
using QuatVar = Var<Quat>;
using CurveVar = Var<Curve>;
using MaterialVar = Var<std::shared_ptr<SurfaceMaterial>>;
using TextureVar = Var<std::shared_ptr<const Texture>>;

// A scene object input; a destroyed object reads as none.
class SceneObjectVar : public VarBase {
 public:
  SceneObjectVar() { type_ = FieldType{FieldKind::ObjectRef}; }
  void set_literal(SceneObject* o);
  SceneObject* get() const;
  void set(SceneObject* o);
};

// The scene object an action works on: the machine's owner, a scene-object variable, or an
// object named in the file (a path). Resolving gives the object, or nullptr for none, for a
// destroyed object and for an empty variable.
class TargetRef : public VarBase {
 public:
  TargetRef() {
    type_ = FieldType{FieldKind::ObjectRef};
    takes_owner_ = true;
  }
  void set_owner();
  void set_literal(SceneObject* o);
  bool names_owner() const { return mode_ == Mode::Owner; }
  SceneObject* resolve(SceneObject& owner) const;
};

// A value of a kind chosen in the file, with its kind.
struct AnyValue {
  FieldType type;  // FieldKind::None: none, of no kind
  Value value;
};

// A variable of any kind (its kind is chosen in the file), or a literal of a chosen kind.
class AnyVar : public VarBase {
 public:
  AnyVar() { any_kind_ = true; }
  void set_literal(AnyValue v);
  // The kind of the current value: the literal's or the variable's; None for none and for a
  // variable that is not bound (it reads as none).
  FieldKind kind() const { return reads_none() ? FieldKind::None : type_.kind; }
  // The current value, as an untyped value; none reads as an empty value.
  const Value& value() const;
  AnyValue get() const { return {reads_none() ? FieldType{} : type_, value()}; }
  // Stores a value of the input's kind; false (and nothing stored) for another kind or none.
  bool set(const Value& v) { return write(v); }

 private:
  bool reads_none() const { return current() == nullptr; }
};

// An event an action sends to its own machine; an unset event (empty name) does nothing.
struct StateEvent {
  std::string name;
  StateEvent() = default;
  StateEvent(std::string n) : name(std::move(n)) {}
  StateEvent(const char* n) : name(n) {}
  bool is_set() const { return !name.empty(); }
  bool operator==(const StateEvent&) const = default;
};

// [SECTION] Scene file bindings
FieldValue var_ref_to_field(const VarBase& v);
bool var_ref_from_field(const FieldValue& f, VarBase& out);
FieldValue any_value_to_field(const AnyValue& v);
bool any_value_from_field(const FieldValue& f, AnyValue& out);

template <class V>
struct VarRefCodec {
  static FieldType type() {
    FieldType t{FieldKind::VarRef};
    const V probe;
    if (!probe.any_kind()) t.element = std::make_shared<const FieldType>(probe.type());
    return t;
  }
  static FieldValue to(const V& v) { return var_ref_to_field(v); }
  static bool from(const FieldValue& f, V& out) { return var_ref_from_field(f, out); }
};

template <class T>
struct FieldCodec<Var<T>> : VarRefCodec<Var<T>> {};
template <>
struct FieldCodec<SceneObjectVar> : VarRefCodec<SceneObjectVar> {};
template <>
struct FieldCodec<AnyVar> : VarRefCodec<AnyVar> {};

template <>
struct FieldCodec<TargetRef> {
  static FieldType type() { return FieldType{FieldKind::Target}; }
  static FieldValue to(const TargetRef& v) { return var_ref_to_field(v); }
  static bool from(const FieldValue& f, TargetRef& out) { return var_ref_from_field(f, out); }
};

template <>
struct FieldCodec<StateEvent> {
  static FieldType type() { return FieldType{FieldKind::Event}; }
  static FieldValue to(const StateEvent& e) {
    return e.is_set() ? FieldValue(e.name) : FieldValue();
  }
  static bool from(const FieldValue& f, StateEvent& out) {
    if (f.empty()) {
      out.name.clear();
      return true;
    }
    if (const auto* s = f.get_if<std::string>()) {
      out.name = *s;
      return true;
    }
    return false;
  }
};

template <>
struct FieldCodec<AnyValue> {
  static FieldType type() { return FieldType{FieldKind::AnyValue}; }
  static FieldValue to(const AnyValue& v) { return any_value_to_field(v); }
  static bool from(const FieldValue& f, AnyValue& out) { return any_value_from_field(f, out); }
};

}  // namespace p2d
