/*
 * Finds component and state action types by linear search, by name or by exact C++ type, with null
 * for no match. Finishing turns the C++ types given as bases and companions into registered names.
 * The field and operation lookups then climb from a type to its base through those names, so
 * before finishing they see only the type's own entries.
 */
#include "platform/scene/registry.h"

#include "platform/core/text.h"
#include "platform/scene/component.h"
#include "platform/scene/scene_object.h"

#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>

namespace p2d {

// An empty value clears the reference and counts as success; a value of another kind returns false
// and leaves `out` as it was.
bool FieldCodec<Ref<SceneObject>>::from(const FieldValue& f, Ref<SceneObject>& out) {
  if (f.empty()) {
    out.reset();
    return true;
  }
  auto* p = f.get_if<SceneObject*>();
  if (p == nullptr) return false;
  out.reset(*p);
  return true;
}

const FieldInfo* TypeInfo::field(std::string_view field_name) const {
  for (const auto& f : fields) {
    if (f.name == field_name) return &f;
  }
  return nullptr;
}

const OperationInfo* TypeInfo::operation(std::string_view op_name) const {
  for (const auto& o : operations) {
    if (o.name == op_name) return &o;
  }
  return nullptr;
}

const InputInfo* ActionTypeInfo::input(std::string_view input_name) const {
  for (const auto& i : inputs) {
    if (i.name == input_name) return &i;
  }
  return nullptr;
}

const ActionTypeInfo* Registry::find_action(std::string_view name) const {
  for (const auto& t : action_types_) {
    if (t->name == name) return t.get();
  }
  return nullptr;
}

const ActionTypeInfo* Registry::find_action(std::type_index type) const {
  for (const auto& t : action_types_) {
    if (t->cpp_type == type) return t.get();
  }
  return nullptr;
}

const TypeInfo* Registry::find(std::string_view name) const {
  for (const auto& t : types_) {
    if (t->name == name) return t.get();
  }
  return nullptr;
}

const TypeInfo* Registry::find(std::type_index type) const {
  for (const auto& t : types_) {
    if (t->cpp_type == type) return t.get();
  }
  return nullptr;
}

// typeid gives the object's dynamic type, which must itself be registered: an unregistered
// subclass of a registered type yields null, not its base.
const TypeInfo* Registry::type_of(const Component& c) const {
  return find(std::type_index(typeid(c)));
}

// Recurses to the root first, so base fields lead. The pointers refer into each type's `fields`,
// so adding a field later can leave them dangling.
std::vector<const FieldInfo*> Registry::all_fields(const TypeInfo& type) const {
  std::vector<const FieldInfo*> out;
  if (!type.base_name.empty()) {
    if (const TypeInfo* b = find(type.base_name)) out = all_fields(*b);
  }
  for (const auto& f : type.fields) out.push_back(&f);
  return out;
}

// The type's own operation is tried before its base's, so it hides an inherited one of the same
// name.
const OperationInfo* Registry::find_operation(const TypeInfo& type, std::string_view op) const {
  if (const OperationInfo* o = type.operation(op)) return o;
  if (!type.base_name.empty()) {
    if (const TypeInfo* b = find(type.base_name)) return find_operation(*b, op);
  }
  return nullptr;
}

std::string Registry::nearest_name(std::string_view name) const {
  std::string best;
  // One more than the largest distance accepted: a 4-letter name allows 3 edits, a 12-letter name
  // 6. Beyond that the result is empty; on a tie the earlier registration wins.
  std::size_t best_d = std::max<std::size_t>(3, name.size() / 2) + 1;
  for (const auto& t : types_) {
    const std::size_t d = edit_distance(name, t->name);
    if (d < best_d) {
      best_d = d;
      best = t->name;
    }
  }
  return best;
}

std::string Registry::name_of(const std::type_info& t) const {
  const TypeInfo* info = find(std::type_index(t));
  return info ? info->name : std::string();
}

namespace {

std::string readable(const std::type_index& t) {
  int status = 0;
  // The demangled name is allocated with malloc, so it is copied into `out` before being freed; if
  // demangling fails the raw name is used.
  char* name = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
  std::string out = status == 0 && name != nullptr ? name : t.name();
  std::free(name);
  return out;
}

}  // namespace

void Registry::finish() {
  std::string problems;
  for (std::size_t i = 0; i < types_.size(); ++i) {
    TypeInfo& t = *types_[i];
    for (std::size_t k = 0; k < i; ++k) {
      if (types_[k]->name == t.name) problems += "\n  " + t.name + " is registered twice";
    }
    t.base_name.clear();
    if (t.base_type) {
      if (const TypeInfo* b = find(*t.base_type)) {
        t.base_name = b->name;
      } else {
        problems += "\n  " + t.name + " names the base " + readable(*t.base_type) +
                    ", which is not registered";
      }
    }
    t.required.clear();
    for (const std::type_index& r : t.required_types) {
      if (const TypeInfo* c = find(r)) {
        t.required.push_back(c->name);
      } else {
        problems += "\n  " + t.name + " requires the companion " + readable(r) +
                    ", which is not registered";
      }
    }
  }
  for (std::size_t i = 0; i < action_types_.size(); ++i) {
    for (std::size_t k = 0; k < i; ++k) {
      if (action_types_[k]->name == action_types_[i]->name) {
        problems += "\n  state action " + action_types_[i]->name + " is registered twice";
      }
    }
  }
  // Thrown only after both loops, so one error lists every problem found.
  if (!problems.empty()) throw RegistryError("the component registry is incomplete:" + problems);
  // Needs its own pass: all_fields climbs through base_name, and a base registered after its
  // derived type gets its own base_name later in the first loop.
  for (const auto& t : types_) {
    t->hook_fields.clear();
    for (const FieldInfo* f : all_fields(*t)) {
      if (f->hook) t->hook_fields.push_back(f);
    }
  }
}

}  // namespace p2d
