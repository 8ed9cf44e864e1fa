// How state machines stand in scene files: the codecs of the field kinds that machines use
// (values of a chosen kind, action inputs that name variables, targets, events, a machine's
// variables, states and transitions, the start state's name). They belong to the codec table of
// platform/io/value_codecs.cpp, one row per kind, like every other kind; docs/state-machines.md
// shows the shapes.
#pragma once

#include "platform/io/read_context.h"
#include "platform/io/value_codecs.h"
#include "platform/scene/field_value.h"

#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

namespace p2d {

class ActionTypeInfo;

// The variables that a machine's inputs may name, by name and kind, while its states are read.
struct VariableScope {
  std::vector<std::pair<std::string, FieldType>> variables;  // kind None: a kind the file got wrong
  const FieldType* find(const std::string& name) const;
  std::vector<std::string> names() const;
};

#define P2D_STATE_CODEC(name)                                                            \
  bool read_##name(ReadContext& cx, const nlohmann::json& j, const FieldType& type,      \
                   const std::string& path, FieldValue& out);                            \
  nlohmann::ordered_json write_##name(const FieldValue& v, const FieldType& type,        \
                                      const WriteContext& cx);                           \
  nlohmann::ordered_json schema_##name(const FieldType& type, const Registry& registry); \
  std::string text_##name(const FieldType& type, const Registry& registry);
P2D_STATE_CODEC(any_value)
P2D_STATE_CODEC(var_ref)
P2D_STATE_CODEC(target)
P2D_STATE_CODEC(event)
P2D_STATE_CODEC(variables)
P2D_STATE_CODEC(states)
P2D_STATE_CODEC(transitions)
P2D_STATE_CODEC(state_name)
#undef P2D_STATE_CODEC

// The stored inputs of a freshly reset action of `type`, as a scene file writes them: the
// defaults that tools show.
nlohmann::ordered_json action_defaults(const Registry& registry, const ActionTypeInfo& type);

// "FloatVar", "SceneObjectVar", "AnyVar": the name of an input's variable kind, for listings.
std::string var_kind_name(const FieldType& var_ref);

}  // namespace p2d
