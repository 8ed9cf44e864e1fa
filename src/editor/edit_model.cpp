// [SECTION] Index
//   Helpers          - fields of a target, names, texts that differ
//   Opening, saving  - open, text, save, play copy
//   Selection        - select, components of an object
//   Fields           - reading values with the loader's codecs, field steps, snapshots
//   Components       - add, remove, the menu
//   Objects          - add, duplicate, delete, reparent
//   Undo             - steps, undo, redo
//   Problems         - the editor checks of the whole scene
#include "editor/edit_model.h"

#include "platform/core/text.h"
#include "platform/core/text_file.h"
#include "platform/io/json_positions.h"
#include "platform/io/read_context.h"
#include "platform/io/scene_check.h"
#include "platform/io/scene_keys.h"
#include "platform/io/value_codecs.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace p2d::editor {

using json = nlohmann::json;
using ojson = nlohmann::ordered_json;

// [SECTION] Helpers

namespace {

std::vector<const FieldOf<SceneObject>*> key_fields() {
  return field_pointers(object_fields().fields());
}

// Kinds whose codec reads sibling fields of the record: a machine's states name its variables,
// its transitions and start name its states. A change of one of them reads them all again, so
// that a variable removed while an input still names it is refused as the loader refuses it.
bool reads_siblings(FieldKind k) {
  return k == FieldKind::Variables || k == FieldKind::States || k == FieldKind::Transitions ||
         k == FieldKind::StateName;
}

// "Skew_Collider_2D.width: expected a number" for an error at "/width" of a component's record.
std::string error_text(const std::string& owner, const std::vector<SceneFileError>& errors) {
  // Only the first slash of the place is dropped, so a nested one keeps the rest: "/points/2" of T
  // reads "T.points/2". Without an owner the place stands alone.
  std::string out;
  for (const SceneFileError& e : errors) {
    if (!out.empty()) out += "; ";
    const std::string place = e.path.size() > 1 ? e.path.substr(1) : e.path;
    out += (owner.empty() ? place : owner + "." + place) + ": " + e.message;
  }
  return out;
}

// The next name free among the siblings: "ball 1" gives "ball 2", "ramp" gives "ramp 2".
std::string next_free_name(const std::vector<SceneObject*>& siblings, const std::string& name) {
  std::string base = name;
  long n = 1;
  const std::size_t space = name.find_last_of(' ');
  // The number may have eight digits at most (nine characters with the space), which fits a long
  // of 32 bits, so stol cannot overflow. A longer one counts as part of the name: "ball 123456789"
  // gives "ball 123456789 2".
  if (space != std::string::npos && space + 1 < name.size() && name.size() - space <= 9 &&
      std::all_of(name.begin() + static_cast<long>(space) + 1, name.end(),
                  [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; })) {
    // Leading zeros are lost: "ball 007" gives the base "ball" and 7, so the search begins at
    // "ball 8".
    base = name.substr(0, space);
    n = std::stol(name.substr(space + 1));
  }
  // The search starts after the name's own number, not at the lowest gap: copying "ball 1" beside
  // "ball 2" gives "ball 3". It ends because the siblings are finite in number.
  for (long i = n + 1;; ++i) {
    const std::string candidate = base + " " + std::to_string(i);
    if (std::none_of(siblings.begin(), siblings.end(),
                     [&](const SceneObject* s) { return s->name() == candidate; })) {
      return candidate;
    }
  }
}

// Kinds whose values may hold object paths (references, hooks, a machine's values).
bool may_refer(const FieldType& t) {
  // Kinds not listed are left alone by a copy, so a plain text that happens to equal an object's
  // path is not rewritten. A list is judged by its elements.
  switch (t.kind) {
    case FieldKind::ObjectRef:
    case FieldKind::ComponentRef:
    case FieldKind::Hook:
    case FieldKind::EngineObject:
    case FieldKind::AnyValue:
    case FieldKind::VarRef:
    case FieldKind::Target:
    case FieldKind::Variables:
    case FieldKind::States:
      return true;
    case FieldKind::List:
      return t.element && may_refer(*t.element);
    default:
      return false;
  }
}

// Every string of `j` that names `from` or an object under it names the same place under `to`.
void rewrite_paths(ojson& j, const std::string& from, const std::string& to) {
  // From "ball" to "ball 2", "ball" becomes "ball 2" and "ball/skin" becomes "ball 2/skin", while
  // "ballast" stays, because the character after the prefix must be a slash.
  if (j.is_string()) {
    const std::string& s = j.get_ref<const std::string&>();
    if (s == from) {
      j = to;
    } else if (s.size() > from.size() && s.compare(0, from.size(), from) == 0 &&
               s[from.size()] == '/') {
      // `s` refers to the string inside `j`, so the new text is built whole before the assignment
      // replaces it.
      j = to + s.substr(from.size());
    }
    return;
  }
  if (j.is_array() || j.is_object()) {
    // For an object this visits the values; its keys stay as they are.
    for (auto& e : j) rewrite_paths(e, from, to);
  }
}

// The references of a copied object (and its children) that pointed into the original point
// into the copy: a duplicated shape collider writes into its own collider, not the original's.
void redirect_copy(ojson& object, const std::string& from, const std::string& to,
                   const Registry& registry) {
  // Only fields that the registry knows, and whose kind may hold a path, are rewritten. A
  // component without a known type is passed over.
  if (auto comps = object.find("components"); comps != object.end() && comps->is_array()) {
    for (ojson& c : *comps) {
      const TypeInfo* type = c.contains("type") && c["type"].is_string()
                                 ? registry.find(c["type"].get<std::string>())
                                 : nullptr;
      if (type == nullptr) continue;
      for (auto it = c.begin(); it != c.end(); ++it) {
        const FieldInfo* f = nullptr;
        for (const FieldInfo* fi : registry.all_fields(*type)) {
          if (fi->name == it.key()) f = fi;
        }
        if (f != nullptr && may_refer(f->type)) rewrite_paths(it.value(), from, to);
      }
    }
  }
  // The children get the same pair of paths and not their own, since a child may refer to any
  // place in the copied tree.
  if (auto kids = object.find("children"); kids != object.end() && kids->is_array()) {
    for (ojson& k : *kids) redirect_copy(k, from, to, registry);
  }
}

// The list of objects in a scene file's JSON that holds the object at `where`, and its index.
ojson* list_holding(ojson& root, const Locator& where, std::size_t& index) {
  // A locator holds one index per level, from the root down: {2, 0} is the first child of the
  // third root object. An empty locator gives null.
  ojson* list = &root["objects"];
  for (std::size_t d = 0; d < where.size(); ++d) {
    const auto i = static_cast<std::size_t>(where[d]);
    // Also catches a missing "objects" or "children" key: [] has then added a null, which is no
    // array.
    if (!list->is_array() || i >= list->size()) return nullptr;
    if (d + 1 == where.size()) {
      index = i;
      return list;
    }
    list = &(*list)[i]["children"];
  }
  return nullptr;
}

}  // namespace

// [SECTION] Opening, saving

EditModel::EditModel(const Registry& registry) : registry_(registry) {}
EditModel::~EditModel() = default;

bool EditModel::open(const std::string& file, std::vector<SceneFileError>& errors) {
  std::string text, why;
  if (!read_text_file(file, text, why)) {
    // Line and column 0, since the error is about the file as a whole.
    errors.push_back({file, 0, 0, "", "cannot read the file: " + why});
    return false;
  }
  // A bare file name has an empty parent path; its assets are looked for in the current folder.
  const std::string folder = std::filesystem::path(file).parent_path().string();
  return open_text(text, file, folder.empty() ? "." : folder, errors);
}

bool EditModel::open_text(const std::string& text, const std::string& file_name,
                          const std::string& asset_folder, std::vector<SceneFileError>& errors) {
  // Loaded beside the open scene, which is replaced only on success. A text that does not load
  // leaves the scene, its file name and its history as they were.
  SceneLoad load =
      load_scene_text(text, file_name, asset_folder, registry_, SceneLoadOptions{false});
  if (!load) {
    errors = std::move(load.errors);
    return false;
  }
  scene_ = std::move(load.scene);
  file_ = file_name;
  asset_folder_ = asset_folder;
  // The steps hold places and pieces of text of the scene just replaced, so they cannot be applied
  // to the new one.
  undo_.clear();
  redo_.clear();
  selected_.reset();
  // With an empty history current_step() gives first_step_, so equal values mean that the scene is
  // as saved.
  first_step_ = saved_step_ = 0;
  changed();
  refresh_problems();
  return true;
}

// Saving the whole scene is done once per change and then answered from the cache. Code that
// alters the scene must call changed() before the next text(), or it gets the old text.
std::string EditModel::text() const {
  if (!text_cached_) {
    text_cache_ = save_scene(*scene_);
    text_cached_ = true;
  }
  return text_cache_;
}

EditResult EditModel::save(const std::string& file) {
  const std::string target = file.empty() ? file_ : file;
  if (target.empty()) return EditResult::refused("no file to save to");
  std::vector<std::string> problems;
  if (!write_scene_file(target, text(), registry_, problems, scene_.get())) {
    std::string why;
    for (const std::string& p : problems) why += (why.empty() ? "" : "; ") + p;
    return EditResult::refused(why);
  }
  // Only a save to the scene's own file marks this state as saved; one written under another name
  // leaves the mark where it was.
  if (target == file_) saved_step_ = current_step();
  return {};
}

void EditModel::changed() {
  text_cached_ = false;
  ++revision_;
}

// [SECTION] Selection

SceneObject* EditModel::selected() const { return selected_.get(); }

void EditModel::select(SceneObject* object) {
  // Null or a destroyed object clears the selection.
  selected_.reset(object != nullptr && object->is_alive() ? object : nullptr);
}

EditResult EditModel::select(const std::string& path) {
  // When the path is not found the earlier selection stays.
  SceneObject* o = scene_->find(path);
  if (o == nullptr) {
    std::vector<std::string> paths;
    for (const SceneObject* s : scene_->objects()) paths.push_back(s->path());
    return EditResult::refused("no object " + in_quotes(path) + did_you_mean(path, paths));
  }
  select(o);
  return {};
}

std::vector<Component*> EditModel::components_of(const SceneObject& object) {
  std::vector<Component*> out;
  for (const auto& c : object.components()) {
    // This filter sets what a component index means throughout the model: fields, removal,
    // snapshots and undo all count in this list, not in the object's own.
    if (c->is_alive() && !c->transient() && c->type_info() != nullptr) out.push_back(c.get());
  }
  return out;
}

Component* EditModel::component_at(int index) const {
  const SceneObject* o = selected();
  // A null result covers no selection, a negative index and one past the end, so callers can look
  // a component up before they check the selection.
  if (o == nullptr || index < 0) return nullptr;
  const std::vector<Component*> comps = components_of(*o);
  return static_cast<std::size_t>(index) < comps.size() ? comps[static_cast<std::size_t>(index)]
                                                        : nullptr;
}

// [SECTION] Fields

ojson EditModel::record_of(int component) const {
  // Empty when nothing is selected or the index fits no component, so field_value then gives null.
  ojson out = ojson::object();
  const SceneObject* o = selected();
  if (o == nullptr) return out;
  const WriteContext cx{registry_, scene_.get()};
  if (component == kObjectKeys) {
    write_fields(key_fields(), *o, static_cast<const SceneObject*>(nullptr), cx, out);
  } else if (const Component* c = component_at(component)) {
    write_fields(registry_.all_fields(*c->type_info()), *c, static_cast<const Component*>(nullptr),
                 cx, out);
  }
  return out;
}

ojson EditModel::field_value(int component, const std::string& field) const {
  const ojson r = record_of(component);
  const auto it = r.find(field);
  return it == r.end() ? ojson() : *it;
}

// Reads values as the loader would, without changing the scene. The new values are put into the
// present record, the record is written out and parsed again, and the codecs read from that, so a
// refusal carries the loader's own messages. The component is found through the selection, so
// `object` must be the selected one.
EditResult EditModel::read_values(const SceneObject& object, int component,
                                  const std::vector<std::pair<std::string, json>>& values,
                                  std::vector<std::pair<std::string, FieldValue>>& out) const {
  const Component* c = component == kObjectKeys ? nullptr : component_at(component);
  const std::string owner = c ? c->type_info()->name : "";
  std::vector<const FieldDesc*> fields;
  if (c != nullptr) {
    for (const FieldInfo* f : registry_.all_fields(*c->type_info())) fields.push_back(f);
  } else {
    for (const auto* f : key_fields()) fields.push_back(f);
  }
  // The record as the file would hold it with the new values, so that codecs that read sibling
  // fields see them.
  ojson record = record_of(component);
  bool siblings = false;
  for (const auto& given : values) {
    const std::string& name = given.first;
    const auto f = std::find_if(fields.begin(), fields.end(),
                                [&](const FieldDesc* d) { return d->name == name; });
    if (f == fields.end()) {
      // Only stored fields are suggested, since the others would be refused just below.
      std::vector<std::string> names;
      for (const FieldDesc* d : fields) {
        if (d->stored) names.push_back(d->name);
      }
      return EditResult::refused((c ? "unknown field " + in_quotes(name) + " of " + owner
                                    : "unknown object key " + in_quotes(name)) +
                                 did_you_mean(name, names));
    }
    if (!(*f)->stored)
      return EditResult::refused(owner + "." + name + " is working state and is not stored");
    siblings = siblings || reads_siblings((*f)->type.kind);
    record[name] = given.second;
  }
  // Text, positions and parsed value must come from the same record, since an error's place is
  // looked up by its path.
  const std::string text = record.dump();
  JsonPositions positions;
  positions.scan(text);
  const json parsed = json::parse(text);
  ReadContext cx(object.path(), positions);
  cx.scene = scene_.get();
  cx.registry = &registry_;
  cx.record = &parsed;
  cx.record_path = "";
  try {
    for (const FieldDesc* f : fields) {
      const bool given = std::any_of(values.begin(), values.end(),
                                     [&](const auto& v) { return v.first == f->name; });
      // Fields that read siblings are read again when one of them changes, even if they were not
      // given. Setting a machine's variables also reads its states, and an error there refuses the
      // change. What was read for them is dropped, as only given fields go to `out`.
      if (!given && !(siblings && reads_siblings(f->type.kind))) continue;
      if (!parsed.contains(f->name)) continue;
      FieldValue v;
      if (read_field(cx, *f, parsed[f->name], "/" + JsonPositions::escape(f->name), v) && given) {
        out.emplace_back(f->name, std::move(v));
      }
    }
  } catch (const ErrorLimitReached&) {
  }
  if (!cx.errors.empty()) return EditResult::refused(error_text(owner, cx.errors));
  return {};
}

EditResult EditModel::set_field(int component, const std::string& field, const json& value,
                                bool continue_drag) {
  const Component* c = component == kObjectKeys ? nullptr : component_at(component);
  // set_fields cuts the first four characters off the label for its error message, so a label has
  // to begin with "set ".
  const std::string label = "set " + (c ? c->type_info()->name + "." : std::string()) + field;
  return set_fields(component, {{field, value}}, label, continue_drag);
}

EditResult EditModel::set_fields(int component,
                                 const std::vector<std::pair<std::string, json>>& values,
                                 const std::string& label, bool continue_drag) {
  SceneObject* o = selected();
  if (o == nullptr) return EditResult::refused("no object is selected");
  Component* c = nullptr;
  if (component != kObjectKeys) {
    c = component_at(component);
    if (c == nullptr) {
      return EditResult::refused("'" + o->path() + "' has no component " +
                                 std::to_string(component));
    }
  }
  // The values are read and the name is checked before anything is written, so a refusal up to
  // here leaves the object untouched.
  std::vector<std::pair<std::string, FieldValue>> read;
  if (EditResult r = read_values(*o, component, values, read); !r) return r;
  if (c == nullptr) {
    for (const auto& [name, v] : read) {
      const auto* s = v.get_if<std::string>();
      if (name == "name" && s != nullptr) {
        // The object itself is left out of the comparison, so setting the name it already has is
        // accepted.
        if (EditResult r = sibling_name_free(o->parent(), *s, o); !r) return r;
      }
    }
  }
  // A place and not a pointer goes into the step, since undoing a structural step loads a new
  // scene and the old objects are gone.
  const Locator where = locate(o);
  std::string drag;
  if (continue_drag) {
    // The key names the place, the component and the label, such as "2/0/|1|set T.width". A change
    // joins the last step only when the key is the same, so moving to another field or object
    // begins a new step.
    for (const int i : where) drag += std::to_string(i) + "/";
    drag += "|" + std::to_string(component) + "|" + label;
  }
  const bool joins = !drag.empty() && !undo_.empty() && undo_.back().drag == drag;
  // A joined change keeps the state from before the drag's first change, so that one undo takes
  // back the whole drag.
  const std::string before = joins ? undo_.back().before : object_snapshot(*o);

  for (const auto& [name, v] : read) {
    bool ok = false;
    if (c != nullptr) {
      const FieldInfo* f = nullptr;
      for (const FieldInfo* fi : registry_.all_fields(*c->type_info())) {
        if (fi->name == name) f = fi;
      }
      ok = f != nullptr && f->set && f->set(*c, v);
    } else {
      const auto* f = object_fields().find(name);
      ok = f != nullptr && f->set && f->set(*o, v);
    }
    if (!ok) {
      // Fields earlier in this loop may be set already, so the whole object is put back and not
      // only the field that failed.
      restore_snapshot(where, before);
      return EditResult::refused("cannot set " + label.substr(4) + " from that value");
    }
  }
  // The component's editor validation at once, as the editor pass of bake does. The checks of
  // the whole scene run too, but while a drag goes on only at its first change and at its end
  // (end_drag): a drag changes one field many times a second.
  if (c != nullptr) c->on_validate();
  changed();
  if (joins) {
    problems_stale_ = true;
  } else {
    refresh_problems();
  }
  // Taken after the component's validation, so that values it adjusted belong to the step and redo
  // brings them back.
  const std::string after = object_snapshot(*o);
  if (joins) {
    undo_.back().after = after;
    // A change that leaves the text of the object the same makes no step.
    undo_.back().id = next_step_++;  // a step saved mid-drag is not the scene now
  } else if (after != before) {
    Step s;
    s.label = label;
    s.object = where;
    s.before = before;
    s.after = after;
    s.drag = drag;
    s.select_before = s.select_after = where;
    push(std::move(s));
  }
  return {};
}

void EditModel::end_drag() {
  // Without its key the step can no longer be joined, so a second drag of the same field gets an
  // undo of its own.
  if (!undo_.empty()) undo_.back().drag.clear();
  if (problems_stale_) refresh_problems();
}

// The enabled flag is not one of the component's fields, so it does not go through set_fields. It
// uses the same kind of step, because the snapshot records the flag beside the fields.
EditResult EditModel::set_component_enabled(int component, bool enabled) {
  SceneObject* o = selected();
  Component* c = component_at(component);
  if (o == nullptr || c == nullptr) return EditResult::refused("no such component");
  // Setting the flag to what it is succeeds without a step.
  if (c->enabled() == enabled) return {};
  const Locator where = locate(o);
  Step s;
  s.label = std::string(enabled ? "enable " : "disable ") + c->type_info()->name;
  s.object = s.select_before = s.select_after = where;
  // The snapshot before and the one after must stand on either side of set_enabled; undo writes
  // the first back and redo the second.
  s.before = object_snapshot(*o);
  c->set_enabled(enabled);
  changed();
  refresh_problems();
  s.after = object_snapshot(*o);
  push(std::move(s));
  return {};
}

// The state of one object as text: its own keys and, for each component, the type, the enabled
// flag and the fields. Children are not in it and components are only described, so adding or
// removing either needs a structural step. Two snapshots are compared as text to see whether
// anything changed.
std::string EditModel::object_snapshot(const SceneObject& o) const {
  const WriteContext cx{registry_, scene_.get()};
  ojson snap = ojson::object();
  ojson keys = ojson::object();
  write_fields(key_fields(), o, static_cast<const SceneObject*>(nullptr), cx, keys);
  snap["keys"] = std::move(keys);
  ojson comps = ojson::array();
  for (const Component* c : components_of(o)) {
    ojson cj = ojson::object();
    cj["type"] = c->type_info()->name;
    cj["enabled"] = c->enabled();
    ojson fields = ojson::object();
    write_fields(registry_.all_fields(*c->type_info()), *c, static_cast<const Component*>(nullptr),
                 cx, fields);
    cj["fields"] = std::move(fields);
    comps.push_back(std::move(cj));
  }
  snap["components"] = std::move(comps);
  return snap.dump();
}

// Puts a snapshot's values into the object now at that place. The checks of the shape come before
// the first write, so a refusal leaves the object as it was.
EditResult EditModel::restore_snapshot(const Locator& where, const std::string& snapshot) {
  SceneObject* o = resolve(*scene_, where);
  if (o == nullptr) return EditResult::refused("the object of this step is gone");
  JsonPositions positions;
  positions.scan(snapshot);
  const json snap = json::parse(snapshot, nullptr, false);
  if (!snap.is_object() || !snap.contains("components")) {
    return EditResult::refused("a damaged undo step");
  }
  const std::vector<Component*> comps = components_of(*o);
  const json& cs = snap["components"];
  // Components are matched by position, so their number and the type at each place must be those
  // of the snapshot; otherwise one component would receive another's fields.
  if (cs.size() != comps.size()) return EditResult::refused("the object's components changed");
  for (std::size_t i = 0; i < comps.size(); ++i) {
    if (cs[i].value("type", "") != comps[i]->type_info()->name) {
      return EditResult::refused("the object's components changed");
    }
  }
  ReadContext cx(o->path(), positions);
  cx.scene = scene_.get();
  cx.registry = &registry_;
  try {
    read_fields(cx, snap["keys"], "/keys", key_fields(), *o, {}, {"unknown object key ", "", ""});
    for (std::size_t i = 0; i < comps.size(); ++i) {
      Component& c = *comps[i];
      // Set from the snapshot separately, since "enabled" stands outside "fields".
      c.set_enabled(cs[i].value("enabled", true));
      const std::string& type = c.type_info()->name;
      read_fields(cx, cs[i]["fields"], "/components/" + std::to_string(i) + "/fields",
                  registry_.all_fields(*c.type_info()), c, {},
                  {"unknown field ", " of " + type, type + "."});
    }
  } catch (const ErrorLimitReached&) {
  }
  // Needed even when some values could not be read, since the others have been written by now.
  changed();
  refresh_problems();
  // A value that cannot be read back (a corner that overflowed to infinity) keeps its value
  // now; the rest is put back. The message says which.
  EditResult r;
  if (!cx.errors.empty()) r.message = error_text("", cx.errors);
  return r;
}

EditResult EditModel::sibling_name_free(const SceneObject* parent, const std::string& name,
                                        const SceneObject* except) const {
  // `except` is the object being renamed or moved, so that it does not clash with itself; a new
  // object passes null. A null parent means the scene's root.
  for (const SceneObject* s : saved_children(*scene_, parent)) {
    if (s != except && s->name() == name) {
      return EditResult::refused(
          (parent ? in_quotes(parent->path()) : std::string("the scene's root")) +
          " already has an object named " + in_quotes(name) +
          "; siblings need names of their own, since references name objects by path");
    }
  }
  return {};
}

// [SECTION] Components

std::vector<MenuEntry> EditModel::component_menu() const {
  std::vector<MenuEntry> out;
  for (const auto& t : registry_.types()) {
    // A type without a create function cannot be added, so the menu leaves it out.
    if (!t->create) continue;
    // The path is also the sort key, so types without a menu path come together under "Other/".
    out.push_back({t->menu_path.empty() ? "Other/" + t->name : t->menu_path, t->name});
  }
  std::sort(out.begin(), out.end(),
            [](const MenuEntry& a, const MenuEntry& b) { return a.path < b.path; });
  return out;
}

EditResult EditModel::add_component(const std::string& type) {
  SceneObject* o = selected();
  if (o == nullptr) return EditResult::refused("no object is selected");
  const TypeInfo* t = registry_.find(type);
  // The two causes get different messages: a known type that cannot be created is called abstract,
  // and an unknown one is quoted. Both get suggestions only from types that can be added.
  if (t == nullptr || !t->create) {
    std::vector<std::string> names;
    for (const auto& r : registry_.types()) {
      if (r->create) names.push_back(r->name);
    }
    return EditResult::refused((t ? type + " is abstract; add one of its kinds"
                                  : "unknown component type " + in_quotes(type)) +
                               did_you_mean(type, names));
  }
  // A snapshot can only give values back to the components that are there, so this change is
  // recorded as a difference of the scene's text.
  return structural("add " + type, [&]() -> EditResult {
    if (o->add_component(type) == nullptr) return EditResult::refused("cannot add " + type);
    return {};
  });
}

EditResult EditModel::remove_component(int index) {
  SceneObject* o = selected();
  Component* c = component_at(index);
  if (o == nullptr || c == nullptr) {
    return EditResult::refused(o ? "'" + o->path() + "' has no component " + std::to_string(index)
                                 : "no object is selected");
  }
  // A component stays while another on the object requires it and nothing else meets that need. If
  // D requires a Collider2D and the object has two of any kind, either may go; the last one is
  // refused until D is removed.
  const std::vector<Component*> comps = components_of(*o);
  for (const Component* d : comps) {
    if (d == c) continue;
    for (const std::string& req : d->type_info()->required) {
      const TypeInfo* rt = registry_.find(req);
      if (rt == nullptr || !rt->is_instance(*c)) continue;
      const bool another = std::any_of(comps.begin(), comps.end(), [&](const Component* e) {
        return e != c && rt->is_instance(*e);
      });
      if (!another) {
        return EditResult::refused(d->type_info()->name + " requires " + req + "; remove " +
                                   d->type_info()->name + " first");
      }
    }
  }
  // Copied first, since the component is destroyed inside the change.
  const std::string type = c->type_info()->name;
  return structural("remove " + type, [&]() -> EditResult {
    scene_->destroy(*c);
    return {};
  });
}

// [SECTION] Objects

EditResult EditModel::add_object(const std::string& name, SceneObject* parent) {
  if (parent != nullptr && (!parent->is_alive() || !parent->saved())) {
    return EditResult::refused("no such parent");
  }
  // The name through the loader's own rule for names.
  {
    // The name is wrapped as a JSON value so that the codec of the "name" field can judge it; a
    // name refused in a file is refused here with the same message.
    const json j = name;
    const std::string text = j.dump();
    JsonPositions positions;
    positions.scan(text);
    ReadContext cx("name", positions);
    cx.scene = scene_.get();
    cx.registry = &registry_;
    FieldValue v;
    if (!read_field(cx, *object_fields().find("name"), j, "", v)) {
      return EditResult::refused("name: " + cx.errors.front().message);
    }
  }
  if (EditResult r = sibling_name_free(parent, name, nullptr); !r) return r;
  return structural("add object " + name, [&]() -> EditResult {
    // Selected inside the change, because structural() records the selection afterwards as the one
    // that redo returns to.
    select(&scene_->create_object(name, parent));
    return {};
  });
}

// Works on the scene's text and not on the live object: the object's JSON is copied, renamed,
// inserted after the original and the whole text is loaded again. On success the scene is a new
// one, so `object` and other pointers into the old scene must not be used afterwards.
EditResult EditModel::duplicate(SceneObject& object) {
  if (!object.is_alive() || !object.saved()) return EditResult::refused("no such object");
  const Locator where = locate(&object);
  const std::string copy_name =
      next_free_name(saved_children(*scene_, object.parent()), object.name());
  // Both paths are worked out before the change, while the original can still be asked for its
  // parent and name.
  const std::string from = object.path();
  const std::string to =
      (object.parent() ? object.parent()->path() + "/" : std::string()) + copy_name;
  return structural("duplicate " + object.name(), [&]() -> EditResult {
    ojson root = ojson::parse(text());
    std::size_t index = 0;
    ojson* list = list_holding(root, where, index);
    if (list == nullptr) return EditResult::refused("the object is not in the scene's text");
    ojson copy = (*list)[index];
    // Only the top object needs a new name. Its children keep theirs, since they now stand under
    // another parent.
    copy["name"] = copy_name;
    redirect_copy(copy, from, to, registry_);
    // The copy goes right after the original, so its place is the original's with the last index
    // one higher: {2, 0} gives {2, 1}.
    list->insert(list->begin() + static_cast<long>(index) + 1, std::move(copy));
    Locator copy_at = where;
    ++copy_at.back();
    return load_text(root.dump(), copy_at);
  });
}

EditResult EditModel::delete_object(SceneObject& object) {
  if (!object.is_alive() || !object.saved()) return EditResult::refused("no such object");
  // Read before the object is destroyed. The parent becomes the selection; for an object at the
  // root that is null, and nothing is selected.
  SceneObject* parent = object.parent();
  return structural("delete " + object.name(), [&]() -> EditResult {
    scene_->destroy(object);
    select(parent);
    return {};
  });
}

EditResult EditModel::reparent(SceneObject& object, SceneObject* parent) {
  if (!object.is_alive() || !object.saved()) return EditResult::refused("no such object");
  // Moving an object to the parent it already has succeeds without a step.
  if (parent == object.parent()) return {};
  // The walk starts at the new parent itself, so putting an object under itself is refused as well
  // as under a descendant. Either would make a loop in the tree.
  for (const SceneObject* a = parent; a != nullptr; a = a->parent()) {
    if (a == &object) {
      return EditResult::refused("cannot put " + in_quotes(object.path()) +
                                 " under its own child " + in_quotes(parent->path()));
    }
  }
  if (parent != nullptr && !parent->saved()) return EditResult::refused("no such parent");
  if (EditResult r = sibling_name_free(parent, object.name(), &object); !r) return r;
  return structural("move " + object.name(), [&]() -> EditResult {
    object.set_parent(parent, true);
    select(&object);
    return {};
  });
}

// [SECTION] Undo

template <class Change>
EditResult EditModel::structural(const std::string& label, Change&& change) {
  // Runs a change of the scene's structure and records it as the difference between the texts
  // before and after. A change that refuses must leave the scene as it was, since nothing is put
  // back here.
  const std::string before = text();
  const Locator select_before = locate(selected());
  EditResult r = change();
  if (!r) return r;
  // Must come before the second text(), which would otherwise answer with the cached text from
  // before the change.
  changed();
  refresh_problems();
  const std::string after = text();
  // A change that does not show in the saved text makes no step.
  if (after == before) return r;
  Step s;
  s.label = label;
  s.structure = true;
  // Only the part that differs is kept, between a common start and a common end. "abXcd" changed
  // to "abYZcd" gives prefix 2 and suffix 2, and the step stores "X" and "YZ".
  const std::size_t shortest = std::min(before.size(), after.size());
  while (s.prefix < shortest && before[s.prefix] == after[s.prefix]) ++s.prefix;
  // The end may not reach into the start already counted. For "aa" and "aaa" the prefix is 2, so
  // the suffix stays 0 and the step stores an empty text and "a".
  while (s.suffix < shortest - s.prefix &&
         before[before.size() - 1 - s.suffix] == after[after.size() - 1 - s.suffix]) {
    ++s.suffix;
  }
  s.before = before.substr(s.prefix, before.size() - s.prefix - s.suffix);
  s.after = after.substr(s.prefix, after.size() - s.prefix - s.suffix);
  s.select_before = select_before;
  s.select_after = locate(selected());
  push(std::move(s));
  return r;
}

// Replaces the scene by one loaded from text and leaves the undo stacks alone. Pointers to objects
// and components of the old scene end here, which is why the selection is passed as a place. If
// the text does not load, the old scene stays.
EditResult EditModel::load_text(const std::string& text, Locator select_after) {
  SceneLoad load = load_scene_text(text, file_, asset_folder_, registry_, SceneLoadOptions{false});
  if (!load) {
    std::string why = "the scene's text does not load";
    for (const SceneFileError& e : load.errors) why += "; " + e.message;
    return EditResult::refused(why);
  }
  scene_ = std::move(load.scene);
  changed();
  refresh_problems();
  // Looked up in the new scene; a place that does not exist there clears the selection.
  select(resolve(*scene_, select_after));
  return {};
}

void EditModel::push(Step step) {
  // Each step gets a fresh id, so a new edit after an undo is not taken for the state that was
  // saved before.
  step.id = next_step_++;
  undo_.push_back(std::move(step));
  // A new edit starts another line of history, and the undone steps no longer fit the scene they
  // would be applied to.
  redo_.clear();
  std::size_t bytes = undo_bytes();
  // The newest step is kept even when it alone is over the byte limit, so the last edit can be
  // undone.
  while (undo_.size() > 1 && (undo_.size() > kMaxSteps || bytes > kMaxStepBytes)) {
    bytes -= undo_.front().bytes();
    first_step_ = undo_.front().id;  // undoing every step kept no longer reaches the file
    undo_.pop_front();
  }
}

// The id that stands for the scene as it is now. save() remembers it; undo and redo move steps
// with their ids, so going back to the saved state gives the remembered id again.
long EditModel::current_step() const { return undo_.empty() ? first_step_ : undo_.back().id; }

std::size_t EditModel::undo_bytes() const {
  std::size_t n = 0;
  for (const Step& s : undo_) n += s.bytes();
  for (const Step& s : redo_) n += s.bytes();
  return n;
}

std::string EditModel::undo_label() const { return undo_.empty() ? "" : undo_.back().label; }
std::string EditModel::redo_label() const { return redo_.empty() ? "" : redo_.back().label; }

// Takes back the last step: a structural one by rebuilding the scene's text and loading it,
// another by writing the object's earlier snapshot. A refusal leaves the step on the stack.
EditResult EditModel::undo() {
  if (undo_.empty()) return EditResult::refused("nothing to undo");
  Step& s = undo_.back();
  EditResult r;
  if (s.structure) {
    const std::string now = text();
    // The common start and end are not stored, only their lengths, so the present text must have
    // the expected size and hold the step's result at that place. Otherwise the splice below would
    // build a wrong scene.
    if (now.size() != s.prefix + s.after.size() + s.suffix ||
        now.compare(s.prefix, s.after.size(), s.after) != 0) {
      return EditResult::refused("the scene is not as this step left it");
    }
    // With prefix 2 and suffix 2, "abYZcd" gives "ab" + "X" + "cd". `s` stays valid through the
    // load, since load_text does not touch the stacks.
    r = load_text(now.substr(0, s.prefix) + s.before + now.substr(now.size() - s.suffix),
                  s.select_before);
  } else {
    r = restore_snapshot(s.object, s.before);
    // The selection may have moved since the edit; it returns to the object that the step changed.
    if (r) select(resolve(*scene_, s.select_before));
  }
  if (!r) return r;
  // A step that is redone later must not take in the changes of a new drag of the same field.
  s.drag.clear();
  redo_.push_back(std::move(s));
  undo_.pop_back();
  return r;
}

// The mirror of undo: it expects the step's earlier text in the scene, puts the later one in its
// place and selects what was selected after the edit.
EditResult EditModel::redo() {
  if (redo_.empty()) return EditResult::refused("nothing to redo");
  Step& s = redo_.back();
  EditResult r;
  if (s.structure) {
    const std::string now = text();
    if (now.size() != s.prefix + s.before.size() + s.suffix ||
        now.compare(s.prefix, s.before.size(), s.before) != 0) {
      return EditResult::refused("the scene is not as this step found it");
    }
    r = load_text(now.substr(0, s.prefix) + s.after + now.substr(now.size() - s.suffix),
                  s.select_after);
  } else {
    r = restore_snapshot(s.object, s.after);
    if (r) select(resolve(*scene_, s.select_after));
  }
  if (!r) return r;
  // Not through push(), which would clear the remaining redo steps and give this one a new id, so
  // that a saved state would no longer be recognised.
  undo_.push_back(std::move(s));
  redo_.pop_back();
  return r;
}

// [SECTION] Problems

void EditModel::refresh_problems() {
  // Builds the problem list from the scene's log: the log is emptied, the checks of the whole
  // scene write into it, and its entries other than Info become problems. Emptying it first keeps
  // messages about mended problems from staying.
  problems_stale_ = false;
  Log& log = scene_->log();
  log.clear();
  scene_->validate_all();
  text_cached_ = false;  // a check may have rebuilt data (a shape collider's outline)
  problems_.clear();
  for (const LogEntry& e : log.entries()) {
    if (e.level == LogLevel::Info) continue;
    Problem p;
    p.level = e.level;
    p.text = e.text;
    p.context = e.context;
    // May be null when the entry names no object or the object is gone. Both casts then give null,
    // and the problem keeps its text without a place to go to.
    const Object* about = e.context_object.get();
    const SceneObject* o = dynamic_cast<const SceneObject*>(about);
    // A problem of a component is shown at the object that carries it.
    if (const auto* c = dynamic_cast<const Component*>(about); c != nullptr && o == nullptr) {
      o = &c->object();
    }
    if (o != nullptr && o->is_alive()) {
      // Kept as a place and not as a pointer, like the places in the undo steps. An empty place
      // counts as no object.
      p.object = locate(o);
      p.has_object = !p.object.empty();
    }
    problems_.push_back(std::move(p));
  }
}

}  // namespace p2d::editor
