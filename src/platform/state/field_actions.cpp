/*
 * Reads or writes one stored field of a component, chosen by type name and field name.
 * load_problems() checks the names and kinds against the registry before anything runs. On entry,
 * apply() gets the field and the component from component_on(), converts the value with
 * field_to_value() or value_to_field(), and hands it to the variable or the field. Enumerations
 * cross by name, layer masks as the bits of an int. A lasting failure is logged once per entry,
 * through warned_.
 */
#include "platform/state/field_actions.h"

#include "platform/io/read_context.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"
#include "platform/state/action_type.h"
#include "platform/state/state_machine.h"
#include "platform/state/value.h"

#include <cmath>
#include <initializer_list>

namespace p2d {

namespace {

// The variable kind that stands for a field kind, as files name kinds; nullptr for a field kind
// that field actions do not reach (hooks, lists, a machine's states).
const char* kind_for(FieldKind k) {
  // The texts serve messages, but the nullptr is a test: find_field() turns such a field down. A
  // kind added here must also suit the two conversions and kinds_match().
  switch (k) {
    case FieldKind::Float:
    case FieldKind::Int:
    case FieldKind::Bool:
    case FieldKind::String:
    case FieldKind::Vec2:
    case FieldKind::Vec3:
    case FieldKind::Color:
    case FieldKind::Rect:
    case FieldKind::Quat:
    case FieldKind::Curve:
    case FieldKind::Texture:
    case FieldKind::ObjectRef:
    case FieldKind::MaterialRef:
    case FieldKind::EngineObject:
      return variable_kind_name(k);
    case FieldKind::Enum:
      return "string (a name) or enum";
    case FieldKind::LayerMask:
      return "int (the mask's bits)";
    case FieldKind::ComponentRef:
      return "engine_object";
    default:
      return nullptr;
  }
}

// A field's value as a value of `want`, the kind of the variable that receives it; empty when
// it cannot be one.
Value field_to_value(const FieldDesc& f, const FieldValue& v, const FieldType& want) {
  // An index has a meaning only in its own list of names, so the value crosses by name. With the
  // field's names Low, High and the variable's High, Low, index 1 is High and is stored as 0. An
  // index outside the list, or a name the variable's list lacks, gives the empty value.
  if (f.type.kind == FieldKind::Enum) {
    const int* i = v.get_if<int>();
    if (i == nullptr || *i < 0 || static_cast<std::size_t>(*i) >= f.type.enum_names.size())
      return {};
    const std::string& name = f.type.enum_names[static_cast<std::size_t>(*i)];
    if (want.kind == FieldKind::String) return Value(name);
    for (std::size_t k = 0; k < want.enum_names.size(); ++k) {
      if (want.enum_names[k] == name) return Value(static_cast<int>(k));
    }
    return {};
  }
  if (f.type.kind == FieldKind::LayerMask) {
    const LayerMask* m = v.get_if<LayerMask>();
    return m ? Value(static_cast<int>(m->bits)) : Value();
  }
  Value out = to_value(v);
  return holds_type(out, want) ? out : Value();
}

// Whether every number of `v` is finite: a scene file never holds another (the loader refuses
// it), so neither does a field set from a machine, and no NaN reaches the physics through one.
bool finite_value(const Value& v) {
  auto ok = [](std::initializer_list<float> xs) {
    for (float x : xs) {
      if (!std::isfinite(x)) return false;
    }
    return true;
  };
  if (const float* x = v.get_if<float>()) return ok({*x});
  if (const Vec2* p = v.get_if<Vec2>()) return ok({p->x, p->y});
  if (const Vec3* p = v.get_if<Vec3>()) return ok({p->x, p->y, p->z});
  if (const Color* c = v.get_if<Color>()) return ok({c->r, c->g, c->b, c->a});
  if (const Rect* r = v.get_if<Rect>()) return ok({r->x, r->y, r->width, r->height});
  if (const Quat* q = v.get_if<Quat>()) return ok({q->x, q->y, q->z, q->w});
  return true;
}

// A value of kind `have` as the field's value; empty with `why` when it cannot be one.
FieldValue value_to_field(const FieldDesc& f, const Value& v, const FieldType& have,
                          std::string& why) {
  // Tested before any conversion, so a NaN given to an Enum field is reported as not finite and
  // not as an unknown name.
  if (!finite_value(v)) {
    why = "the value is not a finite number";
    return {};
  }
  if (f.type.kind == FieldKind::Enum) {
    // A string is the name itself. An int counts as an index only when its source is of kind Enum,
    // and is read through that source's names; a plain int or an index out of range leaves the
    // name empty.
    std::string name;
    if (const std::string* s = v.get_if<std::string>()) name = *s;
    if (const int* i = v.get_if<int>(); i && have.kind == FieldKind::Enum && *i >= 0 &&
                                        static_cast<std::size_t>(*i) < have.enum_names.size()) {
      name = have.enum_names[static_cast<std::size_t>(*i)];
    }
    for (std::size_t k = 0; k < f.type.enum_names.size(); ++k) {
      if (f.type.enum_names[k] == name) return FieldValue(static_cast<int>(k));
    }
    std::string names;
    for (const std::string& n : f.type.enum_names) names += (names.empty() ? "" : ", ") + n;
    why = "no value " + in_quotes(name) + " of " + f.name + " (" + names + ")";
    return {};
  }
  if (f.type.kind == FieldKind::LayerMask) {
    // The mask is made from the int's bit pattern: 5 stands for bits 0 and 2, and -1 becomes
    // 0xFFFFFFFF, all 32 bits.
    const int* i = v.get_if<int>();
    if (i != nullptr) return FieldValue(LayerMask(static_cast<std::uint32_t>(*i)));
  }
  // A whole number stands for a float.
  if (f.type.kind == FieldKind::Float) {
    if (const int* i = v.get_if<int>()) return FieldValue(static_cast<float>(*i));
  }
  return to_field_value(v);
}

}  // namespace

// [SECTION] Reaching the field

const FieldOf<Component>* FieldAccess::find_field(const Registry& registry,
                                                  std::vector<InputProblem>* problems) const {
  // `problems` is null when component_on() searches while the machine runs: no names are gathered
  // for a suggestion then, and the caller does the logging.
  const TypeInfo* type = registry.find(component);
  if (type == nullptr) {
    if (problems != nullptr) {
      std::vector<std::string> names;
      for (const auto& t : registry.types()) names.push_back(t->name);
      problems->push_back(
          {"component", (component.empty() ? std::string("no component type given")
                                           : "no component type " + in_quotes(component)) +
                            did_you_mean(component, names)});
    }
    return nullptr;
  }
  std::vector<std::string> names;
  for (const FieldInfo* f : registry.all_fields(*type)) {
    // A field needs both a getter and a setter even when it is only read, because both actions
    // share this search; apply() can therefore call either without testing it.
    if (!f->stored || !f->get || !f->set) continue;
    if (f->name == field) {
      if (kind_for(f->type.kind) != nullptr) return f;
      if (problems != nullptr) {
        problems->push_back({"field", type->name + "." + field + " is a " +
                                          to_string(f->type.kind) +
                                          ", which field actions do not reach"});
      }
      return nullptr;
    }
    if (problems != nullptr) names.push_back(f->name);
  }
  if (problems != nullptr) {
    problems->push_back(
        {"field", (field.empty() ? std::string("no field given")
                                 : type->name + " has no field " + in_quotes(field)) +
                      did_you_mean(field, names)});
  }
  return nullptr;
}

// `f` must come from find_field(), since the message needs a kind that kind_for() knows. Apart
// from the three special cases both kinds must be equal, so a caller that lets an int stand for a
// float has to change `t` first, as SetField's load_problems() does.
bool FieldAccess::kinds_match(const FieldDesc& f, const FieldType& t, std::string& why) {
  bool ok = false;
  switch (f.type.kind) {
    case FieldKind::Enum:
      ok = t.kind == FieldKind::String || t.kind == FieldKind::Enum;
      break;
    case FieldKind::LayerMask:
      ok = t.kind == FieldKind::Int;
      break;
    case FieldKind::ComponentRef:
      ok = t.kind == FieldKind::EngineObject;
      break;
    default:
      ok = t.kind == f.type.kind;
  }
  if (!ok) {
    why = std::string("takes a value of kind ") + kind_for(f.type.kind) + " (the kind of " +
          f.name + "); this one is " + variable_type_text(t);
  }
  return ok;
}

Component* FieldAccess::component_on(const StateAction& a, SceneObject* target,
                                     const FieldOf<Component>*& f, bool& warned) const {
  const Registry& registry = a.scene().registry();
  // The registry is searched again only when it or one of the two names has changed. A failed
  // search is kept as well, so a wrong name does not cost a new search in each frame.
  if (found_in_ != &registry || found_component_ != component || found_field_ != field) {
    found_ = find_field(registry, nullptr);
    found_in_ = &registry;
    found_component_ = component;
    found_field_ = field;
  }
  f = found_;
  // Unlike the field, the component is looked up in each call: the target and its components can
  // change between frames, so no pointer to them is kept.
  Component* c = target ? target->get_component(component) : nullptr;
  // The message names the first cause in this order: field, target, component. An unknown
  // component type also ends in the field's message, since find_field() gives nullptr for both.
  if (f == nullptr || c == nullptr) {
    if (!warned) {
      a.log_error(std::string(a.type_name()) + ": " +
                  (f == nullptr        ? component + " has no field " + in_quotes(field)
                   : target == nullptr ? std::string("gameObject is none (missing or destroyed)")
                                       : in_quotes(target->path()) + " has no " + component));
    }
    warned = true;
    return nullptr;
  }
  return c;
}

namespace {

std::string target_check(const TargetRef& t) { return t.is_none() ? "gameObject is not set" : ""; }

}  // namespace

// [SECTION] GetField

void GetFieldAction::on_enter() {
  // Cleared at each entry, so that a failure which lasts is logged once per stay in the state and
  // not once per frame.
  warned_ = false;
  apply();
  if (!everyFrame) finish();
}

void GetFieldAction::apply() {
  const FieldOf<Component>* f = nullptr;
  Component* c = component_on(*this, resolve(gameObject), f, warned_);
  if (c == nullptr) return;
  const Value v = field_to_value(*f, f->get(*c), storeValue.type());
  // An empty value stops before set(), so the variable keeps what it held. component_on() uses the
  // same warned_, so after either failure the other one stays silent until the next entry.
  if (v.empty() || !storeValue.set(v)) {
    if (!warned_) {
      log_error("GetField: " + component + "." + field + " cannot be stored into " +
                (storeValue.uses_variable() ? in_quotes(storeValue.variable_name())
                                            : std::string("storeValue")) +
                ", " + variable_type_text(storeValue.type()));
    }
    warned_ = true;
  }
}

std::string GetFieldAction::error_check() const {
  if (!target_check(gameObject).empty()) return target_check(gameObject);
  return storeValue.uses_variable() ? ""
                                    : "storeValue is not a variable: the value would go nowhere";
}

void GetFieldAction::load_problems(const Registry& registry, std::vector<InputProblem>& out) const {
  // A failed search does not end the checks, so a wrong field name and a missing variable are both
  // reported in one load.
  const FieldOf<Component>* f = find_field(registry, &out);
  if (!storeValue.uses_variable()) {
    out.push_back({"storeValue", "takes a variable of the field's kind: {\"var\": NAME}"});
    return;
  }
  std::string why;
  if (f != nullptr && storeValue.type().kind != FieldKind::None &&
      !kinds_match(*f, storeValue.type(), why)) {
    out.push_back({"storeValue", in_quotes(storeValue.variable_name()) + ": storeValue " + why});
  }
}

// [SECTION] SetField

void SetFieldAction::on_enter() {
  warned_ = false;
  apply();
  if (!everyFrame) finish();
}

void SetFieldAction::apply() {
  const FieldOf<Component>* f = nullptr;
  Component* c = component_on(*this, resolve(gameObject), f, warned_);
  if (c == nullptr) return;
  std::string why;
  // An input of kind None gives an empty value and leaves `why` empty. For a Float field that is
  // logged as "the value is none"; for a reference or Texture field the empty value goes on to
  // set().
  const FieldValue v = value.kind() == FieldKind::None
                           ? FieldValue()
                           : value_to_field(*f, value.value(), value.type(), why);
  // A value the field refuses (none, another kind, a name it lacks) changes nothing.
  if (v.empty() && f->type.kind != FieldKind::ObjectRef && f->type.kind != FieldKind::MaterialRef &&
      f->type.kind != FieldKind::ComponentRef && f->type.kind != FieldKind::EngineObject &&
      f->type.kind != FieldKind::Texture) {
    if (!warned_) {
      log_error("SetField: " + component + "." + field + ": " +
                (why.empty() ? std::string("the value is none") : why) + "; nothing is set");
    }
    warned_ = true;
    return;
  }
  if (!f->set(*c, v) && !warned_) {
    log_error("SetField: " + component + "." + field + " does not take " +
              variable_type_text(value.type()) + "; nothing is set");
    warned_ = true;
  }
}

std::string SetFieldAction::error_check() const { return target_check(gameObject); }

void SetFieldAction::load_problems(const Registry& registry, std::vector<InputProblem>& out) const {
  const FieldOf<Component>* f = find_field(registry, &out);
  if (f == nullptr || value.is_none()) return;
  // Only a literal is widened below: 3 for a Float field is compared as a Float, while an Int
  // variable keeps its kind and is reported.
  FieldType t = value.type();
  // A whole number stands for a float.
  if (!value.uses_variable() && t.kind == FieldKind::Int && f->type.kind == FieldKind::Float) {
    t = FieldType{FieldKind::Float};
  }
  std::string why;
  if (t.kind != FieldKind::None && !kinds_match(*f, t, why)) {
    out.push_back({"value", (value.uses_variable() ? in_quotes(value.variable_name()) + ": " : "") +
                                std::string("value ") + why});
  }
}

// [SECTION] Registration

namespace {

template <class A>
void field_inputs(ActionTypeBuilder<A>& t, const char* what) {
  // The casts are needed because component and field are members of a base of A: their addresses
  // have the base's member pointer type, from which field() could not deduce its M.
  t.field("gameObject", &A::gameObject)
      .tooltip("The object to work on; \"owner\" is the machine's own object")
      .describe(what)
      .field("component", static_cast<std::string A::*>(&A::component))
      .tooltip("A component type, as scene files name it: \"Camera\", \"RigidBody2D\"...")
      .describe("the type of the component on gameObject that has the field (its first one)")
      .field("field", static_cast<std::string A::*>(&A::field))
      .tooltip("A stored field of that type, as scene files name it")
      .describe("the field's name, as `puzzle2d components TYPE` lists it");
}

}  // namespace

void register_field_actions(Registry& r) {
  // The builder is a named variable because field_inputs() takes it by non-const reference. A
  // describe() or tooltip() belongs to the field() before it, so a new input goes after the last
  // one's modifiers.
  auto get = r.add_action<GetFieldAction>("GetField");
  get.menu("Scene Object/Get Field")
      .summary("Reads a field of a component by name into a variable of the field's kind");
  field_inputs(get, "the object whose component is read");
  get.field("storeValue", &GetFieldAction::storeValue)
      .describe(
          "the variable that receives the value, of the field's kind (an enumeration into a "
          "string or an enum, by name; a layer mask into an int)")
      .field("everyFrame", &GetFieldAction::everyFrame)
      .describe("true: read it again in every frame while the state is active; false: once")
      .working("warned", "whether a missing target, component or field was logged since the entry");

  auto set = r.add_action<SetFieldAction>("SetField");
  set.menu("Scene Object/Set Field")
      .summary("Sets a field of a component by name from a value of the field's kind");
  field_inputs(set, "the object whose component is changed");
  set.field("value", &SetFieldAction::value)
      .describe(
          "the value set, a literal or a variable of the field's kind (an enumeration from a "
          "string or an enum, by name; a layer mask from an int; a whole number for a float)")
      .field("everyFrame", &SetFieldAction::everyFrame)
      .describe("true: set it again in every frame while the state is active; false: once")
      .working("warned", "whether a missing target, component or field was logged since the entry");
}

}  // namespace p2d
