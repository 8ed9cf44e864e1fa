// EventHook and EventHook<T>: a designer-configured, ordered list of listeners invoked with no
// argument or with one argument of type T. A listener is a function in code or, as a scene stores
// it, an object, a component type and an operation from the type registry. An empty hook does
// nothing.
#pragma once

#include "platform/core/object.h"
#include "platform/scene/field_value.h"

#include <functional>
#include <string>
#include <vector>

namespace p2d {

class SceneObject;
class Component;

// A hook that is raised again while its own listeners run (a listener that calls, directly or
// through other hooks, the operation that raises it) is not followed: the inner call is dropped
// with one warning naming the hook, so a loop of hooks ends instead of using up the stack.
// Chains of different hooks raising one another stop at kMaxHookNesting hooks deep.
inline constexpr int kMaxHookNesting = 64;

// What a hook does with its persistent listeners, shared by every hook type.
class EventHookBase {
 public:
  const std::vector<HookListenerDesc>& listeners() const { return listeners_; }
  void set_listeners(std::vector<HookListenerDesc> l) { listeners_ = std::move(l); }
  void add_listener(SceneObject& target, std::string component_type, std::string operation);
  void add_listener(SceneObject& target, std::string component_type, std::string operation,
                    FieldValue argument);
  std::size_t size() const { return listeners_.size() + code_count(); }
  bool empty() const { return size() == 0; }

  // The component that holds the hook and the hook's field name, for messages ("door:
  // UIButton.on_click"); the engine sets them when a registered component is added.
  void set_owner(const Component* owner, std::string field);
  // The hook as messages name it.
  std::string describe() const;
  // True while the hook's listeners run.
  bool running() const { return depth_ > 0; }

 protected:
  // Marks the hook as running for its lifetime; `entered` is false (after one warning) when the
  // hook was already running or hooks already nest kMaxHookNesting deep, and the listeners must
  // then not be called.
  class Run {
   public:
    explicit Run(const EventHookBase& hook);
    ~Run();
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
    bool entered = false;

   private:
    const EventHookBase& hook_;
  };

  // Calls each persistent listener in order; `hook_arg` is the hook's own argument, passed to an
  // operation that takes one when the listener gives none.
  void invoke_persistent(std::size_t index, const FieldValue* hook_arg) const;
  virtual std::size_t code_count() const = 0;
  void warn_once(const std::string& text) const;
  std::vector<HookListenerDesc> listeners_;
  const Component* owner_ = nullptr;
  std::string field_;
  mutable int depth_ = 0;
  ~EventHookBase() = default;
};

template <class... Args>
class EventHook;

template <>
class EventHook<> : public EventHookBase {
 public:
  using Fn = std::function<void()>;
  void add_listener(Fn fn) { code_.push_back(std::move(fn)); }
  using EventHookBase::add_listener;
  // Persistent listeners first, in stored order, then the listeners added in code. False when
  // the call was dropped (see kMaxHookNesting).
  bool invoke() const {
    const Run run(*this);
    if (!run.entered) return false;
    for (std::size_t i = 0; i < listeners_.size(); ++i) invoke_persistent(i, nullptr);
    for (std::size_t i = 0; i < code_.size(); ++i) code_[i]();
    return true;
  }
  void clear_code_listeners() { code_.clear(); }

 private:
  std::size_t code_count() const override { return code_.size(); }
  std::vector<Fn> code_;
};

template <class T>
class EventHook<T> : public EventHookBase {
 public:
  using Fn = std::function<void(const T&)>;
  void add_listener(Fn fn) { code_.push_back(std::move(fn)); }
  using EventHookBase::add_listener;
  bool invoke(const T& arg) const {
    const Run run(*this);
    if (!run.entered) return false;
    const FieldValue v = to_field_value(arg);
    for (std::size_t i = 0; i < listeners_.size(); ++i) invoke_persistent(i, &v);
    for (std::size_t i = 0; i < code_.size(); ++i) code_[i](arg);
    return true;
  }
  void clear_code_listeners() { code_.clear(); }

 private:
  static FieldValue to_field_value(const T& arg) {
    if constexpr (std::is_pointer_v<T> && std::is_base_of_v<Component, std::remove_pointer_t<T>>) {
      return FieldValue(static_cast<Component*>(arg));
    } else if constexpr (std::is_base_of_v<Component, T>) {
      return FieldValue(static_cast<Component*>(const_cast<T*>(&arg)));
    } else if constexpr (std::is_same_v<T, Collision2D>) {
      return FieldValue(&arg);
    } else if constexpr (std::is_constructible_v<FieldValue::Variant, const T&>) {
      return FieldValue(arg);
    } else {
      return FieldValue();
    }
  }
  std::size_t code_count() const override { return code_.size(); }
  std::vector<Fn> code_;
};

class Scene;
// Editor check: warns about every hook with a listener that can raise that hook again, calling
// an operation of the hook's own component or of a component whose hooks lead back to it (any
// operation of a component is taken to raise any of its hooks).
void report_hook_loops(Scene& scene);

}  // namespace p2d
