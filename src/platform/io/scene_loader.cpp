// The scene loader: the text parsed and every value placed, then the scene built in two passes.
// The first pass makes the settings, the materials and every object with its components (so that
// references can point anywhere in the file); the second sets each component's fields and wires
// its hooks. Any error anywhere means no scene, with every error listed in the order of the file.
#include "platform/core/text_file.h"
#include "platform/io/json_text.h"
#include "platform/io/read_context.h"
#include "platform/io/scene_file.h"
#include "platform/io/scene_keys.h"
#include "platform/io/template_files.h"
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

// The text a value comes from: the scene's own file or one of its templates.
struct Source {
  std::string file;
  const JsonPositions* positions = nullptr;
  std::string folder;  // of the file, relative to the scene's folder
  bool is_template = false;
};

// Where the values being read come from, and where their paths start.
struct Context {
  const Source* source = nullptr;
  const TemplateScope* scope = nullptr;  // nullptr: the scene's root
};

// One component's fields as one file gives them: a template's component, then each copy that
// overrides some of them.
struct Layer {
  Context context;
  const json* data = nullptr;
  std::string path;
};

struct PendingComponent {
  Component* component;
  const TypeInfo* type;
  std::vector<Layer> layers;  // the template's first, the last override last
};

class Loader {
 public:
  Loader(ReadContext& cx, const Registry& reg, const SceneLoadOptions& options)
      : cx_(cx), registry_(reg), options_(options) {}

  std::unique_ptr<Scene> load(const json& root, const std::string& asset_folder,
                              const JsonPositions& positions) {
    if (!root.is_object()) {
      cx_.error("", std::string("a scene file is a JSON object, found ") + json_type_name(root));
      return nullptr;
    }
    read_scene_header(cx_, root);
    SceneSettings settings;
    read_scene_settings(cx_, root, settings);
    auto scene = std::make_unique<Scene>(settings, &registry_);
    scene->set_playing(options_.playing);
    scene->set_asset_folder(asset_folder);
    scene->begin_loading();
    cx_.scene = scene.get();
    cx_.registry = &registry_;
    texts_.texts = options_.template_texts;
    texts_.files = options_.templates_from_files;
    texts_.folder = asset_folder;

    std::vector<std::shared_ptr<SurfaceMaterial>> materials;
    read_scene_materials(cx_, root, materials);
    for (auto& m : materials) scene->materials()[m->name] = std::move(m);

    if (root.contains("outside")) read_outside(root["outside"], *scene);
    cx_.outside = options_.outside_scene;
    cx_.copier = cx_.file();
    scene_source_ = {cx_.file(), &positions, "", false};
    const Context here{&scene_source_, nullptr};
    if (root.contains("objects")) {
      const json& objects = root["objects"];
      if (!objects.is_array()) {
        cx_.error("/objects",
                  std::string("expected a list of objects, found ") + json_type_name(objects));
      } else {
        for (std::size_t i = 0; i < objects.size(); ++i) {
          read_object(objects[i], "/objects/" + std::to_string(i), *scene, nullptr, 1, here);
        }
      }
    }
    for (const PendingComponent& p : pending_) read_component_fields(p);
    use(here);
    for (std::size_t i = 0; i < scene->roots().size(); ++i) {
      const SceneObject* a = scene->roots()[i];
      for (std::size_t k = i + 1; k < scene->roots().size() && a->placeholder(); ++k) {
        if (scene->roots()[k]->name() == a->name() && !scene->roots()[k]->placeholder()) {
          cx_.error("/outside", "the outside path " + in_quotes(a->name()) +
                                    " names an object of this file; outside paths name the "
                                    "objects of the scenes that copy it");
        }
      }
    }
    if (!cx_.errors.empty()) return nullptr;
    std::map<std::string, std::string> texts;
    for (const auto& [key, t] : templates_) texts.emplace(key, t->text);
    scene->set_template_texts(std::move(texts));
    if (options_.create) scene->finish_loading();
    return scene;
  }

 private:
  // "outside": paths of the objects of the copying scenes that a template names. Opened alone,
  // the file gets a placeholder for each, so that it loads, validates and saves as it is.
  void read_outside(const json& list, Scene& scene) {
    if (!list.is_array()) {
      cx_.error("/outside",
                std::string("expected a list of object paths, found ") + json_type_name(list));
      return;
    }
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::string p = "/outside/" + std::to_string(i);
      const json& v = list[i];
      if (!v.is_string() || v.get_ref<const std::string&>().empty()) {
        cx_.error(p, std::string("expected an object path, found ") + json_type_name(v));
        continue;
      }
      const std::string& path = v.get_ref<const std::string&>();
      SceneObject* parent = nullptr;
      std::size_t start = 0;
      bool ok = true;
      int depth = 0;
      while (ok) {
        const std::size_t slash = path.find('/', start);
        const std::string name =
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (name.empty() || ++depth > kMaxObjectDepth) {
          cx_.error(p, "an outside path is names joined by '/', at most " +
                           std::to_string(kMaxObjectDepth) + " of them");
          ok = false;
          break;
        }
        SceneObject* next = nullptr;
        for (SceneObject* o : parent ? parent->children() : scene.roots()) {
          if (o->placeholder() && o->name() == name) next = o;
        }
        if (next == nullptr) {
          next = &scene.create_object(name, parent);
          next->set_placeholder(true);
        }
        parent = next;
        if (slash == std::string::npos) break;
        start = slash + 1;
      }
      if (ok) paths.push_back(path);
    }
    scene.set_outside_paths(std::move(paths));
  }

  void use(const Context& c) {
    cx_.set_source(c.source->file, *c.source->positions);
    cx_.scope = c.scope;
  }

  // Whether `o` is marked as made while a scene played ("transient": true, as `run --save-at`
  // writes it): such an object is left out, since the game makes it again.
  bool left_out(const json& o, const std::string& p) {
    if (!o.contains("transient")) return false;
    const json& v = o["transient"];
    if (!v.is_boolean()) {
      cx_.error(p + "/transient",
                std::string("expected true or false, found ") + json_type_name(v));
      return true;
    }
    return v.get<bool>();
  }

  // `depth` counts from 1 for the objects of "objects". Returns the object made, or nullptr.
  SceneObject* read_object(const json& o, const std::string& p, Scene& scene, SceneObject* parent,
                           int depth, const Context& at) {
    use(at);
    if (!o.is_object()) {
      cx_.error(p, std::string("expected an object, found ") + json_type_name(o));
      return nullptr;
    }
    if (depth > kMaxObjectDepth) {
      cx_.error(p, "objects nest at most " + std::to_string(kMaxObjectDepth) +
                       " levels deep in \"children\"; this one is deeper");
      return nullptr;
    }
    if (left_out(o, p)) return nullptr;
    if (o.contains("template")) return read_copy(o, p, scene, parent, depth, at);
    if (!count_item(p)) return nullptr;
    SceneObject& obj = scene.create_object("object", parent);
    if (at.source->is_template) mark_from_template(obj);
    read_fields(cx_, o, p, field_pointers(object_fields().fields()), obj, kObjectStructural,
                {"unknown object key ", "", ""});
    read_components_and_children(o, p, scene, obj, depth, at, false);
    return &obj;
  }

  // The copy of a template: the template's root object made from the template's file, then the
  // copy's own keys, components and children over it.
  SceneObject* read_copy(const json& o, const std::string& p, Scene& scene, SceneObject* parent,
                         int depth, const Context& at) {
    const std::string tp = p + "/template";
    const json& ref = o["template"];
    if (!ref.is_string()) {
      cx_.error(tp,
                std::string("expected the path of a template file, found ") + json_type_name(ref));
      return nullptr;
    }
    std::string key, why;
    if (!template_key(at.source->folder, ref.get<std::string>(), key, why)) {
      cx_.error(tp, why);
      return nullptr;
    }
    if (std::find(stack_.begin(), stack_.end(), key) != stack_.end() || key == own_key_) {
      std::string chain = own_key_.empty() ? "" : own_key_ + " -> ";
      for (const std::string& k : stack_) chain += k + " -> ";
      cx_.error(tp, "template " + in_quotes(key) + " includes itself: " + chain + key);
      return nullptr;
    }
    if (static_cast<int>(stack_.size()) >= kMaxTemplateDepth) {
      cx_.error(tp, "templates name templates at most " + std::to_string(kMaxTemplateDepth) +
                        " levels deep; this one is deeper");
      return nullptr;
    }
    TemplateFile* t = template_at(key, scene);
    if (t == nullptr || t->object == nullptr) {
      cx_.error(tp,
                "template " + in_quotes(key) + " does not load" +
                    (t && !t->errors.empty() ? " (its errors are listed with it)" : std::string()));
      return nullptr;
    }
    text_read_ += t->text.size();
    if (text_read_ > kMaxTemplateBytes) {
      too_much(tp);
      return nullptr;
    }
    scopes_.push_back(std::make_unique<TemplateScope>());
    TemplateScope* scope = scopes_.back().get();
    scope->root_name = t->root_name;
    sources_.push_back(
        std::make_unique<Source>(Source{t->file_name, &t->positions, t->folder, true}));
    const Context inside{sources_.back().get(), scope};
    stack_.push_back(key);
    SceneObject* obj = read_object(*t->object, "/objects/0", scene, parent, depth, inside);
    stack_.pop_back();
    use(at);
    if (obj == nullptr) return nullptr;
    scope->root = obj;
    obj->set_template_ref(ref.get<std::string>());
    // The copy itself belongs to a template only when a template placed it; its components
    // are its template's either way.
    if (!at.source->is_template) obj->set_template_index(-1);
    apply_overrides(o, p, scene, *obj, depth, at);
    return obj;
  }

  // What a copy (or its entry for one of the template's children) gives over the template:
  // its own keys, components that override the template's of their type (the k-th listed of a
  // type overrides the template's k-th) or add one, and children that override the
  // template's child of their name (likewise) or add one.
  void apply_overrides(const json& o, const std::string& p, Scene& scene, SceneObject& obj,
                       int depth, const Context& at) {
    use(at);
    read_fields(cx_, o, p, field_pointers(object_fields().fields()), obj, kObjectStructural,
                {"unknown object key ", "", ""});
    read_components_and_children(o, p, scene, obj, depth, at, true);
  }

  void read_components_and_children(const json& o, const std::string& p, Scene& scene,
                                    SceneObject& obj, int depth, const Context& at,
                                    bool overrides) {
    if (o.contains("components")) {
      const json& v = o["components"];
      const std::string kp = p + "/components";
      if (!v.is_array()) {
        cx_.error(kp, "expected a list of components");
      } else {
        std::map<const TypeInfo*, std::size_t> seen;
        for (std::size_t i = 0; i < v.size(); ++i) {
          use(at);
          read_component(v[i], kp + "/" + std::to_string(i), obj, at, overrides ? &seen : nullptr);
        }
      }
    }
    if (o.contains("children")) {
      const json& v = o["children"];
      const std::string kp = p + "/children";
      if (!v.is_array()) {
        cx_.error(kp, "expected a list of objects");
        return;
      }
      std::map<std::string, std::size_t> seen;
      for (std::size_t i = 0; i < v.size(); ++i) {
        const json& c = v[i];
        const std::string cp = kp + "/" + std::to_string(i);
        SceneObject* match = nullptr;
        if (overrides && c.is_object() && !c.contains("template") && c.contains("name") &&
            c["name"].is_string()) {
          match = template_child(obj, c["name"].get<std::string>(), seen);
        }
        if (match != nullptr) {
          if (depth + 1 > kMaxObjectDepth) {
            cx_.error(cp, "objects nest at most " + std::to_string(kMaxObjectDepth) +
                              " levels deep in \"children\"; this one is deeper");
            continue;
          }
          apply_overrides(c, cp, scene, *match, depth + 1, at);
        } else {
          read_object(c, cp, scene, &obj, depth + 1, at);
        }
        use(at);
      }
    }
  }

  // The k-th child named `name` among those the template made, k counting the entries of that
  // name so far.
  static SceneObject* template_child(SceneObject& obj, const std::string& name,
                                     std::map<std::string, std::size_t>& seen) {
    std::size_t k = seen[name]++;
    for (SceneObject* c : obj.children()) {
      if (c->template_index() < 0 || c->name() != name) continue;
      if (k-- == 0) return c;
    }
    return nullptr;
  }

  void mark_from_template(SceneObject& obj) {
    int index = 0;
    const auto& siblings = obj.parent() ? obj.parent()->children() : obj.scene().roots();
    for (const SceneObject* s : siblings) {
      if (s != &obj && s->template_index() >= 0) ++index;
    }
    obj.set_template_index(index);
  }

  // `seen` counts, per type, the components an override list gave so far (nullptr: a plain
  // list, every entry adds).
  void read_component(const json& c, const std::string& p, SceneObject& obj, const Context& at,
                      std::map<const TypeInfo*, std::size_t>* seen) {
    if (!c.is_object()) {
      cx_.error(p, std::string("expected a component {\"type\": ...}, found ") + json_type_name(c));
      return;
    }
    if (!c.contains("type") || !c["type"].is_string()) {
      cx_.error(p, "a component needs \"type\", the name of its type");
      return;
    }
    if (left_out(c, p)) return;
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
    auto& auto_added = companions_[&obj];
    if (seen != nullptr) {
      // An override of the template's component of this type, when it has a k-th one.
      std::size_t k = (*seen)[type]++;
      for (const auto& comp : obj.components()) {
        if (comp->template_slot() < 0 || comp->type_info() != type || k-- != 0) continue;
        auto_added.erase(std::remove(auto_added.begin(), auto_added.end(), comp.get()),
                         auto_added.end());
        pending_[pending_of_.at(comp.get())].layers.push_back({at, &c, p});
        return;
      }
    }
    // A companion added by an earlier component stands for the first one the file lists.
    Component* comp = nullptr;
    for (auto it = auto_added.begin(); it != auto_added.end(); ++it) {
      if ((*it)->type_info() == type) {
        comp = *it;
        auto_added.erase(it);
        break;
      }
    }
    if (comp == nullptr) {
      if (!count_item(p)) return;
      const std::size_t before = obj.components().size();
      comp = obj.add_component(type_name);
      if (comp == nullptr) return;
      for (std::size_t i = before; i < obj.components().size(); ++i) {
        Component* added = obj.components()[i].get();
        if (at.source->is_template) added->set_template_slot(static_cast<int>(i));
        if (added != comp) auto_added.push_back(added);
        if (added != comp && !pending_of_.count(added)) {
          // A companion nobody lists keeps its defaults; listed later, it gets its fields.
          pending_of_[added] = pending_.size();
          pending_.push_back({added, added->type_info(), {}});
        }
      }
    }
    auto found = pending_of_.find(comp);
    if (found == pending_of_.end()) {
      pending_of_[comp] = pending_.size();
      pending_.push_back({comp, type, {}});
      found = pending_of_.find(comp);
    }
    pending_[found->second].layers.push_back({at, &c, p});
  }

  void read_component_fields(const PendingComponent& pc) {
    if (pc.layers.empty() || pc.type == nullptr) return;
    // The component as the last copy sees it, for codecs that read a sibling field (a state
    // machine's states name its variables).
    json merged = json::object();
    for (const Layer& l : pc.layers) {
      for (const auto& [k, v] : l.data->items()) merged[k] = v;
    }
    for (std::size_t i = 0; i < pc.layers.size(); ++i) {
      const Layer& l = pc.layers[i];
      use(l.context);
      // Keys that a later copy gives are that copy's.
      std::vector<std::string> skip = {"type", "enabled", "transient"};
      for (std::size_t k = i + 1; k < pc.layers.size(); ++k) {
        for (const auto& [key, v] : pc.layers[k].data->items()) skip.push_back(key);
      }
      const bool overrides = i > 0;
      if (l.data->contains("enabled") &&
          std::find(skip.begin() + 3, skip.end(), "enabled") == skip.end()) {
        const json& v = (*l.data)["enabled"];
        if (v.is_boolean()) {
          pc.component->set_enabled(v.get<bool>());
        } else {
          cx_.error(l.path + "/enabled",
                    std::string("expected true or false, found ") + json_type_name(v));
        }
      }
      const KeyNames names =
          overrides ? KeyNames{"the template's " + pc.type->name + " has no field ", "",
                               pc.type->name + "."}
                    : KeyNames{"unknown field ", " of " + pc.type->name, pc.type->name + "."};
      read_fields(cx_, *l.data, l.path, registry_.all_fields(*pc.type), *pc.component, skip, names,
                  &merged);
    }
  }

  TemplateFile* template_at(const std::string& key, Scene& scene) {
    auto found = templates_.find(key);
    if (found == templates_.end()) {
      found = templates_.emplace(key, open_template(key, texts_, registry_)).first;
      TemplateFile& t = *found->second;
      if (t.unread) missing_.push_back(key);
      // Its errors once, at their own places, whatever number of copies name it.
      cx_.errors.insert(cx_.errors.end(), t.errors.begin(), t.errors.end());
      if (cx_.errors.size() >= kMaxFileErrors) throw ErrorLimitReached{};
      for (const auto& m : t.materials) {
        // The scene's own material of a name stands for the template's.
        if (scene.materials().emplace(m->name, m).second) scene.add_template_material(m->name);
      }
    }
    return found->second.get();
  }

  // Counts one more object or component that a copy makes; false once there are too many.
  bool count_item(const std::string& p) {
    if (stack_.empty()) return true;
    if (++items_ <= kMaxTemplateItems) return true;
    too_much(p);
    return false;
  }

  void too_much(const std::string& p) {
    if (reported_too_much_) return;
    reported_too_much_ = true;
    cx_.error(p, "the scene's copies of templates make more than " +
                     std::to_string(kMaxTemplateItems) +
                     " objects and components, or read more than 64 MiB of template text, in "
                     "all; this is where it goes over");
  }

  static inline const std::vector<std::string> kObjectStructural = {"components", "children",
                                                                    "template", "transient"};

 public:
  // The key of the file being loaded when it is itself a template (so that it cannot copy
  // itself); empty otherwise.
  std::string own_key_;
  std::vector<std::string> missing_;  // templates that could not be read

 private:
  ReadContext& cx_;
  const Registry& registry_;
  const SceneLoadOptions& options_;
  TemplateTexts texts_;
  Source scene_source_;
  std::map<std::string, std::unique_ptr<TemplateFile>> templates_;
  std::vector<std::unique_ptr<Source>> sources_;
  std::vector<std::unique_ptr<TemplateScope>> scopes_;
  std::vector<std::string> stack_;  // the templates being copied, outermost first
  std::size_t items_ = 0;
  std::size_t text_read_ = 0;
  bool reported_too_much_ = false;
  std::vector<PendingComponent> pending_;
  std::map<Component*, std::size_t> pending_of_;
  std::map<SceneObject*, std::vector<Component*>> companions_;
};

}  // namespace

SceneLoad load_scene_text(std::string_view text, const std::string& file_name,
                          const std::string& asset_folder, const Registry& registry,
                          const SceneLoadOptions& options) {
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
  Loader loader(cx, registry, options);
  loader.own_key_ = options.own_template_key;
  try {
    result.scene = loader.load(root, asset_folder, positions);
  } catch (const ErrorLimitReached&) {
    result.scene.reset();
    cx.errors.push_back({file_name, 0, 0, "",
                         "stopped after " + std::to_string(kMaxFileErrors) +
                             " errors; fix these and load the file again to see any others"});
  }
  // Also after too many errors: the templates met so far are still worth fetching.
  result.missing_templates = std::move(loader.missing_);
  result.errors.insert(result.errors.end(), cx.errors.begin(), cx.errors.end());
  // In the order of the file, as a designer reads it; a note about the file as a whole last.
  std::stable_sort(result.errors.begin(), result.errors.end(),
                   [](const SceneFileError& a, const SceneFileError& b) {
                     if ((a.line == 0) != (b.line == 0)) return b.line == 0;
                     return a.line != b.line ? a.line < b.line : a.column < b.column;
                   });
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
  if (folder.empty()) folder = ".";
  SceneLoadOptions with_key = options;
  if (with_key.own_template_key.empty()) with_key.own_template_key = file.filename().string();
  return load_scene_text(text, file.string(), folder.string(), registry, with_key);
}

}  // namespace p2d
