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
#include <set>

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

// The scene's text as the loader reads it: settings, materials, objects.
class ObjectWriter {
 public:
  ObjectWriter(const Scene& scene, const SceneSettings& settings, const WriteContext& cx,
               const SaveOptions& options)
      : scene_(scene),
        settings_(settings),
        defaults_(settings, cx.registry),
        cx_(cx),
        options_(options) {}

  // Whether the writer writes `o` (or `c`): alive, and made by the file rather than while
  // playing (unless `include_transient`).
  bool writes(const SceneObject& o) const {
    return o.is_alive() && !o.placeholder() && (options_.include_transient || !o.transient());
  }
  bool writes(const Component& c) const {
    return c.is_alive() && (options_.include_transient || !c.transient());
  }

  ojson object_json(const SceneObject& o) {
    if (!o.template_ref().empty()) {
      if (const SceneObject* fresh = baseline(o.template_ref())) return copy_json(o, *fresh);
    }
    ojson j;
    j["name"] = o.name();  // always, even when it is the default one
    if (o.transient()) j["transient"] = true;
    write_fields(field_pointers(object_fields().fields()), o, &defaults_.object(), cx_, j);
    ojson comps = ojson::array();
    for (const auto& c : o.components()) {
      if (!writes(*c)) continue;
      if (ojson cj = component_json(*c); !cj.is_null()) comps.push_back(std::move(cj));
    }
    if (!comps.empty()) j["components"] = std::move(comps);
    ojson children = ojson::array();
    for (const SceneObject* ch : o.children()) {
      if (writes(*ch)) children.push_back(object_json(*ch));
    }
    if (!children.empty()) j["children"] = std::move(children);
    return j;
  }

 private:
  // A component in full: its fields that differ from a fresh one's.
  ojson component_json(const Component& c) {
    const TypeInfo* type = cx_.registry.type_of(c);
    if (type == nullptr) return nullptr;  // made in code only, with no registered type
    ojson cj;
    cj["type"] = type->name;
    if (c.transient()) cj["transient"] = true;
    if (!c.enabled()) cj["enabled"] = false;
    write_fields(cx_.registry.all_fields(*type), c, defaults_.component(*type), cx_, cj);
    return cj;
  }

  // [SECTION] Copies of templates
  // A fresh copy of the template `ref` (relative to the scene's folder), made from the text the
  // scene was loaded with, in a scene of the same settings and materials; nullptr when it
  // cannot be made (then the copy is written in full).
  const SceneObject* baseline(const std::string& ref) {
    auto [it, fresh] = baselines_.try_emplace(ref);
    if (!fresh) return it->second ? it->second->roots().front() : nullptr;
    ojson doc = {{"format", kSceneFormat}, {"version", kSceneVersion}};
    ojson settings = ojson::object();
    const SceneSettings none;
    write_fields(field_pointers(settings_fields().fields()), settings_, &none,
                 WriteContext{cx_.registry}, settings);
    doc["settings"] = settings;
    ojson mats = ojson::object();
    for (const auto& [name, m] : scene_.materials()) {
      if (scene_.template_materials().count(name)) continue;
      ojson mj = ojson::object();
      write_fields(field_pointers(material_fields().fields()), *m,
                   static_cast<const SurfaceMaterial*>(nullptr), cx_, mj);
      mats[name] = mj;
    }
    doc["materials"] = mats;
    doc["objects"] = ojson::array({{{"template", ref}}});
    SceneLoadOptions opt;
    opt.playing = false;
    opt.create = false;
    opt.outside_scene = &scene_;
    opt.template_texts = &scene_.template_texts();
    opt.templates_from_files = false;
    SceneLoad loaded =
        load_scene_text(doc.dump(), "template copy", scene_.asset_folder(), cx_.registry, opt);
    if (!loaded || loaded.scene->roots().size() != 1) return nullptr;
    it->second = std::move(loaded.scene);
    // Without a name of its own the fresh copy has its template's, as the template's own
    // paths write it.
    return it->second->roots().front();
  }

  ojson copy_json(const SceneObject& o, const SceneObject& fresh) {
    ojson j;
    j["name"] = o.name();
    j["template"] = o.template_ref();
    WriteContext mine{cx_.registry, &scene_};
    mine.rebase_root = &o;
    mine.rebase_name = fresh.name();
    WriteContext theirs{cx_.registry, &fresh.scene()};
    theirs.rebase_root = &fresh;
    theirs.rebase_name = fresh.name();
    differences(o, fresh, mine, theirs, j);
    return j;
  }

  // What `o` (made by a template) has that `fresh` (the same object of a fresh copy) does not:
  // its own keys (not its name, which pairs it with the template's), the template's components
  // it changed, components and children added, and the template's children it changed.
  void differences(const SceneObject& o, const SceneObject& fresh, const WriteContext& mine,
                   const WriteContext& theirs, ojson& j) {
    std::vector<const FieldOf<SceneObject>*> keys;
    for (const auto* f : field_pointers(object_fields().fields())) {
      if (f->name != "name") keys.push_back(f);
    }
    write_fields(keys, o, &fresh, cx_, j);

    // Components: the k-th entry of a type overrides the template's k-th of that type, so an
    // entry is written for every one of a type up to the last that differs, and for all of them
    // when one of that type is added.
    struct Entry {
      const TypeInfo* type;
      ojson json;
      bool differs;
    };
    std::vector<Entry> entries;
    for (const auto& bc : fresh.components()) {
      const TypeInfo* type = cx_.registry.type_of(*bc);
      if (type == nullptr) continue;
      const Component* mine_c = nullptr;
      for (const auto& c : o.components()) {
        if (c->template_slot() == bc->template_slot() && c->is_alive() && c->type_info() == type)
          mine_c = c.get();
      }
      Entry e{type, ojson{{"type", type->name}}, false};
      if (mine_c != nullptr) {
        if (mine_c->enabled() != bc->enabled()) e.json["enabled"] = mine_c->enabled();
        for (const FieldInfo* f : cx_.registry.all_fields(*type)) {
          if (!f->stored || !f->get) continue;
          const KindCodec& codec = codec_of(f->type.kind);
          const FieldValue now = f->get(*mine_c);
          if (codec.write(now, f->type, mine) == codec.write(f->get(*bc), f->type, theirs))
            continue;
          e.json[f->name] = codec.write(now, f->type, cx_);
        }
        e.differs = e.json.size() > 1;
      }
      entries.push_back(std::move(e));
    }
    ojson added = ojson::array();
    std::set<const TypeInfo*> added_types;
    for (const auto& c : o.components()) {
      if (c->template_slot() >= 0 || !writes(*c)) continue;
      if (ojson cj = component_json(*c); !cj.is_null()) {
        added_types.insert(c->type_info());
        added.push_back(std::move(cj));
      }
    }
    ojson comps = ojson::array();
    for (std::size_t i = 0; i < entries.size(); ++i) {
      bool needed = added_types.count(entries[i].type) > 0;
      for (std::size_t k = i; k < entries.size() && !needed; ++k) {
        needed = entries[k].type == entries[i].type && entries[k].differs;
      }
      if (needed) comps.push_back(entries[i].json);
    }
    for (auto& a : added) comps.push_back(std::move(a));
    if (!comps.empty()) j["components"] = std::move(comps);

    // Children, likewise by name: the k-th entry of a name without "template" stands for the
    // template's k-th child of that name.
    struct Child {
      std::string name;
      ojson json;
      bool differs;
    };
    std::vector<Child> kids;
    for (const SceneObject* bc : fresh.children()) {
      const SceneObject* mine_o = nullptr;
      for (const SceneObject* c : o.children()) {
        if (c->is_alive() && c->template_index() == bc->template_index()) mine_o = c;
      }
      Child k{bc->name(), ojson{{"name", bc->name()}}, false};
      if (mine_o != nullptr) {
        differences(*mine_o, *bc, mine, theirs, k.json);
        k.differs = k.json.size() > 1;
      }
      kids.push_back(std::move(k));
    }
    ojson more = ojson::array();
    std::set<std::string> added_names;
    for (const SceneObject* c : o.children()) {
      if (c->template_index() >= 0 || !writes(*c)) continue;
      if (c->template_ref().empty()) added_names.insert(c->name());
      more.push_back(object_json(*c));
    }
    ojson children = ojson::array();
    for (std::size_t i = 0; i < kids.size(); ++i) {
      bool needed = added_names.count(kids[i].name) > 0;
      for (std::size_t k = i; k < kids.size() && !needed; ++k) {
        needed = kids[k].name == kids[i].name && kids[k].differs;
      }
      if (needed) children.push_back(kids[i].json);
    }
    for (auto& m : more) children.push_back(std::move(m));
    if (!children.empty()) j["children"] = std::move(children);
  }

  const Scene& scene_;
  const SceneSettings& settings_;
  Defaults defaults_;
  const WriteContext& cx_;
  const SaveOptions& options_;
  std::map<std::string, std::unique_ptr<Scene>> baselines_;
};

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

std::string save_scene(const Scene& scene, const SaveOptions& options) {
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

  ojson mats = ojson::object();
  for (const auto& [name, m] : scene.materials()) {
    // A template's material is the template's to write.
    if (scene.template_materials().count(name)) continue;
    {
      ojson mj = ojson::object();
      write_fields(field_pointers(material_fields().fields()), *m,
                   static_cast<const SurfaceMaterial*>(nullptr), cx, mj);
      mats[name] = mj;
    }
  }
  if (!mats.empty()) root["materials"] = mats;
  if (!scene.outside_paths().empty()) root["outside"] = scene.outside_paths();
  // With the same settings, so that sorting layers and layer names read the same.
  ObjectWriter writer(scene, now, cx, options);
  ojson objects = ojson::array();
  for (const SceneObject* o : scene.roots()) {
    if (writer.writes(*o)) objects.push_back(writer.object_json(*o));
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
