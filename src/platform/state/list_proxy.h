// The collections add-on of the state machines: ListProxy, a component that holds one untyped
// list (items of any variable kind, each with its own kind) under a reference name, several per
// object; and ListAction, the base of the actions that work on such a list, which finds the
// proxy by (object, reference name) and checks that it is still there.
//
// Finding a proxy (the set-up):
// - no object: nothing is found and nothing is logged;
// - a reference name: the object's proxy of exactly that name;
// - an empty reference: the object's only proxy; with several it is ambiguous and nothing is
//   found;
// - nothing found: a warning in the engine log with the machine's owner as context, naming what
//   was looked for and what the object has (written once per object and text).
#pragma once

#include "platform/scene/component.h"
#include "platform/scene/event_hook.h"
#include "platform/state/state_action.h"
#include "platform/state/vars.h"

#include <string>
#include <string_view>
#include <vector>

namespace p2d {

class ListProxy final : public Component {
 public:
  // A list holds at most this many items, and this many bytes of them (item_bytes): a flow that
  // adds in every frame, or in a loop of transitions, stops at the bound instead of filling the
  // machine. A scene file with a longer list does not load.
  static constexpr std::size_t kMaxItems = 100'000;
  static constexpr std::size_t kMaxBytes = std::size_t{16} << 20;  // 16 MiB

  const std::string& reference() const { return reference_; }
  void set_reference(std::string name) { reference_ = std::move(name); }

  const std::vector<AnyValue>& items() const { return items_; }
  // The items as given (a scene file's are within the bounds: the loader checks them).
  void set_items(std::vector<AnyValue> items);
  int count() const { return static_cast<int>(items_.size()); }
  // The bytes the items take, as the bound counts them.
  std::size_t bytes() const { return bytes_; }
  // Item `index`; false, with `error` saying why, when there is none.
  bool item(int index, AnyValue& out, std::string& error) const;
  // Adds the value at the end and raises on_added; false, with `error`, when the list is at
  // its bounds (nothing is added and nothing raised).
  bool add(AnyValue value, std::string& error);
  // Removes item `index` and raises on_removed; false, with `error`, when there is none.
  bool remove_at(int index, std::string& error);
  // Removes every item and raises on_cleared, when there was one (clearing an empty list
  // changes nothing and raises nothing).
  void clear();

  // Raised after each change, once the list holds it: a state machine takes an event through
  // its SendEvent operation, so that counting waits for a change instead of polling. Setting the
  // items anew (a file, code) raises none.
  EventHook<>& on_added() { return on_added_; }
  EventHook<>& on_removed() { return on_removed_; }
  EventHook<>& on_cleared() { return on_cleared_; }

 private:
  friend void register_state_types(class Registry&);
  std::string reference_;
  std::vector<AnyValue> items_;
  EventHook<> on_added_;
  EventHook<> on_removed_;
  EventHook<> on_cleared_;
  std::size_t bytes_ = 0;
};

// The bytes an item takes as ListProxy's bound counts them: its fixed part and what it holds
// (texts, names, curve keys, the items of an array).
std::size_t item_bytes(const AnyValue& item);
// What is wrong with a list of `items` for a ListProxy ("" when nothing).
std::string list_bounds_problem(const std::vector<AnyValue>& items);

// The proxy on `target` under `reference` (the rules above); nullptr, with `error` set (empty for
// no target), when none matches.
ListProxy* find_list_proxy(SceneObject* target, std::string_view reference, std::string& error);

class ListAction : public StateAction {
 protected:
  // Finds the proxy; false (with the add-on's warning, none for no target) when nothing matches.
  bool set_up_proxy(SceneObject* target, const std::string& reference);
  // Whether the proxy that the set-up found is still there; false, with a warning, when it is
  // gone (destroyed since) or was never found.
  bool proxy_valid() const;
  ListProxy* proxy() const { return proxy_.get(); }

 private:
  Ref<ListProxy> proxy_;
};

}  // namespace p2d
