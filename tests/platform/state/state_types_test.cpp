// The state part's types as the registry shows them: the machine and the list proxy with their
// fields and operation, and the standard actions' inputs with the defaults of their reset.
#include "platform/state/state_types.h"

#include "registry_expectations.h"

#include "platform/io/state_codecs.h"
#include "platform/scene/registry.h"

#include <gtest/gtest.h>

namespace p2d {
namespace {

// Checks the engine's own registry against expectations written out by hand, in two stages. The
// two component types go through expect_registered with their fields and, for the machine, its
// operation. A table of action names then drives a loop that finds each action and compares the
// JSON of its defaults as text. A changed field, tooltip or default therefore has to be changed
// here too.
TEST(StateMachine, TypesAreRegisteredWithTheirFieldsInputsAndOperation) {
  const Registry& r = engine_registry();
  // Each json_default is JSON text, not a bare value: an empty string is written as two escaped
  // quotes, an empty list as [].
  testing::expect_registered(
      r, {.name = "StateMachine",
          .fields = {{.name = "name",
                      .kind = "string",
                      .json_default = "\"\"",
                      .tooltip = "How logs and traces name the machine; empty: the object's path"},
                     {.name = "logging",
                      .kind = "bool",
                      .json_default = "false",
                      .tooltip = "Keep the machine's own log: state changes, events, its actions' "
                                 "lines"},
                     {.name = "variables", .kind = "variables", .json_default = "[]"},
                     {.name = "start", .kind = "state name", .json_default = "\"\""},
                     {.name = "states", .kind = "states", .json_default = "[]"},
                     {.name = "global_transitions",
                      .kind = "transitions",
                      .json_default = "{}",
                      .tooltip = "Transitions that every state takes, unless it has its own for "
                                 "the event"},
                     testing::working("state")},
          .operations = {{.name = "SendEvent", .argument = "string"}}});
  testing::expect_registered(
      r,
      {.name = "ListProxy",
       .fields = {{.name = "reference",
                   .kind = "string",
                   .json_default = "\"\"",
                   .tooltip = "Name that list actions use when the object carries several lists"},
                  {.name = "items", .kind = "list of value of any kind", .json_default = "[]"},
                  {.name = "on_added",
                   .kind = "EventHook",
                   .json_default = "[]",
                   .tooltip = "Raised after an item is added"},
                  {.name = "on_removed",
                   .kind = "EventHook",
                   .json_default = "[]",
                   .tooltip = "Raised after an item is removed"},
                  {.name = "on_cleared",
                   .kind = "EventHook",
                   .json_default = "[]",
                   .tooltip = "Raised after a list with items is cleared"}}});
  // Action types: inputs with the defaults of their reset, as `puzzle2d components` shows them.
  struct Defaults {
    const char* action;
    // The whole dump, compared character by character: key order, the absence of spaces and the
    // number form all count. A float default reads 1.0, so 1 would not match, and layers has to
    // print as the unsigned 4294967295 (all 32 bits set), not as -1.
    const char* json;
  } defaults[] = {
      {"Wait", R"({"time":1.0,"finishEvent":null})"},
      {"SendEvent", R"({"sendEvent":null,"delay":0.0})"},
      {"KeyPress", R"({"key":"Space","sendEvent":null})"},
      {"ActivateObject", R"({"gameObject":"owner","activate":true})"},
      {"Touching", R"({"gameObject":"owner","layers":4294967295,"sendEvent":null})"},
      {"SetFloat", R"({"variable":null,"value":null,"everyFrame":false})"},
  };
  for (const Defaults& d : defaults) {
    const ActionTypeInfo* t = r.find_action(d.action);
    // Has to be an ASSERT, since the next line dereferences t. An unknown name ends the whole
    // test, leaving later rows unchecked, while a wrong default below fails only its own row and
    // the loop goes on.
    ASSERT_NE(t, nullptr) << d.action;
    EXPECT_EQ(action_defaults(r, *t).dump(), d.json) << d.action;
  }
}

}  // namespace
}  // namespace p2d
