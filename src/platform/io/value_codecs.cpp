// The codecs of the field kinds, one block per kind, each with its reader, writer, schema and
// listing text; then the table that gives each kind its codec, and the field-level reading and
// schema on top of them.
//
// [SECTION] Index
//   Shared pieces   - numbers, float arrays, colours, layers
//   Plain values    - bool, int, float, string, whole number
//   Vectors         - Vec2, Vec3, rectangle, quaternion, Euler degrees, scale
//   Colour, layers  - colour, layer, layer mask, layer names
//   Names           - enumeration, physics material
//   References      - object, component
//   Hooks and lists - hook listeners, lists, the arguments of an operation that takes several
//   Curves          - keyframes of a curve
//   Engine objects  - textures, any engine object
//   State machines  - their kinds' codecs live in io/state_codecs.cpp
//   Table           - the codec of every kind
//   Fields          - a field's value and schema, value equality
#include "platform/io/value_codecs.h"

#include "platform/core/float_text.h"
#include "platform/io/state_codecs.h"
#include "platform/physics/surface_material.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "platform/scene/texture.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <sstream>
#include <typeindex>

namespace p2d {

using nlohmann::json;
using ojson = nlohmann::ordered_json;

// Tells whether the path of o leads to o and to no other object. It climbs from o to the root and
// asks at each step that the name occurs once among the living, saved siblings. With two roots
// called Crate, the path Crate/Lid could mean a child of either, so the answer is false, and the
// reference writers then write null or leave the entry out. Without a scene in cx there is nothing
// to count against, and a living, saved object passes.
bool path_names_alone(const SceneObject& o, const WriteContext& cx) {
  if (!o.is_alive() || !o.saved()) return false;
  if (cx.scene == nullptr) return true;
  // The writer's fresh copies name objects of the scene being saved: counted there, uncached.
  const bool elsewhere = &o.scene() != cx.scene;
  for (const SceneObject* a = &o; a != nullptr; a = a->parent()) {
    // Rebased, a path inside the copy starts at the copy, whatever its siblings are called.
    if (a == cx.rebase_root) break;
    const SceneObject* parent = a->parent();
    if (elsewhere) {
      // Counted anew at each step. The cache below files a scene's roots under a null parent, and
      // that slot stands for the roots of cx.scene, so counts from another scene must not go in
      // there.
      int same = 0;
      for (const SceneObject* s : parent ? parent->children() : o.scene().roots()) {
        same += s->is_alive() && s->saved() && s->name() == a->name();
      }
      if (same != 1) return false;
      continue;
    }
    // The first question about a parent counts the names of all its children; later ones only look
    // up the tally. This holds as long as no object is renamed, moved, added or removed while the
    // same cx is in use.
    auto [it, added] = cx.names.try_emplace(parent);
    if (added) {
      for (const SceneObject* s : parent ? parent->children() : cx.scene->roots()) {
        if (s->is_alive() && s->saved()) ++it->second[s->name()];
      }
    }
    const auto found = it->second.find(a->name());
    // A count of 0 refuses as well. It comes up when the object or ancestor at this step is itself
    // dead or not saved, since the tally leaves such objects out.
    if (found == it->second.end() || found->second != 1) return false;
  }
  return true;
}

// Builds the path from the bottom up when a copy is being rebased. With rebase_name Door and an
// object Hand under Arm under the copy's root, below grows from /Hand to /Arm/Hand and the result
// is Door/Arm/Hand. The copy's root itself gives just Door. Without a rebase root the object's own
// path is used.
std::string written_path(const SceneObject& o, const WriteContext& cx) {
  if (cx.rebase_root == nullptr) return o.path();
  std::string below;
  for (const SceneObject* a = &o; a != nullptr; a = a->parent()) {
    if (a == cx.rebase_root) return cx.rebase_name + below;
    below = "/" + a->name() + below;
  }
  // The climb ended without meeting the rebase root, so the object lies outside the copy. The
  // prefix lets whoever takes the text tell this full path from one that starts at the copy.
  return "\x01outside:" + o.path();
}

// Goes through the decimal text of the float instead of widening it. When that text is 0.1 the
// result is the double nearest 0.1, which JSON prints as 0.1; a plain cast of 0.1f would give
// 0.10000000149011612 in the file.
double tidy(float v) {
  char buf[kFloatTextMax];
  const auto r = float_to_chars(buf, buf + sizeof buf, v);
  double d = 0;
  float_from_chars(buf, r.ptr, d);
  return d;
}

namespace {

// [SECTION] Shared pieces

bool expected(ReadContext& cx, const std::string& path, const std::string& what, const json& j) {
  // The result is false in every case, so a reader can report the error and fail in one return
  // statement.
  cx.error(path, "expected " + what + ", found " + json_type_name(j));
  return false;
}

std::string plain_text(const FieldType& t, const Registry&) { return to_string(t.kind); }

// Takes a JSON number or one of the spelled infinities. It may return an infinite value, so
// callers that cannot hold one go through read_finite_number; NaN is refused in both.
bool read_number(ReadContext& cx, const json& j, const std::string& path, float& out) {
  if (j.is_number()) {
    const double d = j.get<double>();
    // Compared while still a double, because casting a double beyond the range of float is
    // undefined behaviour. The limit is about 3.4e38, so 1e39 is an error and does not quietly
    // become infinity.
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
    // write_number saves a value that is not a number under this text, so it gets a message that
    // says where it came from. Other strings fall through to the general error at the end.
    if (s == "NaN") {
      cx.error(path,
               "\"NaN\" is not a number a scene holds: the value was not a number when the "
               "scene was saved");
      return false;
    }
  }
  return expected(cx, path, "a number", j);
}

// What a value that is not a number is saved as, so that the saved file says where it was (the
// loader refuses it there) instead of holding a JSON null.
ojson write_number(float x) {
  // JSON has no infinities, so they are stored as strings; read_number accepts exactly these
  // spellings among others, and an infinite field survives saving and loading.
  if (std::isinf(x)) return x > 0 ? "Infinity" : "-Infinity";
  if (std::isnan(x)) return "NaN";
  return tidy(x);
}

// A number that can only be finite: a coordinate, an angle, a scale, a size.
bool read_finite_number(ReadContext& cx, const json& j, const std::string& path, float& out) {
  // After a false return, out may already hold the infinite value, so callers must go by the
  // result and not by out.
  if (!read_number(cx, j, path, out)) return false;
  if (std::isfinite(out)) return true;
  cx.error(path, "expected a finite number, found " + j.dump() +
                     " (only a few fields, such as distances, take \"Infinity\")");
  return false;
}

// Schemas keep to one branch per JSON type (a keyword applies to its own type only), so that a
// validator names what is wrong with a value instead of "not valid under any of the schemas".
ojson number_schema() {
  // The pattern binds strings only, so plain numbers pass untouched. NaN does not match it, in
  // line with read_number.
  return {{"type", {"number", "string"}}, {"pattern", "^-?(Infinity|inf)$"}};
}
ojson finite_number_schema() { return {{"type", "number"}}; }

// An array of `min_n` to `max_n` finite numbers into `out`: the vector kinds (points, sizes,
// rectangles, rotations, colours) never hold an infinite one.
bool read_floats(ReadContext& cx, const json& j, const std::string& path, std::size_t min_n,
                 std::size_t max_n, const char* what, float* out) {
  // out needs room for max_n floats. A shorter array leaves the rest of out as it was, so callers
  // that allow several lengths fill in their defaults beforehand: read_vec3 starts from zeros, and
  // [1, 2] gives (1, 2, 0).
  if (!j.is_array() || j.size() < min_n || j.size() > max_n) {
    cx.error(path,
             std::string("expected ") + what + ", found " +
                 (j.is_array() ? "an array of " + std::to_string(j.size()) : json_type_name(j)));
    return false;
  }
  bool ok = true;
  for (std::size_t i = 0; i < j.size(); ++i) {
    // The &= still calls the reader after an earlier failure, so each bad item is reported at its
    // own index in one pass. The lists further down work the same way.
    ok &= read_finite_number(cx, j[i], path + "/" + std::to_string(i), out[i]);
  }
  return ok;
}

ojson floats_json(std::initializer_list<float> v) {
  ojson a = ojson::array();
  for (float f : v) a.push_back(write_number(f));
  return a;
}

ojson numbers_schema(int min_n, int max_n, const char* description) {
  return {{"type", "array"},
          {"items", finite_number_schema()},
          {"minItems", min_n},
          {"maxItems", max_n},
          {"description", description}};
}

bool read_layer_number(ReadContext& cx, const json& j, const std::string& path, int& out) {
  if (j.is_number_integer()) {
    // The range is tested in the type that the json holds. A huge unsigned number such as
    // 18446744073709551615 would turn into -1 as a signed one, and a negative number would turn
    // huge as an unsigned one.
    const bool fits = j.is_number_unsigned()
                          ? j.get<std::uint64_t>() <= 31
                          : j.get<std::int64_t>() >= 0 && j.get<std::int64_t>() <= 31;
    const auto v = j.get<std::int64_t>();
    if (!fits) {
      cx.error(path, "layer " + j.dump() + " is outside 0 to 31");
      return false;
    }
    out = static_cast<int>(v);
    return true;
  }
  // Names can be looked up only with a scene at hand, and the scene must already know its layer
  // names by then. Without a scene a string ends in the general error below.
  if (j.is_string() && cx.scene != nullptr) {
    const std::string& name = j.get_ref<const std::string&>();
    // A negative result means that the scene has no layer of this name; the scene's own names then
    // feed the suggestion.
    const int l = cx.scene->layer_of(name);
    if (l < 0) {
      std::vector<std::string> names;
      for (int i = 0; i < kLayerCount; ++i) names.push_back(cx.scene->layer_name(i));
      cx.error(path, "no layer named " + in_quotes(name) + did_you_mean(name, names));
      return false;
    }
    out = l;
    return true;
  }
  return expected(cx, path, "a layer number 0 to 31 or a layer name", j);
}

ojson layer_schema() {
  return {{"type", {"integer", "string"}},
          {"minimum", 0},
          {"maximum", 31},
          {"description", "a layer number 0 to 31, or a layer name from settings.layers"}};
}

// [SECTION] Plain values

bool read_bool(ReadContext& cx, const json& j, const FieldType&, const std::string& path,
               FieldValue& out) {
  if (!j.is_boolean()) return expected(cx, path, "true or false", j);
  out = FieldValue(j.get<bool>());
  return true;
}
ojson write_bool(const FieldValue& v, const FieldType&, const WriteContext&) {
  // A value that holds some other type, or nothing, is written as null. The writers of integers,
  // floats, strings and vectors below do the same.
  const bool* b = v.get_if<bool>();
  return b ? ojson(*b) : ojson(nullptr);
}
ojson schema_bool(const FieldType&, const Registry&) { return {{"type", "boolean"}}; }

bool read_int(ReadContext& cx, const json& j, const FieldType&, const std::string& path,
              FieldValue& out) {
  if (!j.is_number_integer()) return expected(cx, path, "an integer", j);
  // Tested before the cast to int, in the signed or unsigned type the json holds: 2147483647
  // passes and 2147483648 is refused. A number written as 3.0 never gets here, since the json
  // library keeps it as a float.
  const bool fits =
      j.is_number_unsigned()
          ? j.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())
          : j.get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                j.get<std::int64_t>() <= std::numeric_limits<int>::max();
  if (!fits) {
    cx.error(path, "integer " + j.dump() + " does not fit in 32 bits");
    return false;
  }
  out = FieldValue(static_cast<int>(j.get<std::int64_t>()));
  return true;
}
ojson write_int(const FieldValue& v, const FieldType&, const WriteContext&) {
  const int* i = v.get_if<int>();
  return i ? ojson(*i) : ojson(nullptr);
}
ojson schema_int(const FieldType&, const Registry&) { return {{"type", "integer"}}; }

bool read_float(ReadContext& cx, const json& j, const FieldType&, const std::string& path,
                FieldValue& out) {
  float f;
  if (!read_number(cx, j, path, f)) return false;
  out = FieldValue(f);
  return true;
}
ojson write_float(const FieldValue& v, const FieldType&, const WriteContext&) {
  if (const float* f = v.get_if<float>()) return write_number(*f);
  return nullptr;
}
ojson schema_float(const FieldType&, const Registry&) { return number_schema(); }

bool read_string(ReadContext& cx, const json& j, const FieldType&, const std::string& path,
                 FieldValue& out) {
  if (!j.is_string()) return expected(cx, path, "a string", j);
  out = FieldValue(j.get<std::string>());
  return true;
}
ojson write_string(const FieldValue& v, const FieldType&, const WriteContext&) {
  const std::string* s = v.get_if<std::string>();
  return s ? ojson(*s) : ojson(nullptr);
}
ojson schema_string(const FieldType&, const Registry&) { return {{"type", "string"}}; }

bool read_uint64(ReadContext& cx, const json& j, const FieldType&, const std::string& path,
                 FieldValue& out) {
  if (j.is_number_unsigned()) {
    out = FieldValue(j.get<std::uint64_t>());
    return true;
  }
  // The parser stores an integer without a minus sign as unsigned, so an integer from a file that
  // gets here is negative, such as -5. It earns a clearer message than the type error below, which
  // is for 1.5 or a string.
  if (j.is_number_integer()) {
    cx.error(path, "expected a whole number 0 or more, found " + j.dump());
    return false;
  }
  return expected(cx, path, "a whole number 0 or more", j);
}
ojson write_uint64(const FieldValue& v, const FieldType&, const WriteContext&) {
  const std::uint64_t* u = v.get_if<std::uint64_t>();
  return u ? ojson(*u) : ojson(nullptr);
}
ojson schema_uint64(const FieldType&, const Registry&) {
  return {{"type", "integer"}, {"minimum", 0}, {"maximum", 18446744073709551615ull}};
}

// [SECTION] Vectors

bool read_vec2(ReadContext& cx, const json& j, const FieldType&, const std::string& path,
               FieldValue& out) {
  float v[2];
  if (!read_floats(cx, j, path, 2, 2, "[x, y]", v)) return false;
  out = FieldValue(Vec2{v[0], v[1]});
  return true;
}
ojson write_vec2(const FieldValue& v, const FieldType&, const WriteContext&) {
  const Vec2* x = v.get_if<Vec2>();
  return x ? floats_json({x->x, x->y}) : ojson(nullptr);
}
ojson schema_vec2(const FieldType&, const Registry&) { return numbers_schema(2, 2, "[x, y]"); }

bool read_vec3(ReadContext& cx, const json& j, const FieldType&, const std::string& path,
               FieldValue& out) {
  // The zeros matter: with [x, y] read_floats fills two places only, and z stays 0.
  float v[3] = {0, 0, 0};
  if (!read_floats(cx, j, path, 2, 3, "[x, y, z] or [x, y]", v)) return false;
  out = FieldValue(Vec3{v[0], v[1], v[2]});
  return true;
}
ojson write_vec3(const FieldValue& v, const FieldType&, const WriteContext&) {
  const Vec3* x = v.get_if<Vec3>();
  return x ? floats_json({x->x, x->y, x->z}) : ojson(nullptr);
}
ojson schema_vec3(const FieldType&, const Registry&) {
  return numbers_schema(2, 3, "[x, y, z] or [x, y] (z = 0)");
}

bool read_rect(ReadContext& cx, const json& j, const FieldType&, const std::string& path,
               FieldValue& out) {
  float v[4];
  if (!read_floats(cx, j, path, 4, 4, "[x, y, width, height]", v)) return false;
  out = FieldValue(Rect{v[0], v[1], v[2], v[3]});
  return true;
}
ojson write_rect(const FieldValue& v, const FieldType&, const WriteContext&) {
  const Rect* x = v.get_if<Rect>();
  return x ? floats_json({x->x, x->y, x->width, x->height}) : ojson(nullptr);
}
ojson schema_rect(const FieldType&, const Registry&) {
  return numbers_schema(4, 4, "[x, y, width, height]");
}

bool read_quat(ReadContext& cx, const json& j, const FieldType&, const std::string& path,
               FieldValue& out) {
  float v[4];
  if (!read_floats(cx, j, path, 4, 4, "[x, y, z, w]", v)) return false;
  // A quaternion of unit length (within a few float steps) is kept as written: normalising it
  // again can move its last bits, and a scene saved and loaded would then not save the same.
  const Quat q{v[0], v[1], v[2], v[3]};
  // The tolerance is on the squared length. [0, 0, 0.70710677, 0.70710677] is off by far less than
  // 1e-6 and is kept bit for bit, while [0, 0, 2, 0] has squared length 4 and is normalised.
  out = FieldValue(std::fabs(dot(q, q) - 1.0f) <= 1e-6f ? q : q.normalized());
  return true;
}
ojson write_quat(const FieldValue& v, const FieldType&, const WriteContext&) {
  const Quat* x = v.get_if<Quat>();
  return x ? floats_json({x->x, x->y, x->z, x->w}) : ojson(nullptr);
}
ojson schema_quat(const FieldType&, const Registry&) {
  return numbers_schema(4, 4, "[x, y, z, w], normalised when read");
}

bool read_euler(ReadContext& cx, const json& j, const FieldType&, const std::string& path,
                FieldValue& out) {
  float x[3] = {0, 0, 0};
  // One number is the angle about z, so 90 becomes (0, 0, 90). Strings go this way too, so that
  // "Infinity" gets the message about finite numbers and not the one about arrays.
  if (j.is_number() || j.is_string()) {
    if (!read_finite_number(cx, j, path, x[2])) return false;
  } else if (!read_floats(cx, j, path, 3, 3, "degrees about z, or [x, y, z] in degrees", x)) {
    return false;
  }
  out = FieldValue(Vec3{x[0], x[1], x[2]});
  return true;
}
ojson write_euler(const FieldValue& v, const FieldType&, const WriteContext&) {
  const Vec3* e = v.get_if<Vec3>();
  if (e == nullptr) return nullptr;
  // The short form is used only when nothing would be lost by it: read_euler puts a single number
  // back into z and leaves x and y at 0.
  if (e->x == 0 && e->y == 0) return write_number(e->z);
  return floats_json({e->x, e->y, e->z});
}
ojson schema_euler(const FieldType&, const Registry&) {
  return {{"type", {"number", "array"}},
          {"items", finite_number_schema()},
          {"minItems", 3},
          {"maxItems", 3},
          {"description", "degrees about z, or Euler degrees [x, y, z]"}};
}

bool read_scale(ReadContext& cx, const json& j, const FieldType&, const std::string& path,
                FieldValue& out) {
  // The ones are the default for an axis that is left out: [2, 3] becomes (2, 3, 1). A single
  // number differs from that, as it goes to all three axes: 2 becomes (2, 2, 2). The codec table
  // pairs this reader with write_vec3, so a scale is saved as three numbers whichever form it was
  // read from.
  float x[3] = {1, 1, 1};
  if (j.is_number() || j.is_string()) {
    float s;
    if (!read_finite_number(cx, j, path, s)) return false;
    x[0] = x[1] = x[2] = s;
  } else if (!read_floats(cx, j, path, 2, 3, "[x, y, z], [x, y] or one number", x)) {
    return false;
  }
  out = FieldValue(Vec3{x[0], x[1], x[2]});
  return true;
}
ojson schema_scale(const FieldType&, const Registry&) {
  return {{"type", {"number", "array"}},
          {"items", finite_number_schema()},
          {"minItems", 2},
          {"maxItems", 3},
          {"description", "one number for every axis, [x, y] or [x, y, z] (z = 1)"}};
}

// [SECTION] Colour, layers

bool read_color(ReadContext& cx, const json& j, const FieldType&, const std::string& path,
                FieldValue& out) {
  if (j.is_string()) {
    const auto& s = j.get_ref<const std::string&>();
    unsigned v = 0;
    // The length is checked first, so at most eight digits reach from_chars and they fit in 32
    // bits. It stops at the first character that is not a hex digit, and only a stop at the very
    // end of the text counts. A sign does not slip through, because from_chars takes none for an
    // unsigned type.
    const bool hex =
        (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
        std::from_chars(s.data() + 1, s.data() + s.size(), v, 16).ptr == s.data() + s.size();
    if (!hex) {
      cx.error(path, "expected a colour as [r, g, b, a] or \"#rrggbb\" or \"#rrggbbaa\", found " +
                         in_quotes(s));
      return false;
    }
    // Six digits carry no alpha, so full alpha is put in below them: #ff8000 becomes ff8000ff,
    // which gives red 1, green 128/255 or about 0.502, blue 0 and alpha 1.
    if (s.size() == 7) v = (v << 8) | 0xFF;
    out = FieldValue(Color{static_cast<float>((v >> 24) & 0xFF) / 255.0f,
                           static_cast<float>((v >> 16) & 0xFF) / 255.0f,
                           static_cast<float>((v >> 8) & 0xFF) / 255.0f,
                           static_cast<float>(v & 0xFF) / 255.0f});
    return true;
  }
  // Alpha starts at 1, so [r, g, b] is an opaque colour.
  float c[4] = {0, 0, 0, 1};
  if (!read_floats(cx, j, path, 3, 4, "a colour [r, g, b] or [r, g, b, a]", c)) return false;
  bool ok = true;
  for (int i = 0; i < static_cast<int>(j.size()); ++i) {
    // Checked for the given components only, each reported at its own index. out is filled even
    // when one is out of range; the result tells the caller not to use it.
    if (!(c[i] >= 0 && c[i] <= 1)) {
      cx.error(path + "/" + std::to_string(i), "colour components go from 0 to 1");
      ok = false;
    }
  }
  out = FieldValue(Color{c[0], c[1], c[2], c[3]});
  return ok;
}
ojson write_color(const FieldValue& v, const FieldType&, const WriteContext&) {
  const Color* c = v.get_if<Color>();
  // Colours are saved as four numbers, also those that were read from a hex string or from three
  // numbers.
  return c ? floats_json({c->r, c->g, c->b, c->a}) : ojson(nullptr);
}
ojson schema_color(const FieldType&, const Registry&) {
  return {{"type", {"array", "string"}},
          {"items", {{"type", "number"}, {"minimum", 0}, {"maximum", 1}}},
          {"minItems", 3},
          {"maxItems", 4},
          {"pattern", "^#([0-9a-fA-F]{6}|[0-9a-fA-F]{8})$"},
          {"description", "[r, g, b] or [r, g, b, a] from 0 to 1, or \"#rrggbb(aa)\""}};
}

bool read_layer(ReadContext& cx, const json& j, const FieldType&, const std::string& path,
                FieldValue& out) {
  int l = 0;
  if (!read_layer_number(cx, j, path, l)) return false;
  out = FieldValue(l);
  return true;
}
ojson write_layer(const FieldValue& v, const FieldType&, const WriteContext& cx) {
  const int* l = v.get_if<int>();
  if (l == nullptr) return nullptr;
  if (cx.scene != nullptr && *l >= 0 && *l < kLayerCount) {
    const std::string& name = cx.scene->layer_name(*l);
    // The name is written only if looking it up leads back to this number. If layers 8 and 9 were
    // both called Walls, the one that layer_of does not return is saved as a number, so that
    // loading gives the same layer. Layers without a name are numbers as well.
    if (!name.empty() && cx.scene->layer_of(name) == *l) return name;
  }
  return *l;
}
ojson schema_layer(const FieldType&, const Registry&) { return layer_schema(); }

bool read_layer_mask(ReadContext& cx, const json& j, const FieldType&, const std::string& path,
                     FieldValue& out) {
  if (j.is_number_integer()) {
    // Upper limit is all 32 bits set, one bit per layer. As in read_layer_number, the test runs in
    // the type that the json holds before the value is narrowed.
    const bool fits = j.is_number_unsigned()
                          ? j.get<std::uint64_t>() <= 0xFFFFFFFFull
                          : j.get<std::int64_t>() >= 0 && j.get<std::int64_t>() <= 0xFFFFFFFFll;
    if (!fits) {
      cx.error(path, "a layer mask is 0 to 4294967295 (bit n for layer n)");
      return false;
    }
    out = FieldValue(LayerMask(static_cast<std::uint32_t>(j.get<std::uint64_t>())));
    return true;
  }
  if (!j.is_array()) {
    return expected(cx, path, "a layer mask: an integer, or a list of layer numbers and names", j);
  }
  LayerMask m;
  bool ok = true;
  for (std::size_t i = 0; i < j.size(); ++i) {
    int layer = 0;
    if (read_layer_number(cx, j[i], path + "/" + std::to_string(i), layer)) {
      // Each entry adds its layer's bit: [0, 3] sets bits 0 and 3, which is the number 9. Naming a
      // layer twice changes nothing. Numbers and names may be mixed in one list.
      m = m | LayerMask::only(layer);
    } else {
      ok = false;
    }
  }
  out = FieldValue(m);
  return ok;
}
ojson write_layer_mask(const FieldValue& v, const FieldType&, const WriteContext&) {
  const LayerMask* m = v.get_if<LayerMask>();
  // Saved as the number, also when the file gave a list; the names in such a list are not kept.
  return m ? ojson(m->bits) : ojson(nullptr);
}
ojson schema_layer_mask(const FieldType&, const Registry&) {
  return {{"type", {"integer", "array"}},
          {"minimum", 0},
          {"maximum", 4294967295ll},
          {"items", layer_schema()},
          {"description", "bit n for layer n, or a list of layer numbers and names"}};
}

// {"8": "Walls", ...}: a name for each layer the file names; none for the others.
bool read_layer_names(ReadContext& cx, const json& j, const FieldType&, const std::string& path,
                      FieldValue& out) {
  if (!j.is_object()) {
    cx.error(path, "expected an object of layer names by number, like {\"8\": \"Walls\"}");
    return false;
  }
  // One slot per layer, with an empty value in each slot that the file does not name.
  // write_layer_names skips those, so unnamed layers do not appear in a saved file.
  std::vector<FieldValue> names(kLayerCount);
  bool ok = true;
  for (const auto& [k, name] : j.items()) {
    const std::string lp = path + "/" + JsonPositions::escape(k);
    int n = -1;
    auto r = std::from_chars(k.data(), k.data() + k.size(), n);
    // The whole key has to be a number: for 8x from_chars reads 8 but stops before the end, and
    // for a number too big for an int it sets ec. The range test also keeps n fit as an index into
    // names.
    if (r.ec != std::errc() || r.ptr != k.data() + k.size() || n < 0 || n > 31) {
      cx.error(lp, "layer " + in_quotes(k) + " is not a number from 0 to 31", true);
      ok = false;
      continue;
    }
    if (!name.is_string()) {
      cx.error(lp, "expected a layer name (a string)");
      ok = false;
      continue;
    }
    names[static_cast<std::size_t>(n)] = FieldValue(name.get<std::string>());
  }
  out = FieldValue(std::move(names));
  return ok;
}
ojson write_layer_names(const FieldValue& v, const FieldType&, const WriteContext&) {
  ojson out = ojson::object();
  if (const auto* names = v.get_if<std::vector<FieldValue>>()) {
    for (std::size_t i = 0; i < names->size(); ++i) {
      if (const auto* s = (*names)[i].get_if<std::string>()) out[std::to_string(i)] = *s;
    }
  }
  return out;
}
ojson schema_layer_names(const FieldType&, const Registry&) {
  return {{"type", "object"},
          {"propertyNames", {{"pattern", "^([0-9]|[12][0-9]|3[01])$"}}},
          {"additionalProperties", {{"type", "string"}}}};
}

// [SECTION] Names

bool read_enum(ReadContext& cx, const json& j, const FieldType& t, const std::string& path,
               FieldValue& out) {
  if (j.is_string()) {
    const auto& s = j.get_ref<const std::string&>();
    for (std::size_t i = 0; i < t.enum_names.size(); ++i) {
      // The stored value is the position of the name, so the order of enum_names is part of its
      // meaning. Names are matched exactly, case included.
      if (t.enum_names[i] == s) {
        out = FieldValue(static_cast<int>(i));
        return true;
      }
    }
    cx.error(path, "no value " + in_quotes(s) + did_you_mean(s, t.enum_names) +
                       "; one of the names or 0 to " +
                       std::to_string(static_cast<long>(t.enum_names.size()) - 1));
    return false;
  }
  if (j.is_number_integer()) {
    // An enumeration registered without names takes any value an int holds.
    const auto count = t.enum_names.empty()
                           ? static_cast<std::uint64_t>(std::numeric_limits<int>::max()) + 1
                           : static_cast<std::uint64_t>(t.enum_names.size());
    const bool fits = j.is_number_unsigned()
                          ? j.get<std::uint64_t>() < count
                          : j.get<std::int64_t>() >= 0 &&
                                static_cast<std::uint64_t>(j.get<std::int64_t>()) < count;
    const auto v = j.get<std::int64_t>();
    if (!fits) {
      cx.error(path, "value " + j.dump() + " is outside 0 to " +
                         std::to_string(static_cast<long>(t.enum_names.size()) - 1));
      return false;
    }
    out = FieldValue(static_cast<int>(v));
    return true;
  }
  return expected(cx, path, "one of the names of enumeration", j);
}
ojson write_enum(const FieldValue& v, const FieldType& t, const WriteContext&) {
  const int* x = v.get_if<int>();
  if (x == nullptr) return nullptr;
  // A number without a name is written as it is, which covers enumerations registered without
  // names.
  if (*x >= 0 && *x < static_cast<int>(t.enum_names.size())) {
    return t.enum_names[static_cast<std::size_t>(*x)];
  }
  return *x;
}
ojson schema_enum(const FieldType& t, const Registry&) {
  // The names, then their numbers.
  ojson values = ojson::array();
  for (const auto& n : t.enum_names) values.push_back(n);
  for (std::size_t i = 0; i < t.enum_names.size(); ++i) values.push_back(i);
  return {{"enum", values}};
}
std::string text_enum(const FieldType& t, const Registry&) {
  std::string s = "one of";
  for (std::size_t i = 0; i < t.enum_names.size(); ++i) s += (i ? ", " : " ") + t.enum_names[i];
  return s;
}

bool read_material(ReadContext& cx, const json& j, const FieldType&, const std::string& path,
                   FieldValue& out) {
  if (j.is_null()) {
    out = FieldValue();
    return true;
  }
  if (!j.is_string()) return expected(cx, path, "the name of a physics material, or null", j);
  const std::string& name = j.get_ref<const std::string&>();
  // Needs cx.scene, and the scene's materials must be in place before the fields that name them
  // are read. The field gets the scene's own shared pointer, so the fields that name one material
  // share one object, and a change to it shows in all of them.
  auto it = cx.scene->materials().find(name);
  if (it == cx.scene->materials().end()) {
    std::vector<std::string> names;
    for (const auto& [n, m] : cx.scene->materials()) names.push_back(n);
    cx.error(path, "no physics material " + in_quotes(name) + did_you_mean(name, names) +
                       " in the scene's \"materials\"");
    return false;
  }
  out = FieldValue(it->second);
  return true;
}
ojson write_material(const FieldValue& v, const FieldType&, const WriteContext&) {
  const auto* m = v.get_if<std::shared_ptr<SurfaceMaterial>>();
  return m && *m ? ojson((*m)->name) : ojson(nullptr);
}
ojson schema_material(const FieldType&, const Registry&) {
  return {{"type", {"string", "null"}}, {"description", "a name from \"materials\""}};
}

// [SECTION] References

bool read_object_ref(ReadContext& cx, const json& j, const FieldType&, const std::string& path,
                     FieldValue& out) {
  if (j.is_null()) {
    out = FieldValue();
    return true;
  }
  // The reference is a plain pointer to an object that already exists, so the objects of the scene
  // have to be created before the fields that refer to them are read. No message is added here
  // when object_at returns null.
  SceneObject* o = cx.object_at(j, path);
  if (o == nullptr) return false;
  out = FieldValue(o);
  return true;
}
ojson write_object_ref(const FieldValue& v, const FieldType&, const WriteContext& cx) {
  // A transient object is not in the file: a reference to it would not load.
  const auto* o = v.get_if<SceneObject*>();
  // Null also stands for an object whose path is not unique: a path that could lead to another
  // object is not written at all.
  return o && *o && path_names_alone(**o, cx) ? ojson(written_path(**o, cx)) : ojson(nullptr);
}
ojson schema_object_ref(const FieldType&, const Registry&) {
  return {{"type", {"string", "null"}}, {"description", "path of an object from the root"}};
}
std::string text_object_ref(const FieldType&, const Registry&) { return "object reference (path)"; }

std::string component_name(const FieldType& t, const Registry& reg) {
  // Falls back to the word component when the field accepts any type or the registry has no name
  // for it, so that messages and listings still read well.
  const std::string n = t.component_type ? reg.name_of(*t.component_type) : "";
  return n.empty() ? std::string("component") : n;
}

bool read_component_ref(ReadContext& cx, const json& j, const FieldType& t, const std::string& path,
                        FieldValue& out) {
  if (j.is_null()) {
    out = FieldValue();
    return true;
  }
  SceneObject* o = cx.object_at(j, path);
  if (o == nullptr) return false;
  const TypeInfo* kind =
      t.component_type ? cx.registry->find(std::type_index(*t.component_type)) : nullptr;
  // The file names only the object, so the first component that fits the field's type is the one
  // meant. A field without a type takes the first component of any kind. The order of components
  // on an object therefore matters here.
  for (const auto& c : o->components()) {
    if (kind == nullptr || kind->is_instance(*c)) {
      out = FieldValue(c.get());
      return true;
    }
  }
  cx.error(path, in_quotes(j.get<std::string>()) + " has no " + (kind ? kind->name : "component"));
  return false;
}
ojson write_component_ref(const FieldValue& v, const FieldType&, const WriteContext& cx) {
  const auto* c = v.get_if<Component*>();
  // Writes the path of the component's owner, since the field's type tells the reader which
  // component to look for. The component itself must be alive and saved, and the owner's path must
  // be unique.
  return c && *c && (*c)->is_alive() && (*c)->saved() && path_names_alone((*c)->object(), cx)
             ? ojson(written_path((*c)->object(), cx))
             : ojson(nullptr);
}
ojson schema_component_ref(const FieldType& t, const Registry& reg) {
  return {{"type", {"string", "null"}},
          {"description", "path of an object that carries a " + component_name(t, reg)}};
}
std::string text_component_ref(const FieldType& t, const Registry& reg) {
  return component_name(t, reg) + " reference (object path)";
}

// [SECTION] Hooks and lists

// One listener {"object", "component", "operation"[, "argument"]}, checked against the registry
// and the scene's objects.
bool read_listener(ReadContext& cx, const json& l, const std::string& lp,
                   std::vector<HookListenerDesc>& listeners) {
  if (!l.is_object()) {
    cx.error(lp, std::string("expected a listener {\"object\", \"component\", \"operation\"}, "
                             "found ") +
                     json_type_name(l));
    return false;
  }
  static const std::vector<std::string> kKeys = {"object", "component", "operation", "argument"};
  // An unknown key makes the result false but does not end the reading, so the faults in the known
  // keys are reported in the same pass.
  bool ok = true;
  for (const auto& [k, v] : l.items()) {
    if (std::find(kKeys.begin(), kKeys.end(), k) == kKeys.end()) {
      cx.error(lp + "/" + JsonPositions::escape(k),
               "unknown listener key " + in_quotes(k) + did_you_mean(k, kKeys), true);
      ok = false;
    }
  }
  if (!l.contains("object") || !l.contains("component") || !l.contains("operation")) {
    cx.error(lp, "a listener needs \"object\", \"component\" and \"operation\"");
    return false;
  }
  // Looked up first but tested for null only further down, so that a wrong component or operation
  // name is reported together with a wrong object path.
  SceneObject* target = cx.object_at(l["object"], lp + "/object");
  const json& comp = l["component"];
  const json& op = l["operation"];
  if (!comp.is_string() || !op.is_string()) {
    cx.error(lp, "\"component\" and \"operation\" are names (strings)");
    return false;
  }
  const std::string& comp_name = comp.get_ref<const std::string&>();
  const std::string& op_name = op.get_ref<const std::string&>();
  const TypeInfo* type = cx.registry->find(comp_name);
  if (type == nullptr) {
    std::vector<std::string> names;
    for (const auto& ti : cx.registry->types()) names.push_back(ti->name);
    cx.error(lp + "/component",
             "unknown component type " + in_quotes(comp_name) + did_you_mean(comp_name, names));
    return false;
  }
  const OperationInfo* info = cx.registry->find_operation(*type, op_name);
  if (info == nullptr) {
    std::vector<std::string> names;
    for (const auto& o : type->operations) {
      // Only public operations are suggested, as the private ones would be refused right after
      // this.
      if (o.is_public) names.push_back(o.name);
    }
    cx.error(lp + "/operation",
             type->name + " has no operation " + in_quotes(op_name) + did_you_mean(op_name, names));
    return false;
  }
  // A private operation is the component's own business: designers wire public ones.
  if (!info->is_public) {
    cx.error(lp + "/operation", type->name + "'s operation " + in_quotes(info->name) +
                                    " is private; a hook calls public operations");
    return false;
  }
  if (target == nullptr) return false;
  bool has = false;
  for (const auto& c : target->components()) has |= type->is_instance(*c);
  if (!has) {
    cx.error(lp + "/object", in_quotes(target->path()) + " has no " + type->name);
    return false;
  }
  HookListenerDesc listener;
  listener.target.reset(target);
  // The names are kept as text and looked up again when the hook is written, so a listener holds
  // no pointer into the registry.
  listener.component_type = type->name;
  listener.operation = info->name;
  if (l.contains("argument")) {
    // A listener without an argument is accepted even if the operation takes one; has_argument
    // then stays false and nothing is written for it. The opposite case, an argument for an
    // operation that takes none, is an error.
    if (!info->argument) {
      cx.error(lp + "/argument", type->name + "." + info->name + " takes no argument");
      return false;
    }
    FieldValue arg;
    // The argument is read by the codec of the kind that the operation declares, which may itself
    // be a list or a set of named arguments.
    if (!codec_of(info->argument->kind)
             .read(cx, l["argument"], *info->argument, lp + "/argument", arg)) {
      return false;
    }
    listener.has_argument = true;
    // Shared and constant, so copies of the listener can point at one value without being able to
    // change it for each other.
    listener.argument = std::make_shared<const FieldValue>(std::move(arg));
  }
  listeners.push_back(std::move(listener));
  return ok;
}

bool read_hook(ReadContext& cx, const json& j, const FieldType&, const std::string& path,
               FieldValue& out) {
  if (!j.is_array()) return expected(cx, path, "a list of listeners", j);
  std::vector<HookListenerDesc> listeners;
  bool ok = true;
  for (std::size_t i = 0; i < j.size(); ++i) {
    // Listeners are read to the end of the list even after a bad one. Those that failed are not
    // added, so after a false result the positions in listeners need not match those in the file.
    ok &= read_listener(cx, j[i], path + "/" + std::to_string(i), listeners);
  }
  out = FieldValue(std::move(listeners));
  return ok;
}
ojson write_hook(const FieldValue& v, const FieldType&, const WriteContext& cx) {
  ojson a = ojson::array();
  const auto* listeners = v.get_if<std::vector<HookListenerDesc>>();
  if (listeners == nullptr) return a;
  for (const HookListenerDesc& l : *listeners) {
    // A listener whose target is gone, is not saved or has no unique path is left out as a whole,
    // and the others keep their order.
    if (!l.target || !path_names_alone(*l.target, cx)) continue;
    ojson e = {{"object", written_path(*l.target, cx)},
               {"component", l.component_type},
               {"operation", l.operation}};
    if (l.has_argument) {
      // The stored value does not say how it is to be written, so the operation is looked up again
      // for its argument's kind. has_argument must go together with a set argument pointer, as
      // read_listener leaves them, because the pointer is followed without a test.
      const TypeInfo* type = cx.registry.find(l.component_type);
      const OperationInfo* op = type ? cx.registry.find_operation(*type, l.operation) : nullptr;
      const FieldType arg_type = op && op->argument ? *op->argument : FieldType{};
      e["argument"] = codec_of(arg_type.kind).write(*l.argument, arg_type, cx);
    }
    a.push_back(std::move(e));
  }
  return a;
}
ojson schema_hook(const FieldType&, const Registry&) {
  // Only a reference: the document that this schema is placed in has to define listener under
  // $defs.
  return {{"type", "array"}, {"items", {{"$ref", "#/$defs/listener"}}}};
}
std::string text_hook(const FieldType& t, const Registry&) {
  return (t.hook_name.empty() ? std::string("EventHook") : t.hook_name) + " (listeners)";
}

bool read_list(ReadContext& cx, const json& j, const FieldType& t, const std::string& path,
               FieldValue& out) {
  if (!j.is_array() || !t.element) return expected(cx, path, "a list", j);
  // A count of 0 means any length. Any other count is exact, and a list of the wrong length is
  // refused before its items are read.
  if (t.count != 0 && j.size() != t.count) {
    cx.error(path, "expected a list of " + std::to_string(t.count) + ", found " +
                       std::to_string(j.size()) + (j.size() == 1 ? " item" : " items"));
    return false;
  }
  std::vector<FieldValue> items(j.size());
  bool ok = true;
  const KindCodec& element = codec_of(t.element->kind);
  for (std::size_t i = 0; i < j.size(); ++i) {
    // The item's codec may be read_list again, so lists of lists work, with the path growing by
    // one index per level. An item that fails leaves its slot to whatever its reader put there, so
    // a false result means that the list is not to be used.
    ok &= element.read(cx, j[i], *t.element, path + "/" + std::to_string(i), items[i]);
  }
  out = FieldValue(std::move(items));
  return ok;
}
ojson write_list(const FieldValue& v, const FieldType& t, const WriteContext& cx) {
  ojson a = ojson::array();
  const auto* items = v.get_if<std::vector<FieldValue>>();
  if (items == nullptr) return a;
  const FieldType element = t.element ? *t.element : FieldType{};
  for (const FieldValue& e : *items) a.push_back(codec_of(element.kind).write(e, element, cx));
  return a;
}
ojson schema_list(const FieldType& t, const Registry& reg) {
  ojson s = {
      {"type", "array"},
      {"items", t.element ? codec_of(t.element->kind).schema(*t.element, reg) : ojson::object()}};
  // Equal minimum and maximum state the exact length that read_list asks for.
  if (t.count != 0) {
    s["minItems"] = t.count;
    s["maxItems"] = t.count;
  }
  return s;
}
std::string text_list(const FieldType& t, const Registry& reg) {
  return "list of " + (t.element ? codec_of(t.element->kind).text(*t.element, reg) : "values");
}

// The arguments of an operation that takes several: {"name": value, ...} with every one given,
// each read by its own kind's codec, written in the operation's order.
bool read_arguments(ReadContext& cx, const json& j, const FieldType& t, const std::string& path,
                    FieldValue& out) {
  // Without parts there are no arguments to give, so the value is refused whatever it is.
  if (!t.parts) return expected(cx, path, "no value", j);
  std::vector<std::string> names;
  for (const ArgumentPart& p : *t.parts) names.push_back(p.name);
  // The example in the message uses the first argument's name, so for an operation with force and
  // time it shows force.
  const std::string shape = "{\"" + (names.empty() ? std::string() : names.front()) + "\": ...}";
  if (!j.is_object()) return expected(cx, path, "the arguments by name, " + shape, j);
  bool ok = true;
  for (const auto& [key, value] : j.items()) {
    if (std::find(names.begin(), names.end(), key) == names.end()) {
      cx.error(path + "/" + JsonPositions::escape(key),
               "unknown argument " + in_quotes(key) + did_you_mean(key, names), true);
      ok = false;
    }
  }
  // Values are kept by their place in the operation's list and not by the order in the file: with
  // parts x and y, {"y": 2, "x": 1} gives 1, 2. Whoever takes the list relies on that order, as
  // does write_arguments.
  std::vector<FieldValue> values(t.parts->size());
  for (std::size_t i = 0; i < t.parts->size(); ++i) {
    const ArgumentPart& p = (*t.parts)[i];
    if (!j.contains(p.name)) {
      cx.error(path, "missing argument " + in_quotes(p.name) + " (" +
                         codec_of(p.type.kind).text(p.type, *cx.registry) + ")");
      ok = false;
      continue;
    }
    ok &= codec_of(p.type.kind)
              .read(cx, j[p.name], p.type, path + "/" + JsonPositions::escape(p.name), values[i]);
  }
  out = FieldValue(std::move(values));
  return ok;
}
ojson write_arguments(const FieldValue& v, const FieldType& t, const WriteContext& cx) {
  ojson o = ojson::object();
  const auto* values = v.get_if<std::vector<FieldValue>>();
  if (values == nullptr || !t.parts) return o;
  // Stops at the shorter of the two lists, so a value with too few entries is written in part and
  // not read past its end.
  for (std::size_t i = 0; i < t.parts->size() && i < values->size(); ++i) {
    const ArgumentPart& p = (*t.parts)[i];
    o[p.name] = codec_of(p.type.kind).write((*values)[i], p.type, cx);
  }
  return o;
}
ojson schema_arguments(const FieldType& t, const Registry& reg) {
  ojson props = ojson::object();
  ojson required = ojson::array();
  if (t.parts) {
    for (const ArgumentPart& p : *t.parts) {
      props[p.name] = codec_of(p.type.kind).schema(p.type, reg);
      required.push_back(p.name);
    }
  }
  return {{"type", "object"},
          {"properties", props},
          {"required", required},
          {"additionalProperties", false}};
}
std::string text_arguments(const FieldType& t, const Registry& reg) {
  std::string s = "arguments {";
  if (t.parts) {
    for (std::size_t i = 0; i < t.parts->size(); ++i) {
      const ArgumentPart& p = (*t.parts)[i];
      s += (i ? ", " : "") + p.name + ": " + codec_of(p.type.kind).text(p.type, reg);
    }
  }
  return s + "}";
}

// [SECTION] Curves

// [[time, value], [time, value, in_tangent, out_tangent], ...] in time order. A key of two
// numbers takes the smooth tangent (Curve::smooth_tangent), and is written back so when its
// tangents are still those.
bool read_curve(ReadContext& cx, const json& j, const FieldType&, const std::string& path,
                FieldValue& out) {
  if (!j.is_array()) return expected(cx, path, "a curve: a list of keys [time, value]", j);
  std::vector<Keyframe> keys;
  std::vector<bool> smooth;
  bool ok = true;
  for (std::size_t i = 0; i < j.size(); ++i) {
    const std::string kp = path + "/" + std::to_string(i);
    float k[4] = {0, 0, 0, 0};
    // Three numbers need their own test, because read_floats below accepts any length from 2 to 4
    // and one tangent alone would pass.
    if (j[i].is_array() && j[i].size() == 3) {
      cx.error(kp,
               "a key is [time, value] or [time, value, in_tangent, out_tangent], not 3 numbers");
      ok = false;
      continue;
    }
    if (!read_floats(cx, j[i], kp, 2, 4, "a key [time, value] or [time, value, in, out]", k)) {
      ok = false;
      continue;
    }
    bool finite = true;
    for (std::size_t n = 0; n < j[i].size(); ++n) {
      if (!std::isfinite(k[n])) {
        cx.error(kp + "/" + std::to_string(n), "curve keys are finite numbers");
        finite = false;
      }
    }
    if (!finite) {
      ok = false;
      continue;
    }
    // Equal times are allowed; only a step back is an error. The late key is still added, and
    // later keys are compared with it: times 0, 2, 1, 1.5 give one error, at the 1.
    if (!keys.empty() && k[0] < keys.back().time) {
      cx.error(kp + "/0", "key times go up: " + std::to_string(k[0]) + " comes after " +
                              std::to_string(keys.back().time));
      ok = false;
    }
    keys.push_back({k[0], k[1], k[2], k[3]});
    // Pushed together with the key, so both lists keep the same indexes when a bad key was passed
    // over. The index in the file would not do.
    smooth.push_back(j[i].size() == 2);
  }
  // A second pass, because smooth_tangent works on the whole list of keys and their neighbours
  // must be in it already.
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (smooth[i]) keys[i].in_tangent = keys[i].out_tangent = Curve::smooth_tangent(keys, i);
  }
  out = FieldValue(Curve(std::move(keys)));
  return ok;
}
ojson write_curve(const FieldValue& v, const FieldType&, const WriteContext&) {
  const Curve* c = v.get_if<Curve>();
  if (c == nullptr) return nullptr;
  ojson a = ojson::array();
  const auto& keys = c->keys();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const Keyframe& k = keys[i];
    const float s = Curve::smooth_tangent(keys, i);
    // Compared exactly. The short form is chosen only if read_curve would work out the very same
    // tangents from the keys; a tangent that differs in its last bit is written out in full.
    if (k.in_tangent == s && k.out_tangent == s) {
      a.push_back(floats_json({k.time, k.value}));
    } else {
      a.push_back(floats_json({k.time, k.value, k.in_tangent, k.out_tangent}));
    }
  }
  return a;
}
ojson schema_curve(const FieldType&, const Registry&) {
  return {{"type", "array"},
          {"items",
           {{"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", 2}, {"maxItems", 4}}},
          {"description",
           "keys in time order, each [time, value] (smooth tangents) or [time, value, in_tangent, "
           "out_tangent]"}};
}
std::string text_curve(const FieldType&, const Registry&) {
  return "curve (keys [time, value] or [time, value, in, out]; cubic Hermite between keys, "
         "the end values outside them)";
}

// [SECTION] Engine objects

// A texture by its image's path relative to the scene's folder: one texture per path.
bool read_texture(ReadContext& cx, const json& j, const FieldType&, const std::string& path,
                  FieldValue& out) {
  if (j.is_null()) {
    out = FieldValue();
    return true;
  }
  if (!j.is_string()) return expected(cx, path, "an image path relative to the scene, or null", j);
  const std::string& p = j.get_ref<const std::string&>();
  // The same rule as sprite images: inside the scene's folder.
  bool inside = !p.empty() && p[0] != '/' && p.find('\\') == std::string::npos;
  for (std::size_t start = 0; inside && start <= p.size();) {
    // Walks over the parts between slashes; the last part has no slash after it, so the minimum
    // turns npos into the end of the text. For img/../a.png the parts are img and then .., which
    // ends the loop. Only a part that is exactly two dots counts, so a..b.png passes. The test
    // looks at the text alone and not at the disk.
    const std::size_t slash = std::min(p.find('/', start), p.size());
    if (p.compare(start, slash - start, "..") == 0) inside = false;
    start = slash + 1;
  }
  if (!inside) {
    cx.error(path, "a texture is an image path inside the scene's folder, found " + in_quotes(p));
    return false;
  }
  if (cx.scene == nullptr) {
    cx.error(path, "a texture is read with its scene");
    return false;
  }
  // The texture comes from the scene, so the fields that use one path share one texture.
  out = FieldValue(cx.scene->texture(p));
  return true;
}
ojson write_texture(const FieldValue& v, const FieldType&, const WriteContext&) {
  const auto* t = v.get_if<std::shared_ptr<const Texture>>();
  return t && *t ? ojson((*t)->path) : ojson(nullptr);
}
ojson schema_texture(const FieldType&, const Registry&) {
  return {{"type", {"string", "null"}},
          {"description", "an image path relative to the scene's folder"}};
}
std::string text_texture(const FieldType&, const Registry&) { return "texture (image path)"; }

// Any engine object: a scene object by its path, or one of its components as
// {"object": path, "component": TYPE} (the first of that type there).
bool read_engine_object(ReadContext& cx, const json& j, const FieldType&, const std::string& path,
                        FieldValue& out) {
  if (j.is_null()) {
    out = FieldValue();
    return true;
  }
  if (j.is_string()) {
    // A plain string means the object itself and never one of its components, which need the form
    // with two keys.
    SceneObject* o = cx.object_at(j, path);
    if (o == nullptr) return false;
    out = FieldValue(o);
    return true;
  }
  if (!j.is_object() || !j.contains("object") || !j.contains("component")) {
    return expected(cx, path, "an object path or {\"object\": path, \"component\": TYPE}, or null",
                    j);
  }
  static const std::vector<std::string> kKeys = {"object", "component"};
  bool ok = true;
  for (const auto& [k, v] : j.items()) {
    if (std::find(kKeys.begin(), kKeys.end(), k) == kKeys.end()) {
      cx.error(path + "/" + JsonPositions::escape(k),
               "unknown key " + in_quotes(k) + did_you_mean(k, kKeys), true);
      ok = false;
    }
  }
  // Resolved before the component's name is checked and tested for null only after it, so both
  // mistakes are reported in one pass.
  SceneObject* o = cx.object_at(j["object"], path + "/object");
  const json& c = j["component"];
  if (!c.is_string()) return expected(cx, path + "/component", "a component type's name", c);
  const std::string& name = c.get_ref<const std::string&>();
  const TypeInfo* type = cx.registry->find(name);
  if (type == nullptr) {
    std::vector<std::string> names;
    for (const auto& t : cx.registry->types()) names.push_back(t->name);
    cx.error(path + "/component",
             "unknown component type " + in_quotes(name) + did_you_mean(name, names));
    return false;
  }
  if (o == nullptr) return false;
  for (const auto& comp : o->components()) {
    if (type->is_instance(*comp)) {
      out = FieldValue(comp.get());
      // Returns ok and not true: an unknown key found earlier still makes the value fail, though
      // the component was found.
      return ok;
    }
  }
  cx.error(path + "/object", in_quotes(o->path()) + " has no " + type->name);
  return false;
}
ojson write_engine_object(const FieldValue& v, const FieldType&, const WriteContext& cx) {
  if (const auto* o = v.get_if<SceneObject*>()) {
    return *o && path_names_alone(**o, cx) ? ojson(written_path(**o, cx)) : ojson(nullptr);
  }
  if (const auto* c = v.get_if<Component*>()) {
    // Unlike a component reference, this field has no type of its own, so the type's name must go
    // into the file. A component whose type the registry does not know is written as null, as no
    // name could bring it back.
    const TypeInfo* type = *c && (*c)->is_alive() ? cx.registry.type_of(**c) : nullptr;
    if (type == nullptr || !path_names_alone((*c)->object(), cx)) return nullptr;
    return {{"object", written_path((*c)->object(), cx)}, {"component", type->name}};
  }
  return nullptr;
}
ojson schema_engine_object(const FieldType&, const Registry&) {
  return {{"type", {"string", "object", "null"}},
          {"required", {"object", "component"}},
          {"properties", {{"object", {{"type", "string"}}}, {"component", {{"type", "string"}}}}},
          {"additionalProperties", false},
          {"description",
           "an object path, or {\"object\": path, \"component\": TYPE} for one of its components"}};
}
std::string text_engine_object(const FieldType&, const Registry&) {
  return "engine object (an object path, or {\"object\", \"component\"})";
}

// Kinds that scene files never hold (the collision record a hook passes, no kind at all).
bool read_nothing(ReadContext& cx, const json& j, const FieldType& t, const std::string& path,
                  FieldValue&) {
  // Refuses even a JSON null, so a field of such a kind must not be given in the file at all.
  return expected(cx, path, std::string("no value (") + to_string(t.kind) + " is not stored)", j);
}
ojson write_nothing(const FieldValue&, const FieldType&, const WriteContext&) { return nullptr; }
ojson schema_nothing(const FieldType&, const Registry&) { return ojson::object(); }

// [SECTION] Table

constexpr std::array<KindCodec, kFieldKindCount> kCodecs = {{
    {FieldKind::None, read_nothing, write_nothing, schema_nothing, plain_text},
    {FieldKind::Bool, read_bool, write_bool, schema_bool, plain_text},
    {FieldKind::Int, read_int, write_int, schema_int, plain_text},
    {FieldKind::Float, read_float, write_float, schema_float, plain_text},
    {FieldKind::String, read_string, write_string, schema_string, plain_text},
    {FieldKind::Vec2, read_vec2, write_vec2, schema_vec2, plain_text},
    {FieldKind::Vec3, read_vec3, write_vec3, schema_vec3, plain_text},
    {FieldKind::Color, read_color, write_color, schema_color, plain_text},
    {FieldKind::Rect, read_rect, write_rect, schema_rect, plain_text},
    {FieldKind::LayerMask, read_layer_mask, write_layer_mask, schema_layer_mask, plain_text},
    {FieldKind::Quat, read_quat, write_quat, schema_quat, plain_text},
    {FieldKind::Enum, read_enum, write_enum, schema_enum, text_enum},
    {FieldKind::ObjectRef, read_object_ref, write_object_ref, schema_object_ref, text_object_ref},
    {FieldKind::ComponentRef, read_component_ref, write_component_ref, schema_component_ref,
     text_component_ref},
    {FieldKind::MaterialRef, read_material, write_material, schema_material, plain_text},
    {FieldKind::Collision, read_nothing, write_nothing, schema_nothing, plain_text},
    {FieldKind::Hook, read_hook, write_hook, schema_hook, text_hook},
    {FieldKind::List, read_list, write_list, schema_list, text_list},
    {FieldKind::Layer, read_layer, write_layer, schema_layer, plain_text},
    {FieldKind::LayerNames, read_layer_names, write_layer_names, schema_layer_names, plain_text},
    {FieldKind::EulerDegrees, read_euler, write_euler, schema_euler, plain_text},
    {FieldKind::Scale, read_scale, write_vec3, schema_scale, plain_text},
    {FieldKind::UInt64, read_uint64, write_uint64, schema_uint64, plain_text},
    {FieldKind::Arguments, read_arguments, write_arguments, schema_arguments, text_arguments},
    {FieldKind::Curve, read_curve, write_curve, schema_curve, text_curve},
    {FieldKind::Texture, read_texture, write_texture, schema_texture, text_texture},
    {FieldKind::EngineObject, read_engine_object, write_engine_object, schema_engine_object,
     text_engine_object},
    {FieldKind::AnyValue, read_any_value, write_any_value, schema_any_value, text_any_value},
    {FieldKind::VarRef, read_var_ref, write_var_ref, schema_var_ref, text_var_ref},
    {FieldKind::Target, read_target, write_target, schema_target, text_target},
    {FieldKind::Event, read_event, write_event, schema_event, text_event},
    {FieldKind::Variables, read_variables, write_variables, schema_variables, text_variables},
    {FieldKind::States, read_states, write_states, schema_states, text_states},
    {FieldKind::Transitions, read_transitions, write_transitions, schema_transitions,
     text_transitions},
    {FieldKind::StateName, read_state_name, write_state_name, schema_state_name, text_state_name},
}};

// Run by the compiler. codec_of uses the kind's number as an index, so a row in the wrong place
// would give a kind the reader of another one. A row left out is noticed too: the array has a
// fixed size, the slots without a row hold kind 0, and that does not match their index.
constexpr bool table_in_kind_order() {
  for (std::size_t i = 0; i < kCodecs.size(); ++i) {
    if (static_cast<std::size_t>(kCodecs[i].kind) != i) return false;
  }
  return true;
}
static_assert(table_in_kind_order(), "one codec per FieldKind, in the order of the enumeration");

}  // namespace

// A number outside the table gets row 0, the codec of kind None, which refuses to read and writes
// null. The reference is to static data and stays valid.
const KindCodec& codec_of(FieldKind kind) {
  const auto i = static_cast<std::size_t>(kind);
  return i < kCodecs.size() ? kCodecs[i] : kCodecs[0];
}

// [SECTION] Fields

namespace {

// Numbers of the value (the value itself, or each item of a list) against the field's limits.
bool within_limits(ReadContext& cx, const FieldDesc& f, const FieldValue& v,
                   const std::string& path) {
  if (!f.min_allowed && !f.max_allowed) return true;
  // Limits on a list apply to its items, at any depth, and not to its length. The error names the
  // item by its index.
  if (const auto* items = v.get_if<std::vector<FieldValue>>()) {
    bool ok = true;
    for (std::size_t i = 0; i < items->size(); ++i) {
      ok &= within_limits(cx, f, (*items)[i], path + "/" + std::to_string(i));
    }
    return ok;
  }
  float x;
  if (const int* i = v.get_if<int>()) {
    // Kinds stored as int, such as layers and enumerations, are compared by their number here. The
    // comparison is made in float, which holds whole numbers exactly up to 16777216.
    x = static_cast<float>(*i);
  } else if (const float* fl = v.get_if<float>()) {
    x = *fl;
  } else {
    // Values that are neither int nor float, such as vectors and strings, have no single number to
    // compare, so they pass.
    return true;
  }
  // Both ends are allowed: with limits 0 and 10 the value 10 passes and 10.5 does not. Written as
  // a negated test, so that a value that is not a number would fail as well. Infinity passes if
  // only a minimum is set.
  if ((f.min_allowed && !(x >= *f.min_allowed)) || (f.max_allowed && !(x <= *f.max_allowed))) {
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

// The floats of a `.finite()` field (the value itself, or each item of a list).
bool all_finite(ReadContext& cx, const FieldDesc& f, const FieldValue& v, const std::string& path) {
  if (const auto* items = v.get_if<std::vector<FieldValue>>()) {
    bool ok = true;
    for (std::size_t i = 0; i < items->size(); ++i) {
      ok &= all_finite(cx, f, (*items)[i], path + "/" + std::to_string(i));
    }
    return ok;
  }
  const float* x = v.get_if<float>();
  // Kinds that are not floats pass. read_number has turned away NaN before this, so the message
  // below needs to tell only the two infinities apart.
  if (x == nullptr || std::isfinite(*x)) return true;
  cx.error(path,
           f.name + " must be a finite number, not " + (*x > 0 ? "\"Infinity\"" : "\"-Infinity\""));
  return false;
}

std::string number_text(float v) {
  std::ostringstream s;
  // A stream prints six significant digits by default, which is meant for reading: 0.1f shows as
  // 0.1. The values that validators use go through tidy instead.
  s << v;
  return s.str();
}

}  // namespace

bool read_field(ReadContext& cx, const FieldDesc& field, const json& j, const std::string& path,
                FieldValue& out) {
  // The order of the tests matters. The codec settles the type, then come finiteness and the
  // limits, and the field's own check runs last, so it can count on a value that passed the
  // others. The first step that fails ends the reading, and out may then be partly filled and must
  // not be used.
  if (!codec_of(field.type.kind).read(cx, j, field.type, path, out)) return false;
  // Before the limits, so that an infinite value in a finite field gets the message about infinity
  // and not one about the range.
  if (field.finite && !all_finite(cx, field, out, path)) return false;
  if (!within_limits(cx, field, out, path)) return false;
  if (field.check) {
    // An empty text from the check means that the value is fine; any other text is the error
    // message.
    const std::string problem = field.check(out);
    if (!problem.empty()) {
      cx.error(path, problem);
      return false;
    }
  }
  return true;
}

ojson field_schema(const FieldDesc& field, const ojson* default_value, const Registry& registry) {
  ojson s = codec_of(field.type.kind).schema(field.type, registry);
  // The description a designer reads: the field's own line, then the editor's tooltip and range
  // (a hint only; the limits that loading enforces are minimum and maximum), then the shape of
  // the value.
  std::string d;
  // Joins the pieces with a space and closes each with a full stop unless it already ends in one
  // or in a question mark. Empty pieces leave no trace.
  auto sentence = [&d](const std::string& text) {
    if (text.empty()) return;
    if (!d.empty()) d += ' ';
    d += text;
    if (d.back() != '.' && d.back() != '?') d += '.';
  };
  sentence(field.description);
  if (!field.tooltip.empty()) sentence("Editor tooltip: \"" + field.tooltip + "\"");
  if (field.range) {
    sentence("The editor offers " + number_text(field.range->min) + " to " +
             number_text(field.range->max) + (field.range->slider ? " on a slider" : ""));
  }
  // Must come before the description is replaced below, as this one is the codec's own text about
  // the shape of the value.
  if (s.contains("description")) sentence("Written as " + s["description"].get<std::string>());
  // Done before the header goes in front, while the first character is still that of the sentence.
  // A field described as speed of the door, with header Motion and a slider range of 0 to 5, ends
  // up as "[Motion] Speed of the door. The editor offers 0 to 5 on a slider."
  if (!d.empty() && d[0] >= 'a' && d[0] <= 'z') d[0] = static_cast<char>(d[0] - 'a' + 'A');
  if (!field.header.empty()) d = "[" + field.header + "] " + d;
  if (!d.empty()) s["description"] = d;
  if (!field.tooltip.empty()) s["x-tooltip"] = field.tooltip;
  if (default_value != nullptr) s["default"] = *default_value;
  const bool is_list = field.type.kind == FieldKind::List;
  // For a list the limits go on the schema of its items, as within_limits applies them there. Put
  // on the array itself, minimum and maximum would have no effect, since they bind numbers only.
  ojson& limited = is_list && s.contains("items") ? s["items"] : s;
  // In a number's schema the pattern is what lets in the spelled infinities. A finite field takes
  // none, so the string form is removed and only number is left.
  if (field.finite && limited.contains("pattern")) {
    limited["type"] = "number";
    limited.erase("pattern");
  }
  // tidy keeps a limit of 0.1f as 0.1 in the schema, where a plain cast would show the float's
  // extra digits.
  if (field.min_allowed) limited["minimum"] = tidy(*field.min_allowed);
  if (field.max_allowed) limited["maximum"] = tidy(*field.max_allowed);
  // Under a name of its own and on the field, not on the items: validators pass over keywords they
  // do not know, so the range restricts nothing.
  if (field.range) s["x-editor-range"] = {tidy(field.range->min), tidy(field.range->max)};
  return s;
}

}  // namespace p2d
