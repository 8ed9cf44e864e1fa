/*
 * Deep equality for the structured values of state machines, plus the comparing and copying of one
 * action's stored inputs. Each equals first casts the other value to its own type, then compares
 * members by value and lists by position. States reach down into their actions through
 * same_inputs, which, like copy_inputs, walks the input table of the action's type.
 */
#include "platform/state/state_data.h"

#include "platform/scene/registry.h"
#include "platform/state/state_action.h"

namespace p2d {

namespace {

template <class T>
const T* as(const StructuredValue& v) {
  // The pointer form of the cast gives null for another type, so each equals can answer false
  // instead of throwing.
  return dynamic_cast<const T*>(&v);
}

bool same_type(const FieldType& a, const FieldType& b) {
  return a.kind == b.kind && same_variable_type(a, b);
}

}  // namespace

bool VarRefData::equals(const StructuredValue& other) const {
  const auto* o = as<VarRefData>(other);
  // All members count whatever the mode: two references to the same variable still differ if their
  // literals do.
  return o != nullptr && o->mode == mode && o->variable == variable && same_type(o->type, type) &&
         same_value(o->literal, literal);
}

bool AnyValueData::equals(const StructuredValue& other) const {
  const auto* o = as<AnyValueData>(other);
  return o != nullptr && same_type(o->type, type) && same_value(o->value, value);
}

bool VariablesData::equals(const StructuredValue& other) const {
  const auto* o = as<VariablesData>(other);
  // Equal sizes keep the index into the other list in range below. Order matters: variables a, b
  // do not equal b, a.
  if (o == nullptr || o->variables.size() != variables.size()) return false;
  for (std::size_t i = 0; i < variables.size(); ++i) {
    const VariableData& a = variables[i];
    const VariableData& b = o->variables[i];
    if (a.name != b.name || !same_type(a.type, b.type) || !same_value(a.value, b.value)) {
      return false;
    }
  }
  return true;
}

bool TransitionsData::equals(const StructuredValue& other) const {
  const auto* o = as<TransitionsData>(other);
  return o != nullptr && o->transitions == transitions;
}

bool StatesData::equals(const StructuredValue& other) const {
  const auto* o = as<StatesData>(other);
  if (o == nullptr || o->states.size() != states.size()) return false;
  for (std::size_t i = 0; i < states.size(); ++i) {
    const StateData& a = states[i];
    const StateData& b = o->states[i];
    if (a.name != b.name || a.transitions != b.transitions ||
        a.actions.size() != b.actions.size()) {
      return false;
    }
    for (std::size_t k = 0; k < a.actions.size(); ++k) {
      const ActionData& x = a.actions[k];
      const ActionData& y = b.actions[k];
      // Checked before the dereferences below; an action without a type or inputs makes the whole
      // comparison false.
      if (x.type != y.type || x.type == nullptr || !x.inputs || !y.inputs) return false;
      if (!same_inputs(*x.type, *x.inputs, *y.inputs)) return false;
    }
  }
  return true;
}

bool same_inputs(const ActionTypeInfo& type, const StateAction& a, const StateAction& b) {
  for (const InputInfo& in : type.inputs) {
    if (!in.stored || !in.get) continue;
    if (!same_value(in.get(a), in.get(b))) return false;
  }
  return true;
}

void copy_inputs(const ActionTypeInfo& type, const StateAction& from, StateAction& to) {
  for (const InputInfo& in : type.inputs) {
    // An input that lacks a getter or setter is skipped, so `to` keeps the value it already had
    // there.
    if (!in.stored || !in.get || !in.set) continue;
    in.set(to, in.get(from));
  }
}

}  // namespace p2d
