/*
 * Keeps a bounded list of values on a scene object and finds that list for the actions that work
 * on it. A running byte total follows the items, so an addition is checked against the bounds
 * without measuring the whole list again. Adding, removing and clearing raise their event last,
 * when items and total already agree. An action calls set_up_proxy, which keeps what
 * find_list_proxy returns, and then proxy_valid before it uses the pointer.
 */
#include "platform/state/list_proxy.h"

#include "platform/core/text.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"
#include "platform/state/state_machine.h"

namespace p2d {

// A failed lookup leaves out as it was. Both ends are checked before the cast, since a negative
// index would turn into a huge unsigned one.
bool ListProxy::item(int index, AnyValue& out, std::string& error) const {
  if (index < 0 || index >= count()) {
    error = "ListProxy " + in_quotes(reference_) + ": no item " + std::to_string(index) +
            " in a list of " + std::to_string(count());
    return false;
  }
  out = items_[static_cast<std::size_t>(index)];
  return true;
}

namespace {

// Recurses into arrays, where each nested item brings its own sizeof(Value): an array of three
// ints counts 4 * sizeof(Value).
std::size_t value_bytes(const Value& v) {
  std::size_t n = sizeof(Value);
  if (const auto* s = v.get_if<std::string>()) n += s->size();
  if (const auto* c = v.get_if<Curve>()) n += c->keys().size() * sizeof(Keyframe);
  if (const auto* list = v.get_if<Value::List>()) {
    for (const Value& item : *list) n += value_bytes(item);
  }
  return n;
}

}  // namespace

std::size_t item_bytes(const AnyValue& item) {
  // value_bytes already includes sizeof(Value), so it is taken off here to count that fixed part
  // once.
  std::size_t n = sizeof(AnyValue) - sizeof(Value) + value_bytes(item.value);
  for (const std::string& name : item.type.enum_names) n += sizeof(std::string) + name.size();
  if (item.type.element) {
    for (const std::string& name : item.type.element->enum_names) n += name.size();
  }
  return n;
}

std::string list_bounds_problem(const std::vector<AnyValue>& items) {
  if (items.size() > ListProxy::kMaxItems) {
    return "a list holds at most " + std::to_string(ListProxy::kMaxItems) + " items, this one " +
           std::to_string(items.size());
  }
  std::size_t bytes = 0;
  for (const AnyValue& item : items) bytes += item_bytes(item);
  if (bytes > ListProxy::kMaxBytes) {
    // Shifting by 20 turns bytes into MiB: the bound of 16777216 bytes is shown as 16.
    return "a list holds at most " + std::to_string(ListProxy::kMaxBytes >> 20) +
           " MiB of items, this one " + std::to_string(bytes) + " bytes";
  }
  return {};
}

void ListProxy::set_items(std::vector<AnyValue> items) {
  items_ = std::move(items);
  bytes_ = 0;
  for (const AnyValue& item : items_) bytes_ += item_bytes(item);
}

bool ListProxy::add(AnyValue value, std::string& error) {
  // Measured before the move below, which may leave value empty. An item that brings the total to
  // exactly kMaxBytes still fits.
  const std::size_t bytes = item_bytes(value);
  if (items_.size() >= kMaxItems || bytes_ + bytes > kMaxBytes) {
    error = "ListProxy " + in_quotes(reference_) + ": the list is full (" +
            std::to_string(kMaxItems) + " items or " + std::to_string(kMaxBytes >> 20) +
            " MiB); the value is not added";
    return false;
  }
  bytes_ += bytes;
  items_.push_back(std::move(value));
  on_added_.invoke();
  return true;
}

bool ListProxy::remove_at(int index, std::string& error) {
  AnyValue unused;
  if (!item(index, unused, error)) return false;
  // Taken off while the item still exists, with the same measure that counted it in; a different
  // one would make the unsigned total drift.
  bytes_ -= item_bytes(items_[static_cast<std::size_t>(index)]);
  items_.erase(items_.begin() + index);
  on_removed_.invoke();
  return true;
}

void ListProxy::clear() {
  if (items_.empty()) return;
  items_.clear();
  bytes_ = 0;
  on_cleared_.invoke();
}

ListProxy* find_list_proxy(SceneObject* target, std::string_view reference, std::string& error) {
  error.clear();
  if (target == nullptr || !target->is_alive()) return nullptr;
  // The proxy found with nothing allocated (list actions set it up on every entry); the lists
  // are gathered only for the message when there is none to take.
  ListProxy* only = nullptr;
  int found = 0;
  for (const auto& comp : target->components()) {
    auto* p = dynamic_cast<ListProxy*>(comp.get());
    if (p == nullptr || !p->is_alive()) continue;
    // The first match in component order wins, so of two living lists with the same name the
    // earlier one is taken.
    if (!reference.empty() && p->reference() == reference) return p;
    only = p;
    ++found;
  }
  if (reference.empty() && found == 1) return only;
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
  // An empty error means there was no living target, which stays silent. The reset above has then
  // also dropped the proxy of an earlier entry.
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
