// The scene loader: the text parsed and every value placed, then the scene built in two passes.
// The first pass makes the settings, the materials and every object with its components (so that
// references can point anywhere in the file); the second sets each component's fields and wires
// its hooks. Any error anywhere means no scene, with every error listed in the order of the file.
#include "platform/core/text_file.h"
#include "platform/io/json_text.h"
#include "platform/io/read_context.h"
#include "platform/io/scene_file.h"
#include "platform/io/scene_keys.h"
#include "platform/io/value_codecs.h"
#include "platform/physics/surface_material.h"
#include "platform/scene/registry.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>

namespace p2d {

using nlohmann::json;

std::string SceneFileError::to_string() const {
  // Line 0: the error is about the file as a whole (it cannot be read), not a place in it.
  if (line == 0) return file + ": " + (path.empty() ? "" : path + ": ") + message;
  // An empty path means the whole document and is shown as "/", so that its place between the
  // colons is not blank: "level.json:1:1: /: ...".
  return file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " +
         (path.empty() ? "/" : path) + ": " + message;
}

namespace {

// A component that exists but whose fields are still to be read. `data` points into the parsed
// JSON tree and `component` into the scene, so both must stay alive and in place until the second
// pass is over.
struct PendingComponent {
  Component* component;
  const TypeInfo* type;
  const json* data;
  std::string path;
};

// Made for a single call of load, as pending_ and companions_ are not cleared afterwards. Errors
// go to the shared ReadContext and reading carries on past them, so that one load can report
// faults from all over the file. A value of the wrong kind is skipped together with what it holds.
class Loader {
 public:
  Loader(ReadContext& cx, const Registry& reg) : cx_(cx), registry_(reg) {}

  std::unique_ptr<Scene> load(const json& root, const std::string& asset_folder,
                              const SceneLoadOptions& options) {
    if (!root.is_object()) {
      cx_.error("", std::string("a scene file is a JSON object, found ") + json_type_name(root));
      return nullptr;
    }
    read_header(root);

    // The scene is constructed from the settings, so they are read first, wherever the key stands
    // in the file. Without the key, the defaults of SceneSettings apply.
    SceneSettings settings;
    if (root.contains("settings")) {
      const json& s = root["settings"];
      if (s.is_object()) {
        read_fields(cx_, s, "/settings", field_pointers(settings_fields().fields()), settings, {},
                    {"unknown setting ", "", ""});
      } else {
        cx_.error("/settings", std::string("expected an object, found ") + json_type_name(s));
      }
    }
    auto scene = std::make_unique<Scene>(settings, &registry_);
    scene->set_playing(options.playing);
    scene->set_asset_folder(asset_folder);
    scene->begin_loading();
    cx_.scene = scene.get();
    cx_.registry = &registry_;

    if (root.contains("materials")) read_materials(root["materials"], *scene);
    if (root.contains("objects")) {
      const json& objects = root["objects"];
      if (!objects.is_array()) {
        cx_.error("/objects",
                  std::string("expected a list of objects, found ") + json_type_name(objects));
      } else {
        for (std::size_t i = 0; i < objects.size(); ++i) {
          read_object(objects[i], "/objects/" + std::to_string(i), *scene, nullptr, 1);
        }
      }
    }
    // By now the materials and the whole object tree exist, so a component on the first object can
    // refer to the last one. Errors from both passes are then tested together, before
    // finish_loading, so a scene with errors is dropped without its components getting their
    // creation or enable.
    for (const PendingComponent& p : pending_) read_component_fields(p);
    if (!cx_.errors.empty()) return nullptr;
    if (options.create) scene->finish_loading();
    return scene;
  }

 private:
  void read_header(const json& root) {
    static const std::vector<std::string> kTop = {"format", "version", "settings", "materials",
                                                  "objects"};
    for (const auto& [k, v] : root.items()) {
      if (std::find(kTop.begin(), kTop.end(), k) == kTop.end()) {
        cx_.error("/" + JsonPositions::escape(k),
                  "unknown key " + in_quotes(k) + did_you_mean(k, kTop), true);
      }
    }
    // contains comes first because operator[] on a const json must not be given a key that is not
    // there. A missing key has no place of its own, so its error points to the whole document.
    if (!root.contains("format") || root["format"] != kSceneFormat) {
      cx_.error(root.contains("format") ? "/format" : "",
                std::string("expected \"format\": \"") + kSceneFormat + "\"");
    }
    // A version of 1.0 parses as a floating-point number and gets the "expected" message; 2 is an
    // integer and gets "is not supported". Neither stops the load, so later errors are still
    // listed.
    if (!root.contains("version") || !root["version"].is_number_integer()) {
      cx_.error(root.contains("version") ? "/version" : "",
                "expected \"version\": " + std::to_string(kSceneVersion));
    } else if (root["version"] != kSceneVersion) {
      cx_.error("/version", "version " + root["version"].dump() + " is not supported; this " +
                                "puzzle2d reads version " + std::to_string(kSceneVersion));
    }
  }

  void read_materials(const json& m, Scene& scene) {
    if (!m.is_object()) {
      cx_.error("/materials", "expected an object of materials by name");
      return;
    }
    for (const auto& [name, v] : m.items()) {
      const std::string p = "/materials/" + JsonPositions::escape(name);
      if (!v.is_object()) {
        cx_.error(p, "expected {\"friction\": ..., \"bounciness\": ...}");
        continue;
      }
      auto mat = std::make_shared<SurfaceMaterial>();
      mat->name = name;
      read_fields(cx_, v, p, field_pointers(material_fields().fields()), *mat, {},
                  {"unknown material key ", "", ""});
      scene.materials()[name] = mat;
    }
  }

  // `depth` counts from 1 for the objects of "objects".
  void read_object(const json& o, const std::string& p, Scene& scene, SceneObject* parent,
                   int depth) {
    if (!o.is_object()) {
      cx_.error(p, std::string("expected an object, found ") + json_type_name(o));
      return;
    }
    // Objects of the top list have depth 1, so depth 100 is read and 101 is refused. The test
    // comes before create_object and the recursion, so a branch that is too deep gives one error
    // and the call stack stays bounded.
    if (depth > kMaxObjectDepth) {
      cx_.error(p, "objects nest at most " + std::to_string(kMaxObjectDepth) +
                       " levels deep in \"children\"; this one is deeper");
      return;
    }
    // The object joins its parent at once under a temporary name, which the file's "name" key then
    // replaces. Its own keys are applied before its components and children are read.
    SceneObject& obj = scene.create_object("object", parent);
    static const std::vector<std::string> kStructural = {"components", "children"};
    read_fields(cx_, o, p, field_pointers(object_fields().fields()), obj, kStructural,
                {"unknown object key ", "", ""});
    if (o.contains("components")) {
      const json& v = o["components"];
      const std::string kp = p + "/components";
      if (!v.is_array()) {
        cx_.error(kp, "expected a list of components");
      } else {
        for (std::size_t i = 0; i < v.size(); ++i) {
          read_component(v[i], kp + "/" + std::to_string(i), obj);
        }
      }
    }
    if (o.contains("children")) {
      const json& v = o["children"];
      const std::string kp = p + "/children";
      if (!v.is_array()) {
        cx_.error(kp, "expected a list of objects");
      } else {
        for (std::size_t i = 0; i < v.size(); ++i) {
          read_object(v[i], kp + "/" + std::to_string(i), scene, &obj, depth + 1);
        }
      }
    }
  }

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
    // Adding a component can bring others with it on the same object; they wait here until an
    // entry in the file claims them. Say adding A also adds B: for the list A, B, B, the first B
    // takes the one already there and strikes it off, and the second makes a new component. The
    // exact type must match, so a derived type does not claim it.
    auto& auto_added = companions_[&obj];
    for (auto it = auto_added.begin(); it != auto_added.end(); ++it) {
      if ((*it)->type_info() == type) {
        comp = *it;
        auto_added.erase(it);
        break;
      }
    }
    if (comp == nullptr) {
      // Companions are found by comparing the component count before and after, which relies on
      // new components being appended. The requested one is left out by its address, as it may
      // stand before or after its companions.
      const std::size_t before = obj.components().size();
      comp = obj.add_component(type_name);
      if (comp == nullptr) return;
      for (std::size_t i = before; i < obj.components().size(); ++i) {
        if (obj.components()[i].get() != comp) auto_added.push_back(obj.components()[i].get());
      }
    }
    pending_.push_back({comp, type, &c, p});
  }

  void read_component_fields(const PendingComponent& pc) {
    // "enabled" is handled by hand, ahead of the fields. Without the key the component keeps the
    // state it was made with.
    if (pc.data->contains("enabled")) {
      const json& v = (*pc.data)["enabled"];
      if (v.is_boolean()) {
        pc.component->set_enabled(v.get<bool>());
      } else {
        cx_.error(pc.path + "/enabled",
                  std::string("expected true or false, found ") + json_type_name(v));
      }
    }
    static const std::vector<std::string> kStructural = {"type", "enabled"};
    read_fields(cx_, *pc.data, pc.path, registry_.all_fields(*pc.type), *pc.component,
                kStructural, {"unknown field ", " of " + pc.type->name, pc.type->name + "."});
  }

  ReadContext& cx_;
  const Registry& registry_;
  std::vector<PendingComponent> pending_;
  std::map<SceneObject*, std::vector<Component*>> companions_;
};

}  // namespace

SceneLoad load_scene_text(std::string_view text, const std::string& file_name,
                          const std::string& asset_folder, const Registry& registry,
                          const SceneLoadOptions& options) {
  // The parsed tree keeps neither text positions nor repeated keys, so the text is scanned
  // separately for both. The scan comes first because the parser takes the positions for its own
  // errors.
  JsonPositions positions;
  positions.scan(text);
  SceneLoad result;
  json root;
  if (!parse_json_text(text, file_name, positions, root, result.errors)) return result;
  for (const auto& d : positions.duplicates()) {
    const std::string key = d.pointer.substr(d.pointer.rfind('/') + 1);
    result.errors.push_back({file_name, d.position.line, d.position.column, d.pointer,
                             "duplicate key " + in_quotes(key) + " (a key may appear once)"});
  }
  ReadContext cx(file_name, positions);
  try {
    Loader loader(cx, registry);
    result.scene = loader.load(root, asset_folder, options);
  } catch (const ErrorLimitReached&) {
    result.scene.reset();
    cx.errors.push_back({file_name, 0, 0, "",
                         "stopped after " + std::to_string(kMaxFileErrors) +
                             " errors; fix these and load the file again to see any others"});
  }
  result.errors.insert(result.errors.end(), cx.errors.begin(), cx.errors.end());
  // In the order of the file, as a designer reads it; a note about the file as a whole last.
  std::stable_sort(result.errors.begin(), result.errors.end(),
                   [](const SceneFileError& a, const SceneFileError& b) {
                     if ((a.line == 0) != (b.line == 0)) return b.line == 0;
                     return a.line != b.line ? a.line < b.line : a.column < b.column;
                   });
  // Duplicate keys are recorded in result.errors and not in the context, so load can return a
  // scene for a file that has them. Dropping it here keeps the rule that a result has a scene or
  // errors, not both.
  if (!result.errors.empty()) result.scene.reset();
  return result;
}

SceneLoad load_scene(const std::filesystem::path& file, const Registry& registry,
                     const SceneLoadOptions& options) {
  std::string text, why;
  if (!read_text_file(file, text, why)) {
    SceneLoad r;
    r.errors.push_back({file.string(), 0, 0, "", "cannot read the file: " + why});
    return r;
  }
  std::filesystem::path folder = file.parent_path();
  // A bare name such as "level.json" has an empty parent path; "." makes the current directory the
  // asset folder.
  if (folder.empty()) folder = ".";
  return load_scene_text(text, file.string(), folder.string(), registry, options);
}

}  // namespace p2d
