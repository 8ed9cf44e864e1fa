// The standard state actions, enough to build level flows without code: waiting, sending events,
// setting and comparing variables, reacting to keys, the pointer and contacts, switching objects
// on and off, playing animation clips, setting a label's text, writing to the machine's log,
// and changing list proxies. Each registers as the name in its comment; its construction values
// are its defaults (the editor reset changes nothing else).
#pragma once

#include "platform/core/math.h"
#include "platform/render/animation.h"
#include "platform/state/list_proxy.h"
#include "platform/state/state_action.h"
#include "platform/state/vars.h"

#include <string>
#include <vector>

namespace p2d {

class Registry;

// "Wait": waits `time` seconds from the state's entry, then finishes and sends `finishEvent`.
class WaitAction final : public StateAction {
 public:
  FloatVar time = 1.0f;
  StateEvent finishEvent;
  void on_enter() override;
  void on_frame() override;

 private:
  void done();
  float elapsed_ = 0;
};

// "SendEvent": sends `sendEvent` on entry, or `delay` seconds later; then finishes.
class SendEventAction final : public StateAction {
 public:
  StateEvent sendEvent;
  FloatVar delay = 0.0f;
  void on_enter() override;
  void on_frame() override;
  std::string error_check() const override;

 private:
  float elapsed_ = 0;
};

// "SetFloat", "SetInt", "SetBool": stores `value` into `variable`, on entry and with
// `everyFrame` in every frame.
template <class T>
class SetValueAction final : public StateAction {
 public:
  Var<T> variable;
  Var<T> value;
  bool everyFrame = false;
  void on_enter() override {
    variable.set(value.get());
    if (!everyFrame) finish();
  }
  void on_frame() override { variable.set(value.get()); }
  std::string error_check() const override {
    return variable.is_none() ? "variable is not set: the value would go nowhere" : "";
  }
};
using SetFloatAction = SetValueAction<float>;
using SetIntAction = SetValueAction<int>;
using SetBoolAction = SetValueAction<bool>;

// "CompareFloat": sends `equal` when the two differ by `tolerance` or less, else `lessThan` or
// `greaterThan`; nothing when either is NaN. One event is sent: that of the comparison when it
// is set, else `atLeast` (float1 greater, or equal) or `atMost` (smaller, or equal), the first of
// them that holds and is set.
class CompareFloatAction final : public StateAction {
 public:
  FloatVar float1;
  FloatVar float2;
  FloatVar tolerance = 0.0f;
  StateEvent equal;
  StateEvent lessThan;
  StateEvent greaterThan;
  StateEvent atLeast;
  StateEvent atMost;
  bool everyFrame = false;
  void on_enter() override;
  void on_frame() override { compare(); }

 private:
  void compare();
};

// "CompareInt": sends `equal`, `lessThan` or `greaterThan`, else `atLeast` or `atMost`, as
// CompareFloat does.
class CompareIntAction final : public StateAction {
 public:
  IntVar integer1;
  IntVar integer2;
  StateEvent equal;
  StateEvent lessThan;
  StateEvent greaterThan;
  StateEvent atLeast;
  StateEvent atMost;
  bool everyFrame = false;
  void on_enter() override;
  void on_frame() override { compare(); }

 private:
  void compare();
};

// "CompareBool": sends `isTrue` or `isFalse`.
class CompareBoolAction final : public StateAction {
 public:
  BoolVar boolVariable;
  StateEvent isTrue;
  StateEvent isFalse;
  bool everyFrame = false;
  void on_enter() override;
  void on_frame() override { compare(); }

 private:
  void compare();
};

// "KeyPress": sends `sendEvent` in a frame in which `key` went down; stays active.
class KeyPressAction final : public StateAction {
 public:
  StringVar key = std::string("Space");
  StateEvent sendEvent;
  void on_enter() override { warned_ = false; }
  void on_frame() override;
  std::string error_check() const override;

 private:
  bool warned_ = false;
};

// "PointerPress": sends `sendEvent` in a frame in which the pointer went down; stays active.
class PointerPressAction final : public StateAction {
 public:
  StateEvent sendEvent;
  void on_frame() override;
};

// "ActivateObject": switches `gameObject` on or off (`activate`) on entry; finishes.
class ActivateObjectAction final : public StateAction {
 public:
  TargetRef gameObject;
  BoolVar activate = true;
  ActivateObjectAction() { gameObject.set_owner(); }
  void on_enter() override;
  std::string error_check() const override;
  void target_needs(std::vector<TargetNeed>& out) const override {
    out.push_back({&gameObject, "gameObject", ""});
  }
};

// "PlayAnimation": plays the clip named `clip` on the Animation of `gameObject`; finishes at
// once, or with `waitForEnd` once the clip has ended (its last key shown, or the clip stopped or
// replaced by another), then sends `finishEvent`. A looping clip never ends: the action waits
// until the state is left.
class PlayAnimationAction final : public StateAction {
 public:
  TargetRef gameObject;
  StringVar clip;
  BoolVar waitForEnd = false;
  StateEvent finishEvent;
  PlayAnimationAction() { gameObject.set_owner(); }
  void on_enter() override;
  void on_frame() override;
  std::string error_check() const override;
  void target_needs(std::vector<TargetNeed>& out) const override {
    out.push_back({&gameObject, "gameObject", "Animation"});
  }

 private:
  void done();
  Ref<Animation> playing_;  // the Animation that plays the clip while the action waits
  std::size_t plays_ = 0;   // its count of plays once the clip began
};

// "SetText": sets the text of the TextLabel on `gameObject`, on entry and with `everyFrame` in
// every frame.
class SetTextAction final : public StateAction {
 public:
  TargetRef gameObject;
  StringVar text;
  bool everyFrame = false;
  SetTextAction() { gameObject.set_owner(); }
  void on_enter() override;
  void on_frame() override { apply(); }
  std::string error_check() const override;
  void target_needs(std::vector<TargetNeed>& out) const override {
    out.push_back({&gameObject, "gameObject", "TextLabel"});
  }

 private:
  bool apply();
  bool warned_ = false;  // a missing target or label is logged once per entry
};

// "Log": writes `text` to the machine's own log (recorded while its logging is on); finishes.
class LogAction final : public StateAction {
 public:
  StringVar text;
  void on_enter() override;
};

// "FormatText": stores `format` with each "{i}" replaced by the text of `values`[i] into
// `storeResult` (for a label that shows a count, say), on entry and with `everyFrame` in every
// frame. A placeholder without a value, and any other brace, stays as written.
class FormatTextAction final : public StateAction {
 public:
  StringVar format;
  std::vector<AnyVar> values;
  StringVar storeResult;
  // The object whose TextLabel shows the text as well (not set: none).
  TargetRef label;
  bool everyFrame = false;
  void on_enter() override;
  void on_frame() override { apply(); }
  std::string error_check() const override;
  void target_needs(std::vector<TargetNeed>& out) const override {
    if (!label.is_none()) out.push_back({&label, "label", "TextLabel"});
  }
  // The formatted text.
  std::string text() const;

 private:
  void apply();
  bool warned_ = false;  // a missing label is logged once per entry
};

// The text of a value for people: numbers as they read back (2, 0.5), true or false, a text as it
// is, vectors, colours and rectangles as (x, y, ...), an object by its path, a material by its
// name, a texture by its path, an enumeration by its name, a list as [a, b]; none as "".
std::string value_text(const AnyValue& v);

// "Touching": sends `sendEvent` and finishes once the 2D collider on `gameObject` touches a
// collider on `layers` (a trigger too), checked on entry and in every fixed step.
class TouchingAction final : public StateAction {
 public:
  TargetRef gameObject;
  LayerMask layers = LayerMask::all();
  StateEvent sendEvent;
  TouchingAction() { gameObject.set_owner(); }
  void preprocess() override { request_fixed_step(); }
  void on_enter() override;
  void on_fixed_step() override { check(); }
  std::string error_check() const override;
  void target_needs(std::vector<TargetNeed>& out) const override {
    out.push_back({&gameObject, "gameObject", "Collider2D"});
  }

 private:
  void check();
  bool warned_ = false;
};

// "ListAdd": adds the value of `value`, with its kind, at the end of the list; finishes.
class ListAddAction final : public ListAction {
 public:
  TargetRef gameObject;
  StringVar reference;
  AnyVar value;
  ListAddAction() { gameObject.set_owner(); }
  void on_enter() override;
  void target_needs(std::vector<TargetNeed>& out) const override {
    out.push_back({&gameObject, "gameObject", "ListProxy"});
  }
};

// "ListRemoveAt": removes item `index`; sends `failureEvent` when there is none; finishes.
class ListRemoveAtAction final : public ListAction {
 public:
  TargetRef gameObject;
  StringVar reference;
  IntVar index;
  StateEvent failureEvent;
  ListRemoveAtAction() { gameObject.set_owner(); }
  void on_enter() override;
  void target_needs(std::vector<TargetNeed>& out) const override {
    out.push_back({&gameObject, "gameObject", "ListProxy"});
  }
};

// "ListClear": removes every item; finishes.
class ListClearAction final : public ListAction {
 public:
  TargetRef gameObject;
  StringVar reference;
  ListClearAction() { gameObject.set_owner(); }
  void on_enter() override;
  void target_needs(std::vector<TargetNeed>& out) const override {
    out.push_back({&gameObject, "gameObject", "ListProxy"});
  }
};

// "ListCount": stores the number of items of the list into `count`, on entry and with
// `everyFrame` in every frame; 0 when no list is found.
class ListCountAction final : public ListAction {
 public:
  TargetRef gameObject;
  StringVar reference;
  IntVar count;
  bool everyFrame = false;
  ListCountAction() { gameObject.set_owner(); }
  void on_enter() override;
  void on_frame() override { apply(); }
  std::string error_check() const override;
  void target_needs(std::vector<TargetNeed>& out) const override {
    out.push_back({&gameObject, "gameObject", "ListProxy"});
  }

 private:
  void apply();
};

// Registers the standard actions above.
void register_standard_actions(Registry& registry);

}  // namespace p2d
