/*
 * Runs the stored listeners of a hook, stops hooks that raise one another without end, and finds
 * such loops ahead of time for the editor. While a hook is raised, a Run object counts it in the
 * hook's own depth and in a nesting count for the thread, and the listeners are called only if
 * that Run entered. Stored listeners are resolved by name at each call, so a missing component or
 * operation gives a warning in the scene's log. The loop report runs no listener: it builds a
 * graph of components from the same listener lists and looks for cycles in it.
 */
#include "platform/scene/event_hook.h"

#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"

#include <algorithm>
#include <unordered_map>

namespace p2d {

void EventHookBase::add_listener(SceneObject& target, std::string component_type,
                                 std::string operation) {
  // The false and the null say that the listener gives no argument, so invoke_persistent passes on
  // the hook's own.
  listeners_.push_back(
      {Ref<SceneObject>(&target), std::move(component_type), std::move(operation), false, nullptr});
}

void EventHookBase::add_listener(SceneObject& target, std::string component_type,
                                 std::string operation, FieldValue argument) {
  listeners_.push_back({Ref<SceneObject>(&target), std::move(component_type), std::move(operation),
                        true, std::make_shared<const FieldValue>(std::move(argument))});
}

namespace {
// Hooks running inside one another on this thread (scenes of other threads have their own).
thread_local int hook_nesting = 0;
}  // namespace

// The pointer is not owning, and describe and warn_once call is_alive() through it, so the owner
// must outlast the hook's use. A hook that is a member of its owner meets this.
void EventHookBase::set_owner(const Component* owner, std::string field) {
  owner_ = owner;
  field_ = std::move(field);
}

std::string EventHookBase::describe() const {
  if (owner_ != nullptr && owner_->is_alive()) {
    return owner_->object().path() + ": " + std::string(owner_->type_name()) + "." + field_;
  }
  // Without a live owner the hook is named by its first listener that still has a target.
  for (const HookListenerDesc& l : listeners_) {
    if (l.target) {
      return "a hook calling " + l.target->path() + ": " + l.component_type + "." + l.operation;
    }
  }
  return "a hook";
}

void EventHookBase::warn_once(const std::string& text) const {
  // The log of the hook's scene: its owner's, else that of a listener's target.
  Scene* scene = owner_ != nullptr && owner_->is_alive() ? &owner_->scene() : nullptr;
  for (std::size_t i = 0; scene == nullptr && i < listeners_.size(); ++i) {
    if (SceneObject* t = listeners_[i].target.get()) scene = &t->scene();
  }
  // With no live owner and no listener target there is no log to write to, and the text is
  // dropped.
  if (scene != nullptr) scene->log().once(LogLevel::Warning, owner_, text);
}

// Both checks come before any count is raised, so a dropped Run leaves the counts as they were.
// The hook's own depth is tested first, so a hook that raises itself gets the message about its
// loop, however deep the nesting is.
EventHookBase::Run::Run(const EventHookBase& hook) : hook_(hook) {
  if (hook.depth_ > 0) {
    hook.warn_once(hook.describe() +
                   " was raised again while its own listeners ran; the inner call is dropped so "
                   "that the loop of hooks ends");
    return;
  }
  // With 64 hooks running inside one another the count is 64, so the 65th is dropped.
  if (hook_nesting >= kMaxHookNesting) {
    hook.warn_once(hook.describe() + " was raised inside " + std::to_string(kMaxHookNesting) +
                   " other hooks raising one another; the call is dropped");
    return;
  }
  entered = true;
  ++hook.depth_;
  ++hook_nesting;
}

EventHookBase::Run::~Run() {
  // A dropped Run raised no count. Lowering them here would bring the outer run's depth from 1 to
  // 0 while its listeners still run, and the next inner call would be let in.
  if (!entered) return;
  --hook_.depth_;
  --hook_nesting;
}

void EventHookBase::invoke_persistent(std::size_t index, const FieldValue* hook_arg) const {
  const HookListenerDesc& l = listeners_[index];
  SceneObject* target = l.target.get();
  // A destroyed or inactive target is skipped, as a listener on a missing object does nothing.
  if (target == nullptr || !target->active_in_hierarchy()) return;
  Scene& scene = target->scene();
  Component* c = target->get_component(l.component_type);
  if (c == nullptr) {
    scene.log().once(LogLevel::Warning, target,
                     "hook listener: no " + l.component_type + " on '" + target->path() + "'");
    return;
  }
  const TypeInfo* type = scene.registry().type_of(*c);
  // A component whose type is not registered has no operations, so it ends in the same warning as
  // an unknown operation name.
  const OperationInfo* op = type ? scene.registry().find_operation(*type, l.operation) : nullptr;
  if (op == nullptr) {
    scene.log().once(LogLevel::Warning, target,
                     "hook listener: " + l.component_type + " has no operation " + l.operation);
    return;
  }
  // The listener's own argument wins over the one the hook was raised with.
  const FieldValue* arg = l.has_argument ? l.argument.get() : hook_arg;
  // Recorded before the operation runs, so a call refused below for its argument is recorded too.
  scene.record_hook_call(*target, l.component_type, l.operation);
  if (!op->argument) {
    op->invoke(*c, nullptr);
    return;
  }
  // The null test comes first, so an operation that takes an argument is never invoked without
  // one. This happens when an EventHook<> has a listener that gives none.
  if (arg == nullptr || !op->invoke(*c, arg)) {
    scene.log().once(LogLevel::Warning, target,
                     "hook listener: " + l.component_type + "." + l.operation +
                         " needs an argument of type " + to_string(op->argument->kind));
  }
}

}  // namespace p2d

namespace p2d {

void report_hook_loops(Scene& scene) {
  // The components, and for each the components that its hooks' listeners call.
  std::vector<Component*> nodes;
  std::unordered_map<const Component*, std::size_t> index;
  // Only components with hooks become nodes: a call to a component without hooks cannot lead any
  // further.
  for (Component* c : scene.components()) {
    if (c->is_alive() && c->type_info() != nullptr && !c->type_info()->hook_fields.empty()) {
      index.emplace(c, nodes.size());
      nodes.push_back(c);
    }
  }
  auto target_of = [](const HookListenerDesc& l) -> Component* {
    SceneObject* t = l.target.get();
    return t != nullptr && t->is_alive() ? t->get_component(l.component_type) : nullptr;
  };
  std::vector<std::vector<std::size_t>> calls(nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    for (const FieldInfo* f : nodes[i]->type_info()->hook_fields) {
      for (const HookListenerDesc& l : f->hook(*nodes[i])->listeners()) {
        // A listener without a live target or component gives null, which is never a key of the
        // index, so it adds no edge.
        const auto it = index.find(target_of(l));
        if (it != index.end()) calls[i].push_back(it->second);
      }
    }
  }
  // A listener of c that calls d can raise c's hooks again exactly when c is reachable from d:
  // when the two lie in one strongly connected part of the graph (Tarjan's, without recursion).
  const std::size_t none = static_cast<std::size_t>(-1);
  // order is the visit number, low the smallest visit number known to be reachable within the open
  // part, and part the number of the finished part.
  std::vector<std::size_t> order(nodes.size(), none), low(nodes.size()), part(nodes.size(), none);
  std::vector<std::size_t> stack;
  std::vector<bool> on_stack(nodes.size(), false);
  std::size_t counter = 0, parts = 0;
  for (std::size_t root = 0; root < nodes.size(); ++root) {
    if (order[root] != none) continue;
    std::vector<std::pair<std::size_t, std::size_t>> work{{root, 0}};  // node, next edge
    order[root] = low[root] = counter++;
    stack.push_back(root);
    on_stack[root] = true;
    while (!work.empty()) {
      // v and next refer into work, so they must not be used after the emplace_back or pop_back
      // below; done keeps the node for that reason.
      auto& [v, next] = work.back();
      if (next < calls[v].size()) {
        const std::size_t w = calls[v][next++];
        if (order[w] == none) {
          order[w] = low[w] = counter++;
          stack.push_back(w);
          on_stack[w] = true;
          work.emplace_back(w, 0);
        } else if (on_stack[w]) {
          low[v] = std::min(low[v], order[w]);
        }
        continue;
      }
      const std::size_t done = v;
      work.pop_back();
      // Hands the result to the caller's node, as the return from a recursive call would.
      if (!work.empty()) low[work.back().first] = std::min(low[work.back().first], low[done]);
      // Only the first visited node of a part keeps low equal to order. If A (0) and B (1) call
      // each other, B's low becomes 0, so B stays on the stack until A closes the part and pops
      // both.
      if (low[done] != order[done]) continue;
      for (std::size_t w = none; w != done;) {
        w = stack.back();
        stack.pop_back();
        on_stack[w] = false;
        part[w] = parts;
      }
      ++parts;
    }
  }
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    Component& c = *nodes[i];
    for (const FieldInfo* f : c.type_info()->hook_fields) {
      const auto& listeners = f->hook(c)->listeners();
      for (std::size_t k = 0; k < listeners.size(); ++k) {
        const Component* d = target_of(listeners[k]);
        const auto it = index.find(d);
        // A call to the own component is reported even when that component is alone in its part.
        // Past this test d is not null, so the listener has a target to name.
        if (d != &c && (it == index.end() || part[it->second] != part[i])) continue;
        const HookListenerDesc& l = listeners[k];
        scene.log().warning(
            c.object().path() + ": " + std::string(c.type_name()) + "." + f->name + ": listener " +
                std::to_string(k) + " calls " + l.target->path() + ": " + l.component_type + "." +
                l.operation +
                (d == &c ? ", on the hook's own component," : ", whose hooks lead back here,") +
                " which can raise this hook again: a loop of hooks (a run drops the inner call)",
            &c);
      }
    }
  }
}

}  // namespace p2d
