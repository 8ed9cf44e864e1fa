/*
 * Collects the errors met while a scene is read and resolves the object paths its values hold. A
 * JSON pointer becomes a line and column through the positions of the current source, and error()
 * stores the result once. object_at() picks a starting point, the scene's roots or a template's
 * copy, then descends name by name through an index kept per parent. A failed lookup goes through
 * error() and gives nullptr, unless error() throws because the limit is reached.
 */
#include "platform/io/read_context.h"

#include "platform/scene/registry.h"
#include "platform/scene/scene.h"

#include <algorithm>

namespace p2d {

using nlohmann::json;

void ReadContext::error(const std::string& path, const std::string& message, bool at_key) {
  const TextPosition p = at_key ? positions_->key_at(path) : positions_->at(path);
  // A template's value read into each of its copies is at fault once.
  if (!reported_
           .insert(file_ + ":" + std::to_string(p.line) + ":" + std::to_string(p.column) + ":" +
                   path + ":" + message)
           .second) {
    // Leaves before the push, so repeats do not count towards kMaxFileErrors.
    return;
  }
  errors.push_back({file_, p.line, p.column, path, message});
  // Tested after the push: the error that reaches the limit is already in the list when the
  // exception leaves.
  if (errors.size() >= kMaxFileErrors) throw ErrorLimitReached{};
}

// The index maps a name to all siblings that bear it, which is how object_at sees ambiguity. Its
// keys are views, so the names must stay in place while it is used. References into it survive
// lookups under other parents, since an unordered_map does not move its elements when it grows.
const ReadContext::NameIndex& ReadContext::names_under(const SceneObject* parent) {
  const std::vector<SceneObject*>& level = parent ? parent->children() : scene->roots();
  Level& cached = names_[parent];
  // Built again when the level has grown since (objects read after a reference was).
  if (cached.size != level.size() || cached.names.empty()) {
    cached.names.clear();
    for (SceneObject* o : level) cached.names[o->name()].push_back(o);
    cached.size = level.size();
  }
  return cached.names;
}

std::string ReadContext::where(const std::string& path) const {
  const TextPosition p = positions_->at(path);
  return file_ + ":" + std::to_string(p.line) + ":" + std::to_string(p.column) + ": " +
         (path.empty() ? "/" : path);
}

SceneObject* ReadContext::object_at(const json& j, const std::string& where) {
  if (!j.is_string()) {
    error(where, std::string("expected an object path (a string), found ") + json_type_name(j));
    return nullptr;
  }
  const std::string& path = j.get_ref<const std::string&>();
  const SceneObject* parent = nullptr;
  const std::vector<SceneObject*>* matches = nullptr;
  std::size_t start = 0;
  bool from_outside = false;
  if (scope != nullptr && scope->root != nullptr) {
    // A template names its own objects from its root: the copy, whatever the copy is called.
    // Any other path names an object of the scene that copies it, from that scene's root.
    const std::size_t slash = path.find('/');
    // Without a slash, substr takes the whole path as the first name.
    const std::string_view first = std::string_view(path).substr(0, slash);
    if (first == scope->root_name) {
      if (slash == std::string::npos) return scope->root;
      parent = scope->root;
      // With root name "Door", the path "Door/Handle" has its slash at 4, so the walk starts at 5,
      // with "Handle" looked up among the copy's children.
      start = slash + 1;
    } else {
      from_outside = true;
      if (outside != nullptr) return outside_object(path, where);
    }
  }
  for (;;) {
    const std::size_t slash = path.find('/', start);
    const std::string_view part = std::string_view(path).substr(
        start, slash == std::string::npos ? std::string::npos : slash - start);
    const NameIndex& level = names_under(parent);
    const auto found = level.find(part);
    if (found == level.end()) {
      std::vector<std::string> names;
      for (SceneObject* o : parent ? parent->children() : scene->roots()) {
        names.push_back(o->name());
      }
      error(where, "no object " + in_quotes(path) +
                       (from_outside ? std::string(" in the scene that copies the template") +
                                           (copier.empty() ? "" : " (" + copier + ")") +
                                           "; the template's own objects' paths begin " +
                                           in_quotes(scope->root_name)
                                     : std::string()) +
                       did_you_mean(part, names));
      return nullptr;
    }
    matches = &found->second;
    // Stops at the last name, or earlier at a name with several bearers, since there is then no
    // single parent to descend into.
    if (slash == std::string::npos || matches->size() > 1) break;
    parent = matches->front();
    start = slash + 1;
  }
  if (matches->size() > 1) {
    error(where, in_quotes(path) + " names " + std::to_string(matches->size()) +
                     " objects; give them different names");
    return nullptr;
  }
  return matches->front();
}

// Does not use names_under: that index files the roots of `scene` under nullptr, and another
// scene's roots would share the entry.
SceneObject* ReadContext::outside_object(const std::string& path, const std::string& where) {
  // The writer's fresh copies only: a plain walk, since they name few objects.
  const std::vector<SceneObject*>* level = &outside->roots();
  SceneObject* found = nullptr;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = path.find('/', start);
    const std::string_view part = std::string_view(path).substr(
        start, slash == std::string::npos ? std::string::npos : slash - start);
    found = nullptr;
    int matches = 0;
    for (SceneObject* o : *level) {
      if (o->is_alive() && o->name() == part) {
        found = o;
        ++matches;
      }
    }
    // No match and several matches give the same error; objects that are no longer alive count as
    // neither.
    if (matches != 1) {
      error(where, "no object " + in_quotes(path) + " in the scene that copies the template");
      return nullptr;
    }
    if (slash == std::string::npos) return found;
    level = &found->children();
    start = slash + 1;
  }
}

const char* json_type_name(const json& j) {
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
    // Reached by the library's binary and discarded values.
    default:
      return "something else";
  }
}

}  // namespace p2d
