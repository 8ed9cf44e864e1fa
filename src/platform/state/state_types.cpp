/*
 * Describes two components, StateMachine and ListProxy, to the registry, and then passes the same
 * registry on for the standard actions. Plain properties pair a getter with a setter, while the
 * machine's variables, states and transitions go through lambdas that exchange whole FieldValues
 * with the machine. A setter lambda answers with a bool, which carries the machine's own refusal
 * back to the caller. The registered names are strings apart from the C++ members, so renaming a
 * member leaves them as they are.
 */
#include "platform/state/state_types.h"

#include "platform/scene/registry.h"
#include "platform/state/list_proxy.h"
#include "platform/state/standard_actions.h"
#include "platform/state/state_machine.h"

namespace p2d {

// Each call in a chain returns something the next call builds on, so a tooltip, describe or check
// has to stay right behind the entry it speaks of.
void register_state_types(Registry& r) {
  r.add<StateMachine>("StateMachine")
      .menu("State Machines/State Machine")
      .summary(
          "States that run state actions, with variables, transitions by event and a log of its "
          "own")
      .property("name", &StateMachine::name, &StateMachine::set_name)
      .tooltip("How logs and traces name the machine; empty: the object's path")
      .describe("the machine's name in logs and traces; empty: its object's path")
      .property("logging", &StateMachine::logging, &StateMachine::set_logging)
      .tooltip("Keep the machine's own log: state changes, events, its actions' lines")
      .describe(
          "true: the machine's own log records its state changes, the events it drops and its "
          "actions' lines, each with frame, time and state")
      .custom(
          "variables", FieldType{FieldKind::Variables},
          [](const StateMachine& m) { return m.variables_value(); },
          [](StateMachine& m, const FieldValue& v) { return m.set_variables_value(v); })
      .describe("the machine's variables, each with its name, kind and starting value")
      .custom(
          "start", FieldType{FieldKind::StateName},
          [](const StateMachine& m) { return FieldValue(m.start_state()); },
          [](StateMachine& m, const FieldValue& v) {
            // The start state travels as plain text. It is stored without a look at the machine's
            // states, so "start" can be set while the state it names does not exist yet.
            const auto* s = v.get_if<std::string>();
            // A value of another kind is refused before the machine is touched, so the former
            // start state stays.
            if (s == nullptr) return false;
            m.set_start_state(*s);
            return true;
          })
      .describe("name of the state entered when the scene starts")
      .custom(
          "states", FieldType{FieldKind::States},
          [](const StateMachine& m) { return m.states_value(); },
          [](StateMachine& m, const FieldValue& v) { return m.set_states_value(v); })
      .describe("the states, each with its actions (run in order) and its transitions by event")
      .custom(
          "global_transitions", FieldType{FieldKind::Transitions},
          [](const StateMachine& m) { return m.global_transitions_value(); },
          [](StateMachine& m, const FieldValue& v) { return m.set_global_transitions_value(v); })
      .tooltip("Transitions that every state takes, unless it has its own for the event")
      .describe("transitions by event that every state takes when it has none of its own")
      .working("state", "the state the machine is in")
      .operation("SendEvent", &StateMachine::send_event);

  // The reference and the items go through accessors, but the three hooks are given as member
  // pointers, so no setter of ListProxy stands between the registry and them.
  r.add<ListProxy>("ListProxy")
      .menu("State Machines/List Proxy")
      .summary("One list of values of any kind, found by state actions by its reference name")
      .property("reference", &ListProxy::reference, &ListProxy::set_reference)
      .tooltip("Name that list actions use when the object carries several lists")
      .describe("the list's reference name; list actions find it by object and this name")
      .property("items", &ListProxy::items, &ListProxy::set_items)
      .check([](const FieldValue& v) -> std::string {
        // The check decodes into a scratch list and never sees the component, so a value can be
        // judged before any proxy holds it.
        std::vector<AnyValue> items;
        // The bounds are looked at only once the value has decoded as a list.
        return FieldCodec<std::vector<AnyValue>>::from(v, items) ? list_bounds_problem(items) : "";
      })
      .describe(
          "the items, each with its own kind: true, 3, 2.5, \"text\", or {\"kind\": K, "
          "\"value\": V}")
      .field("on_added", &ListProxy::on_added_)
      .tooltip("Raised after an item is added")
      .describe(
          "hook raised after each item added (ListAdd, code); a machine takes an event with "
          "StateMachine.SendEvent")
      .field("on_removed", &ListProxy::on_removed_)
      .tooltip("Raised after an item is removed")
      .describe("hook raised after each item removed (ListRemoveAt, code)")
      .field("on_cleared", &ListProxy::on_cleared_)
      .tooltip("Raised after a list with items is cleared")
      .describe("hook raised after the list is cleared (ListClear, code), when it had items");

  // The actions come from a function of their own, so a new standard action needs no change here.
  register_standard_actions(r);
}

}  // namespace p2d
