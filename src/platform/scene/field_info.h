// Designer fields, whatever holds them: a component's fields, the scene's settings, a physics
// material's values and a scene object's own keys are all lists of FieldOf<Target>, built with
// the same modifiers, so that the scene format (loader, writer, schema, listing) reads every one
// of them the same way and each default and limit is written once.
#pragma once

#include "platform/scene/event_hook.h"
#include "platform/scene/field_value.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace p2d {

struct FieldRange {
  float min = 0;
  float max = 0;
  bool slider = false;
};

// What tools know of a field apart from how to reach it.
struct FieldDesc {
  std::string name;
  FieldType type;
  std::optional<FieldRange> range;  // what the editor offers (a slider); a hint, not a limit
  // Values the field can hold at all (a layer number 0 to 31, a count of 0 or more); a scene file
  // with a value outside them does not load. For a list, the limits of each item.
  std::optional<float> min_allowed;
  std::optional<float> max_allowed;
  // A float field that refuses "Infinity" (a size, an angle, a speed), as the vector kinds do;
  // float fields without it take "Infinity" for "unlimited" (a distance, a force).
  bool finite = false;
  std::string tooltip;      // the designer-facing text, exactly as designed; may be empty
  std::string description;  // one plain line on what the field does, with its unit
  std::string header;       // section header shown before the field
  bool blank_line_before = false;
  float gap_before = 0;  // space before the field, in editor units
  bool hidden = false;   // stored but not shown in the field editor
  bool stored = true;    // false: working state, not stored with the scene
  // A rule beyond the kind and the limits; returns what is wrong with a value, or "".
  std::function<std::string(const FieldValue&)> check;
};

template <class Target>
struct FieldOf : FieldDesc {
  // Accessors; empty for working-state fields that tools cannot read.
  std::function<FieldValue(const Target&)> get;
  // Applies the value; false when the value is not of the field's kind.
  std::function<bool(Target&, const FieldValue&)> set;
  // Hook fields: the hook itself, so that the engine can tell it whose it is.
  std::function<EventHookBase*(Target&)> hook;
};

template <class T, class = void>
struct FieldCodec;

// The modifiers shared by every list of fields. Those that put something before a field (a
// header, a blank line, a gap) are written before it and apply to the next field:
// `.blank_line().field("a", ...)` puts the blank line before "a". The others describe the field
// added last: `.field("a", ...).range(0, 1).tooltip("...")`.
//
// Owner is the class whose members the accessors reach; Target is what the accessors receive
// (the Component base for component types, the owner itself otherwise).
template <class Self, class Owner, class Target>
class FieldListBuilder {
 public:
  explicit FieldListBuilder(std::vector<FieldOf<Target>>& fields) : fields_(&fields) {}

  // [SECTION] Before the next field
  Self& header(std::string text) {
    pending_.header = std::move(text);
    return self();
  }
  Self& blank_line() {
    pending_.blank_line_before = true;
    return self();
  }
  Self& gap_before(float units) {
    pending_.gap_before = units;
    return self();
  }

  // [SECTION] Fields
  // A stored field read and written through a data member.
  template <class M>
  Self& field(std::string name, M Owner::*member) {
    FieldOf<Target> f;
    f.name = std::move(name);
    f.type = FieldCodec<M>::type();
    f.get = [member](const Target& t) {
      return FieldCodec<M>::to(static_cast<const Owner&>(t).*member);
    };
    f.set = [member](Target& t, const FieldValue& v) {
      return FieldCodec<M>::from(v, static_cast<Owner&>(t).*member);
    };
    if constexpr (std::is_base_of_v<EventHookBase, M>) {
      f.hook = [member](Target& t) -> EventHookBase* { return &(static_cast<Owner&>(t).*member); };
    }
    return push(std::move(f));
  }
  // A stored field read and written through a getter and a setter (the setter applies it).
  template <class G, class S>
  Self& property(std::string name, G getter, S setter) {
    using M = std::remove_cvref_t<decltype((std::declval<const Owner&>().*getter)())>;
    FieldOf<Target> f;
    f.name = std::move(name);
    f.type = FieldCodec<M>::type();
    f.get = [getter](const Target& t) {
      return FieldCodec<M>::to((static_cast<const Owner&>(t).*getter)());
    };
    f.set = [setter](Target& t, const FieldValue& v) {
      M m{};
      if (!FieldCodec<M>::from(v, m)) return false;
      (static_cast<Owner&>(t).*setter)(m);
      return true;
    };
    return push(std::move(f));
  }
  // A stored field with accessors of its own, for values that are not one member.
  Self& custom(std::string name, FieldType type, std::function<FieldValue(const Owner&)> get,
               std::function<bool(Owner&, const FieldValue&)> set) {
    FieldOf<Target> f;
    f.name = std::move(name);
    f.type = std::move(type);
    f.get = [get = std::move(get)](const Target& t) { return get(static_cast<const Owner&>(t)); };
    f.set = [set = std::move(set)](Target& t, const FieldValue& v) {
      return set(static_cast<Owner&>(t), v);
    };
    return push(std::move(f));
  }
  // Working state that tools show by name only.
  Self& working(std::string name, std::string description) {
    FieldOf<Target> f;
    f.name = std::move(name);
    f.stored = false;
    f.description = std::move(description);
    return push(std::move(f));
  }

  // [SECTION] The field added last
  Self& range(float min, float max, bool slider = true) {
    last().range = FieldRange{min, max, slider};
    return self();
  }
  Self& at_least(float min) {
    last().min_allowed = min;
    return self();
  }
  Self& allowed(float min, float max) {
    last().min_allowed = min;
    last().max_allowed = max;
    return self();
  }
  Self& finite() {
    last().finite = true;
    return self();
  }
  Self& tooltip(std::string text) {
    last().tooltip = std::move(text);
    return self();
  }
  Self& describe(std::string text) {
    last().description = std::move(text);
    return self();
  }
  Self& hidden() {
    last().hidden = true;
    return self();
  }
  Self& not_stored() {
    last().stored = false;
    return self();
  }
  Self& enum_names(std::vector<std::string> names) {
    last().type.enum_names = std::move(names);
    return self();
  }
  Self& hook_type(std::string name) {
    last().type.hook_name = std::move(name);
    return self();
  }
  Self& check(std::function<std::string(const FieldValue&)> rule) {
    last().check = std::move(rule);
    return self();
  }

 protected:
  FieldOf<Target>& last() { return fields_->back(); }

 private:
  Self& self() { return static_cast<Self&>(*this); }
  Self& push(FieldOf<Target> f) {
    f.header = std::move(pending_.header);
    f.blank_line_before = pending_.blank_line_before;
    f.gap_before = pending_.gap_before;
    pending_ = {};
    fields_->push_back(std::move(f));
    return self();
  }

  std::vector<FieldOf<Target>>* fields_;
  struct {
    std::string header;
    bool blank_line_before = false;
    float gap_before = 0;
  } pending_;
};

// A list of fields of a plain record (the scene's settings, a physics material).
template <class T>
class FieldList : public FieldListBuilder<FieldList<T>, T, T> {
 public:
  FieldList() : FieldListBuilder<FieldList<T>, T, T>(fields_) {}
  FieldList(const FieldList&) = delete;
  FieldList& operator=(const FieldList&) = delete;
  const std::vector<FieldOf<T>>& fields() const { return fields_; }
  const FieldOf<T>* find(std::string_view name) const {
    for (const auto& f : fields_) {
      if (f.name == name) return &f;
    }
    return nullptr;
  }

 private:
  std::vector<FieldOf<T>> fields_;
};

}  // namespace p2d
