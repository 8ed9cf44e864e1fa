// The scene writer: a scene back to scene-file text. Every field equal to its default is left
// out (the defaults of a component come from a fresh one on a scratch object), so that a file
// shows what the designer set and load, save, load gives the same scene. Transient objects and
// components (made by game code while playing) are left out.
#include "platform/io/scene_file.h"
#include "platform/io/scene_keys.h"
#include "platform/io/value_codecs.h"
#include "platform/physics/surface_material.h"
#include "platform/scene/registry.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>

namespace p2d {

using ojson = nlohmann::ordered_json;

namespace {

// Fresh objects and components on a scratch scene that never runs, one per type, whose field
// values are the defaults to leave out.
class Defaults {
 public:
  Defaults(const SceneSettings& settings, const Registry& reg) : scene_(settings, &reg) {
    scene_.begin_loading();
    blank_ = &scene_.create_object("object");
  }
  const SceneObject& object() const { return *blank_; }
  const Component* component(const TypeInfo& type) {
    auto [it, fresh] = components_.try_emplace(&type, nullptr);
    if (fresh) it->second = scene_.create_object("defaults").add_component(type.name);
    return it->second;
  }

 private:
  Scene scene_;
  SceneObject* blank_;
  std::map<const TypeInfo*, const Component*> components_;
};

ojson object_json(const SceneObject& o, Defaults& defaults, const WriteContext& cx) {
  const Registry& reg = cx.registry;
  ojson j;
  j["name"] = o.name();  // always, even when it is the default one
  write_fields(field_pointers(object_fields().fields()), o, &defaults.object(), cx, j);

  ojson comps = ojson::array();
  for (const auto& c : o.components()) {
    if (!c->is_alive() || c->transient()) continue;
    const TypeInfo* type = reg.type_of(*c);
    if (type == nullptr) continue;  // components made in code only, with no registered type
    ojson cj;
    cj["type"] = type->name;
    if (!c->enabled()) cj["enabled"] = false;
    write_fields(reg.all_fields(*type), *c, defaults.component(*type), cx, cj);
    comps.push_back(std::move(cj));
  }
  if (!comps.empty()) j["components"] = std::move(comps);
  ojson children = ojson::array();
  for (const SceneObject* ch : o.children()) {
    if (ch->is_alive() && !ch->transient()) children.push_back(object_json(*ch, defaults, cx));
  }
  if (!children.empty()) j["children"] = std::move(children);
  return j;
}

// Two-space indentation, with arrays of plain values on one line ([0, 2, -10]).
void write_pretty(const ojson& j, int indent, std::string& out) {
  const std::string pad(static_cast<std::size_t>(indent), ' ');
  const std::string inner(static_cast<std::size_t>(indent + 2), ' ');
  if (j.is_object() && !j.empty()) {
    out += "{\n";
    std::size_t i = 0;
    for (const auto& [k, v] : j.items()) {
      out += inner + ojson(k).dump() + ": ";
      write_pretty(v, indent + 2, out);
      out += ++i < j.size() ? ",\n" : "\n";
    }
    out += pad + "}";
    return;
  }
  if (j.is_array() && !j.empty()) {
    const bool flat =
        std::all_of(j.begin(), j.end(), [](const ojson& e) { return e.is_primitive(); });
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
  out += j.dump();
}

}  // namespace

std::string save_scene(const Scene& scene) {
  const Registry& reg = scene.registry();
  const WriteContext cx{reg, &scene};
  ojson root;
  root["format"] = kSceneFormat;
  root["version"] = kSceneVersion;

  SceneSettings now = scene.settings();
  now.sorting_layers.clear();
  const auto& sl = scene.sorting_layers().layers();
  if (sl.size() > 1) {
    for (const auto& l : sl) now.sorting_layers.push_back(l.name);
  }
  const SceneSettings defaults;
  ojson settings = ojson::object();
  write_fields(field_pointers(settings_fields().fields()), now, &defaults, cx, settings);
  if (!settings.empty()) root["settings"] = settings;

  if (!scene.materials().empty()) {
    ojson mats = ojson::object();
    for (const auto& [name, m] : scene.materials()) {
      ojson mj = ojson::object();
      write_fields(field_pointers(material_fields().fields()), *m,
                   static_cast<const SurfaceMaterial*>(nullptr), cx, mj);
      mats[name] = mj;
    }
    root["materials"] = mats;
  }
  // With the same settings, so that sorting layers and layer names read the same.
  Defaults defaults_of(now, reg);
  ojson objects = ojson::array();
  for (const SceneObject* o : scene.roots()) {
    if (o->is_alive() && !o->transient()) objects.push_back(object_json(*o, defaults_of, cx));
  }
  root["objects"] = objects;
  std::string out;
  write_pretty(root, 0, out);
  return out + "\n";
}

ojson field_to_json(const FieldValue& value, const FieldType& type, const Registry& registry) {
  return codec_of(type.kind).write(value, type, WriteContext{registry});
}

ojson type_defaults(const Registry& registry, const TypeInfo& type) {
  ojson out = ojson::object();
  if (!type.create) return out;
  Scene scratch(SceneSettings{}, &registry);
  scratch.begin_loading();
  SceneObject& o = scratch.create_object("defaults");
  const Component* c = o.add_component(type.name);
  if (c == nullptr) return out;
  write_fields(registry.all_fields(type), *c, static_cast<const Component*>(nullptr),
               WriteContext{registry}, out);
  return out;
}

}  // namespace p2d
