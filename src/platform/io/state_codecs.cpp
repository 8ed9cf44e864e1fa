// [SECTION] Index
//   Shared pieces  - keys, kinds, the variable scope
//   Values         - a value of a kind chosen in the file
//   Inputs         - variable references, targets, events
//   Machines       - variables, states with their actions, transitions, the start state
#include "platform/io/state_codecs.h"

#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "platform/state/action_type.h"
#include "platform/state/state_data.h"
#include "platform/state/value.h"

#include <algorithm>
#include <set>

namespace p2d {

using nlohmann::json;
using ojson = nlohmann::ordered_json;

const FieldType* VariableScope::find(const std::string& name) const {
  for (const auto& [n, t] : variables) {
    if (n == name) return &t;
  }
  return nullptr;
}

// Keeps the order of `variables` and any repeated names; read_var_name uses the list for its
// suggestions when a name is not found.
std::vector<std::string> VariableScope::names() const {
  std::vector<std::string> out;
  for (const auto& v : variables) out.push_back(v.first);
  return out;
}

namespace {

// [SECTION] Shared pieces

bool expected(ReadContext& cx, const std::string& path, const std::string& what, const json& j) {
  // The result is false on every call, so that a reader can report the problem and fail in one
  // statement, `return expected(...)`, or mark one bad item with `ok = expected(...)` and go on
  // with the next.
  cx.error(path, "expected " + what + ", found " + json_type_name(j));
  return false;
}

// Paths are built by joining steps with "/", so a key taken from the file is escaped before it is
// appended. Fixed keys such as "/kind" and list indexes are appended directly.
std::string key_path(const std::string& path, const std::string& key) {
  return path + "/" + JsonPositions::escape(key);
}

// Every key of the object `j` is one of `allowed`; an error with the nearest name for each other.
bool known_keys(ReadContext& cx, const json& j, const std::string& path,
                const std::vector<std::string>& allowed, const std::string& what) {
  // `j` has to be an object, which the callers check first. The loop does not stop at the first
  // unknown key, so an object with two of them gives two errors.
  bool ok = true;
  for (const auto& [k, v] : j.items()) {
    if (std::find(allowed.begin(), allowed.end(), k) == allowed.end()) {
      cx.error(key_path(path, k),
               "unknown key " + in_quotes(k) + " of " + what + did_you_mean(k, allowed), true);
      ok = false;
    }
  }
  return ok;
}

std::vector<std::string> kind_names() {
  std::vector<std::string> names;
  for (const auto& k : variable_kinds()) names.push_back(k.name);
  return names;
}

// "names" of an enumeration: distinct names.
bool read_enum_names(ReadContext& cx, const json& j, const std::string& path,
                     std::vector<std::string>& out) {
  // An empty list is refused along with anything that is not a list, because an enumeration
  // without names would have no values.
  if (!j.is_array() || j.empty()) return expected(cx, path, "a list of the enumeration's names", j);
  std::set<std::string> seen;
  bool ok = true;
  for (std::size_t i = 0; i < j.size(); ++i) {
    const std::string ip = path + "/" + std::to_string(i);
    if (!j[i].is_string() || j[i].get_ref<const std::string&>().empty()) {
      ok = expected(cx, ip, "a name", j[i]);
      continue;
    }
    const std::string& n = j[i].get_ref<const std::string&>();
    // A repeated name is reported but still added to `out`; only items that are not usable names
    // are skipped. For ["Low", "Low", ""] the errors stand at /1 and /2, `out` holds Low twice,
    // and the result is false.
    if (!seen.insert(n).second) {
      cx.error(ip, "the name " + in_quotes(n) + " is listed twice");
      ok = false;
    }
    out.push_back(n);
  }
  return ok;
}

// The kind of a variable or a typed value: "kind", with "of" for an array's items and "names"
// for an enumeration (of the array's items for an array of them).
bool read_kind(ReadContext& cx, const json& obj, const std::string& path, FieldType& out) {
  // Without a usable kind nothing else can be checked, so the failures about "kind" and a missing
  // or wrong "of" return at once. A stray "of" or "names" only clears `ok`, which lets the rest of
  // the object be checked in the same pass.
  if (!obj.contains("kind")) {
    cx.error(
        path, "needs \"kind\": one of " + [] {
          std::string s;
          for (const auto& n : kind_names()) s += (s.empty() ? "" : ", ") + n;
          return s;
        }());
    return false;
  }
  const json& k = obj["kind"];
  const std::string kp = path + "/kind";
  if (!k.is_string()) return expected(cx, kp, "a kind's name", k);
  const std::string& name = k.get_ref<const std::string&>();
  const auto kind = variable_kind(name);
  if (!kind) {
    cx.error(kp, "unknown kind " + in_quotes(name) + did_you_mean(name, kind_names()));
    return false;
  }
  // Replaces the whole type, so that no element or enumeration names from an earlier use of `out`
  // remain.
  out = FieldType{*kind};
  FieldType* named = &out;  // what "names" belong to
  bool ok = true;
  if (*kind == FieldKind::List) {
    if (!obj.contains("of")) {
      cx.error(path, "an array needs \"of\", the kind of its items");
      return false;
    }
    const json& of = obj["of"];
    const std::string op = path + "/of";
    if (!of.is_string()) return expected(cx, op, "the kind of the array's items", of);
    const std::string& item = of.get_ref<const std::string&>();
    const auto item_kind = variable_kind(item);
    // Arrays do not nest: an item kind that is itself an array is refused with its own message,
    // while an unknown item kind gets a suggestion.
    if (!item_kind || *item_kind == FieldKind::List) {
      std::vector<std::string> names = kind_names();
      // "array" is taken out of the candidates, so that a misspelt item kind is not answered with
      // a suggestion that the check above would refuse.
      names.erase(std::remove(names.begin(), names.end(), "array"), names.end());
      cx.error(op, (item_kind ? std::string("an array's items are not arrays")
                              : "unknown kind " + in_quotes(item) + did_you_mean(item, names)));
      return false;
    }
    auto element = std::make_shared<FieldType>(*item_kind);
    // `out.element` and `named` refer to the same object, so names read further down reach the
    // item type through `named`. For an array of an enumeration with names Low and High, they end
    // up in out.element->enum_names and out.enum_names stays empty.
    out.element = element;
    named = element.get();
  } else if (obj.contains("of")) {
    cx.error(path + "/of", "only an array has \"of\"");
    ok = false;
  }
  if (named->kind == FieldKind::Enum) {
    if (!obj.contains("names")) {
      cx.error(path, "an enumeration needs \"names\", the names of its values");
      return false;
    }
    // `&=` keeps a failure already recorded for a stray "of"; a plain assignment would lose it
    // when the names themselves are fine.
    ok &= read_enum_names(cx, obj["names"], path + "/names", named->enum_names);
  } else if (obj.contains("names")) {
    cx.error(path + "/names", "only an enumeration has \"names\"");
    ok = false;
  }
  return ok;
}

// The kind as a file writes it: "kind", "of", "names".
void write_kind(const FieldType& type, ojson& out) {
  out["kind"] = variable_kind_name(type.kind);
  // Mirrors read_kind: the names come from the item type when the value is an array and from the
  // type itself otherwise, and they are written beside "kind" in both cases. An array type without
  // an element is written with its "kind" alone.
  const FieldType* named = &type;
  if (type.kind == FieldKind::List && type.element) {
    out["of"] = variable_kind_name(type.element->kind);
    named = type.element.get();
  }
  if (named->kind == FieldKind::Enum) out["names"] = named->enum_names;
}

ojson kind_schema_properties() {
  ojson kinds = ojson::array();
  ojson items = ojson::array();
  for (const auto& k : variable_kinds()) {
    kinds.push_back(k.name);
    // The item kinds leave out arrays, the same rule that read_kind enforces. schema_any_value and
    // schema_variables share these properties, so both describe the kind in the same way.
    if (k.kind != FieldKind::List) items.push_back(k.name);
  }
  return {{"kind", {{"enum", kinds}, {"description", "the kind of the value"}}},
          {"of", {{"enum", items}, {"description", "an array's item kind"}}},
          {"names",
           {{"type", "array"},
            {"items", {{"type", "string"}}},
            {"description", "an enumeration's names"}}}};
}

// The value schema of each kind, chosen by "kind" (if/then), so that a validator names the
// value at fault.
ojson value_by_kind_schema(const Registry& reg) {
  ojson branches = ojson::array();
  for (const auto& k : variable_kinds()) {
    FieldType t{k.kind};
    if (k.kind == FieldKind::List) t.element = std::make_shared<FieldType>(FieldKind::None);
    // An array's item kind and an enumeration's names stand beside the value, so these two are
    // checked for their shape only.
    ojson value = k.kind == FieldKind::List   ? ojson{{"type", "array"}}
                  : k.kind == FieldKind::Enum ? ojson{{"type", {"string", "integer"}}}
                                              : codec_of(k.kind).schema(t, reg);
    branches.push_back({{"if", {{"properties", {{"kind", {{"const", k.name}}}}}}},
                        {"then", {{"properties", {{"value", value}}}}}});
  }
  return branches;
}

// The scope of a machine, read quietly from its "variables" (their own codec reports their
// errors): every entry with a name, with kind None where the kind is not right.
VariableScope scope_of(const json* record) {
  VariableScope scope;
  if (record == nullptr || !record->is_object() || !record->contains("variables")) return scope;
  const json& vars = (*record)["variables"];
  if (!vars.is_array()) return scope;
  for (const json& v : vars) {
    // An entry without a text name cannot be referred to, so it is left out. Entries with a
    // repeated name are all kept, and VariableScope::find then answers with the first.
    if (!v.is_object() || !v.contains("name") || !v["name"].is_string()) continue;
    FieldType t;
    if (v.contains("kind") && v["kind"].is_string()) {
      if (const auto k = variable_kind(v["kind"].get<std::string>())) {
        t = FieldType{*k};
        if (*k == FieldKind::List) {
          t.kind = FieldKind::None;  // its items' kind decides what it stands for
          if (v.contains("of") && v["of"].is_string()) {
            if (const auto e = variable_kind(v["of"].get<std::string>())) {
              t = FieldType{FieldKind::List};
              t.element = std::make_shared<FieldType>(*e);
            }
          }
        }
      }
    }
    // An entry is added even when its kind stayed None. A reference to it then still finds the
    // variable, and the problem is reported once, at the variable's own kind, not again at each
    // input that uses it.
    scope.variables.emplace_back(v["name"].get<std::string>(), std::move(t));
  }
  return scope;
}

// The names of the record's states, read quietly (the states' codec reports their errors).
std::vector<std::string> state_names_of(const json* record) {
  // A missing record, or one without a list of states, gives an empty list. Empty and repeated
  // names are passed on as they are, so the callers must not take the list as checked.
  std::vector<std::string> names;
  if (record == nullptr || !record->is_object() || !record->contains("states")) return names;
  const json& states = (*record)["states"];
  if (!states.is_array()) return names;
  for (const json& s : states) {
    if (s.is_object() && s.contains("name") && s["name"].is_string()) {
      names.push_back(s["name"].get<std::string>());
    }
  }
  return names;
}

// "a float", "an int", "an enum (Low, High)": a kind's text with its article.
std::string with_article(const std::string& text) {
  // Goes by the first letter alone, and only lower-case vowels count: "int" becomes "an int" and
  // "float" becomes "a float". Empty text gets "a ".
  const bool vowel = !text.empty() && std::string("aeiou").find(text[0]) != std::string::npos;
  return (vowel ? "an " : "a ") + text;
}

bool names_state(ReadContext& cx, const json& j, const std::string& path,
                 const std::vector<std::string>& states, std::string& out) {
  // This has to come before the lookup. state_names_of also returns the empty name of a faulty
  // state, and the search below would accept an empty target as a match for it.
  if (j.is_string() && j.get_ref<const std::string&>().empty()) {
    std::string listed;
    for (const std::string& s : states) listed += (listed.empty() ? "" : ", ") + in_quotes(s);
    cx.error(path, "the state's name is empty" + (states.empty()
                                                      ? std::string(" (the machine has no states)")
                                                      : "; name one of the states: " + listed));
    return false;
  }
  if (!j.is_string()) return expected(cx, path, "the name of a state", j);
  const std::string& name = j.get_ref<const std::string&>();
  if (std::find(states.begin(), states.end(), name) == states.end()) {
    cx.error(path, "no state " + in_quotes(name) +
                       (states.empty() ? std::string(" (the machine has no states)")
                                       : did_you_mean(name, states)));
    return false;
  }
  // `out` is set on success only, so a caller that ignores the result is left with the value it
  // started with.
  out = name;
  return true;
}

// The counterpart of structured_as. Readers fill their data first and wrap it last, since behind
// the pointer to const it can no longer be changed through the FieldValue.
FieldValue structured(std::shared_ptr<const StructuredValue> v) { return FieldValue(std::move(v)); }

template <class T>
const T* structured_as(const FieldValue& v) {
  // One null result covers three cases: the value holds something else, the pointer is null, or
  // the object is not a T. The returned pointer is borrowed, so it is valid only while `v` or
  // another owner keeps the object alive.
  const auto* p = v.get_if<std::shared_ptr<const StructuredValue>>();
  return p && *p ? dynamic_cast<const T*>(p->get()) : nullptr;
}

// Extra properties are closed off here because read_var_name also accepts no key besides "var".
const ojson kVarSchema = {{"type", "object"},
                          {"required", {"var"}},
                          {"properties", {{"var", {{"type", "string"}}}}},
                          {"additionalProperties", false}};

// Reads {"var": NAME}: a variable of the scope whose kind fits `want` (nullptr: any kind).
bool read_var_name(ReadContext& cx, const json& j, const std::string& path, const FieldType* want,
                   const char* want_text, VarRefData& out) {
  // Callers come here only after finding "var" in `j`. That is a precondition: `operator[]` on a
  // const json object must not be used with a key that is absent.
  if (!known_keys(cx, j, path, {"var"}, "a variable reference")) return false;
  const json& n = j["var"];
  const std::string np = path + "/var";
  if (!n.is_string() || n.get_ref<const std::string&>().empty()) {
    return expected(cx, np, "a variable's name", n);
  }
  const std::string& name = n.get_ref<const std::string&>();
  // read_states sets `cx.variables` while it reads a machine's actions. With no scope there is
  // nothing a name could refer to, so the reference is refused whatever the name is.
  if (cx.variables == nullptr) {
    cx.error(np,
             "{\"var\": ...} names a variable of a state machine; this value is not an "
             "action's input");
    return false;
  }
  const FieldType* t = cx.variables->find(name);
  if (t == nullptr) {
    const auto names = cx.variables->names();
    cx.error(np, "no variable " + in_quotes(name) + " in this state machine" +
                     (names.empty() ? std::string(" (it has no variables)")
                                    : did_you_mean(name, names)));
    return false;
  }
  // A variable of kind None passes for any input, because its declaration already failed to name a
  // right kind and its own reader reports that. A mismatch message here would only follow from the
  // first problem.
  if (want != nullptr && t->kind != FieldKind::None && !same_variable_type(*want, *t)) {
    cx.error(np, in_quotes(name) + " is a variable of kind " + variable_type_text(*t) +
                     "; this input takes " + want_text);
    return false;
  }
  // `out` is changed only after all checks have passed. Its type is the variable's own and not
  // `want`, so an input that takes any kind still learns which kind it was given.
  out.mode = VarBase::Mode::Variable;
  out.variable = name;
  out.type = *t;
  return true;
}

}  // namespace

// [SECTION] Values

// A value with its kind: true, 3, 2.5 and "text" stand for themselves (bool, int, float,
// string); every other kind is {"kind": K, "value": V} (with "of" or "names" where the kind needs
// them); null is none, of no kind.
bool read_any_value(ReadContext& cx, const json& j, const FieldType&, const std::string& path,
                    FieldValue& out) {
  // The data starts with kind None and no value, which is already the result for null; that is why
  // the first branch below is empty.
  auto data = std::make_shared<AnyValueData>();
  bool ok = true;
  if (j.is_null()) {
    // none
  } else if (j.is_boolean() || j.is_number_integer() || j.is_number_float() || j.is_string()) {
    // The integer test stands before the float test, so how the number is written decides its
    // kind: 3 is read as Int and 3.0 as Float. The codec of the chosen kind then does the reading,
    // so short forms and {"kind", "value"} objects follow the same rules.
    data->type = FieldType{j.is_boolean()          ? FieldKind::Bool
                           : j.is_number_integer() ? FieldKind::Int
                           : j.is_number_float()   ? FieldKind::Float
                                                   : FieldKind::String};
    ok = codec_of(data->type.kind).read(cx, j, data->type, path, data->value);
  } else if (j.is_object()) {
    // Both run, so that every problem of the value is reported.
    const bool keys_known = known_keys(cx, j, path, {"kind", "value", "of", "names"}, "a value");
    ok = read_kind(cx, j, path, data->type) && keys_known;
    // The value is read only when its kind is known, because the kind selects the codec and the
    // type it reads against.
    if (ok) {
      if (j.contains("value")) {
        ok = codec_of(data->type.kind)
                 .read(cx, j["value"], data->type, path + "/value", data->value);
      } else {
        // An object with a kind and no "value" stands for that kind's default, the same rule
        // read_variables follows.
        data->value = to_field_value(default_value(data->type));
      }
    }
  } else {
    cx.error(path,
             "a value of this kind needs its kind named: {\"kind\": \"vec3\", \"value\": "
             "[1, 2, 3]}; true, 3, 2.5 and \"text\" stand for themselves");
    return false;
  }
  // `out` is set even when `ok` is false and may then hold partly read data; the result decides
  // whether it can be used. The branch for unsupported JSON above returns earlier and leaves `out`
  // alone.
  out = structured(std::move(data));
  return ok;
}

ojson write_any_value(const FieldValue& v, const FieldType&, const WriteContext& cx) {
  const auto* data = structured_as<AnyValueData>(v);
  // A FieldValue that holds no AnyValueData is written as null, the same as a value of kind None.
  if (data == nullptr || data->type.kind == FieldKind::None) return nullptr;
  const FieldKind k = data->type.kind;
  const ojson value = codec_of(k).write(data->value, data->type, cx);
  const float* f = data->value.get_if<float>();
  // The short form is used only where read_any_value gets the kind back from the JSON type alone.
  // A float that is not finite takes the object form, where "kind" is written out and does not
  // have to be inferred from the value.
  if (k == FieldKind::Bool || k == FieldKind::Int || k == FieldKind::String ||
      (k == FieldKind::Float && f != nullptr && std::isfinite(*f))) {
    return value;
  }
  ojson out = ojson::object();
  write_kind(data->type, out);
  out["value"] = value;
  return out;
}

ojson schema_any_value(const FieldType&, const Registry& reg) {
  // "required" and "properties" constrain objects only, so a bare true, 3, 2.5 or "text" passes
  // without a "kind" while an object must have one.
  return {{"type", {"null", "boolean", "integer", "number", "string", "object"}},
          {"required", {"kind"}},
          {"properties", kind_schema_properties()},
          {"allOf", value_by_kind_schema(reg)},
          {"description",
           "true, 3, 2.5 or \"text\" for a bool, int, float or string; any other kind as "
           "{\"kind\": K, \"value\": V}"}};
}

std::string text_any_value(const FieldType&, const Registry&) {
  return "value of any kind (true, 3, 2.5, \"text\", or {\"kind\": K, \"value\": V})";
}

// [SECTION] Inputs

std::string var_kind_name(const FieldType& t) {
  // For an input that takes a variable, `element` holds the kind it accepts, and no element means
  // any kind. The kinds listed below have fixed names; the others get their kind's name followed
  // by "variable".
  if (t.kind == FieldKind::Target) return "TargetRef";
  if (!t.element) return "AnyVar";
  switch (t.element->kind) {
    case FieldKind::Float:
      return "FloatVar";
    case FieldKind::Int:
      return "IntVar";
    case FieldKind::Bool:
      return "BoolVar";
    case FieldKind::String:
      return "StringVar";
    case FieldKind::Vec2:
      return "Vec2Var";
    case FieldKind::Vec3:
      return "Vec3Var";
    case FieldKind::Color:
      return "ColorVar";
    case FieldKind::Rect:
      return "RectVar";
    case FieldKind::Quat:
      return "QuatVar";
    case FieldKind::Curve:
      return "CurveVar";
    case FieldKind::ObjectRef:
      return "SceneObjectVar";
    case FieldKind::MaterialRef:
      return "MaterialVar";
    case FieldKind::Texture:
      return "TextureVar";
    default:
      return std::string(variable_kind_name(t.element->kind)) + " variable";
  }
}

// null (none), {"var": NAME} (a variable of the machine of the input's kind), or a literal of
// the input's kind (AnyVar: a value of any kind).
bool read_var_ref(ReadContext& cx, const json& j, const FieldType& type, const std::string& path,
                  FieldValue& out) {
  auto data = std::make_shared<VarRefData>();
  if (j.is_null()) {
    out = structured(std::move(data));
    return true;
  }
  // The reference form is tested before the literal, so an object with a "var" key is taken as a
  // reference whatever kind the input has.
  if (j.is_object() && j.contains("var")) {
    const std::string want = type.element
                                 ? with_article(variable_type_text(*type.element)) + " variable"
                                 : "any variable";
    if (!read_var_name(cx, j, path, type.element.get(), want.c_str(), *data)) return false;
    out = structured(std::move(data));
    return true;
  }
  data->mode = VarBase::Mode::Literal;
  // The count of errors before the literal is read shows further down how many the literal itself
  // caused.
  const std::size_t errors = cx.errors.size();
  bool ok;
  if (type.element) {
    data->type = *type.element;
    ok = codec_of(type.element->kind).read(cx, j, *type.element, path, data->literal);
  } else {
    FieldValue any;
    ok = read_any_value(cx, j, FieldType{FieldKind::AnyValue}, path, any);
    // read_any_value leaves `any` unset when it refuses the JSON type outright, so the cast can
    // give null here; the result is then still marked as a literal, and `ok` is false.
    if (const auto* a = structured_as<AnyValueData>(any)) {
      data->type = a->type;
      data->literal = a->value;
      // A value whose kind could not be read keeps kind None; it is stored as no input and not as
      // a literal without a type.
      if (a->type.kind == FieldKind::None) data->mode = VarBase::Mode::None;
    }
  }
  // The literal's own message, and the other way to give the input.
  if (!ok && cx.errors.size() == errors + 1 && cx.errors.back().path == path) {
    cx.errors.back().message += " (or {\"var\": NAME} for a variable)";
  }
  out = structured(std::move(data));
  return ok;
}

ojson write_var_ref(const FieldValue& v, const FieldType& type, const WriteContext& cx) {
  const auto* data = structured_as<VarRefData>(v);
  if (data == nullptr) return nullptr;
  switch (data->mode) {
    case VarBase::Mode::Variable:
      return {{"var", data->variable}};
    case VarBase::Mode::Literal:
      // An input of any kind has no declared type to read a bare literal against. The literal is
      // therefore put back with its own type into an AnyValueData, so that write_any_value names
      // the kind where it is needed.
      if (!type.element) {
        auto any = std::make_shared<AnyValueData>();
        any->type = data->type;
        any->value = data->literal;
        return write_any_value(structured(std::move(any)), FieldType{FieldKind::AnyValue}, cx);
      }
      return codec_of(type.element->kind).write(data->literal, *type.element, cx);
    default:
      return nullptr;
  }
}

ojson schema_var_ref(const FieldType& type, const Registry& reg) {
  const ojson literal = type.element ? codec_of(type.element->kind).schema(*type.element, reg)
                                     : schema_any_value(type, reg);
  const std::string what = type.element ? variable_type_text(*type.element) : "value";
  // The alternatives overlap: for an input of any kind the literal schema accepts null as well.
  // "anyOf" allows that, while "oneOf" would refuse null for matching twice.
  return {{"anyOf", {literal, kVarSchema, {{"type", "null"}}}},
          {"description", with_article(what) + ", {\"var\": NAME} of a variable" +
                              (type.element ? " of that kind" : "") + ", or null (none)"}};
}

std::string text_var_ref(const FieldType& type, const Registry& reg) {
  const std::string literal =
      type.element ? codec_of(type.element->kind).text(*type.element, reg) : "a value of any kind";
  return var_kind_name(type) + ": " + literal + ", {\"var\": NAME}, or null (none)";
}

// null (none), "owner" (the machine's owner), an object path (or {"object": path} for an object
// named "owner"), or {"var": NAME} of a scene-object variable.
bool read_target(ReadContext& cx, const json& j, const FieldType&, const std::string& path,
                 FieldValue& out) {
  auto data = std::make_shared<VarRefData>();
  // The type is set before the form is known, so that none, the owner and a literal object all
  // carry the object kind; for a variable, read_var_name replaces it with the variable's type.
  data->type = FieldType{FieldKind::ObjectRef};
  if (j.is_null()) {
    out = structured(std::move(data));
    return true;
  }
  // The bare word is reserved for the machine's owner. The object form exists for this reason:
  // {"object": "owner"} skips this test and is looked up as a path.
  if (j.is_string() && j.get_ref<const std::string&>() == "owner") {
    data->mode = VarBase::Mode::Owner;
    out = structured(std::move(data));
    return true;
  }
  // `path_json` is the JSON that holds the object's path and `object_path` is where errors about
  // it are reported. They start at the value itself and move together to "object" for the long
  // form. If `path_json` is still null after that, the value had none of the accepted forms.
  const json* path_json = j.is_string() ? &j : nullptr;
  std::string object_path = path;
  if (j.is_object() && j.contains("var")) {
    const FieldType want{FieldKind::ObjectRef};
    if (!read_var_name(cx, j, path, &want, "an object variable", *data)) return false;
    out = structured(std::move(data));
    return true;
  }
  if (j.is_object() && j.contains("object")) {
    if (!known_keys(cx, j, path, {"object"}, "a target")) return false;
    path_json = &j["object"];
    object_path = path + "/object";
  }
  if (path_json == nullptr) {
    return expected(cx, path, "\"owner\", an object path, {\"var\": NAME} or null", j);
  }
  SceneObject* o = cx.object_at(*path_json, object_path);
  if (o == nullptr) return false;
  data->mode = VarBase::Mode::Literal;
  data->literal = FieldValue(o);
  out = structured(std::move(data));
  return true;
}

ojson write_target(const FieldValue& v, const FieldType&, const WriteContext& cx) {
  const auto* data = structured_as<VarRefData>(v);
  if (data == nullptr) return nullptr;
  switch (data->mode) {
    case VarBase::Mode::Owner:
      return "owner";
    case VarBase::Mode::Variable:
      return {{"var", data->variable}};
    case VarBase::Mode::Literal: {
      const auto* o = data->literal.get_if<SceneObject*>();
      // A literal is written only if there is an object and path_names_alone accepts it; otherwise
      // the target is written as null.
      if (o == nullptr || *o == nullptr || !path_names_alone(**o, cx)) return nullptr;
      const std::string p = written_path(**o, cx);
      // Keeps the round trip exact: a bare "owner" would be read back as the machine's owner and
      // not as the object with that path.
      if (p == "owner") return {{"object", p}};
      return p;
    }
    default:
      return nullptr;
  }
}

ojson schema_target(const FieldType&, const Registry&) {
  // The property limits apply to objects only and allow one key, so an object names either a
  // variable or a path, not both and not neither. Strings and null pass by their type.
  return {{"type", {"string", "object", "null"}},
          {"properties", {{"var", {{"type", "string"}}}, {"object", {{"type", "string"}}}}},
          {"minProperties", 1},
          {"maxProperties", 1},
          {"additionalProperties", false},
          {"description",
           "\"owner\" (the machine's object), an object path, {\"var\": NAME} of an object "
           "variable, or null (none)"}};
}

std::string text_target(const FieldType&, const Registry&) {
  return "TargetRef: \"owner\", an object path, {\"var\": NAME}, or null (none)";
}

bool read_event(ReadContext& cx, const json& j, const FieldType&, const std::string& path,
                FieldValue& out) {
  if (j.is_null()) {
    out = FieldValue();
    return true;
  }
  if (!j.is_string()) return expected(cx, path, "an event's name, or null", j);
  const std::string& name = j.get_ref<const std::string&>();
  // An empty name means no event, the same as null. write_event gives null for both, so "" in a
  // file comes back as null.
  out = name.empty() ? FieldValue() : FieldValue(name);
  return true;
}

ojson write_event(const FieldValue& v, const FieldType&, const WriteContext&) {
  const auto* s = v.get_if<std::string>();
  return s && !s->empty() ? ojson(*s) : ojson(nullptr);
}

ojson schema_event(const FieldType&, const Registry&) {
  return {{"type", {"string", "null"}},
          {"description", "an event's name, as the transitions name it; null: none"}};
}

std::string text_event(const FieldType&, const Registry&) { return "StateEvent (event name)"; }

// [SECTION] Machines

// [{"name": N, "kind": K, "value": V}, ...], with "of" for an array's item kind and "names" for
// an enumeration. A value left out is the kind's default.
bool read_variables(ReadContext& cx, const json& j, const FieldType&, const std::string& path,
                    FieldValue& out) {
  if (!j.is_array()) return expected(cx, path, "a list of variables", j);
  auto data = std::make_shared<VariablesData>();
  // Names are recorded as they are met, even for an entry that is dropped later for another
  // problem, so a second use of such a name is still reported as listed twice.
  std::set<std::string> seen;
  bool ok = true;
  for (std::size_t i = 0; i < j.size(); ++i) {
    const json& v = j[i];
    const std::string vp = path + "/" + std::to_string(i);
    if (!v.is_object()) {
      ok = expected(cx, vp, "a variable {\"name\", \"kind\", \"value\"}", v);
      continue;
    }
    // `here` is the verdict on this entry and `ok` the verdict on the whole list. Keeping them
    // apart lets one bad variable be dropped without losing the good ones after it.
    bool here = known_keys(cx, v, vp, {"name", "kind", "value", "of", "names"}, "a variable");
    VariableData var;
    if (!v.contains("name") || !v["name"].is_string() ||
        v["name"].get_ref<const std::string&>().empty()) {
      // The error points at "name" when the key is there with a wrong value, and at the variable
      // itself when the key is absent and has no place of its own.
      cx.error(v.contains("name") ? vp + "/name" : vp, "a variable needs a \"name\"");
      here = false;
    } else {
      var.name = v["name"].get<std::string>();
      if (!seen.insert(var.name).second) {
        cx.error(vp + "/name", "the variable " + in_quotes(var.name) + " is listed twice");
        here = false;
      }
    }
    // Without a kind there is no codec for the value and no default, so the entry ends here.
    if (!read_kind(cx, v, vp, var.type)) {
      ok = false;
      continue;
    }
    if (v.contains("value")) {
      // Read even when the name or a key was already wrong, so that problems of the value show up
      // in the same pass.
      here &= codec_of(var.type.kind).read(cx, v["value"], var.type, vp + "/value", var.value);
    } else {
      var.value = to_field_value(default_value(var.type));
    }
    ok &= here;
    // Only entries without a problem are kept. If the second of three variables repeats the first
    // one's name, the data holds two variables and the result is false.
    if (here) data->variables.push_back(std::move(var));
  }
  out = structured(std::move(data));
  return ok;
}

ojson write_variables(const FieldValue& v, const FieldType&, const WriteContext& cx) {
  ojson a = ojson::array();
  const auto* data = structured_as<VariablesData>(v);
  if (data == nullptr) return a;
  for (const VariableData& var : data->variables) {
    ojson e = ojson::object();
    e["name"] = var.name;
    write_kind(var.type, e);
    // A value equal to the kind's default is left out, since read_variables fills in that same
    // default when "value" is absent.
    if (!same_value(var.value, to_field_value(default_value(var.type)))) {
      e["value"] = codec_of(var.type.kind).write(var.value, var.type, cx);
    }
    a.push_back(std::move(e));
  }
  return a;
}

ojson schema_variables(const FieldType&, const Registry& reg) {
  ojson props = kind_schema_properties();
  props["name"] = {{"type", "string"}, {"minLength", 1}, {"description", "the variable's name"}};
  // Only a description stands here. The shape of the value depends on "kind" and comes from the
  // branches of value_by_kind_schema under "allOf".
  props["value"] = {
      {"description", "its value when the scene loads; the kind's default if left out"}};
  return {{"type", "array"},
          {"items",
           {{"type", "object"},
            {"required", {"name", "kind"}},
            {"properties", props},
            {"additionalProperties", false},
            {"allOf", value_by_kind_schema(reg)}}},
          {"description", "[{\"name\": N, \"kind\": K, \"value\": V}]"}};
}

std::string text_variables(const FieldType&, const Registry&) {
  std::string kinds;
  for (const auto& k : variable_kinds()) kinds += (kinds.empty() ? "" : ", ") + std::string(k.name);
  return "variables [{\"name\", \"kind\", \"value\"}]; kinds " + kinds;
}

namespace {

bool read_transition_map(ReadContext& cx, const json& j, const std::string& path,
                         const std::vector<std::string>& states, std::vector<TransitionData>& out) {
  if (!j.is_object()) return expected(cx, path, "transitions {\"EVENT\": \"STATE\"}", j);
  bool ok = true;
  // `json` keeps object keys sorted, so the transitions arrive in the order of the event names and
  // not of the file: "Win" written before "Lose" is read after it.
  for (const auto& [event, target] : j.items()) {
    const std::string tp = key_path(path, event);
    if (event.empty()) {
      cx.error(tp, "an event needs a name", true);
      ok = false;
      continue;
    }
    TransitionData t{event, ""};
    // A transition with a bad target is skipped and the others are still read, so the list can be
    // partly filled when the result is false.
    if (!names_state(cx, target, tp, states, t.target)) {
      ok = false;
      continue;
    }
    out.push_back(std::move(t));
  }
  return ok;
}

ojson transitions_json(const std::vector<TransitionData>& transitions) {
  ojson o = ojson::object();
  // An event occurs once in the object, so a later transition on the same event replaces the
  // target of an earlier one.
  for (const TransitionData& t : transitions) o[t.event] = t.target;
  return o;
}

// {"type": ACTION, input: value...}: the inputs left out keep the type's defaults (its reset).
bool read_action(ReadContext& cx, const json& j, const std::string& path, ActionData& out) {
  if (!j.is_object() || !j.contains("type") || !j["type"].is_string()) {
    cx.error(path, std::string("expected an action {\"type\": ...}, found ") +
                       (j.is_object() ? "an object without \"type\"" : json_type_name(j)));
    return false;
  }
  const std::string& name = j["type"].get_ref<const std::string&>();
  const ActionTypeInfo* type = cx.registry->find_action(name);
  // A type that cannot create an action counts as unknown, and the suggestions leave such types
  // out too. actions_schema applies the same filter, so the schema and the reader accept the same
  // types.
  if (type == nullptr || !type->create) {
    std::vector<std::string> names;
    for (const auto& t : cx.registry->action_types()) {
      if (t->create) names.push_back(t->name);
    }
    cx.error(path + "/type", "unknown state action " + in_quotes(name) + did_you_mean(name, names));
    return false;
  }
  // The fields are read into a freshly reset action, which is how an input that is left out keeps
  // its default.
  std::unique_ptr<StateAction> inputs = type->create_reset();
  // Success is judged by the growth of the error list: the check after the fields and the final
  // result both compare with this count.
  const std::size_t errors = cx.errors.size();
  read_fields(cx, j, path, field_pointers(type->inputs), *inputs, {"type"},
              {"unknown input ", " of " + type->name, type->name + "."});
  // The action's own check runs only when its fields were read without an error; otherwise it
  // would judge inputs that still hold defaults in place of what the file meant.
  if (cx.errors.size() == errors) {
    std::vector<InputProblem> problems;
    inputs->load_problems(*cx.registry, problems);
    for (const InputProblem& p : problems) {
      // A problem with a given input is placed at its key, which already names it. An input that
      // was left out has no place in the file, so the error goes to the action and the message
      // names the input.
      const bool given = j.contains(p.input);
      cx.error(given ? key_path(path, p.input) : path,
               type->name + ": " + (given ? "" : p.input + ": ") + p.message);
    }
  }
  // Filled in even when inputs had errors, while the earlier returns leave `out` untouched.
  // read_states uses the type to tell the two apart and keeps an action whose type was found.
  out.type = type;
  out.inputs = std::shared_ptr<const StateAction>(std::move(inputs));
  out.source = cx.where(path);
  return cx.errors.size() == errors;
}

// One branch per action type, chosen by "type".
ojson actions_schema(const Registry& reg) {
  std::vector<const ActionTypeInfo*> types;
  for (const auto& t : reg.action_types()) {
    if (t->create) types.push_back(t.get());
  }
  // Sorting by name makes the schema independent of the order in which the types were registered.
  std::sort(types.begin(), types.end(),
            [](const ActionTypeInfo* a, const ActionTypeInfo* b) { return a->name < b->name; });
  ojson names = ojson::array();
  ojson branches = ojson::array();
  const WriteContext cx{reg};
  for (const ActionTypeInfo* t : types) {
    names.push_back(t->name);
    const auto defaults = t->create_reset();
    ojson props = ojson::object();
    // "type" has to be among the properties of each branch, because "additionalProperties": false
    // would otherwise refuse the very key that chose the branch.
    props["type"] = {{"const", t->name}};
    props.update(fields_schema(field_pointers(t->inputs), defaults.get(), cx));
    ojson then = {{"properties", props}, {"additionalProperties", false}};
    if (!t->summary.empty()) then["description"] = t->summary;
    // The condition requires "type" as well as its value. "properties" alone also holds for an
    // object that lacks the key, and then every branch would apply at once.
    branches.push_back(
        {{"if", {{"properties", {{"type", {{"const", t->name}}}}}, {"required", {"type"}}}},
         {"then", then}});
  }
  return {{"type", "object"},
          {"required", {"type"}},
          {"properties", {{"type", {{"enum", names}, {"description", "the action's type"}}}}},
          {"allOf", branches}};
}

}  // namespace

// [{"name": N, "actions": [ACTION...], "transitions": {"EVENT": "STATE"}}...]. The machine that
// holds them needs "start" as well.
bool read_states(ReadContext& cx, const json& j, const FieldType&, const std::string& path,
                 FieldValue& out) {
  if (!j.is_array()) return expected(cx, path, "a list of states", j);
  // Names are gathered from the whole record before any state is read, so a transition can lead to
  // a state that stands later in the list.
  const std::vector<std::string> names = state_names_of(cx.record);
  const VariableScope scope = scope_of(cx.record);
  const VariableScope* outer = cx.variables;
  // `scope` is a local object, so the context must not keep pointing at it after this function.
  // The previous pointer is put back after the loop, and a return added in between would have to
  // restore it too.
  cx.variables = &scope;
  auto data = std::make_shared<StatesData>();
  std::set<std::string> seen;
  bool ok = true;
  for (std::size_t i = 0; i < j.size(); ++i) {
    const json& s = j[i];
    const std::string sp = path + "/" + std::to_string(i);
    if (!s.is_object()) {
      ok = expected(cx, sp, "a state {\"name\", \"actions\", \"transitions\"}", s);
      continue;
    }
    ok &= known_keys(cx, s, sp, {"name", "actions", "transitions"}, "a state");
    // A state stays in the list even when its name is missing or repeated, or when parts of it
    // were wrong, so its index matches its place in the file unless an earlier item was not an
    // object. The result is false in these cases.
    StateData state;
    state.source = cx.where(sp);
    if (!s.contains("name") || !s["name"].is_string() ||
        s["name"].get_ref<const std::string&>().empty()) {
      cx.error(s.contains("name") ? sp + "/name" : sp, "a state needs a \"name\"");
      ok = false;
    } else {
      state.name = s["name"].get<std::string>();
      if (!seen.insert(state.name).second) {
        cx.error(sp + "/name", "the state " + in_quotes(state.name) + " is listed twice");
        ok = false;
      }
    }
    if (s.contains("actions")) {
      const json& actions = s["actions"];
      if (!actions.is_array()) {
        ok = expected(cx, sp + "/actions", "a list of actions", actions);
      } else {
        for (std::size_t k = 0; k < actions.size(); ++k) {
          ActionData a;
          ok &= read_action(cx, actions[k], sp + "/actions/" + std::to_string(k), a);
          // Leaves out only actions whose type was not found; one with faulty inputs is kept, and
          // `ok` records the failure.
          if (a.type != nullptr) state.actions.push_back(std::move(a));
        }
      }
    }
    if (s.contains("transitions")) {
      ok &=
          read_transition_map(cx, s["transitions"], sp + "/transitions", names, state.transitions);
    }
    data->states.push_back(std::move(state));
  }
  cx.variables = outer;
  // Checked here because "start" lies beside the states, outside the JSON this reader was given,
  // so the error goes to the record's own path. A machine with no states needs no start. Whether
  // the name is right is left to read_state_name.
  if (!data->states.empty() && cx.record != nullptr && !cx.record->contains("start")) {
    cx.error(cx.record_path, "a state machine with states needs \"start\", the state it begins in");
    ok = false;
  }
  out = structured(std::move(data));
  return ok;
}

ojson write_states(const FieldValue& v, const FieldType&, const WriteContext& cx) {
  ojson a = ojson::array();
  const auto* data = structured_as<StatesData>(v);
  if (data == nullptr) return a;
  for (const StateData& s : data->states) {
    ojson sj = ojson::object();
    sj["name"] = s.name;
    ojson actions = ojson::array();
    for (const ActionData& act : s.actions) {
      if (act.type == nullptr || !act.inputs) continue;
      ojson aj = ojson::object();
      aj["type"] = act.type->name;
      // The defaults come from the same create_reset that read_action starts from, so both sides
      // measure an input against the same values.
      const auto defaults = act.type->create_reset();
      write_fields(field_pointers(act.type->inputs), *act.inputs, defaults.get(), cx, aj);
      actions.push_back(std::move(aj));
    }
    // Empty lists are left out; read_states treats a missing "actions" or "transitions" the same
    // as an empty one.
    if (!actions.empty()) sj["actions"] = std::move(actions);
    if (!s.transitions.empty()) sj["transitions"] = transitions_json(s.transitions);
    a.push_back(std::move(sj));
  }
  return a;
}

ojson schema_states(const FieldType&, const Registry& reg) {
  // The schema asks only for a string as the target of a transition. That the string names an
  // existing state depends on the rest of the record, and read_transition_map checks it.
  return {{"type", "array"},
          {"items",
           {{"type", "object"},
            {"required", {"name"}},
            {"additionalProperties", false},
            {"properties",
             {{"name", {{"type", "string"}, {"minLength", 1}, {"description", "the state's name"}}},
              {"actions",
               {{"type", "array"},
                {"items", actions_schema(reg)},
                {"description", "the state's actions, run in this order"}}},
              {"transitions",
               {{"type", "object"},
                {"additionalProperties", {{"type", "string"}}},
                {"description", "{\"EVENT\": \"STATE\"}: the state entered on each event"}}}}}}},
          {"description",
           "[{\"name\", \"actions\": [{\"type\": ACTION, inputs}], \"transitions\": "
           "{EVENT: STATE}}]"}};
}

std::string text_states(const FieldType&, const Registry&) {
  return "states [{\"name\", \"actions\": [{\"type\": ACTION, inputs...}], \"transitions\": "
         "{EVENT: STATE}}]";
}

// {"EVENT": "STATE"}: transitions that every state of the machine takes.
bool read_transitions(ReadContext& cx, const json& j, const FieldType&, const std::string& path,
                      FieldValue& out) {
  auto data = std::make_shared<TransitionsData>();
  // Targets are checked against the states of the same record, which are read straight from its
  // JSON, so it does not matter whether the states field has been read yet.
  const bool ok = read_transition_map(cx, j, path, state_names_of(cx.record), data->transitions);
  out = structured(std::move(data));
  return ok;
}

ojson write_transitions(const FieldValue& v, const FieldType&, const WriteContext&) {
  const auto* data = structured_as<TransitionsData>(v);
  return data ? transitions_json(data->transitions) : ojson::object();
}

ojson schema_transitions(const FieldType&, const Registry&) {
  return {{"type", "object"},
          {"additionalProperties", {{"type", "string"}}},
          {"description", "{\"EVENT\": \"STATE\"}"}};
}

std::string text_transitions(const FieldType&, const Registry&) {
  return "transitions {EVENT: STATE}";
}

// The name of one of the machine's states.
bool read_state_name(ReadContext& cx, const json& j, const FieldType&, const std::string& path,
                     FieldValue& out) {
  std::string name;
  // On failure `out` keeps its earlier value, unlike in the readers of lists above, which store
  // what they could read.
  if (!names_state(cx, j, path, state_names_of(cx.record), name)) return false;
  out = FieldValue(name);
  return true;
}

ojson write_state_name(const FieldValue& v, const FieldType&, const WriteContext&) {
  const auto* s = v.get_if<std::string>();
  return s ? ojson(*s) : ojson(nullptr);
}

ojson schema_state_name(const FieldType&, const Registry&) {
  return {{"type", "string"}, {"minLength", 1}, {"description", "the name of one of the states"}};
}

std::string text_state_name(const FieldType&, const Registry&) {
  return "state name (one of the states)";
}

// Writes a freshly reset action as an object of its inputs. Where write_states passes write_fields
// a second action with the defaults, this passes a null pointer, with a cast because a bare
// nullptr has no action type. A type that creates no action gives an empty object.
nlohmann::ordered_json action_defaults(const Registry& registry, const ActionTypeInfo& type) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  const auto a = type.create_reset();
  if (!a) return out;
  write_fields(field_pointers(type.inputs), *a, static_cast<const StateAction*>(nullptr),
               WriteContext{registry}, out);
  return out;
}

}  // namespace p2d
