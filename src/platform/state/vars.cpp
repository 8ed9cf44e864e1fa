/*
 * Implements the inputs of state actions, which hold nothing, a literal, a machine variable or,
 * for a TargetRef, the owner. Choosing a variable only records its name; bind must then supply the
 * Variable before reads and writes reach it. current is the common way to read and write the
 * common way to store, with a type check. Every change of mode drops the bound slot, so no input
 * goes on using a variable it no longer names. The functions at the end carry inputs and typed
 * values to and from scene file data.
 */
#include "platform/state/vars.h"

#include "platform/core/text.h"
#include "platform/scene/scene_object.h"
#include "platform/state/state_action.h"
#include "platform/state/state_data.h"

namespace p2d {

// An input of any kind also forgets its type, while one of a fixed kind keeps it, because later
// binds and writes are checked against it.
void VarBase::set_none() {
  mode_ = Mode::None;
  name_.clear();
  literal_ = Value();
  slot_ = nullptr;
  if (any_kind_) type_ = FieldType{};
}

void VarBase::use_variable(std::string name) {
  mode_ = Mode::Variable;
  name_ = std::move(name);
  literal_ = Value();
  slot_ = nullptr;
}

// False also comes back for an input that names no variable, so it is not by itself a sign of a
// mismatch. The slot is a borrowed pointer: bind again before use if the variable is replaced.
bool VarBase::bind(Variable* v) {
  // Cleared first, so a failed bind leaves the input unbound instead of on its former variable.
  slot_ = nullptr;
  if (mode_ != Mode::Variable || v == nullptr) return false;
  if (any_kind_) {
    type_ = v->type;
  } else if (!same_variable_type(type_, v->type)) {
    return false;
  }
  slot_ = v;
  return true;
}

// Points at the live value, not a copy: a later write to the variable shows through it. An owner
// input gives nullptr here, as does an unbound one.
const Value* VarBase::current() const {
  switch (mode_) {
    case Mode::Literal:
      return &literal_;
    case Mode::Variable:
      return slot_ ? &slot_->value : nullptr;
    default:
      return nullptr;
  }
}

// The size test comes before the type test and looks at a text itself, not at texts inside a list.
// A text of exactly kMaxMachineTextBytes passes.
bool VarBase::write(const Value& v) {
  if (const std::string* text = v.get_if<std::string>();
      text != nullptr && text->size() > kMaxMachineTextBytes && mode_ != Mode::None) {
    // Only the report needs a running action; the text is refused either way.
    if (StateAction* a = running_action()) {
      a->report_limit("made a text longer than " + std::to_string(kMaxMachineTextBytes) +
                      " bytes for " +
                      (mode_ == Mode::Variable ? "the variable " + in_quotes(name_)
                                               : std::string("a literal input")) +
                      "; it is not stored, and the input keeps its value");
    }
    return false;
  }
  switch (mode_) {
    case Mode::Literal:
      if (!holds_type(v, type_)) return false;
      literal_ = v;
      return true;
    case Mode::Variable:
      // The variable's own type decides, not the input's. The value lands in the variable, so
      // every input bound to it reads the new one.
      if (slot_ == nullptr || !holds_type(v, slot_->type)) return false;
      slot_->value = v;
      return true;
    default:
      return false;  // none: the value goes nowhere
  }
}

// Stores without a type check, so callers with unchecked data test it first, as var_ref_from_field
// does.
void VarBase::set_literal_value(Value v) {
  mode_ = Mode::Literal;
  name_.clear();
  slot_ = nullptr;
  literal_ = std::move(v);
}

void SceneObjectVar::set_literal(SceneObject* o) { set_literal_value(Value::object(o)); }
SceneObject* SceneObjectVar::get() const {
  const Value* v = current();
  return v ? v->scene_object() : nullptr;
}
void SceneObjectVar::set(SceneObject* o) { write(Value::object(o)); }

void TargetRef::set_owner() {
  mode_ = Mode::Owner;
  name_.clear();
  literal_ = Value();
  slot_ = nullptr;
}
void TargetRef::set_literal(SceneObject* o) { set_literal_value(Value::object(o)); }
SceneObject* TargetRef::resolve(SceneObject& owner) const {
  // The owner has to be handled before current, which knows no value for this mode.
  if (mode_ == Mode::Owner) return owner.is_alive() ? &owner : nullptr;
  const Value* v = current();
  return v ? v->scene_object() : nullptr;
}

void AnyVar::set_literal(AnyValue v) {
  type_ = v.type;
  if (v.type.kind == FieldKind::None) {
    set_none();
    return;
  }
  set_literal_value(std::move(v.value));
}

const Value& AnyVar::value() const {
  // Gives the reference something lasting to point at when there is no value.
  static const Value kNone;
  const Value* v = current();
  return v ? *v : kNone;
}

FieldValue var_ref_to_field(const VarBase& v) {
  auto data = std::make_shared<VarRefData>();
  data->mode = v.mode_;
  data->variable = v.name_;
  data->type = v.type_;
  // A variable input saves its name and type but not the variable's present value.
  if (v.mode_ == VarBase::Mode::Literal) data->literal = to_field_value(v.literal_);
  return FieldValue(std::shared_ptr<const StructuredValue>(std::move(data)));
}

bool var_ref_from_field(const FieldValue& f, VarBase& out) {
  if (f.empty()) {
    out.set_none();
    return true;
  }
  const auto* p = f.get_if<std::shared_ptr<const StructuredValue>>();
  const auto* data = p && *p ? dynamic_cast<const VarRefData*>(p->get()) : nullptr;
  if (data == nullptr) return false;
  switch (data->mode) {
    case VarBase::Mode::None:
      out.set_none();
      return true;
    case VarBase::Mode::Owner:
      // Refused before out is changed.
      if (!out.takes_owner_) return false;
      // Clears name, literal and slot; the mode is set afterwards because set_none resets it.
      out.set_none();
      out.mode_ = VarBase::Mode::Owner;
      return true;
    case VarBase::Mode::Variable:
      out.use_variable(data->variable);
      // Must follow use_variable, which leaves the type alone, so the kind is known even before
      // bind.
      if (out.any_kind_) out.type_ = data->type;
      return true;
    case VarBase::Mode::Literal: {
      Value v = to_value(data->literal);
      const FieldType& type = out.any_kind_ ? data->type : out.type_;
      // Checked before out is touched, so a misfit such as an int for a Float input leaves the old
      // setting whole.
      if (!holds_type(v, type)) return false;
      if (out.any_kind_) out.type_ = data->type;
      out.set_literal_value(std::move(v));
      return true;
    }
  }
  return false;
}

FieldValue any_value_to_field(const AnyValue& v) {
  auto data = std::make_shared<AnyValueData>();
  data->type = v.type;
  data->value = to_field_value(v.value);
  return FieldValue(std::shared_ptr<const StructuredValue>(std::move(data)));
}

bool any_value_from_field(const FieldValue& f, AnyValue& out) {
  if (f.empty()) {
    out = AnyValue{};
    return true;
  }
  const auto* p = f.get_if<std::shared_ptr<const StructuredValue>>();
  const auto* data = p && *p ? dynamic_cast<const AnyValueData*>(p->get()) : nullptr;
  if (data == nullptr) return false;
  Value v = to_value(data->value);
  // A value without a kind skips the test and is kept as it came. Nothing is written to out until
  // the test has passed.
  if (data->type.kind != FieldKind::None && !holds_type(v, data->type)) return false;
  out.type = data->type;
  out.value = std::move(v);
  return true;
}

}  // namespace p2d
