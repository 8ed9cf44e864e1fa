#include "platform/io/read_context.h"

#include "platform/scene/registry.h"
#include "platform/scene/scene.h"

#include <algorithm>

namespace p2d {

using nlohmann::json;

void ReadContext::error(const std::string& path, const std::string& message, bool at_key) {
  const TextPosition p = at_key ? positions_.key_at(path) : positions_.at(path);
  errors.push_back({file_, p.line, p.column, path, message});
}

std::string ReadContext::where(const std::string& path) const {
  const TextPosition p = positions_.at(path);
  return file_ + ":" + std::to_string(p.line) + ":" + std::to_string(p.column) + ": " +
         (path.empty() ? "/" : path);
}

SceneObject* ReadContext::object_at(const json& j, const std::string& where) {
  if (!j.is_string()) {
    error(where, std::string("expected an object path (a string), found ") + json_type_name(j));
    return nullptr;
  }
  const std::string& path = j.get_ref<const std::string&>();
  std::vector<SceneObject*> level = scene->roots();
  std::vector<SceneObject*> matches;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = path.find('/', start);
    const std::string part =
        path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    matches.clear();
    for (SceneObject* o : level) {
      if (o->name() == part) matches.push_back(o);
    }
    if (matches.empty()) {
      std::vector<std::string> names;
      for (SceneObject* o : level) names.push_back(o->name());
      error(where, "no object " + in_quotes(path) + did_you_mean(part, names));
      return nullptr;
    }
    if (slash == std::string::npos) break;
    if (matches.size() > 1) break;
    level = matches.front()->children();
    start = slash + 1;
  }
  if (matches.size() > 1) {
    error(where, in_quotes(path) + " names " + std::to_string(matches.size()) +
                     " objects; give them different names");
    return nullptr;
  }
  return matches.front();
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
    default:
      return "something else";
  }
}

std::string in_quotes(std::string_view s) { return "'" + std::string(s) + "'"; }

std::string did_you_mean(std::string_view name, const std::vector<std::string>& options) {
  std::string best;
  std::size_t best_d = std::max<std::size_t>(3, name.size() / 2) + 1;
  for (const auto& o : options) {
    const std::size_t d = edit_distance(name, o);
    if (d < best_d) {
      best_d = d;
      best = o;
    }
  }
  return best.empty() ? std::string() : " (did you mean " + in_quotes(best) + "?)";
}

}  // namespace p2d
