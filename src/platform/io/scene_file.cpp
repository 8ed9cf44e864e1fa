// Scene file loader and writer.
//
// [SECTION] Index
//   Errors and positions   - the error list and how each error finds its line and column
//   Values                 - JSON to FieldValue by field type, and back
//   Loader                 - settings, materials, objects (pass 1), fields and hooks (pass 2)
//   Writer                 - the scene back to JSON, defaults left out
//   Assets                 - paths that stay inside the scene's folder
#include "platform/io/scene_file.h"

#include "platform/io/json_positions.h"
#include "platform/physics/surface_material.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

namespace p2d {

using nlohmann::json;

std::string SceneFileError::to_string() const {
  return file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " +
         (path.empty() ? "/" : path) + ": " + message;
}

namespace {

// [SECTION] Errors and positions

const char* json_type_name(const json& j) {
  // The library keeps non-negative and negative integers as two types; both are "an integer" to
  // whoever reads the message. The default covers what JSON text cannot produce, such as the
  // library's binary values.
  switch (j.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return "a boolean";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
      return "an integer";
    case json::value_t::number_float:
      return "a number";
    case json::value_t::string:
      return "a string";
    case json::value_t::array:
      return "an array";
    case json::value_t::object:
      return "an object";
    default:
      return "something else";
  }
}

std::string in_quotes(std::string_view s) { return "'" + std::string(s) + "'"; }

// The option with the fewest edits from `name`, or "" when none is near enough. Only a strictly
// smaller distance replaces the best, so the first of several equally near options wins.
std::string nearest(std::string_view name, const std::vector<std::string>& options) {
  std::string best;
  // One more than the largest distance accepted. A name of 5 letters gives max(3, 2) + 1 = 4, so
  // up to 3 edits pass; one of 12 gives 7, so up to 6 pass.
  std::size_t best_d = std::max<std::size_t>(3, name.size() / 2) + 1;
  for (const auto& o : options) {
    const std::size_t d = edit_distance(name, o);
    if (d < best_d) {
      best_d = d;
      best = o;
    }
  }
  return best;
}

std::string did_you_mean(std::string_view name, const std::vector<std::string>& options) {
  const std::string n = nearest(name, options);
  return n.empty() ? std::string() : " (did you mean " + in_quotes(n) + "?)";
}

// Shortest decimal text that reads back as the same float, as a double, so that files show 0.1
// and not 0.10000000149011612.
double tidy(float v) {
  // to_chars without a precision writes the shortest digits that identify the float, far fewer
  // than 32 characters. Reading those digits as a double gives the double nearest to the short
  // text, which the JSON library then prints just as short.
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  double d = 0;
  std::from_chars(buf, r.ptr, d);
  return d;
}

using ojson = nlohmann::ordered_json;

// Every vector, colour, rectangle and quaternion is written through here, so that each component
// gets the same short form as a single float.
ojson vec_json(std::initializer_list<float> v) {
  ojson a = ojson::array();
  for (float f : v) a.push_back(tidy(f));
  return a;
}

// Collects the errors of one load. Recording an error does not stop anything: the readers below
// return false and their callers go on with the next value, so that one load reports as many
// faults as it can. The positions are held by reference and must outlive this object.
class Context {
 public:
  Context(std::string file, const JsonPositions& pos) : file_(std::move(file)), pos_(pos) {}

  void error(const std::string& path, const std::string& message, bool at_key = false) {
    // Faults of a key itself, such as an unknown one, point at the key; the others point at the
    // value. When the path names something the text lacks, the position is that of the nearest
    // ancestor it has.
    const TextPosition p = at_key ? pos_.key_at(path) : pos_.at(path);
    errors.push_back({file_, p.line, p.column, path, message});
  }
  std::vector<SceneFileError> errors;

 private:
  std::string file_;
  const JsonPositions& pos_;
};

// [SECTION] Values

bool read_number(Context& cx, const json& j, const std::string& path, float& out) {
  // Reads a finite number, or an infinity spelled as a string because JSON has no literal for it.
  // `out` is written only on success, so a caller's default survives a bad value.
  if (j.is_number()) {
    const double d = j.get<double>();
    // The test is made on the double, before the cast, because converting a double beyond the
    // float range is undefined. 1e39 is refused here; an infinity can come only from the strings
    // below.
    if (std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) {
      cx.error(path, "number " + j.dump() + " is too large");
      return false;
    }
    out = static_cast<float>(d);
    return true;
  }
  if (j.is_string()) {
    const auto& s = j.get_ref<const std::string&>();
    if (s == "Infinity" || s == "inf") {
      out = std::numeric_limits<float>::infinity();
      return true;
    }
    if (s == "-Infinity" || s == "-inf") {
      out = -std::numeric_limits<float>::infinity();
      return true;
    }
  }
  cx.error(path, std::string("expected a number, found ") + json_type_name(j));
  return false;
}

// Reads an array of min_n to max_n numbers into `out`, which must have room for max_n. The length
// is checked before anything is written. Elements the array leaves out are not touched, so the
// caller sets their defaults first: [1, 2] read into {0, 0, 0} gives {1, 2, 0}.
bool read_floats(Context& cx, const json& j, const std::string& path, std::size_t min_n,
                 std::size_t max_n, const char* what, float* out) {
  if (!j.is_array() || j.size() < min_n || j.size() > max_n) {
    cx.error(path,
             std::string("expected ") + what + ", found " +
                 (j.is_array() ? "an array of " + std::to_string(j.size()) : json_type_name(j)));
    return false;
  }
  bool ok = true;
  for (std::size_t i = 0; i < j.size(); ++i) {
    // `&=` evaluates the call whatever `ok` is, so two bad elements give two errors, each with its
    // own index in the path.
    ok &= read_number(cx, j[i], path + "/" + std::to_string(i), out[i]);
  }
  return ok;
}

// Accepts a hex string or an array of components from 0 to 1; both end as four floats. On failure
// an error has been recorded, and `out` may have been written even so when only a range check
// failed.
bool read_color(Context& cx, const json& j, const std::string& path, Color& out) {
  if (j.is_string()) {
    const auto& s = j.get_ref<const std::string&>();
    unsigned v = 0;
    // from_chars stops at the first character that is not a hex digit, so comparing its end
    // pointer with the end of the string refuses "#12345g". Eight digits are the most let in,
    // which is what 32 bits hold.
    const bool hex =
        (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
        std::from_chars(s.data() + 1, s.data() + s.size(), v, 16).ptr == s.data() + s.size();
    if (!hex) {
      cx.error(path, "expected a colour as [r, g, b, a] or \"#rrggbb\" or \"#rrggbbaa\", found " +
                         in_quotes(s));
      return false;
    }
    // Six digits carry no alpha, so an opaque one is appended and both lengths unpack alike.
    // "#ff8000" becomes ff8000ff: red 1, green 128/255 or about 0.502, blue 0, alpha 1.
    if (s.size() == 7) v = (v << 8) | 0xFF;
    out = {static_cast<float>((v >> 24) & 0xFF) / 255.0f,
           static_cast<float>((v >> 16) & 0xFF) / 255.0f,
           static_cast<float>((v >> 8) & 0xFF) / 255.0f, static_cast<float>(v & 0xFF) / 255.0f};
    return true;
  }
  // The last default is alpha, so that [r, g, b] is opaque.
  float c[4] = {0, 0, 0, 1};
  if (!read_floats(cx, j, path, 3, 4, "a colour [r, g, b] or [r, g, b, a]", c)) return false;
  bool ok = true;
  for (int i = 0; i < static_cast<int>(j.size()); ++i) {
    // Also catches an infinity, which read_number lets through. The loop goes on so that each
    // component out of range is reported.
    if (c[i] < 0 || c[i] > 1) {
      cx.error(path + "/" + std::to_string(i), "colour components go from 0 to 1");
      ok = false;
    }
  }
  out = {c[0], c[1], c[2], c[3]};
  return ok;
}

// Turns object paths into objects. Both pointers are null until Loader::load has made the scene,
// and an object can be found only once it has been created, which is why references wait for the
// loader's second pass.
struct Resolver {
  Scene* scene = nullptr;
  const Registry* registry = nullptr;

  // The object at `path`; an error when there is none or more than one.
  SceneObject* object(Context& cx, const json& j, const std::string& where) const {
    if (!j.is_string()) {
      cx.error(where,
               std::string("expected an object path (a string), found ") + json_type_name(j));
      return nullptr;
    }
    const std::string& path = j.get_ref<const std::string&>();
    // A copy, because the walk replaces it with the children of each object it enters.
    std::vector<SceneObject*> level = scene->roots();
    std::vector<SceneObject*> matches;
    std::size_t start = 0;
    for (;;) {
      // One name per turn. For "Room/Door" the slash is at 4, so the first part is "Room" and the
      // next turn starts at 5, where no further slash is found and the part is "Door".
      const std::size_t slash = path.find('/', start);
      const std::string part =
          path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
      matches.clear();
      for (SceneObject* o : level) {
        if (o->name() == part) matches.push_back(o);
      }
      if (matches.empty()) {
        // Suggestions come from the level where the walk failed, not from the whole scene, so they
        // fit the part of the path that is wrong.
        std::vector<std::string> names;
        for (SceneObject* o : level) names.push_back(o->name());
        cx.error(where, "no object " + in_quotes(path) + did_you_mean(part, names));
        return nullptr;
      }
      if (slash == std::string::npos) break;
      // Two objects of the same name in mid-path leave no single one to enter. The loop ends here,
      // and the test below reports the count.
      if (matches.size() > 1) break;
      // The vector is replaced while `matches` still holds the parent, which is why the two are
      // kept apart.
      level = matches.front()->children();
      start = slash + 1;
    }
    if (matches.size() > 1) {
      cx.error(where, in_quotes(path) + " names " + std::to_string(matches.size()) +
                          " objects; give them different names");
      return nullptr;
    }
    return matches.front();
  }
};

bool to_value(Context& cx, const Resolver& rs, const json& j, const FieldType& t,
              const std::string& path, FieldValue& out);

// Accepts a layer by number or by name and gives its number. Names are looked up in the scene, so
// the settings that name the layers must already be in it. `out` is written only on success.
bool read_layer(Context& cx, const Scene& scene, const json& j, const std::string& path, int& out) {
  if (j.is_number_integer()) {
    // Read as 64 bits so that the range check sees the real value: 4294967296 narrowed to an int
    // first would usually pass as layer 0.
    const auto v = j.get<long long>();
    if (v < 0 || v > 31) {
      cx.error(path, "layer " + std::to_string(v) + " is outside 0 to 31");
      return false;
    }
    out = static_cast<int>(v);
    return true;
  }
  if (j.is_string()) {
    // A negative result means that no layer has this name; the names of the scene's layers then
    // serve as suggestions.
    const int l = scene.layer_of(j.get_ref<const std::string&>());
    if (l < 0) {
      std::vector<std::string> names;
      for (int i = 0; i < kLayerCount; ++i) names.push_back(scene.layer_name(i));
      cx.error(path, "no layer named " + in_quotes(j.get_ref<const std::string&>()) +
                         did_you_mean(j.get_ref<const std::string&>(), names));
      return false;
    }
    out = l;
    return true;
  }
  cx.error(path, std::string("expected a layer number 0 to 31 or a layer name, found ") +
                     json_type_name(j));
  return false;
}

// Converts one JSON value to the field type `t`, recursing for list elements and hook arguments. A
// case that finds the wrong JSON type leaves the switch with `break` and gets the general
// "expected ..., found ..." error at the end; a case with a more precise message records it and
// returns false. `out` may hold a partial value after a failure, so callers must drop it unless
// the result is true.
bool to_value(Context& cx, const Resolver& rs, const json& j, const FieldType& t,
              const std::string& path, FieldValue& out) {
  switch (t.kind) {
    case FieldKind::Bool:
      if (!j.is_boolean()) break;
      out = FieldValue(j.get<bool>());
      return true;
    case FieldKind::Int: {
      // 3.0 is a floating number to the JSON library and is refused for an integer field, although
      // its value is whole.
      if (!j.is_number_integer()) break;
      const auto v = j.get<long long>();
      // Checked in 64 bits before narrowing, so that 3000000000 gives an error and not a negative
      // int.
      if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
        cx.error(path, "integer " + j.dump() + " does not fit in 32 bits");
        return false;
      }
      out = FieldValue(static_cast<int>(v));
      return true;
    }
    case FieldKind::Float: {
      float f;
      if (!read_number(cx, j, path, f)) return false;
      out = FieldValue(f);
      return true;
    }
    case FieldKind::String:
      if (!j.is_string()) break;
      out = FieldValue(j.get<std::string>());
      return true;
    case FieldKind::Vec2: {
      float v[2];
      if (!read_floats(cx, j, path, 2, 2, "[x, y]", v)) return false;
      out = FieldValue(Vec2{v[0], v[1]});
      return true;
    }
    case FieldKind::Vec3: {
      // The zeros matter: [x, y] leaves the third element as it is here, so z is 0.
      float v[3] = {0, 0, 0};
      if (!read_floats(cx, j, path, 2, 3, "[x, y, z] or [x, y]", v)) return false;
      out = FieldValue(Vec3{v[0], v[1], v[2]});
      return true;
    }
    case FieldKind::Color: {
      Color c;
      if (!read_color(cx, j, path, c)) return false;
      out = FieldValue(c);
      return true;
    }
    case FieldKind::Rect: {
      float v[4];
      if (!read_floats(cx, j, path, 4, 4, "[x, y, width, height]", v)) return false;
      out = FieldValue(Rect{v[0], v[1], v[2], v[3]});
      return true;
    }
    case FieldKind::Quat: {
      float v[4];
      if (!read_floats(cx, j, path, 4, 4, "[x, y, z, w]", v)) return false;
      // A quaternion stands for a rotation only at length 1, and typed or rounded numbers rarely
      // have it. [0, 0, 1, 1] becomes about [0, 0, 0.707, 0.707], a quarter turn about z.
      out = FieldValue(Quat{v[0], v[1], v[2], v[3]}.normalized());
      return true;
    }
    case FieldKind::LayerMask: {
      // The integer is the mask itself, one bit per layer: 5 is binary 101, layers 0 and 2. The
      // list form [0, 2] names the same two layers.
      if (j.is_number_integer()) {
        const auto v = j.get<long long>();
        if (v < 0 || v > 0xFFFFFFFFll) {
          cx.error(path, "a layer mask is 0 to 4294967295 (bit n for layer n)");
          return false;
        }
        out = FieldValue(LayerMask(static_cast<std::uint32_t>(v)));
        return true;
      }
      if (!j.is_array()) {
        cx.error(path, std::string("expected a layer mask: an integer, or a list of layer "
                                   "numbers and names, found ") +
                           json_type_name(j));
        return false;
      }
      LayerMask m;
      bool ok = true;
      for (std::size_t i = 0; i < j.size(); ++i) {
        int layer = 0;
        // The scene is dereferenced here, so the resolver must have been filled. A bad entry only
        // clears `ok`, and the entries after it are still checked.
        if (read_layer(cx, *rs.scene, j[i], path + "/" + std::to_string(i), layer)) {
          m = m | LayerMask::only(layer);
        } else {
          ok = false;
        }
      }
      out = FieldValue(m);
      return ok;
    }
    case FieldKind::Enum: {
      // The value kept is the index of the name in enum_names, so the order of that list gives the
      // numbers: the second name is 1. Names must match exactly, capitals included.
      if (j.is_string()) {
        const auto& s = j.get_ref<const std::string&>();
        for (std::size_t i = 0; i < t.enum_names.size(); ++i) {
          if (t.enum_names[i] == s) {
            out = FieldValue(static_cast<int>(i));
            return true;
          }
        }
        cx.error(path, "no value " + in_quotes(s) + did_you_mean(s, t.enum_names) +
                           "; one of the names or 0 to " + std::to_string(t.enum_names.size() - 1));
        return false;
      }
      if (j.is_number_integer()) {
        const auto v = j.get<long long>();
        if (v < 0 || (!t.enum_names.empty() && v >= static_cast<long long>(t.enum_names.size()))) {
          cx.error(path, "value " + j.dump() + " is outside 0 to " +
                             std::to_string(static_cast<long>(t.enum_names.size()) - 1));
          return false;
        }
        out = FieldValue(static_cast<int>(v));
        return true;
      }
      break;
    }
    case FieldKind::ObjectRef: {
      // null is a valid reference to nothing and becomes an empty FieldValue. A path that finds
      // nothing is an error instead, so a misspelt name cannot pass for an empty reference.
      if (j.is_null()) {
        out = FieldValue();
        return true;
      }
      SceneObject* o = rs.object(cx, j, path);
      if (o == nullptr) return false;
      out = FieldValue(o);
      return true;
    }
    case FieldKind::ComponentRef: {
      if (j.is_null()) {
        out = FieldValue();
        return true;
      }
      // The file names only the object that holds the component. Which of its components is meant
      // follows from the field's type.
      SceneObject* o = rs.object(cx, j, path);
      if (o == nullptr) return false;
      const TypeInfo* kind =
          t.component_type ? rs.registry->find(std::type_index(*t.component_type)) : nullptr;
      // The first match in the object's own order is taken, and a field without a component type
      // takes the first component there is. The components have to exist by now, so this works
      // only after every object has been read.
      for (const auto& c : o->components()) {
        if (kind == nullptr || kind->is_instance(*c)) {
          out = FieldValue(c.get());
          return true;
        }
      }
      cx.error(path,
               in_quotes(j.get<std::string>()) + " has no " + (kind ? kind->name : "component"));
      return false;
    }
    case FieldKind::MaterialRef: {
      if (j.is_null()) {
        out = FieldValue();
        return true;
      }
      if (!j.is_string()) break;
      // Looks in the scene's own table, which the loader fills before it reads any field.
      auto it = rs.scene->materials().find(j.get<std::string>());
      if (it == rs.scene->materials().end()) {
        std::vector<std::string> names;
        for (const auto& [n, m] : rs.scene->materials()) names.push_back(n);
        cx.error(path, "no physics material " + in_quotes(j.get<std::string>()) +
                           did_you_mean(j.get<std::string>(), names) +
                           " in the scene's \"materials\"");
        return false;
      }
      // The field gets the pointer from the table, not a copy of the material, so fields that name
      // the same material share one object.
      out = FieldValue(it->second);
      return true;
    }
    case FieldKind::Hook: {
      if (!j.is_array()) break;
      // Listeners are checked one by one. A bad one clears `ok` and is left out, and the loop goes
      // on so that the rest are checked too; the list as a whole is then refused.
      std::vector<HookListenerSpec> listeners;
      bool ok = true;
      for (std::size_t i = 0; i < j.size(); ++i) {
        const std::string lp = path + "/" + std::to_string(i);
        const json& l = j[i];
        if (!l.is_object()) {
          cx.error(lp, std::string("expected a listener {\"object\", \"component\", "
                                   "\"operation\"}, found ") +
                           json_type_name(l));
          ok = false;
          continue;
        }
        // An unknown key does not skip the listener: its other parts are still checked in the same
        // load.
        for (const auto& [k, v] : l.items()) {
          if (k != "object" && k != "component" && k != "operation" && k != "argument") {
            cx.error(lp + "/" + JsonPositions::escape(k),
                     "unknown listener key " + in_quotes(k) +
                         did_you_mean(k, {"object", "component", "operation", "argument"}),
                     true);
            ok = false;
          }
        }
        // Checked before the lookups below, because operator[] on a const JSON object requires the
        // key to be there.
        if (!l.contains("object") || !l.contains("component") || !l.contains("operation")) {
          cx.error(lp, "a listener needs \"object\", \"component\" and \"operation\"");
          ok = false;
          continue;
        }
        // Resolved first but tested only further down, so that a wrong object path does not hide a
        // wrong component or operation in the same listener.
        SceneObject* target = rs.object(cx, l["object"], lp + "/object");
        const json& comp = l["component"];
        const json& op = l["operation"];
        if (!comp.is_string() || !op.is_string()) {
          cx.error(lp, "\"component\" and \"operation\" are names (strings)");
          ok = false;
          continue;
        }
        const TypeInfo* type = rs.registry->find(comp.get<std::string>());
        if (type == nullptr) {
          cx.error(lp + "/component", "unknown component type " +
                                          in_quotes(comp.get<std::string>()) +
                                          did_you_mean(comp.get<std::string>(), [&] {
                                            std::vector<std::string> n;
                                            for (const auto& ti : rs.registry->types()) {
                                              n.push_back(ti->name);
                                            }
                                            return n;
                                          }()));
          ok = false;
          continue;
        }
        const OperationInfo* info = rs.registry->find_operation(*type, op.get<std::string>());
        if (info == nullptr) {
          // Suggests public operations only, as a private one would be refused by the next check.
          std::vector<std::string> names;
          for (const auto& o : type->operations) {
            if (o.is_public) names.push_back(o.name);
          }
          cx.error(lp + "/operation", type->name + " has no operation " +
                                          in_quotes(op.get<std::string>()) +
                                          did_you_mean(op.get<std::string>(), names));
          ok = false;
          continue;
        }
        // A private operation is the component's own business: designers wire public ones.
        if (!info->is_public) {
          cx.error(lp + "/operation", type->name + "'s operation " + in_quotes(info->name) +
                                          " is private; a hook calls public operations");
          ok = false;
          continue;
        }
        // The error was recorded when the path was resolved, so nothing is added here.
        if (target == nullptr) {
          ok = false;
          continue;
        }
        // One component of the type anywhere on the target is enough. The listener records the
        // type's name, not this component.
        bool has = false;
        for (const auto& c : target->components()) has |= type->is_instance(*c);
        if (!has) {
          cx.error(lp + "/object", in_quotes(target->path()) + " has no " + type->name);
          ok = false;
          continue;
        }
        HookListenerSpec listener;
        // The names are taken from the registry's entries and not from the JSON, so the listener
        // holds them as registered.
        listener.target.reset(target);
        listener.component_type = type->name;
        listener.operation = info->name;
        // An operation that takes an argument may be listed without one and gives no error. An
        // argument for an operation that takes none does.
        if (l.contains("argument")) {
          if (!info->argument) {
            cx.error(lp + "/argument", type->name + "." + info->name + " takes no argument");
            ok = false;
            continue;
          }
          FieldValue arg;
          // The operation declares the type of its argument, so the value goes through this same
          // function and gets the same checks and messages as a field of that type.
          if (!to_value(cx, rs, l["argument"], *info->argument, lp + "/argument", arg)) {
            ok = false;
            continue;
          }
          listener.has_argument = true;
          // Held through a pointer to a const value because a FieldValue can itself hold
          // listeners: neither type could contain the other directly.
          listener.argument = std::make_shared<const FieldValue>(std::move(arg));
        }
        listeners.push_back(std::move(listener));
      }
      out = FieldValue(std::move(listeners));
      return ok;
    }
    case FieldKind::List: {
      if (!j.is_array() || !t.element) break;
      // Sized in advance so that items[i] matches j[i] even when an item fails and stays empty.
      std::vector<FieldValue> items(j.size());
      bool ok = true;
      for (std::size_t i = 0; i < j.size(); ++i) {
        ok &= to_value(cx, rs, j[i], *t.element, path + "/" + std::to_string(i), items[i]);
      }
      out = FieldValue(std::move(items));
      return ok;
    }
    case FieldKind::None:
    case FieldKind::Collision:
      break;
  }
  // Reached by the cases that left the switch with `break`. The three kinds below get wording that
  // says what to write in the file, where the kind's own name would not.
  std::string expected = to_string(t.kind);
  if (t.kind == FieldKind::Enum) expected = "one of the names of " + expected;
  if (t.kind == FieldKind::Hook) expected = "a list of listeners";
  if (t.kind == FieldKind::List) expected = "a list";
  cx.error(path, "expected " + expected + ", found " + json_type_name(j));
  return false;
}

// Checks numbers against the field's allowed limits (not the editor's slider range).
bool within_limits(Context& cx, const FieldInfo& f, const FieldValue& v, const std::string& path) {
  // Both limits are optional and both are inclusive: with 0 to 10 allowed, 0 and 10 pass and 10.5
  // does not. Only int and float values are compared; a value of any other type passes whatever
  // limits the field has.
  if (!f.min_allowed && !f.max_allowed) return true;
  float x;
  if (auto* i = v.get_if<int>()) {
    x = static_cast<float>(*i);
  } else if (auto* fl = v.get_if<float>()) {
    x = *fl;
  } else {
    return true;
  }
  if ((f.min_allowed && x < *f.min_allowed) || (f.max_allowed && x > *f.max_allowed)) {
    std::ostringstream msg;
    msg << f.name << " " << x << " is outside what it allows: ";
    if (f.min_allowed && f.max_allowed) {
      msg << *f.min_allowed << " to " << *f.max_allowed;
    } else if (f.min_allowed) {
      msg << *f.min_allowed << " or more";
    } else {
      msg << *f.max_allowed << " or less";
    }
    cx.error(path, msg.str());
    return false;
  }
  return true;
}

// [SECTION] Loader

struct PendingComponent {
  // A component made in the first pass whose fields wait for the second. It owns nothing: the
  // component belongs to its object.
  Component* component;
  const TypeInfo* type;
  // Points into the parsed document, which must stay alive and unchanged until the second pass is
  // over. load_scene_text keeps it in a local variable throughout.
  const json* data;
  // The JSON pointer of the component in the file, the stem of the path of every error about its
  // fields.
  std::string path;
};

// Builds a scene from parsed JSON in two passes. The first creates every object and component and
// queues the components; the second fills in their fields, when a reference can find its target
// wherever in the file that stands. One Loader serves one load, since the queue and the companion
// lists are never cleared.
class Loader {
 public:
  Loader(Context& cx, const Registry& reg) : cx_(cx), registry_(reg) {}

  // Returns the finished scene, or nullptr with the reasons in the context. Only a root that is
  // not an object stops the work at once. After any other error reading goes on, so that the whole
  // file is checked, and the scene is dropped at the end.
  std::unique_ptr<Scene> load(const json& root, const std::string& asset_folder, bool playing) {
    if (!root.is_object()) {
      cx_.error("", std::string("a scene file is a JSON object, found ") + json_type_name(root));
      return nullptr;
    }
    static const std::vector<std::string> kTop = {"format", "version", "settings", "materials",
                                                  "objects"};
    for (const auto& [k, v] : root.items()) {
      if (std::find(kTop.begin(), kTop.end(), k) == kTop.end()) {
        cx_.error("/" + JsonPositions::escape(k),
                  "unknown key " + in_quotes(k) + did_you_mean(k, kTop), true);
      }
    }
    // contains() comes first because operator[] on a const JSON object requires the key to exist.
    // A missing key has no position of its own, so its error is placed at the root.
    if (!root.contains("format") || root["format"] != kSceneFormat) {
      cx_.error(root.contains("format") ? "/format" : "",
                std::string("expected \"format\": \"") + kSceneFormat + "\"");
    }
    if (!root.contains("version") || !root["version"].is_number_integer()) {
      cx_.error(root.contains("version") ? "/version" : "",
                "expected \"version\": " + std::to_string(kSceneVersion));
    } else if (root["version"].get<long long>() != kSceneVersion) {
      cx_.error("/version", "version " + root["version"].dump() + " is not supported; this " +
                                "puzzle2d reads version " + std::to_string(kSceneVersion));
    }

    // Read before there is a scene, because the scene is constructed from its settings. The
    // sorting layers are gathered apart and handed over once it exists.
    SceneSettings settings;
    std::vector<std::string> sorting;
    if (root.contains("settings")) read_settings(root["settings"], settings, sorting);
    auto scene = std::make_unique<Scene>(settings, &registry_);
    scene->set_playing(playing);
    scene->set_asset_folder(asset_folder);
    // Without names from the file the scene keeps the sorting layers it was made with.
    if (!sorting.empty()) scene->sorting_layers().set_order(sorting);
    // Opened before the first object is created and closed by finish_loading only when no error
    // was found, so a scene with errors never gets that call.
    scene->begin_loading();
    // From here on paths, layer names and component types can be looked up; the second pass
    // depends on both pointers.
    resolver_.scene = scene.get();
    resolver_.registry = &registry_;

    // Materials come before any field is read, because a field can refer to one by name.
    if (root.contains("materials")) read_materials(root["materials"], *scene);
    if (root.contains("objects")) {
      const json& objects = root["objects"];
      if (!objects.is_array()) {
        cx_.error("/objects",
                  std::string("expected a list of objects, found ") + json_type_name(objects));
      } else {
        for (std::size_t i = 0; i < objects.size(); ++i) {
          read_object(objects[i], "/objects/" + std::to_string(i), *scene, nullptr);
        }
      }
    }
    // The second pass. A reference in the first object to the last one works because all of them
    // exist by now.
    for (const PendingComponent& p : pending_) read_fields(p);
    // Returning here destroys the scene with its unique_ptr, along with the components that
    // pending_ still points to. The queue must not be used afterwards.
    if (!cx_.errors.empty()) return nullptr;
    scene->finish_loading();
    return scene;
  }

 private:
  // Copies the settings that are present and valid into `out`; the others keep the defaults it
  // came with. A bad setting records an error and the loop goes on to the next key.
  void read_settings(const json& s, SceneSettings& out, std::vector<std::string>& sorting) {
    if (!s.is_object()) {
      cx_.error("/settings", std::string("expected an object, found ") + json_type_name(s));
      return;
    }
    static const std::vector<std::string> kKeys = {
        "gravity",        "fixed_step",  "max_steps_per_frame", "layers",
        "sorting_layers", "screen_size", "background",          "seed"};
    for (const auto& [k, v] : s.items()) {
      const std::string p = "/settings/" + JsonPositions::escape(k);
      if (k == "gravity") {
        float g[2];
        if (read_floats(cx_, v, p, 2, 2, "[x, y]", g)) out.gravity = {g[0], g[1]};
      } else if (k == "fixed_step") {
        float f;
        if (read_number(cx_, v, p, f)) {
          // Written as a negated range so that whatever does not lie inside it is refused,
          // including the infinity that read_number accepts.
          if (!(f >= 0.001f && f <= 1.0f)) {
            cx_.error(p, "the fixed step is 0.001 to 1 seconds");
          } else {
            out.fixed_step = f;
          }
        }
      } else if (k == "max_steps_per_frame") {
        // The order counts: get<long long>() is called only once the value is known to be an
        // integer, as it would throw on a string.
        if (!v.is_number_integer() || v.get<long long>() < 1 || v.get<long long>() > 100) {
          cx_.error(p, "expected an integer from 1 to 100");
        } else {
          out.max_steps_per_frame = v.get<int>();
        }
      } else if (k == "layers") {
        read_layer_names(v, p, out);
      } else if (k == "sorting_layers") {
        if (!v.is_array()) {
          cx_.error(p, "expected a list of sorting layer names in drawing order");
          continue;
        }
        std::set<std::string> seen;
        for (std::size_t i = 0; i < v.size(); ++i) {
          const std::string ip = p + "/" + std::to_string(i);
          // The empty name is refused together with the wrong type. Only a name that passes here
          // goes into `seen`, so the same bad entry twice is not also called a duplicate.
          if (!v[i].is_string() || v[i].get<std::string>().empty()) {
            cx_.error(ip, "expected a sorting layer name");
          } else if (!seen.insert(v[i].get<std::string>()).second) {
            cx_.error(ip,
                      "sorting layer " + in_quotes(v[i].get<std::string>()) + " is listed twice");
          } else {
            sorting.push_back(v[i].get<std::string>());
          }
        }
      } else if (k == "screen_size") {
        // The length is tested before the elements, so v[0] and v[1] are read only when both
        // exist. The 64-bit comparisons come before the narrowing below.
        if (!v.is_array() || v.size() != 2 || !v[0].is_number_integer() ||
            !v[1].is_number_integer() || v[0].get<long long>() < 1 || v[1].get<long long>() < 1 ||
            v[0].get<long long>() > 16384 || v[1].get<long long>() > 16384) {
          cx_.error(p, "expected [width, height] in pixels, each 1 to 16384");
        } else {
          out.screen_width = v[0].get<int>();
          out.screen_height = v[1].get<int>();
        }
      } else if (k == "background") {
        Color c;
        if (read_color(cx_, v, p, c)) out.background = c;
      } else if (k == "seed") {
        if (!v.is_number_unsigned() && !v.is_number_integer()) {
          cx_.error(p, "expected a whole number");
        } else {
          out.seed = v.get<std::uint64_t>();
        }
      } else {
        cx_.error(p, "unknown setting " + in_quotes(k) + did_you_mean(k, kKeys), true);
      }
    }
  }

  void read_layer_names(const json& v, const std::string& p, SceneSettings& out) {
    // {"8": "Obstacles", ...}: names of the layers given; the others keep their defaults.
    if (!v.is_object()) {
      cx_.error(p, "expected an object of layer names by number, like {\"8\": \"Walls\"}");
      return;
    }
    for (const auto& [k, name] : v.items()) {
      const std::string lp = p + "/" + JsonPositions::escape(k);
      int n = -1;
      // The whole key must be the number. "8x" parses as 8 but ends before the key does and is
      // refused, "x" gives an error code, and "-1" parses and fails the range test.
      auto r = std::from_chars(k.data(), k.data() + k.size(), n);
      if (r.ec != std::errc() || r.ptr != k.data() + k.size() || n < 0 || n > 31) {
        cx_.error(lp, "layer " + in_quotes(k) + " is not a number from 0 to 31", true);
        continue;
      }
      if (!name.is_string()) {
        cx_.error(lp, "expected a layer name (a string)");
        continue;
      }
      out.layer_names[static_cast<std::size_t>(n)] = name.get<std::string>();
    }
  }

  void read_materials(const json& m, Scene& scene) {
    if (!m.is_object()) {
      cx_.error("/materials", "expected an object of materials by name");
      return;
    }
    for (const auto& [name, v] : m.items()) {
      const std::string p = "/materials/" + JsonPositions::escape(name);
      // Starts with the type's own defaults, so a material may give only one of its two numbers.
      auto mat = std::make_shared<SurfaceMaterial>();
      // The writer refers to a material by this name, so it must equal the key in the table for a
      // saved reference to be found again.
      mat->name = name;
      if (!v.is_object()) {
        cx_.error(p, "expected {\"friction\": ..., \"bounciness\": ...}");
        continue;
      }
      for (const auto& [k, x] : v.items()) {
        const std::string kp = p + "/" + JsonPositions::escape(k);
        float f;
        if (k == "friction") {
          if (read_number(cx_, x, kp, f)) {
            // The number is stored even when it is out of range. That does no harm to a result,
            // because the recorded error makes load() drop the scene.
            if (f < 0) cx_.error(kp, "friction is 0 or more");
            mat->friction = f;
          }
        } else if (k == "bounciness") {
          if (read_number(cx_, x, kp, f)) {
            if (f < 0 || f > 1) cx_.error(kp, "bounciness goes from 0 to 1");
            mat->bounciness = f;
          }
        } else {
          cx_.error(
              kp,
              "unknown material key " + in_quotes(k) + did_you_mean(k, {"friction", "bounciness"}),
              true);
        }
      }
      scene.materials()[name] = mat;
    }
  }

  // Creates one object under `parent`, or a root when that is null, and recurses for its children.
  // Components are created here, but their fields are left to the second pass. The parsed object
  // hands out its keys in sorted order, not in the order of the file, so nothing below may rely on
  // the order written there.
  void read_object(const json& o, const std::string& p, Scene& scene, SceneObject* parent) {
    if (!o.is_object()) {
      cx_.error(p, std::string("expected an object, found ") + json_type_name(o));
      return;
    }
    static const std::vector<std::string> kKeys = {"name",   "tag",        "layer",
                                                   "active", "position",   "rotation",
                                                   "scale",  "components", "children"};
    // Used when the file gives no name, and also when the name is bad: the object is still
    // created, so that the rest of it can be checked.
    std::string name = "object";
    if (o.contains("name")) {
      // A '/' separates the names in an object path, so an object with one in its name could not
      // be reached by a reference.
      if (o["name"].is_string() && !o["name"].get<std::string>().empty() &&
          o["name"].get<std::string>().find('/') == std::string::npos) {
        name = o["name"].get<std::string>();
      } else {
        cx_.error(p + "/name", "a name is a non-empty string without '/'");
      }
    }
    SceneObject& obj = scene.create_object(name, parent);
    for (const auto& [k, v] : o.items()) {
      const std::string kp = p + "/" + JsonPositions::escape(k);
      // Already used to create the object, and it must not reach the "unknown key" branch.
      if (k == "name") continue;
      if (k == "tag") {
        if (v.is_string()) {
          obj.set_tag(v.get<std::string>());
        } else {
          cx_.error(kp, std::string("expected a string, found ") + json_type_name(v));
        }
      } else if (k == "layer") {
        int l;
        if (read_layer(cx_, scene, v, kp, l)) obj.set_layer(l);
      } else if (k == "active") {
        if (v.is_boolean()) {
          obj.set_active(v.get<bool>());
        } else {
          cx_.error(kp, std::string("expected true or false, found ") + json_type_name(v));
        }
      } else if (k == "position") {
        float x[3] = {0, 0, 0};
        if (read_floats(cx_, v, kp, 2, 3, "[x, y, z] or [x, y]", x)) {
          obj.transform().set_local_position({x[0], x[1], x[2]});
        }
      } else if (k == "rotation") {
        float x[3] = {0, 0, 0};
        // A single number is a turn about z, the usual case in 2D: 90 is read as [0, 0, 90].
        if (v.is_number()) {
          read_number(cx_, v, kp, x[2]);
        } else if (!read_floats(cx_, v, kp, 3, 3, "degrees about z, or [x, y, z] in degrees", x)) {
          continue;
        }
        obj.transform().set_local_euler_degrees({x[0], x[1], x[2]});
      } else if (k == "scale") {
        // The ones are the defaults: [2, 3] leaves z at 1, while the single number 2 scales all
        // three axes by 2.
        float x[3] = {1, 1, 1};
        if (v.is_number()) {
          float s;
          if (read_number(cx_, v, kp, s)) x[0] = x[1] = x[2] = s;
        } else if (!read_floats(cx_, v, kp, 2, 3, "[x, y, z], [x, y] or one number", x)) {
          continue;
        }
        obj.transform().set_local_scale({x[0], x[1], x[2]});
      } else if (k == "components") {
        if (!v.is_array()) {
          cx_.error(kp, "expected a list of components");
          continue;
        }
        for (std::size_t i = 0; i < v.size(); ++i) {
          read_component(v[i], kp + "/" + std::to_string(i), obj);
        }
      } else if (k == "children") {
        if (!v.is_array()) {
          cx_.error(kp, "expected a list of objects");
          continue;
        }
        for (std::size_t i = 0; i < v.size(); ++i) {
          // The new object becomes the parent of each child, and the path grows with it, as in
          // /objects/0/children/1.
          read_object(v[i], kp + "/" + std::to_string(i), scene, &obj);
        }
      } else {
        cx_.error(kp, "unknown object key " + in_quotes(k) + did_you_mean(k, kKeys), true);
      }
    }
  }

  // Makes one component, or takes over one that an earlier component brought along, and queues it
  // with its JSON. No field is read here except "type".
  void read_component(const json& c, const std::string& p, SceneObject& obj) {
    if (!c.is_object()) {
      cx_.error(p, std::string("expected a component {\"type\": ...}, found ") + json_type_name(c));
      return;
    }
    if (!c.contains("type") || !c["type"].is_string()) {
      cx_.error(p, "a component needs \"type\", the name of its type");
      return;
    }
    const std::string type_name = c["type"].get<std::string>();
    const TypeInfo* type = registry_.find(type_name);
    // A registered type without a creation function serves only as a base for others. The two
    // cases get different messages, and the suggestions leave out the types that cannot be
    // created.
    if (type == nullptr || !type->create) {
      std::vector<std::string> names;
      for (const auto& t : registry_.types()) {
        if (t->create) names.push_back(t->name);
      }
      cx_.error(p + "/type", (type ? type_name + " is abstract; use one of its kinds"
                                   : "unknown component type " + in_quotes(type_name)) +
                                 did_you_mean(type_name, names));
      return;
    }
    // A companion added by an earlier component stands for the first one the file lists.
    Component* comp = nullptr;
    auto& auto_added = companions_[&obj];
    for (auto it = auto_added.begin(); it != auto_added.end(); ++it) {
      // The type must be the very same, not a derived one. If adding A also brought a B, a B
      // listed later in the file configures that B, and no second one is made.
      if ((*it)->type_info() == type) {
        comp = *it;
        // Each companion is taken over once. A second entry of the same type finds none left and
        // adds a component of its own.
        auto_added.erase(it);
        break;
      }
    }
    if (comp == nullptr) {
      // Adding one component can add others with it. Those from this index on, apart from the one
      // asked for, are remembered as companions for the entries that follow.
      const std::size_t before = obj.components().size();
      comp = obj.add_component(type_name);
      if (comp == nullptr) return;
      for (std::size_t i = before; i < obj.components().size(); ++i) {
        if (obj.components()[i].get() != comp) auto_added.push_back(obj.components()[i].get());
      }
    }
    // `&c` is the address of the element in the parsed document, not of a copy.
    pending_.push_back({comp, type, &c, p});
  }

  // The second pass for one component: each key of its JSON is matched to a registered field,
  // converted, checked against the limits and then set. Each step runs only if the one before it
  // succeeded, and a failure moves on to the next key.
  void read_fields(const PendingComponent& pc) {
    const auto fields = registry_.all_fields(*pc.type);
    for (const auto& [k, v] : pc.data->items()) {
      if (k == "type") continue;
      const std::string kp = pc.path + "/" + JsonPositions::escape(k);
      // Every component has this switch. It is not a registered field, so it is handled before the
      // lookup.
      if (k == "enabled") {
        if (v.is_boolean()) {
          pc.component->set_enabled(v.get<bool>());
        } else {
          cx_.error(kp, std::string("expected true or false, found ") + json_type_name(v));
        }
        continue;
      }
      const FieldInfo* f = nullptr;
      for (const FieldInfo* fi : fields) {
        if (fi->name == k) f = fi;
      }
      if (f == nullptr) {
        // Fields that are not stored are left out of the suggestions, since writing one would only
        // lead to the next error.
        std::vector<std::string> names;
        for (const FieldInfo* fi : fields) {
          if (fi->stored) names.push_back(fi->name);
        }
        cx_.error(kp,
                  "unknown field " + in_quotes(k) + " of " + pc.type->name + did_you_mean(k, names),
                  true);
        continue;
      }
      // The field exists but is not meant for files, so it gets its own message and not "unknown
      // field".
      if (!f->stored || !f->set) {
        cx_.error(kp, pc.type->name + "." + k + " is working state and is not stored", true);
        continue;
      }
      FieldValue value;
      if (!to_value(cx_, resolver_, v, f->type, kp, value)) continue;
      if (!within_limits(cx_, *f, value, kp)) continue;
      // A setter can still refuse a value that has the right type and lies within the limits.
      if (!f->set(*pc.component, value)) {
        cx_.error(kp, "cannot set " + pc.type->name + "." + k + " from " + v.dump());
      }
    }
  }

  Context& cx_;
  const Registry& registry_;
  Resolver resolver_;
  std::vector<PendingComponent> pending_;
  // By object, the components that came along with another and have not been claimed by an entry
  // of the file.
  std::map<SceneObject*, std::vector<Component*>> companions_;
};

// [SECTION] Writer

bool same(const FieldValue& a, const FieldValue& b);

// Two listeners are the same when they call the same operation with equal arguments on the very
// same target object. Arguments are compared by value, through same(), and only when both have
// one.
bool same_listener(const HookListenerSpec& a, const HookListenerSpec& b) {
  if (a.target.get() != b.target.get() || a.component_type != b.component_type ||
      a.operation != b.operation || a.has_argument != b.has_argument) {
    return false;
  }
  return !a.has_argument || same(*a.argument, *b.argument);
}

// Tells the writer whether a field still has its default. Values of different types are never the
// same. Lists are compared item by item and in order, recursively.
bool same(const FieldValue& a, const FieldValue& b) {
  if (a.v.index() != b.v.index()) return false;
  if (auto* la = a.get_if<std::vector<HookListenerSpec>>()) {
    // The equal index above guarantees that `b` holds the same type, so the pointer from get_if is
    // not null.
    const auto& lb = *b.get_if<std::vector<HookListenerSpec>>();
    if (la->size() != lb.size()) return false;
    for (std::size_t i = 0; i < la->size(); ++i) {
      if (!same_listener((*la)[i], lb[i])) return false;
    }
    return true;
  }
  if (auto* xa = a.get_if<std::vector<FieldValue>>()) {
    const auto& xb = *b.get_if<std::vector<FieldValue>>();
    if (xa->size() != xb.size()) return false;
    for (std::size_t i = 0; i < xa->size(); ++i) {
      if (!same((*xa)[i], xb[i])) return false;
    }
    return true;
  }
  return std::visit(
      [&](const auto& x) -> bool {
        using T = std::decay_t<decltype(x)>;
        // Lists were dealt with above and do not get here at run time. The branch has to exist
        // because std::visit compiles the lambda for every type, and these two are compared by the
        // functions here and not by `==`.
        if constexpr (std::is_same_v<T, std::vector<HookListenerSpec>> ||
                      std::is_same_v<T, std::vector<FieldValue>>) {
          return false;
        } else if constexpr (std::is_same_v<T, std::monostate>) {
          return true;
        } else {
          // Floats are compared exactly, so the smallest change counts as a change and is written.
          // Materials are compared by pointer: two with equal numbers are still different.
          return x == std::get<T>(b.v);
        }
      },
      a.v);
}

// The reverse of to_value: each value is written in a form that function reads back. The stored
// type decides most of it; `t` adds what the value alone does not tell, the names of an enum and
// the element type of a list.
ojson from_value(const FieldValue& v, const FieldType& t, const Registry& reg) {
  return std::visit(
      [&](const auto& x) -> ojson {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return nullptr;
        } else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::string>) {
          return x;
        } else if constexpr (std::is_same_v<T, int>) {
          // Written by name, which stays right when the enum's numbers shift. An index without a
          // name goes out as the plain number.
          if (t.kind == FieldKind::Enum && x >= 0 && x < static_cast<int>(t.enum_names.size())) {
            return t.enum_names[static_cast<std::size_t>(x)];
          }
          return x;
        } else if constexpr (std::is_same_v<T, float>) {
          // JSON has no infinity, so it becomes one of the strings that read_number accepts.
          if (std::isinf(x)) return x > 0 ? "Infinity" : "-Infinity";
          return tidy(x);
        } else if constexpr (std::is_same_v<T, Vec2>) {
          return vec_json({x.x, x.y});
        } else if constexpr (std::is_same_v<T, Vec3>) {
          return vec_json({x.x, x.y, x.z});
        } else if constexpr (std::is_same_v<T, Color>) {
          return vec_json({x.r, x.g, x.b, x.a});
        } else if constexpr (std::is_same_v<T, Rect>) {
          return vec_json({x.x, x.y, x.width, x.height});
        } else if constexpr (std::is_same_v<T, Quat>) {
          return vec_json({x.x, x.y, x.z, x.w});
        } else if constexpr (std::is_same_v<T, LayerMask>) {
          return x.bits;
        } else if constexpr (std::is_same_v<T, SceneObject*>) {
          // A reference to a destroyed object is written as null, since its path would lead
          // nowhere when the file is read again.
          return x && x->is_alive() ? ojson(x->path()) : ojson(nullptr);
        } else if constexpr (std::is_same_v<T, Component*>) {
          // A component has no path of its own, so the path of its object stands for it, the form
          // the ComponentRef case reads.
          return x && x->is_alive() ? ojson(x->object().path()) : ojson(nullptr);
        } else if constexpr (std::is_same_v<T, std::shared_ptr<SurfaceMaterial>>) {
          return x ? ojson(x->name) : ojson(nullptr);
        } else if constexpr (std::is_same_v<T, const Collision2D*>) {
          return nullptr;
        } else if constexpr (std::is_same_v<T, std::vector<HookListenerSpec>>) {
          ojson a = ojson::array();
          for (const HookListenerSpec& l : x) {
            // A listener whose target is gone is left out, because a listener in a file needs an
            // object.
            if (!l.target) continue;
            ojson e = {{"object", l.target->path()},
                       {"component", l.component_type},
                       {"operation", l.operation}};
            if (l.has_argument) {
              const TypeInfo* type = reg.find(l.component_type);
              // Looked up again because the value does not carry its type: without the operation's
              // argument type, an enum would be written as a number. If the lookup fails, an empty
              // type is used and the value is still written.
              const OperationInfo* op = type ? reg.find_operation(*type, l.operation) : nullptr;
              e["argument"] =
                  from_value(*l.argument, op && op->argument ? *op->argument : FieldType{}, reg);
            }
            a.push_back(std::move(e));
          }
          return a;
        } else {
          ojson a = ojson::array();
          for (const FieldValue& e : x) {
            a.push_back(from_value(e, t.element ? *t.element : FieldType{}, reg));
          }
          return a;
        }
      },
      v.v);
}

// One object and, recursively, its components and children, with whatever equals the default left
// out. The keys appear in the file in the order they are added here. `defaults_scene` is changed
// during the work: objects are made in it to compare with and destroyed again.
ojson object_json(const SceneObject& o, Scene& defaults_scene, const Registry& reg) {
  ojson j;
  j["name"] = o.name();
  if (o.tag() != "Untagged") j["tag"] = o.tag();
  if (o.layer() != 0) {
    const std::string& layer_name = o.scene().layer_name(o.layer());
    // The name is used only if it leads back to this same layer. When two layers share a name, the
    // one the lookup does not return is written as a number.
    if (!layer_name.empty() && o.scene().layer_of(layer_name) == o.layer()) {
      j["layer"] = layer_name;
    } else {
      j["layer"] = o.layer();
    }
  }
  if (!o.active_self()) j["active"] = false;
  const Transform& t = o.transform();
  const Vec3 p = t.local_position();
  if (!(p == Vec3{})) j["position"] = vec_json({p.x, p.y, p.z});
  const Quat q = t.local_rotation();
  if (!(q == Quat::identity())) {
    // Degrees through a quaternion come back with float noise (30.000004); a ten-thousandth of a
    // degree is finer than anything a designer sets.
    auto round4 = [](float d) { return static_cast<float>(std::round(d * 1e4f) / 1e4f); };
    Vec3 e = t.local_euler_degrees();
    // Rounds each angle to four decimals: 30.000004 times 10000 rounds to 300000, which gives 30
    // again.
    e = {round4(e.x), round4(e.y), round4(e.z)};
    // With no x and y part the rotation is purely about z and one number says it all; read_object
    // takes the same short form back.
    if (q.x == 0 && q.y == 0) {
      j["rotation"] = tidy(e.z);
    } else {
      j["rotation"] = vec_json({e.x, e.y, e.z});
    }
  }
  const Vec3 s = t.local_scale();
  if (!(s == Vec3{1, 1, 1})) j["scale"] = vec_json({s.x, s.y, s.z});

  ojson comps = ojson::array();
  for (const auto& c : o.components()) {
    if (!c->is_alive()) continue;
    const TypeInfo* type = reg.type_of(*c);
    if (type == nullptr) continue;  // components made in code only, with no registered type
    ojson cj;
    cj["type"] = type->name;
    if (!c->enabled()) cj["enabled"] = false;
    // A fresh instance on a scratch object gives the defaults to leave out.
    SceneObject& scratch = defaults_scene.create_object("defaults");
    // The default instance is made anew for each component. Should it be null, nothing is left out
    // and every stored field is written.
    Component* def = scratch.add_component(type->name);
    for (const FieldInfo* f : reg.all_fields(*type)) {
      if (!f->stored || !f->get) continue;
      const FieldValue now = f->get(*c);
      // Compares what the two getters return, so a field set by hand to its default value is left
      // out as well.
      if (def != nullptr && same(now, f->get(*def))) continue;
      cj[f->name] = from_value(now, f->type, reg);
    }
    // Takes the default component away together with its object, so the scratch scene does not
    // fill up as the scene is written.
    defaults_scene.destroy(scratch);
    comps.push_back(std::move(cj));
  }
  if (!comps.empty()) j["components"] = std::move(comps);
  ojson children = ojson::array();
  for (const SceneObject* ch : o.children()) {
    if (ch->is_alive()) children.push_back(object_json(*ch, defaults_scene, reg));
  }
  if (!children.empty()) j["children"] = std::move(children);
  return j;
}

}  // namespace

// Loads a scene from text already in memory. The positions are scanned first, then the library
// parses, then the loader builds the scene. The result holds either a scene and no errors, or
// errors and no scene. A syntax error ends the work at once, since there is no document to go on
// with.
SceneLoad load_scene_text(std::string_view text, const std::string& file_name,
                          const std::string& asset_folder, const Registry& registry,
                          const SceneLoadOptions& options) {
  JsonPositions positions;
  // Keeps a view of `text`, not a copy, so the text must last as long as `positions` is asked for
  // lines and columns.
  positions.scan(text);
  Context cx(file_name, positions);
  SceneLoad result;
  json root;
  try {
    root = json::parse(text.begin(), text.end());
  } catch (const json::parse_error& e) {
    std::string msg = e.what();
    // "[json.exception.parse_error.101] parse error at line 3, column 5: syntax error ..."
    if (auto colon = msg.find(": "); colon != std::string::npos) msg = msg.substr(colon + 2);
    // The library counts the bytes read up to and including the one at fault, so the offset of
    // that byte is one less. A fault noticed on the fifth byte is at offset 4. min() below covers
    // a text that ends too soon.
    const std::size_t at = e.byte > 0 ? e.byte - 1 : 0;
    const TextPosition p = positions.position_of(std::min(at, text.size()));
    result.errors.push_back({file_name, p.line, p.column, "", msg});
    return result;
  }
  // The parsed document keeps a single value for a repeated key, so the loader cannot notice this.
  // The scan found the repeats, and they count as errors here.
  for (const auto& d : positions.duplicates()) {
    // A '/' inside a key is escaped as "~1" in the pointer, so the last '/' is always the one
    // before the key.
    const std::string key = d.pointer.substr(d.pointer.rfind('/') + 1);
    result.errors.push_back({file_name, d.position.line, d.position.column, d.pointer,
                             "duplicate key " + in_quotes(key) + " (a key may appear once)"});
  }
  Loader loader(cx, registry);
  result.scene = loader.load(root, asset_folder, options.playing);
  result.errors.insert(result.errors.end(), cx.errors.begin(), cx.errors.end());
  // In the order of the file, as a designer reads it.
  std::stable_sort(result.errors.begin(), result.errors.end(),
                   [](const SceneFileError& a, const SceneFileError& b) {
                     // Needed because the errors come from two passes and from the scan, and
                     // because object keys are visited in sorted order. The sort is stable, so
                     // errors at the same place keep the order in which they were found.
                     return a.line != b.line ? a.line < b.line : a.column < b.column;
                   });
  // The loader returns a scene when it found no fault itself. A duplicate key alone must still
  // refuse the file.
  if (!result.errors.empty()) result.scene.reset();
  return result;
}

SceneLoad load_scene(const std::filesystem::path& file, const Registry& registry,
                     const SceneLoadOptions& options) {
  // Binary mode keeps the bytes as they are in the file, so that columns and offsets count what is
  // really there.
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    SceneLoad r;
    r.errors.push_back({file.string(), 0, 0, "", "cannot read the file"});
    return r;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::filesystem::path folder = file.parent_path();
  // A bare file name such as "level.json" has an empty parent path. The folder is then the current
  // one, and asset paths have something to be relative to.
  if (folder.empty()) folder = ".";
  // The temporary string lives until the call returns, which is as long as the view of it is used.
  return load_scene_text(text.str(), file.string(), folder.string(), registry, options);
}

namespace {

// Two-space indentation, with arrays of plain values on one line ([0, 2, -10]).
void write_pretty(const ojson& j, int indent, std::string& out) {
  // Appends `j` to `out`, recursing with two more spaces for each level. The caller has already
  // written the indentation of the first line, so only the lines after it are padded here.
  const std::string pad(static_cast<std::size_t>(indent), ' ');
  const std::string inner(static_cast<std::size_t>(indent + 2), ' ');
  if (j.is_object() && !j.empty()) {
    out += "{\n";
    std::size_t i = 0;
    for (const auto& [k, v] : j.items()) {
      // dump() puts the key in quotes and escapes what needs it, such as a quote inside a name.
      out += inner + ojson(k).dump() + ": ";
      write_pretty(v, indent + 2, out);
      // JSON allows no comma after the last member, so `i` is counted up first and compared with
      // the size.
      out += ++i < j.size() ? ",\n" : "\n";
    }
    out += pad + "}";
    return;
  }
  if (j.is_array() && !j.empty()) {
    const bool flat =
        std::all_of(j.begin(), j.end(), [](const ojson& e) { return e.is_primitive(); });
    // One nested array or object is enough to put every element on a line of its own.
    if (flat) {
      out += "[";
      for (std::size_t i = 0; i < j.size(); ++i) out += (i ? ", " : "") + j[i].dump();
      out += "]";
      return;
    }
    out += "[\n";
    for (std::size_t i = 0; i < j.size(); ++i) {
      out += inner;
      write_pretty(j[i], indent + 2, out);
      out += i + 1 < j.size() ? ",\n" : "\n";
    }
    out += pad + "]";
    return;
  }
  // Single values, and also empty objects and arrays, which come out as {} and [] on the same
  // line.
  out += j.dump();
}

}  // namespace

// Writes the scene as text that load_scene_text reads. Settings, object properties and component
// fields equal to their defaults are left out, so the file shows what was changed. The ordered
// JSON type keeps keys in the order they are added, which puts the format and version at the top.
std::string save_scene(const Scene& scene) {
  const Registry& reg = scene.registry();
  ojson root;
  root["format"] = kSceneFormat;
  root["version"] = kSceneVersion;
  const SceneSettings defaults;
  const SceneSettings& s = scene.settings();
  ojson settings = ojson::object();
  if (!(s.gravity == defaults.gravity)) settings["gravity"] = vec_json({s.gravity.x, s.gravity.y});
  if (s.fixed_step != defaults.fixed_step) settings["fixed_step"] = tidy(s.fixed_step);
  if (s.max_steps_per_frame != defaults.max_steps_per_frame) {
    settings["max_steps_per_frame"] = s.max_steps_per_frame;
  }
  ojson layers = ojson::object();
  for (int i = 0; i < kLayerCount; ++i) {
    const auto idx = static_cast<std::size_t>(i);
    // Only renamed layers are listed, under their numbers; on loading, the others keep their
    // default names.
    if (s.layer_names[idx] != defaults.layer_names[idx]) {
      layers[std::to_string(i)] = s.layer_names[idx];
    }
  }
  if (!layers.empty()) settings["layers"] = layers;
  const auto& sl = scene.sorting_layers().layers();
  if (sl.size() > 1) {
    ojson names = ojson::array();
    for (const auto& l : sl) names.push_back(l.name);
    settings["sorting_layers"] = names;
  }
  if (s.screen_width != defaults.screen_width || s.screen_height != defaults.screen_height) {
    settings["screen_size"] = {s.screen_width, s.screen_height};
  }
  if (!(s.background == defaults.background)) {
    settings["background"] =
        vec_json({s.background.r, s.background.g, s.background.b, s.background.a});
  }
  if (s.seed != defaults.seed) settings["seed"] = s.seed;
  // Left out altogether when every setting has its default.
  if (!settings.empty()) root["settings"] = settings;
  if (!scene.materials().empty()) {
    ojson mats = ojson::object();
    for (const auto& [name, m] : scene.materials()) {
      mats[name] = {{"friction", tidy(m->friction)}, {"bounciness", tidy(m->bounciness)}};
    }
    root["materials"] = mats;
  }
  // Defaults come from components on a scratch scene with the same sorting layers, never run.
  SceneSettings scratch_settings = s;
  // Has the settings of the real scene, so that defaults are made under the same conditions as the
  // components they are compared with. It exists only for this call.
  Scene scratch(scratch_settings, &reg);
  std::vector<std::string> order;
  for (const auto& l : sl) order.push_back(l.name);
  scratch.sorting_layers().set_order(order);
  // finish_loading is never called on this scene: its objects serve only to have their fields
  // read.
  scratch.begin_loading();
  ojson objects = ojson::array();
  for (const SceneObject* o : scene.roots()) {
    // Objects already destroyed can still be in the list and are not saved.
    if (o->is_alive()) objects.push_back(object_json(*o, scratch, reg));
  }
  root["objects"] = objects;
  std::string out;
  write_pretty(root, 0, out);
  return out + "\n";
}

ojson field_to_json(const FieldValue& value, const FieldType& type, const Registry& registry) {
  return from_value(value, type, registry);
}

// Gives every stored field of a component type with its default value, read from a real instance
// on a scratch scene. A type that cannot be created gives an empty object.
ojson type_defaults(const Registry& registry, const TypeInfo& type) {
  ojson out = ojson::object();
  if (!type.create) return out;
  Scene scratch(SceneSettings{}, &registry);
  scratch.begin_loading();
  SceneObject& o = scratch.create_object("defaults");
  Component* c = o.add_component(type.name);
  if (c == nullptr) return out;
  for (const FieldInfo* f : registry.all_fields(type)) {
    if (f->stored && f->get) out[f->name] = from_value(f->get(*c), f->type, registry);
  }
  return out;
}

// [SECTION] Assets

bool resolve_asset_path(const std::filesystem::path& folder, const std::string& relative,
                        std::filesystem::path& out, std::string& error) {
  namespace fs = std::filesystem;
  const fs::path rel(relative);
  if (relative.empty()) {
    error = "the asset path is empty";
    return false;
  }
  // The two tests differ on Windows, where "C:door.png" names a drive yet is not absolute. Joined
  // to the folder, such a path could replace it.
  if (rel.is_absolute() || rel.has_root_name()) {
    error = "asset " + in_quotes(relative) + " must be relative to the scene's folder";
    return false;
  }
  const fs::path normal = rel.lexically_normal();
  // Normalizing cancels each ".." against the name before it, so one that would climb out ends up
  // in front. "a/../b.png" becomes "b.png" and passes; "a/../../b.png" becomes "../b.png" and is
  // refused.
  if (!normal.empty() && *normal.begin() == "..") {
    error = "asset " + in_quotes(relative) + " leaves the scene's folder";
    return false;
  }
  std::error_code ec;
  const fs::path root = fs::weakly_canonical(folder, ec);
  // Resolves links and accepts a path whose last parts do not exist, so a missing file is not an
  // error here; whoever opens it finds out.
  const fs::path full = fs::weakly_canonical(folder / normal, ec);
  if (ec) {
    error = "asset " + in_quotes(relative) + ": " + ec.message();
    return false;
  }
  // A link inside the folder may still point outside it.
  const auto [end_root, unused] = std::mismatch(root.begin(), root.end(), full.begin(), full.end());
  (void)unused;
  // The root must be used up completely, compared name by name. As plain text "/game/scene2/a.png"
  // begins with "/game/scene", but the names "scene2" and "scene" differ, so it is refused.
  if (end_root != root.end()) {
    error = "asset " + in_quotes(relative) + " leaves the scene's folder";
    return false;
  }
  // Set only after every check, so a failed call leaves the caller's path as it was.
  out = full;
  return true;
}

}  // namespace p2d
