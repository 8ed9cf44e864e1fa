// Base of everything the scene owns (scene objects and components), and Ref<T>, the reference
// that game code keeps to them. A Ref reads as none once its target is destroyed, which is the
// engine's live-object test.
#pragma once

#include <cstdint>
#include <memory>

namespace p2d {

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // False from the moment the object is destroyed; its memory lasts until the end of the frame.
  bool is_alive() const { return life_ != nullptr; }
  // Unique within a process run, in creation order.
  std::uint64_t id() const { return id_; }

 protected:
  // Marks the object destroyed: every Ref to it reads as none from now on.
  void mark_destroyed() { life_.reset(); }

 private:
  template <class T>
  friend class Ref;
  std::shared_ptr<const bool> life_;
  std::uint64_t id_;
};

// The live-object test: true for a live object, false for none or a destroyed one.
inline bool is_live(const Object* o) { return o != nullptr && o->is_alive(); }

// A reference that turns into none when its target is destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) { reset(p); }
  template <class U>
  requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& o) { reset(o.get()); }

  void reset(T* p = nullptr) {
    ptr_ = p;
    if (p != nullptr && p->is_alive()) {
      life_ = static_cast<const Object*>(p)->life_;
    } else {
      ptr_ = nullptr;
      life_.reset();
    }
  }
  // The target, or nullptr when unset or destroyed.
  T* get() const { return life_.expired() ? nullptr : ptr_; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }

 private:
  T* ptr_ = nullptr;
  std::weak_ptr<const bool> life_;
};

template <class T>
bool is_live(const Ref<T>& r) {
  return r.get() != nullptr;
}

}  // namespace p2d
