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
#include "platform/state/state_action.h"
#include "platform/state/vars.h"

#include <string>
#include <string_view>
#include <vector>

namespace p2d {

class ListProxy final : public Component {
 public:
  const std::string& reference() const { return reference_; }
  void set_reference(std::string name) { reference_ = std::move(name); }

  const std::vector<AnyValue>& items() const { return items_; }
  void set_items(std::vector<AnyValue> items) { items_ = std::move(items); }
  int count() const { return static_cast<int>(items_.size()); }
  // Item `index`; false, with `error` saying why, when there is none.
  bool item(int index, AnyValue& out, std::string& error) const;
  void add(AnyValue value) { items_.push_back(std::move(value)); }
  // Removes item `index`; false, with `error`, when there is none.
  bool remove_at(int index, std::string& error);
  void clear() { items_.clear(); }

 private:
  std::string reference_;
  std::vector<AnyValue> items_;
};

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
