// How each kind of designer field stands in a scene file: one codec per FieldKind that reads the
// JSON value (every error placed at its line and column), writes it back, gives its JSON Schema
// and the text that `puzzle2d components` shows for it. The loader, the writer, the schema and
// the listing all go through these codecs, so a kind's shape and limits are written once; a new
// kind is a new codec in value_codecs.cpp.
//
// Field lists (a component type's fields, the scene's settings, a material's values, an object's
// own keys) are read, written and described by the templates at the end, on top of the codecs.
#pragma once

#include "platform/io/read_context.h"
#include "platform/scene/field_info.h"
#include "platform/scene/field_value.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace p2d {

class Registry;
class Scene;

struct WriteContext {
  explicit WriteContext(const Registry& r, const Scene* s = nullptr) : registry(r), scene(s) {}
  const Registry& registry;
  // Layers are written by name when the scene names them once; without a scene, by number.
  const Scene* scene = nullptr;
  // Counts of the saved names under each parent (nullptr: the roots), made as references are
  // written (see path_names_alone).
  mutable std::unordered_map<const SceneObject*, std::unordered_map<std::string, int>> names;
  // Set while the writer compares a copy of a template with a fresh copy: a path to an object
  // inside `rebase_root` is written from `rebase_name` (the template's root name, as the
  // template's own file writes it), and a path to any other object gets a mark that no
  // template path has. Two copies then write a reference alike when it names the same place.
  const SceneObject* rebase_root = nullptr;
  std::string rebase_name;
};

// The path of `o` as `cx` writes references: from the root, or rebased (above).
std::string written_path(const SceneObject& o, const WriteContext& cx);

// Whether a reference to `o` can be written as its path: `o` is alive and saved, and (with a
// scene) no saved sibling of it or of an ancestor has the same name, since a path that names two
// objects does not load. A reference that cannot be written is saved as none.
bool path_names_alone(const SceneObject& o, const WriteContext& cx);

struct KindCodec {
  FieldKind kind;
  // Reads `j` into `out`; every problem is an error of `cx` at `path`. False after an error.
  bool (*read)(ReadContext& cx, const nlohmann::json& j, const FieldType& type,
               const std::string& path, FieldValue& out);
  nlohmann::ordered_json (*write)(const FieldValue& value, const FieldType& type,
                                  const WriteContext& cx);
  // The JSON Schema of a value of the kind (without the field's description or default).
  nlohmann::ordered_json (*schema)(const FieldType& type, const Registry& registry);
  // What the kind is, for people: "float", "one of Dynamic, Kinematic", "list of Vec2".
  std::string (*text)(const FieldType& type, const Registry& registry);
};

// The codec of `kind`. Every FieldKind has one.
const KindCodec& codec_of(FieldKind kind);

// The shortest decimal text that reads back as the same float, as a double, so that files show
// 0.1 and not 0.10000000149011612.
double tidy(float v);

// [SECTION] Fields
// A field's value: its kind's codec, then the limits the field allows and its own rule.
bool read_field(ReadContext& cx, const FieldDesc& field, const nlohmann::json& j,
                const std::string& path, FieldValue& out);
// The field's schema: its kind's, with its description (the tooltip, the editor range as a hint,
// the unit), its default and the limits that loading enforces.
nlohmann::ordered_json field_schema(const FieldDesc& field,
                                    const nlohmann::ordered_json* default_value,
                                    const Registry& registry);

// How a field list reports a key that it does not have: "unknown setting 'x'",
// "unknown field 'x' of Camera".
struct KeyNames {
  std::string unknown_prefix;  // "unknown setting "
  std::string unknown_suffix;  // "" or " of Camera"
  std::string owner;           // "Camera." for "Camera.coll is working state"
};

// Reads the members of the JSON object `j` (at `path`) into `target` through `fields`. Keys in
// `structural` belong to the caller and are skipped; any other key that names no stored field is
// an error with the nearest name. `record` is what the fields' codecs see of their siblings
// (nullptr: `j` itself; a copy's component: the template's fields with the copy's over them).
template <class Target>
void read_fields(ReadContext& cx, const nlohmann::json& j, const std::string& path,
                 const std::vector<const FieldOf<Target>*>& fields, Target& target,
                 const std::vector<std::string>& structural, const KeyNames& names,
                 const nlohmann::json* record = nullptr) {
  // The record is the context of its fields' codecs (ReadContext::record), restored after.
  const nlohmann::json* outer = cx.record;
  std::string outer_path = std::move(cx.record_path);
  cx.record = record != nullptr ? record : &j;
  cx.record_path = path;
  for (const auto& [key, value] : j.items()) {
    if (std::find(structural.begin(), structural.end(), key) != structural.end()) continue;
    const std::string kp = path + "/" + JsonPositions::escape(key);
    const FieldOf<Target>* f = nullptr;
    for (const FieldOf<Target>* fi : fields) {
      if (fi->name == key) f = fi;
    }
    if (f == nullptr) {
      std::vector<std::string> known = structural;
      for (const FieldOf<Target>* fi : fields) {
        if (fi->stored) known.push_back(fi->name);
      }
      cx.error(
          kp,
          names.unknown_prefix + in_quotes(key) + names.unknown_suffix + did_you_mean(key, known),
          true);
      continue;
    }
    if (!f->stored || !f->set) {
      cx.error(kp, names.owner + key + " is working state and is not stored", true);
      continue;
    }
    FieldValue v;
    if (!read_field(cx, *f, value, kp, v)) continue;
    if (!f->set(target, v))
      cx.error(kp, "cannot set " + names.owner + key + " from " + value.dump());
  }
  cx.record = outer;
  cx.record_path = std::move(outer_path);
}

// Writes the stored fields of `now` that differ from `defaults` (all of them without defaults).
template <class Target>
void write_fields(const std::vector<const FieldOf<Target>*>& fields, const Target& now,
                  const Target* defaults, const WriteContext& cx, nlohmann::ordered_json& out) {
  for (const FieldOf<Target>* f : fields) {
    if (!f->stored || !f->get) continue;
    const FieldValue v = f->get(now);
    if (defaults != nullptr && same_value(v, f->get(*defaults))) continue;
    out[f->name] = codec_of(f->type.kind).write(v, f->type, cx);
  }
}

// The schema properties of the stored fields, with the defaults that `defaults` holds.
template <class Target>
nlohmann::ordered_json fields_schema(const std::vector<const FieldOf<Target>*>& fields,
                                     const Target* defaults, const WriteContext& cx) {
  nlohmann::ordered_json props = nlohmann::ordered_json::object();
  for (const FieldOf<Target>* f : fields) {
    if (!f->stored || !f->set) continue;
    nlohmann::ordered_json def;
    const bool has_default = defaults != nullptr && f->get;
    if (has_default) def = codec_of(f->type.kind).write(f->get(*defaults), f->type, cx);
    props[f->name] = field_schema(*f, has_default ? &def : nullptr, cx.registry);
  }
  return props;
}

// Pointers to the fields of a list, as the templates above take them.
template <class Target>
std::vector<const FieldOf<Target>*> field_pointers(const std::vector<FieldOf<Target>>& fields) {
  std::vector<const FieldOf<Target>*> out;
  out.reserve(fields.size());
  for (const auto& f : fields) out.push_back(&f);
  return out;
}

}  // namespace p2d
