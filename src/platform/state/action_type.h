// Registering state action types, as component types are registered: one explicit list per
// library, each type with its name, menu path, summary and inputs (the same modifiers as
// component fields: tooltip, description, range, header...), its working state by name, and its
// editor reset (the action's reset()), which gives the inputs' defaults:
//
//   reg.add_action<WaitAction>("Wait")
//       .menu("Time/Wait")
//       .summary("Waits a time, then sends an event and finishes")
//       .field("time", &WaitAction::time)
//       .describe("seconds to wait from the state's entry")
//       .working("elapsed", "seconds waited so far");
#pragma once

#include "platform/scene/registry.h"
#include "platform/state/state_action.h"
#include "platform/state/vars.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace p2d {

template <class T>
class ActionTypeBuilder : public FieldListBuilder<ActionTypeBuilder<T>, T, StateAction> {
  using Base = FieldListBuilder<ActionTypeBuilder<T>, T, StateAction>;

 public:
  explicit ActionTypeBuilder(ActionTypeInfo& t) : Base(t.inputs), type_(&t) {}

  ActionTypeBuilder& menu(std::string path) {
    type_->menu_path = std::move(path);
    return *this;
  }
  ActionTypeBuilder& summary(std::string text) {
    type_->summary = std::move(text);
    return *this;
  }
  // A stored input read and written through a data member; variable references among them
  // (one, or a list of them) are bound to the machine's variables when it prepares.
  template <class M>
  ActionTypeBuilder& field(std::string name, M T::*member) {
    Base::field(std::move(name), member);
    if constexpr (std::is_base_of_v<VarBase, M>) {
      type_->var_inputs.push_back(
          [member](StateAction& a, const auto& visit) { visit(static_cast<T&>(a).*member); });
    } else if constexpr (is_var_list<M>::value) {
      type_->var_inputs.push_back([member](StateAction& a, const auto& visit) {
        for (auto& v : static_cast<T&>(a).*member) visit(v);
      });
    }
    return *this;
  }

 private:
  template <class M>
  struct is_var_list : std::false_type {};
  template <class E>
  struct is_var_list<std::vector<E>> : std::is_base_of<VarBase, E> {};

  ActionTypeInfo* type_;
};

template <class T>
ActionTypeBuilder<T> Registry::add_action(std::string name) {
  static_assert(std::is_base_of_v<StateAction, T>, "a state action derives from StateAction");
  auto t = std::make_unique<ActionTypeInfo>();
  t->name = std::move(name);
  t->cpp_type = std::type_index(typeid(T));
  if constexpr (!std::is_abstract_v<T>) {
    t->create = [] { return std::unique_ptr<StateAction>(new T()); };
  }
  action_types_.push_back(std::move(t));
  return ActionTypeBuilder<T>(*action_types_.back());
}

}  // namespace p2d
