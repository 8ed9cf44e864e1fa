/*
 * Carries out the general-purpose steps of a state (waiting, comparing, watching input and
 * contacts, driving objects, formatting texts, editing lists) and registers them with their editor
 * and help texts. An action starts in on_enter; one that needs more time stays unfinished and goes
 * on in later frames until it calls finish. Where an action both finishes and sends an event,
 * finish comes first. Actions that repeat keep a warned_ flag so that a lasting problem is logged
 * once, not in every frame. error_check reports what can be told from the inputs alone, before the
 * state runs.
 */
#include "platform/state/standard_actions.h"

#include "platform/core/float_text.h"
#include "platform/core/text.h"
#include "platform/input/input.h"
#include "platform/physics/collider_2d.h"
#include "platform/physics/surface_material.h"
#include "platform/render/animation.h"
#include "platform/render/text_label.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/texture.h"
#include "platform/state/action_type.h"
#include "platform/state/field_actions.h"
#include "platform/state/state_machine.h"

#include <cmath>

namespace p2d {

namespace {

// The target, or nullptr with an error in the machine's log.
SceneObject* target_or_log(const StateAction& a, const TargetRef& t) {
  // resolve gives nullptr both for an input left unset and for an object that is gone; is_none
  // tells the two apart for the message.
  SceneObject* o = a.resolve(t);
  if (o == nullptr) {
    a.log_error(std::string(a.type_name()) + ": gameObject is " +
                (t.is_none() ? "not set" : "none (missing or destroyed)"));
  }
  return o;
}

// Looks only at whether the input is set, not at whether the object exists, which is known only
// when the action runs. An empty text means no problem, as in every error_check here.
std::string need_target(const TargetRef& t) { return t.is_none() ? "gameObject is not set" : ""; }

}  // namespace

// [SECTION] Time and events

void WaitAction::on_enter() {
  // The same action object runs again on each entry, so the time of the last visit has to be
  // cleared or the next wait would end early.
  elapsed_ = 0;
  // 0 or less, and NaN, end at once; an infinite time waits until the state is left.
  if (!(time.get() > 0)) done();
}

void WaitAction::on_frame() {
  elapsed_ += delta_time();
  // The time is read again in each frame, so the wait follows the input's current value. With a
  // time of 0.5 and frames of 0.2 the sum goes 0.2, 0.4, 0.6 and the wait ends in the third frame,
  // 0.1 late; the excess is not carried over.
  if (elapsed_ >= time.get()) done();
}

// The one way out for both the immediate and the timed end, so that each finishes the action and
// sends the event in the same order.
void WaitAction::done() {
  finish();
  send_event(finishEvent);
}

void SendEventAction::on_enter() {
  elapsed_ = 0;
  // Written as a negated test so that NaN counts as no delay: NaN > 0 is false, and the event goes
  // out on entry. A plain delay <= 0 would let NaN through, and the comparison in on_frame would
  // then never hold.
  if (!(delay.get() > 0)) {
    finish();
    send_event(sendEvent);
  }
}

void SendEventAction::on_frame() {
  elapsed_ += delta_time();
  // An infinite delay is never reached, so the action stays unfinished and the event unsent until
  // the state is left.
  if (elapsed_ >= delay.get()) {
    finish();
    send_event(sendEvent);
  }
}

std::string SendEventAction::error_check() const {
  return sendEvent.is_set() ? "" : "sendEvent is not set: nothing would be sent";
}

// [SECTION] Variables

void CompareFloatAction::on_enter() {
  // Compares on entry in both modes. With everyFrame the action is left unfinished, so the state
  // does not reach FINISHED through it and leaves by one of the events instead.
  compare();
  if (!everyFrame) finish();
}

namespace {

// The one event of a comparison (-1 less, 0 equal, 1 greater): the exact one when it is set,
// else "at least" or "at most" where it holds and is set.
const StateEvent& comparison_event(int order, const StateEvent& equal, const StateEvent& less,
                                   const StateEvent& greater, const StateEvent& at_least,
                                   const StateEvent& at_most) {
  // Example: for order 0 with equal unset and both at_least and at_most set, at_least is taken
  // because it is tested first. For order -1 with less unset, at_least is skipped and at_most is
  // taken. A set exact event hides both, so one comparison never sends two events.
  const StateEvent& exact = order < 0 ? less : order == 0 ? equal : greater;
  if (exact.is_set()) return exact;
  if (order >= 0 && at_least.is_set()) return at_least;
  if (order <= 0 && at_most.is_set()) return at_most;
  // Nothing that applies is set, so the unset exact event is returned. The result is a reference
  // to one of the arguments, which must outlive its use; the callers pass their own fields.
  return exact;
}

}  // namespace

void CompareFloatAction::compare() {
  const float a = float1.get(), b = float2.get();
  // Without this test NaN would come out as greater, since both comparisons below are false for
  // it. No event is sent then, but a single comparison still finishes in on_enter.
  if (std::isnan(a) || std::isnan(b)) return;
  // The tolerance is inclusive and tested before the order. With a tolerance of 0.5, the values 1
  // and 1.5 are equal (difference 0.5), while 1 and 2 give -1, so lessThan.
  const int order = std::fabs(a - b) <= tolerance.get() ? 0 : a < b ? -1 : 1;
  send_event(comparison_event(order, equal, lessThan, greaterThan, atLeast, atMost));
}

void CompareIntAction::on_enter() {
  compare();
  if (!everyFrame) finish();
}

void CompareIntAction::compare() {
  const int a = integer1.get(), b = integer2.get();
  // Compared directly rather than by the sign of a - b, which could overflow for values far apart,
  // such as the smallest int and 1.
  const int order = a == b ? 0 : a < b ? -1 : 1;
  send_event(comparison_event(order, equal, lessThan, greaterThan, atLeast, atMost));
}

void CompareBoolAction::on_enter() {
  compare();
  if (!everyFrame) finish();
}

// One of the two events is chosen on every call, not only when the bool changes, so with
// everyFrame the event is sent again in each frame the state stays active.
void CompareBoolAction::compare() { send_event(boolVariable.get() ? isTrue : isFalse); }

// [SECTION] Input and contacts

void KeyPressAction::on_frame() {
  // The name is looked up in every frame because it can come from a variable. An unknown name only
  // skips the frame: the action goes on and works as soon as the name is a valid one.
  const auto k = key_from_name(key.get());
  if (!k) {
    if (!warned_) log_error("KeyPress: no key named " + in_quotes(key.get()));
    warned_ = true;
    return;
  }
  // Sending does not finish the action, so it keeps watching for further presses as long as the
  // state is active.
  if (scene().input().key_pressed(*k)) send_event(sendEvent);
}

std::string KeyPressAction::error_check() const {
  // A name from a variable is let through, as its value at load time says nothing about the one at
  // run time; on_frame logs an unknown name then.
  if (key.uses_variable() || key_from_name(key.get())) return "";
  return "no key named " + in_quotes(key.get()) +
         " (keys are named as input scripts name them: "
         "\"Space\", \"R\", \"Left\"...)";
}

void PointerPressAction::on_frame() {
  if (scene().input().pointer_pressed()) send_event(sendEvent);
}

void TouchingAction::on_enter() {
  // A new entry may log the problem again, since the target or its collider may have changed in
  // between.
  warned_ = false;
  // Checked at once, so a contact that already exists when the state is entered counts and need
  // not begin anew.
  check();
}

void TouchingAction::check() {
  SceneObject* o = resolve(gameObject);
  // Both a missing object and an object without a collider end up as nullptr here; the message
  // below tells them apart by o.
  Collider2D* c = o ? o->get_component<Collider2D>() : nullptr;
  if (c == nullptr) {
    // Without a collider the action waits (it never finishes, so no FINISHED follows).
    if (!warned_) {
      log_error("Touching: " + (o ? in_quotes(o->path()) + " has no 2D collider"
                                  : std::string("gameObject is none")));
    }
    warned_ = true;
    return;
  }
  // No contact yet is not a problem: nothing is logged, and the action stays unfinished so that a
  // later check can succeed.
  if (!c->is_touching_layers(layers)) return;
  finish();
  send_event(sendEvent);
}

std::string TouchingAction::error_check() const { return need_target(gameObject); }

// [SECTION] Objects

void ActivateObjectAction::on_enter() {
  // Finished before the object is switched, because the target can be the machine's own object and
  // switching that off must not leave the action open. It also means that a missing target is
  // logged but does not hold up the state.
  finish();
  if (SceneObject* o = target_or_log(*this, gameObject)) o->set_active(activate.get());
}

std::string ActivateObjectAction::error_check() const { return need_target(gameObject); }

// The clip is started before waitForEnd is looked at: the condition below runs left to right, so
// play is called with waiting off too. Moving the waitForEnd test in front of play would keep the
// clip from starting in that case.
void PlayAnimationAction::on_enter() {
  // Drops the Animation of an earlier entry, so an entry that fails below does not keep waiting on
  // it.
  playing_.reset();
  SceneObject* o = target_or_log(*this, gameObject);
  Animation* a = o ? o->get_component<Animation>() : nullptr;
  // Only the case of an object without an Animation is logged here; target_or_log has already
  // reported a missing object.
  if (o != nullptr && a == nullptr) {
    log_error("PlayAnimation: " + in_quotes(o->path()) + " has no Animation");
  }
  // Nothing to wait for (no target, no Animation, no such clip): the flow goes on at once
  // rather than stalling in this state.
  if (a == nullptr || !a->play(clip.get()) || !waitForEnd.get()) {
    done();
    return;
  }
  playing_.reset(a);
  // Taken after play, so this play is included. If the count is 3 now and another clip starts, it
  // becomes 4, and on_frame sees that its own play is over although the Animation is still
  // playing.
  plays_ = a->played().size();
}

void PlayAnimationAction::on_frame() {
  // The reference is fetched anew in each frame, because the Animation can be destroyed while the
  // clip plays.
  const Animation* a = playing_.get();
  // Ended: its last key shown, stopped, another clip played in its place, or the Animation gone.
  if (a == nullptr || !a->is_playing() || a->played().size() != plays_) done();
}

void PlayAnimationAction::done() {
  // Cleared before finishing, so no reference to the Animation is held once the wait is over.
  playing_.reset();
  finish();
  send_event(finishEvent);
}

std::string PlayAnimationAction::error_check() const {
  if (!need_target(gameObject).empty()) return need_target(gameObject);
  // An empty literal counts as not set, like no clip at all. An empty name from a variable is
  // accepted here because the variable can be filled before the state is entered.
  return clip.is_none() || (!clip.uses_variable() && clip.get().empty()) ? "clip is not set" : "";
}

void SetTextAction::on_enter() {
  warned_ = false;
  apply();
  if (!everyFrame) finish();
}

// Returns whether a label took the text. The label is looked up on each call, so one that is added
// or replaced while the state is active is picked up.
bool SetTextAction::apply() {
  SceneObject* o = resolve(gameObject);
  TextLabel* label = o ? o->get_component<TextLabel>() : nullptr;
  if (label == nullptr) {
    if (!warned_) {
      if (o == nullptr) {
        // Called for its message alone: it resolves the target a second time and logs whether it
        // was never set or is gone.
        target_or_log(*this, gameObject);
      } else {
        log_error("SetText: " + in_quotes(o->path()) + " has no TextLabel");
      }
    }
    warned_ = true;
    return false;
  }
  label->set_text(text.get());
  return true;
}

std::string SetTextAction::error_check() const { return need_target(gameObject); }

void LogAction::on_enter() {
  finish();
  log_info(text.get());
}

// [SECTION] Texts

namespace {

std::string number_text(float v) { return float_text(v); }

std::string numbers_text(std::initializer_list<float> vs) {
  // The opening bracket is the first character, so a size above 1 means that a number has been
  // written and a separator is due.
  std::string s = "(";
  for (const float v : vs) s += (s.size() > 1 ? ", " : "") + number_text(v);
  return s + ")";
}

// The value's stored C++ type picks the wording; the declared type is needed only where the value
// cannot tell, for the names of an enumeration and the item type of an array.
std::string plain_value_text(const FieldType& type, const Value& v) {
  if (const bool* b = v.get_if<bool>()) return *b ? "true" : "false";
  if (const int* i = v.get_if<int>()) {
    // With the names Idle and Run, 1 gives "Run". A number outside the names, such as 5 or -1,
    // falls through to its digits, so it still shows up in the text and never indexes past the
    // end.
    if (type.kind == FieldKind::Enum && *i >= 0 &&
        static_cast<std::size_t>(*i) < type.enum_names.size()) {
      return type.enum_names[static_cast<std::size_t>(*i)];
    }
    return std::to_string(*i);
  }
  if (const float* f = v.get_if<float>()) return number_text(*f);
  if (const std::string* s = v.get_if<std::string>()) return *s;
  if (const Vec2* p = v.get_if<Vec2>()) return numbers_text({p->x, p->y});
  if (const Vec3* p = v.get_if<Vec3>()) return numbers_text({p->x, p->y, p->z});
  if (const Color* c = v.get_if<Color>()) return numbers_text({c->r, c->g, c->b, c->a});
  if (const Rect* r = v.get_if<Rect>()) return numbers_text({r->x, r->y, r->width, r->height});
  if (const Quat* q = v.get_if<Quat>()) return numbers_text({q->x, q->y, q->z, q->w});
  if (const Curve* c = v.get_if<Curve>())
    return "curve of " + std::to_string(c->keys().size()) + " keys";
  // An empty material or texture pointer gives an empty text instead of being dereferenced.
  if (const auto* m = v.get_if<std::shared_ptr<SurfaceMaterial>>()) return *m ? (*m)->name : "";
  if (const auto* t = v.get_if<std::shared_ptr<const Texture>>()) return *t ? (*t)->path : "";
  if (const auto* list = v.get_if<Value::List>()) {
    // Items do not carry a type of their own, so the array's element type is handed down; that is
    // what lets an array of enumeration values show names. Without one, a default type stands in
    // and the value alone decides.
    const FieldType item = type.element ? *type.element : FieldType{};
    std::string s = "[";
    for (std::size_t i = 0; i < list->size(); ++i) {
      s += (i ? ", " : "") + plain_value_text(item, (*list)[i]);
    }
    return s + "]";
  }
  // A scene object shows as its path. A component shows as its object's path, a colon and its type
  // name, which tells several components of one object apart by type.
  if (const Object* o = v.engine_object()) {
    if (const auto* so = dynamic_cast<const SceneObject*>(o)) return so->path();
    if (const auto* c = dynamic_cast<const Component*>(o)) {
      return c->object().path() + ":" + std::string(c->type_name());
    }
  }
  return "";
}

}  // namespace

// An AnyValue carries both halves that the wording needs, so callers such as FormatText need not
// know the kind.
std::string value_text(const AnyValue& v) { return plain_value_text(v.type, v.value); }

// Goes through the pattern once and copies what is not a valid placeholder as it stands. With
// values 7 and 9, "{0}/{1}" gives "7/9", while "{2}", "{}" and "{x}" stay in the text. Inserted
// values are not searched again, so a value that itself contains "{0}" is shown literally.
std::string FormatTextAction::text() const {
  const std::string& f = format.get();
  std::string out;
  out.reserve(f.size());
  // Past the longest text an input stores, the rest would be thrown away with it.
  for (std::size_t i = 0; i < f.size() && out.size() <= kMaxMachineTextBytes; ++i) {
    if (f[i] == '{') {
      std::size_t j = i + 1, index = 0;
      // Takes at most four digits, so index stays at 9999 or less and cannot overflow. For "{12}"
      // at i = 0, j stops at 3 on the closing brace with index 12; for "{12345}" it stops on the
      // 5, which is no brace, and the text stays as written.
      while (j < f.size() && j - i <= 4 && f[j] >= '0' && f[j] <= '9') {
        index = index * 10 + static_cast<std::size_t>(f[j] - '0');
        ++j;
      }
      // j > i + 1 demands at least one digit, and the size test on j comes before f[j] is read,
      // for a pattern that ends inside a placeholder.
      if (j > i + 1 && j < f.size() && f[j] == '}' && index < values.size()) {
        out += value_text(values[index].get());
        // Set to the closing brace, not past it: the loop's own ++i makes the last step.
        i = j;
        continue;
      }
    }
    out += f[i];
  }
  return out;
}

void FormatTextAction::on_enter() {
  warned_ = false;
  apply();
  if (!everyFrame) finish();
}

void FormatTextAction::apply() {
  const std::string t = text();
  // Stored before the label is looked at, so the variable receives the text even when the label is
  // missing.
  storeResult.set(t);
  // An unset label is a valid choice and passes silently; only a label that was set and cannot be
  // used is logged below.
  if (label.is_none()) return;
  SceneObject* o = resolve(label);
  TextLabel* l = o ? o->get_component<TextLabel>() : nullptr;
  if (l == nullptr) {
    if (!warned_) {
      log_error("FormatText: " + (o ? in_quotes(o->path()) + " has no TextLabel"
                                    : std::string("label is none (missing or destroyed)")));
    }
    warned_ = true;
    return;
  }
  l->set_text(t);
}

std::string FormatTextAction::error_check() const {
  // Either destination is enough, so only the lack of both is a problem.
  return storeResult.is_none() && label.is_none()
             ? "neither storeResult nor label is set: the text would go nowhere"
             : "";
}

// [SECTION] Lists

void ListAddAction::on_enter() {
  // Finished first, so a missing list, a value of no kind or a full list does not hold up the
  // state.
  finish();
  // The list is looked up again on each entry, as the object or the reference may differ from the
  // last time. set_up_proxy runs first and logs its own warning; proxy_valid is reached only after
  // it succeeds.
  if (!set_up_proxy(resolve(gameObject), reference.get()) || !proxy_valid()) return;
  if (value.kind() == FieldKind::None) {
    log_error("ListAdd: value is none; nothing is added");
    return;
  }
  std::string error;
  if (!proxy()->add(value.get(), error)) {
    log_error("ListAdd: " + error);
    // A full list is also passed to report_limit, unlike the other failures here, which are only
    // logged.
    report_limit(error);
  }
}

void ListRemoveAtAction::on_enter() {
  finish();
  // A list that is not found ends the action without failureEvent; that event stands only for an
  // index the list does not have.
  if (!set_up_proxy(resolve(gameObject), reference.get()) || !proxy_valid()) return;
  std::string error;
  if (!proxy()->remove_at(index.get(), error)) {
    log_error("ListRemoveAt: " + error);
    send_event(failureEvent);
  }
}

void ListClearAction::on_enter() {
  finish();
  // A list that is already empty is left alone by clear, so on_cleared is not raised for it.
  if (set_up_proxy(resolve(gameObject), reference.get()) && proxy_valid()) proxy()->clear();
}

void ListCountAction::on_enter() {
  apply();
  if (!everyFrame) finish();
}

void ListCountAction::apply() {
  const bool found = set_up_proxy(resolve(gameObject), reference.get()) && proxy_valid();
  // Zero is written when no list is found, so the variable does not keep the count of an earlier
  // frame or another list.
  count.set(found ? proxy()->count() : 0);
}

std::string ListCountAction::error_check() const {
  if (gameObject.is_none()) return "gameObject is not set";
  return count.is_none() ? "count is not set: the number would go nowhere" : "";
}

// [SECTION] Registration

namespace {

// Gives each action with a target the same input name and tooltip. A must have a gameObject
// member; what supplies only the sentence that differs.
template <class A>
void target_input(ActionTypeBuilder<A>& t, const char* what) {
  t.field("gameObject", &A::gameObject)
      .tooltip("The object to work on; \"owner\" is the machine's own object")
      .describe(what);
}

// The two inputs that identify a list, shared by the four list actions so that they are declared
// in the same order and words. A needs both a gameObject and a reference member.
template <class A>
void list_inputs(ActionTypeBuilder<A>& t) {
  target_input(t, "the object that carries the list (a ListProxy)");
  t.field("reference", &A::reference)
      .tooltip("Reference name of the list; may be empty when the object has one list")
      .describe("reference name of the ListProxy on gameObject; empty: the object's only list");
}

// One registration for all value types; kind is the word for T in the help texts and has to match
// it by hand, as nothing derives it from T.
template <class T>
void set_value_type(Registry& r, const char* name, const char* menu, const char* kind) {
  using A = SetValueAction<T>;
  r.add_action<A>(name)
      .menu(menu)
      .summary(std::string("Stores a value into a ") + kind + " variable")
      .field("variable", &A::variable)
      .describe(std::string("the ") + kind + " variable that receives the value; none: nowhere")
      .field("value", &A::value)
      .describe(std::string("the ") + kind + " stored, a literal or another variable")
      .field("everyFrame", &A::everyFrame)
      .describe("true: store it again in every frame while the state is active; false: once");
}

}  // namespace

// Each block ties an action class to its registered name, menu place and inputs. The member
// pointers bind the inputs, while the sentences are plain text that has to be kept in step with
// the code above.
void register_standard_actions(Registry& r) {
  r.add_action<WaitAction>("Wait")
      .menu("Time/Wait")
      .summary("Waits a time, then finishes and sends an event")
      .field("time", &WaitAction::time)
      .tooltip("Seconds to wait")
      .describe(
          "seconds from the state's entry, counted in frame time; 0 or less ends at once, infinity "
          "waits until the state is left")
      .field("finishEvent", &WaitAction::finishEvent)
      .describe(
          "event sent when the time is up; none: only FINISHED follows, once every action "
          "of the state has finished")
      .working("elapsed", "seconds waited since the state's entry");

  r.add_action<SendEventAction>("SendEvent")
      .menu("State Machine/Send Event")
      .summary("Sends an event to the machine, at once or after a delay, then finishes")
      .field("sendEvent", &SendEventAction::sendEvent)
      .describe("the event sent to this machine")
      .field("delay", &SendEventAction::delay)
      .tooltip("Seconds; 0 sends on entry")
      .describe("seconds after the state's entry at which the event is sent; 0 or less: on entry")
      .working("elapsed", "seconds since the state's entry");

  // The type, the registered name and the word for the kind go together in each call.
  set_value_type<float>(r, "SetFloat", "Logic/Set Float", "float");
  set_value_type<int>(r, "SetInt", "Logic/Set Int", "int");
  set_value_type<bool>(r, "SetBool", "Logic/Set Bool", "bool");

  // The sentences for atLeast and atMost restate the order of tests in comparison_event, including
  // that atLeast wins when the two are equal. A change there has to be repeated here and for
  // CompareInt.
  r.add_action<CompareFloatAction>("CompareFloat")
      .menu("Logic/Compare Float")
      .summary("Compares two floats and sends the event of the result")
      .field("float1", &CompareFloatAction::float1)
      .describe("the first float")
      .field("float2", &CompareFloatAction::float2)
      .describe("the float it is compared with")
      .field("tolerance", &CompareFloatAction::tolerance)
      .describe("largest difference that still counts as equal, 0 or more")
      .field("equal", &CompareFloatAction::equal)
      .describe("event sent when the two differ by tolerance or less")
      .field("lessThan", &CompareFloatAction::lessThan)
      .describe("event sent when float1 is smaller by more than tolerance")
      .field("greaterThan", &CompareFloatAction::greaterThan)
      .describe("event sent when float1 is larger by more than tolerance")
      .field("atLeast", &CompareFloatAction::atLeast)
      .tooltip("Sent when float1 >= float2 and that case has no event of its own")
      .describe(
          "event sent when float1 is larger or equal (within tolerance), unless equal or "
          "greaterThan, whichever holds, is set")
      .field("atMost", &CompareFloatAction::atMost)
      .tooltip("Sent when float1 <= float2 and that case has no event of its own")
      .describe(
          "event sent when float1 is smaller or equal (within tolerance), unless equal or "
          "lessThan, whichever holds, is set (and atLeast does not already apply to equal)")
      .field("everyFrame", &CompareFloatAction::everyFrame)
      .describe("true: compare again in every frame; false: once, on entry");

  r.add_action<CompareIntAction>("CompareInt")
      .menu("Logic/Compare Int")
      .summary("Compares two ints and sends the event of the result")
      .field("integer1", &CompareIntAction::integer1)
      .describe("the first int")
      .field("integer2", &CompareIntAction::integer2)
      .describe("the int it is compared with")
      .field("equal", &CompareIntAction::equal)
      .describe("event sent when the two are equal")
      .field("lessThan", &CompareIntAction::lessThan)
      .describe("event sent when integer1 is smaller")
      .field("greaterThan", &CompareIntAction::greaterThan)
      .describe("event sent when integer1 is larger")
      .field("atLeast", &CompareIntAction::atLeast)
      .tooltip("Sent when integer1 >= integer2 and that case has no event of its own")
      .describe(
          "event sent when integer1 is larger or equal, unless equal or greaterThan, whichever "
          "holds, is set")
      .field("atMost", &CompareIntAction::atMost)
      .tooltip("Sent when integer1 <= integer2 and that case has no event of its own")
      .describe(
          "event sent when integer1 is smaller or equal, unless equal or lessThan, whichever "
          "holds, is set (and atLeast does not already apply to equal)")
      .field("everyFrame", &CompareIntAction::everyFrame)
      .describe("true: compare again in every frame; false: once, on entry");

  r.add_action<CompareBoolAction>("CompareBool")
      .menu("Logic/Compare Bool")
      .summary("Sends one event when a bool is true, another when it is false")
      .field("boolVariable", &CompareBoolAction::boolVariable)
      .describe("the bool tested")
      .field("isTrue", &CompareBoolAction::isTrue)
      .describe("event sent when it is true")
      .field("isFalse", &CompareBoolAction::isFalse)
      .describe("event sent when it is false")
      .field("everyFrame", &CompareBoolAction::everyFrame)
      .describe("true: test again in every frame; false: once, on entry");

  r.add_action<KeyPressAction>("KeyPress")
      .menu("Input/Key Press")
      .summary("Sends an event in each frame in which a key goes down")
      .field("key", &KeyPressAction::key)
      .tooltip("\"Space\", \"R\", \"Left\"... as input scripts name keys")
      .describe("name of the key watched, as input scripts name keys")
      .field("sendEvent", &KeyPressAction::sendEvent)
      .describe("event sent when the key goes down while the state is active")
      .working("warned", "whether an unknown key name was logged since the entry");

  r.add_action<PointerPressAction>("PointerPress")
      .menu("Input/Pointer Press")
      .summary("Sends an event in each frame in which the pointer goes down")
      .field("sendEvent", &PointerPressAction::sendEvent)
      .describe("event sent when the pointer (a mouse button or a finger) goes down anywhere");

  // Kept in a variable because target_input takes the builder by reference; the actions without a
  // shared input are written as one chain instead. The same form is used below wherever
  // target_input or list_inputs is called.
  auto activate = r.add_action<ActivateObjectAction>("ActivateObject");
  activate.menu("Scene Object/Activate Object")
      .summary("Switches an object, with its children, on or off");
  target_input(activate, "the object switched on or off");
  activate.field("activate", &ActivateObjectAction::activate)
      .describe("true: the object becomes active; false: inactive, with its children");

  auto play = r.add_action<PlayAnimationAction>("PlayAnimation");
  play.menu("Animation/Play Animation")
      .summary("Plays an animation clip by name on an object's Animation");
  target_input(play, "the object whose Animation plays the clip");
  play.field("clip", &PlayAnimationAction::clip)
      .describe("name of an AnimationClip on that object")
      .field("waitForEnd", &PlayAnimationAction::waitForEnd)
      .tooltip("Finish when the clip ends rather than when it starts")
      .describe(
          "true: the action finishes once the clip has ended (its last key shown, or stopped or "
          "replaced); a looping clip waits until the state is left; false: it finishes at once")
      .field("finishEvent", &PlayAnimationAction::finishEvent)
      .describe("event sent when the action finishes; none: only FINISHED follows")
      .working("playing", "the Animation that plays the clip while the action waits")
      .working("plays", "that Animation's count of plays once the clip began");

  auto text = r.add_action<SetTextAction>("SetText");
  text.menu("UI/Set Text").summary("Sets the text of an object's TextLabel");
  target_input(text, "the object whose TextLabel shows the text");
  text.field("text", &SetTextAction::text)
      .describe("the text shown")
      .field("everyFrame", &SetTextAction::everyFrame)
      .describe("true: set it again in every frame (for a text from a variable); false: once")
      .working("warned", "whether a missing target or label was logged since the entry");

  r.add_action<LogAction>("Log")
      .menu("Debug/Log")
      .summary("Writes a line to the machine's own log (kept while its logging is on)")
      .field("text", &LogAction::text)
      .describe("the line written, with the frame, time and state");

  auto touching = r.add_action<TouchingAction>("Touching");
  touching.menu("Physics/Touching")
      .summary("Sends an event once an object's 2D collider touches colliders on given layers");
  target_input(touching, "the object whose 2D collider (a trigger too) is watched");
  touching.field("layers", &TouchingAction::layers)
      .describe("layers of the colliders that count; every layer by default")
      .field("sendEvent", &TouchingAction::sendEvent)
      .describe("event sent, once, when the collider touches one")
      .working("warned", "whether a missing collider was logged since the entry");

  r.add_action<FormatTextAction>("FormatText")
      .menu("UI/Format Text")
      .summary("Builds a text from a pattern and values, for a label that shows a count, say")
      .field("format", &FormatTextAction::format)
      .tooltip("\"{0}\", \"{1}\"... stand for the values")
      .describe("the pattern; each {i} is replaced by the text of values[i], other text stays")
      .field("values", &FormatTextAction::values)
      .describe("the values the pattern names, of any kind: numbers, flags, texts, objects...")
      .field("storeResult", &FormatTextAction::storeResult)
      .describe("the string variable that receives the text; none: only the label shows it")
      .field("label", &FormatTextAction::label)
      .tooltip("An object with a TextLabel that shows the text; not set: none")
      .describe("the object whose TextLabel shows the text too; not set: no label")
      .field("everyFrame", &FormatTextAction::everyFrame)
      .describe("true: build it again in every frame (for values that change); false: once")
      .working("warned", "whether a missing label was logged since the entry");

  auto add = r.add_action<ListAddAction>("ListAdd");
  add.menu("Lists/Add").summary("Adds a value at the end of a list proxy's list");
  list_inputs(add);
  add.field("value", &ListAddAction::value)
      .describe("the value added, with its kind; none adds nothing");

  auto remove = r.add_action<ListRemoveAtAction>("ListRemoveAt");
  remove.menu("Lists/Remove At").summary("Removes the item at an index of a list proxy's list");
  list_inputs(remove);
  remove.field("index", &ListRemoveAtAction::index)
      .describe("index of the item removed, from 0")
      .field("failureEvent", &ListRemoveAtAction::failureEvent)
      .describe("event sent when the list has no item at that index");

  auto clear = r.add_action<ListClearAction>("ListClear");
  clear.menu("Lists/Clear").summary("Removes every item of a list proxy's list");
  list_inputs(clear);

  auto count = r.add_action<ListCountAction>("ListCount");
  count.menu("Lists/Count").summary("Stores the number of items of a list proxy's list");
  list_inputs(count);
  count.field("count", &ListCountAction::count)
      .describe("the int variable that receives the number of items; 0 when no list is found")
      .field("everyFrame", &ListCountAction::everyFrame)
      .describe("true: count again in every frame while the state is active; false: once");

  // Adds the actions that reach component fields by name, so a caller of this function gets them
  // without a second call.
  register_field_actions(r);
}

}  // namespace p2d
