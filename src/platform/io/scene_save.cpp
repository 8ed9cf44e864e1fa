// The save that every command writing a scene file goes through (bake, the editor's save): the
// scene's text, loaded again before anything is written, so that no command writes a file that
// it could not load. A text that would not load is refused with its errors, each named by the
// object, the component and the field at fault, since the text itself is never written.
#include "platform/io/scene_file.h"

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

namespace p2d {

namespace {

using json = nlohmann::json;

std::vector<std::string> pointer_tokens(const std::string& pointer) {
  std::vector<std::string> tokens;
  std::size_t at = 0;
  while (at < pointer.size() && pointer[at] == '/') {
    const std::size_t end = pointer.find('/', at + 1);
    std::string t = pointer.substr(at + 1, end == std::string::npos ? end : end - at - 1);
    std::string plain;
    for (std::size_t i = 0; i < t.size(); ++i) {
      if (t[i] == '~' && i + 1 < t.size()) {
        plain += t[i + 1] == '1' ? '/' : '~';
        ++i;
      } else {
        plain += t[i];
      }
    }
    tokens.push_back(std::move(plain));
    if (end == std::string::npos) break;
    at = end;
  }
  return tokens;
}

const json* child(const json* j, const std::string& token) {
  if (j == nullptr) return nullptr;
  if (j->is_object()) {
    const auto it = j->find(token);
    return it == j->end() ? nullptr : &*it;
  }
  if (j->is_array()) {
    char* end = nullptr;
    const unsigned long i = std::strtoul(token.c_str(), &end, 10);
    if (token.empty() || *end != '\0' || i >= j->size()) return nullptr;
    return &(*j)[i];
  }
  return nullptr;
}

}  // namespace

// The JSON pointer of a scene file's value, as a designer names it: "bowl/rim:
// EdgeCollider2D.points", "settings.gravity", "materials.ice.friction"; the place inside the
// field ("3/0") goes into `inside`.
std::string describe_scene_pointer(const json& doc, const std::string& pointer,
                                   std::string* inside) {
  const std::vector<std::string> tokens = pointer_tokens(pointer);
  std::string object, where;
  const json* at = &doc;
  std::size_t i = 0;
  if (!tokens.empty() && (tokens[0] == "settings" || tokens[0] == "materials")) {
    where = tokens[0];
    for (i = 1; i < tokens.size() && i < (tokens[0] == "settings" ? 2u : 3u); ++i) {
      where += "." + tokens[i];
    }
  } else {
    while (i + 1 < tokens.size() && (tokens[i] == "objects" || tokens[i] == "children")) {
      at = child(child(at, tokens[i]), tokens[i + 1]);
      const json* name = child(at, "name");
      object += (object.empty() ? "" : "/") +
                (name != nullptr && name->is_string() ? name->get<std::string>() : "object");
      i += 2;
    }
    where = object.empty() ? std::string("the scene") : object;
    if (i + 1 < tokens.size() && tokens[i] == "components") {
      const json* type = child(child(child(at, "components"), tokens[i + 1]), "type");
      where += ": " + (type != nullptr && type->is_string() ? type->get<std::string>()
                                                            : std::string("component"));
      i += 2;
      if (i < tokens.size()) where += "." + tokens[i++];
    } else if (i < tokens.size()) {
      where += ": " + tokens[i++];
    }
  }
  std::string rest;
  for (std::size_t k = i; k < tokens.size(); ++k) rest += (rest.empty() ? "" : "/") + tokens[k];
  if (inside != nullptr) *inside = rest;
  return where;
}

SavedScene save_scene_checked(const Scene& scene) {
  SavedScene out;
  std::string text = save_scene(scene);
  // Read only: what fails is the reading of a value, which needs no component made.
  const SceneLoad again = load_scene_text(text, "saved scene", scene.asset_folder(),
                                          scene.registry(), SceneLoadOptions{false, false});
  if (again) {
    out.text = std::move(text);
    return out;
  }
  const json doc = json::parse(text, nullptr, false);
  // One line per field, with the first place and how many more there are (an arc of 129
  // infinite points is one problem).
  struct Field {
    std::string message, first_place;
    std::size_t more = 0;
  };
  std::vector<std::string> order;
  std::map<std::string, Field> fields;
  bool stopped = false;  // the reading stopped at its limit of errors: there may be more
  for (const SceneFileError& e : again.errors) {
    if (e.message.rfind("stopped after", 0) == 0) {
      stopped = true;
      continue;
    }
    std::string inside;
    const std::string where =
        doc.is_discarded() ? e.path : describe_scene_pointer(doc, e.path, &inside);
    auto [it, fresh] = fields.try_emplace(where);
    if (fresh) {
      order.push_back(where);
      it->second.message = e.message;
      it->second.first_place = inside;
    } else {
      ++it->second.more;
    }
  }
  for (const std::string& where : order) {
    const Field& f = fields[where];
    std::string line =
        where + (f.first_place.empty() ? "" : "/" + f.first_place) + ": " + f.message;
    if (f.more > 0) {
      line += " (and " + std::to_string(f.more) + (stopped ? " or more" : " more") +
              " in the same field)";
    }
    out.errors.push_back(std::move(line));
  }
  if (out.errors.empty()) out.errors.push_back("the saved text does not load again");
  return out;
}

}  // namespace p2d
