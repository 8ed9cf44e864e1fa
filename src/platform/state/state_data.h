// The structured values of state machines as the scene format carries them between a kind's
// codec and a field: an input that names a variable, a value of a chosen kind, a machine's
// variables, its states (with their actions and transitions) and its global transitions. They
// hold plain data; the machine builds its running states and actions from them.
#pragma once

#include "platform/scene/field_value.h"
#include "platform/state/vars.h"

#include <memory>
#include <string>
#include <vector>

namespace p2d {

class ActionTypeInfo;
class StateAction;

// A VarRef or Target input.
struct VarRefData final : StructuredValue {
  VarBase::Mode mode = VarBase::Mode::None;
  std::string variable;  // Mode::Variable
  FieldType type;        // the literal's kind, or the variable's
  FieldValue literal;    // Mode::Literal
  bool equals(const StructuredValue& other) const override;
};

// An AnyValue: a value with its kind.
struct AnyValueData final : StructuredValue {
  FieldType type;
  FieldValue value;
  bool equals(const StructuredValue& other) const override;
};

struct VariableData {
  std::string name;
  FieldType type;
  FieldValue value;
};

struct VariablesData final : StructuredValue {
  std::vector<VariableData> variables;
  bool equals(const StructuredValue& other) const override;
};

struct TransitionData {
  std::string event;
  std::string target;  // a state's name
  bool operator==(const TransitionData&) const = default;
};

struct TransitionsData final : StructuredValue {
  std::vector<TransitionData> transitions;
  bool equals(const StructuredValue& other) const override;
};

struct ActionData {
  const ActionTypeInfo* type = nullptr;
  // An action of the type whose stored inputs are the values (its working state is not used).
  std::shared_ptr<const StateAction> inputs;
  std::string source;  // "file:line:column: /json/path", or empty for an action made in code
};

struct StateData {
  std::string name;
  std::vector<ActionData> actions;
  std::vector<TransitionData> transitions;
  std::string source;
};

struct StatesData final : StructuredValue {
  std::vector<StateData> states;
  // Equal when the states, transitions, action types and stored inputs are; sources do not count.
  bool equals(const StructuredValue& other) const override;
};

// Whether two actions of one type hold the same stored inputs.
bool same_inputs(const ActionTypeInfo& type, const StateAction& a, const StateAction& b);
// Copies the stored inputs of `from` into `to`, both of `type` (working state is left alone).
void copy_inputs(const ActionTypeInfo& type, const StateAction& from, StateAction& to);

}  // namespace p2d
