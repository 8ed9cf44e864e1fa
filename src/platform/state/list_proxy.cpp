#include "platform/state/list_proxy.h"

#include "platform/core/text.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"
#include "platform/state/state_machine.h"

namespace p2d {

bool ListProxy::item(int index, AnyValue& out, std::string& error) const {
  if (index < 0 || index >= count()) {
    error = "ListProxy " + in_quotes(reference_) + ": no item " + std::to_string(index) +
            " in a list of " + std::to_string(count());
    return false;
  }
  out = items_[static_cast<std::size_t>(index)];
  return true;
}

void ListProxy::add(AnyValue value) {
  items_.push_back(std::move(value));
  on_added_.invoke();
}

bool ListProxy::remove_at(int index, std::string& error) {
  AnyValue unused;
  if (!item(index, unused, error)) return false;
  items_.erase(items_.begin() + index);
  on_removed_.invoke();
  return true;
}

void ListProxy::clear() {
  if (items_.empty()) return;
  items_.clear();
  on_cleared_.invoke();
}

ListProxy* find_list_proxy(SceneObject* target, std::string_view reference, std::string& error) {
  error.clear();
  if (target == nullptr || !target->is_alive()) return nullptr;
  const std::vector<ListProxy*> proxies = target->get_components<ListProxy>();
  std::vector<std::string> names;
  for (ListProxy* p : proxies) names.push_back(p->reference());
  std::string listed;
  for (const std::string& n : names) listed += (listed.empty() ? "" : ", ") + in_quotes(n);
  if (proxies.empty()) {
    error = "ListProxy: " + in_quotes(target->path()) + " has no list";
    return nullptr;
  }
  if (reference.empty()) {
    if (proxies.size() == 1) return proxies.front();
    error = "ListProxy: " + in_quotes(target->path()) + " has " + std::to_string(proxies.size()) +
            " lists (" + listed + "); name one by its reference";
    return nullptr;
  }
  for (ListProxy* p : proxies) {
    if (p->reference() == reference) return p;
  }
  error = "ListProxy: " + in_quotes(target->path()) + " has no list named " + in_quotes(reference) +
          did_you_mean(reference, names) + "; it has " + listed;
  return nullptr;
}

bool ListAction::set_up_proxy(SceneObject* target, const std::string& reference) {
  std::string error;
  proxy_.reset(find_list_proxy(target, reference, error));
  if (!proxy_ && !error.empty() && in_machine()) {
    scene().log().once(LogLevel::Warning, &owner(), error);
  }
  return static_cast<bool>(proxy_);
}

bool ListAction::proxy_valid() const {
  if (proxy_) return true;
  if (in_machine()) {
    scene().log().once(LogLevel::Warning, &owner(),
                       "ListProxy: the list that " + std::string(type_name()) +
                           " set up is gone (or was never found)");
  }
  return false;
}

}  // namespace p2d
