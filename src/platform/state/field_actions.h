// State actions that read and write any registered field of a component by name ("GetField",
// "SetField"): a camera's orthographic size, a light's colour or a body's gravity scale change
// from a machine without an action type of their own. The value goes into and comes from a
// variable (or, for SetField, a literal) of the field's kind; the kinds match as the table in
// docs/state-machines.md says (an enumeration by its name, a layer mask as an int). A file that
// names an unknown component type or field, or a value of another kind, does not load: each is
// an error at its input.
#pragma once

#include "platform/state/state_action.h"
#include "platform/state/vars.h"

#include <string>
#include <vector>

namespace p2d {

class Component;
struct FieldDesc;
template <class T>
struct FieldOf;

// What reaching a field takes: the component type, the field, and whether a value of `kind` can
// stand for it. Shared by both actions and their load checks.
class FieldAccess {
 public:
  std::string component;  // a registered component type ("Camera"), or a kind of them
  std::string field;      // one of its stored fields ("orthographic_size")

 protected:
  // The problems of `component` and `field` with `registry` ("component" or "field" and what
  // is wrong), and the field when both are right.
  const FieldOf<Component>* find_field(const Registry& registry,
                                       std::vector<InputProblem>* problems) const;
  // Whether a value of `type` stands for the field's values; `why` says what would.
  static bool kinds_match(const FieldDesc& field, const FieldType& type, std::string& why);
  // The component on `target` that has the field, or nullptr with an error in the machine's log
  // (once per entry).
  Component* component_on(const StateAction& action, SceneObject* target,
                          const FieldOf<Component>*& field, bool& warned) const;

 private:
  // The field last found, for the names and the registry it was found with: an action of every
  // frame looks it up once, not in every frame (the names change only when the action is
  // edited, and the lookup lists the type's fields anew).
  mutable const Registry* found_in_ = nullptr;
  mutable std::string found_component_, found_field_;
  mutable const FieldOf<Component>* found_ = nullptr;
};

// "GetField": stores the field of the component on `gameObject` into `storeValue`, a variable of
// the field's kind, on entry and with `everyFrame` in every frame.
class GetFieldAction final : public StateAction, public FieldAccess {
 public:
  TargetRef gameObject;
  AnyVar storeValue;
  bool everyFrame = false;
  GetFieldAction() { gameObject.set_owner(); }
  void on_enter() override;
  void on_frame() override { apply(); }
  std::string error_check() const override;
  void load_problems(const Registry& registry, std::vector<InputProblem>& out) const override;
  void target_needs(std::vector<TargetNeed>& out) const override {
    out.push_back({&gameObject, "gameObject", component});
  }

 private:
  void apply();
  bool warned_ = false;
};

// "SetField": sets the field of the component on `gameObject` to `value` (a literal or a
// variable of the field's kind), on entry and with `everyFrame` in every frame.
class SetFieldAction final : public StateAction, public FieldAccess {
 public:
  TargetRef gameObject;
  AnyVar value;
  bool everyFrame = false;
  SetFieldAction() { gameObject.set_owner(); }
  void on_enter() override;
  void on_frame() override { apply(); }
  std::string error_check() const override;
  void load_problems(const Registry& registry, std::vector<InputProblem>& out) const override;
  void target_needs(std::vector<TargetNeed>& out) const override {
    out.push_back({&gameObject, "gameObject", component});
  }

 private:
  void apply();
  bool warned_ = false;
};

void register_field_actions(Registry& registry);

}  // namespace p2d
