/*
 * Checks a scene's text by loading it before it is written, and words the problems by object and
 * component names instead of JSON pointers. write_scene_file() runs the check first and touches
 * the disk only when no problem came back. The text then goes to a temporary file that is renamed
 * over the target, so a failed write leaves the previous file as it was.
 */
#include "platform/io/scene_check.h"

#include "platform/scene/scene.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>
#include <unistd.h>

namespace p2d {

namespace {

// The segments of a JSON pointer, unescaped.
std::vector<std::string> segments_of(const std::string& pointer) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < pointer.size() && pointer[i] == '/') {
    const std::size_t next = pointer.find('/', i + 1);
    std::string s =
        pointer.substr(i + 1, next == std::string::npos ? std::string::npos : next - i - 1);
    std::string u;
    for (std::size_t k = 0; k < s.size(); ++k) {
      // One pass decodes both escapes, so "~01" becomes "~1" and is not decoded again into "/".
      if (s[k] == '~' && k + 1 < s.size()) {
        u += s[k + 1] == '1' ? '/' : '~';
        ++k;
      } else {
        u += s[k];
      }
    }
    out.push_back(std::move(u));
    if (next == std::string::npos) break;
    i = next;
  }
  return out;
}

// "[0][1]" for the segments from `from` on.
std::string indices(const std::vector<std::string>& s, std::size_t from) {
  std::string out;
  for (std::size_t i = from; i < s.size(); ++i) out += "[" + s[i] + "]";
  return out;
}

// Takes and returns nullptr for a missing value, so calls can be nested without a test between
// them.
const nlohmann::json* child(const nlohmann::json* j, const std::string& seg) {
  if (j == nullptr) return nullptr;
  if (j->is_object()) {
    const auto it = j->find(seg);
    return it == j->end() ? nullptr : &*it;
  }
  if (j->is_array()) {
    char* end = nullptr;
    const unsigned long i = std::strtoul(seg.c_str(), &end, 10);
    // Rejects a segment with no digits, one with trailing characters such as "1x", and an index
    // past the end.
    if (end == seg.c_str() || *end != '\0' || i >= j->size()) return nullptr;
    return &(*j)[i];
  }
  return nullptr;
}

}  // namespace

// Gives "Door/Handle: Box.size[0]" for "/objects/0/children/1/components/2/size/0" when the names
// and the type are those. A pointer that does not lead to an object comes back unchanged.
std::string scene_place(const nlohmann::json& root, const std::string& pointer) {
  const std::vector<std::string> s = segments_of(pointer);
  if (s.size() >= 2 && (s[0] == "settings" || s[0] == "materials")) {
    // "/settings/gravity/1" reads "settings.gravity[1]", and "/materials/ice/friction" reads
    // "materials.ice.friction": a material has one more named level before the indices start.
    return s[0] + "." + s[1] +
           (s[0] == "materials" && s.size() >= 3 ? "." + s[2] + indices(s, 3) : indices(s, 2));
  }
  if (s.size() < 2 || s[0] != "objects") return pointer;
  const nlohmann::json* at = child(&root, "objects");
  std::string path;
  std::size_t i = 1;
  const nlohmann::json* object = nullptr;
  for (;;) {
    object = child(at, s[i]);
    if (object == nullptr || !object->is_object()) return pointer;
    const auto name = object->find("name");
    path += (path.empty() ? "" : "/") +
            (name != object->end() && name->is_string() ? name->get<std::string>() : "object");
    ++i;
    // Descends only if an index follows; a pointer ending in "children" means the field itself and
    // reads "Door: children".
    if (i + 1 < s.size() && s[i] == "children") {
      at = child(object, "children");
      ++i;
      continue;
    }
    break;
  }
  if (i >= s.size()) return path;
  if (s[i] == "components" && i + 1 < s.size()) {
    const nlohmann::json* c = child(child(object, "components"), s[i + 1]);
    const auto type =
        c != nullptr && c->is_object() ? c->find("type") : nlohmann::json::const_iterator{};
    // The object test is repeated because `type` belongs to `c` only in that case, and iterators
    // of different values must not be compared. Without a usable type the index stands in, as in
    // "component 2".
    const std::string type_name =
        c != nullptr && c->is_object() && type != c->end() && type->is_string()
            ? type->get<std::string>()
            : "component " + s[i + 1];
    if (i + 2 >= s.size()) return path + ": " + type_name;
    return path + ": " + type_name + "." + s[i + 2] + indices(s, i + 3);
  }
  return path + ": " + s[i] + indices(s, i + 1);
}

// An empty result means the text loads. `from` and `target` may be empty, which leaves out the
// second load from the target's folder.
std::vector<std::string> scene_text_problems(std::string_view text, const Registry& registry,
                                             const Scene* from,
                                             const std::filesystem::path& target) {
  std::vector<std::string> out;
  SceneLoadOptions data_only{false, false};
  if (from != nullptr) {
    // The copies' templates as the scene had them, and nothing read from elsewhere.
    data_only.template_texts = &from->template_texts();
    data_only.templates_from_files = false;
  }
  const std::string folder =
      from != nullptr && !from->asset_folder().empty() ? from->asset_folder() : ".";
  // "scene" stands in for a file name; the loop over the errors uses it to tell this text's errors
  // from those of template files.
  SceneLoad load = load_scene_text(text, "scene", folder, registry, data_only);
  if (load && from != nullptr && !target.empty() && !from->template_texts().empty()) {
    // Saved into another folder, the copies read their templates from there: check them as
    // that file will read them (a template missing there is refused by name, not written).
    const std::filesystem::path there =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    std::error_code ec1, ec2;
    // weakly_canonical accepts paths whose last parts do not exist and resolves links and "..", so
    // two spellings of one folder compare equal. If either call fails, the second load is done
    // anyway.
    const auto a = std::filesystem::weakly_canonical(there, ec1);
    const auto b = std::filesystem::weakly_canonical(folder, ec2);
    if (ec1 || ec2 || a != b) {
      load =
          load_scene_text(text, "scene", there.string(), registry, SceneLoadOptions{false, false});
    }
  }
  if (load) return out;
  // Parsed without exceptions: broken syntax gives a discarded value, and then the message is used
  // alone, as there is no tree to find names in.
  const nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
  for (const SceneFileError& e : load.errors) {
    if (e.file != "scene") {
      out.push_back(e.to_string());  // an error of a template file, said where it stands
    } else {
      out.push_back(root.is_discarded() || e.path.empty()
                        ? e.message
                        : scene_place(root, e.path) + ": " + e.message);
    }
  }
  return out;
}

bool replace_file(const std::filesystem::path& target, std::string_view text, std::string& error) {
  namespace fs = std::filesystem;
  fs::path temp = target;
  // The temporary file lies beside the target, since a rename cannot cross file systems. The
  // process id keeps two processes saving the same file from sharing it.
  temp += ".save-" + std::to_string(getpid());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    // Taken at once, before later calls can change errno. It stays 0 if the file opened, so a
    // failed write is reported without a reason.
    const int open_errno = out.is_open() ? 0 : errno;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closed before the test, because buffered bytes may reach the disk only here and a full disk
    // would show only now.
    out.close();
    if (!out) {
      error = "cannot write " + target.string() +
              (open_errno != 0 ? std::string(": ") + std::strerror(open_errno) : std::string());
      std::error_code ignored;
      fs::remove(temp, ignored);
      return false;
    }
  }
  std::error_code ec;
  fs::rename(temp, target, ec);
  if (ec) {
    // The message is built first, since the removal below overwrites `ec`.
    error = "cannot replace " + target.string() + ": " + ec.message();
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

// `problems` is replaced, not added to: empty on success, the check's findings when the text is
// refused, or a single entry when the file could not be written.
bool write_scene_file(const std::filesystem::path& target, std::string_view text,
                      const Registry& registry, std::vector<std::string>& problems,
                      const Scene* from) {
  problems = scene_text_problems(text, registry, from, target);
  if (!problems.empty()) {
    for (std::string& p : problems) {
      p = "not saved to " + target.string() + ", since the file would not load again: " + p;
    }
    return false;
  }
  std::string error;
  if (!replace_file(target, text, error)) {
    problems.push_back(error);
    return false;
  }
  return true;
}

}  // namespace p2d
