#include "app/bake.h"

#include "platform/io/scene_check.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>

namespace p2d::app {

namespace fs = std::filesystem;
using ojson = nlohmann::ordered_json;

namespace {

// A value as one short piece of a change line: lists and objects by their size.
std::string brief(const ojson* v) {
  if (v == nullptr) return "default";
  if (v->is_array()) {
    const bool flat =
        std::all_of(v->begin(), v->end(), [](const ojson& e) { return e.is_primitive(); });
    if (flat && v->size() <= 4) return v->dump();
    return "[" + std::to_string(v->size()) + (v->size() == 1 ? " item]" : " items]");
  }
  if (v->is_object()) return "{...}";
  return v->dump();
}

const ojson* member(const ojson& o, const std::string& key) {
  auto it = o.find(key);
  return it == o.end() ? nullptr : &*it;
}

// The keys of `a` then those of `b` not in `a`, leaving out `skip`.
std::vector<std::string> keys_of(const ojson& a, const ojson& b,
                                 const std::set<std::string>& skip) {
  std::vector<std::string> keys;
  for (const auto& [k, v] : a.items()) {
    if (!skip.count(k)) keys.push_back(k);
  }
  for (const auto& [k, v] : b.items()) {
    if (!skip.count(k) && !a.contains(k)) keys.push_back(k);
  }
  return keys;
}

void diff_objects(const ojson& before, const ojson& after, const std::string& parent,
                  std::vector<std::string>& out);

void diff_object(const ojson& b, const ojson& a, const std::string& parent,
                 std::vector<std::string>& out) {
  const std::string path = (parent.empty() ? "" : parent + "/") + a.value("name", "object");
  for (const std::string& k : keys_of(b, a, {"name", "components", "children"})) {
    const ojson* x = member(b, k);
    const ojson* y = member(a, k);
    if (x == nullptr || y == nullptr || *x != *y) {
      out.push_back(path + ": " + k + ": " + brief(x) + " -> " + brief(y));
    }
  }
  const ojson none = ojson::array();
  const ojson* bc = member(b, "components");
  const ojson* ac = member(a, "components");
  const ojson& bl = bc ? *bc : none;
  const ojson& al = ac ? *ac : none;
  for (std::size_t i = 0; i < std::max(bl.size(), al.size()); ++i) {
    if (i >= al.size()) {
      out.push_back(path + ": " + bl[i].value("type", "?") + " removed");
      continue;
    }
    const std::string type = al[i].value("type", "?");
    if (i >= bl.size() || bl[i].value("type", "") != type) {
      out.push_back(path + ": " + type + " added");
      continue;
    }
    for (const std::string& k : keys_of(bl[i], al[i], {"type"})) {
      const ojson* x = member(bl[i], k);
      const ojson* y = member(al[i], k);
      if (x == nullptr || y == nullptr || *x != *y) {
        out.push_back(path + ": " + type + "." + k + ": " + brief(x) + " -> " + brief(y));
      }
    }
  }
  const ojson* bk = member(b, "children");
  const ojson* ak = member(a, "children");
  diff_objects(bk ? *bk : none, ak ? *ak : none, path, out);
}

void diff_objects(const ojson& before, const ojson& after, const std::string& parent,
                  std::vector<std::string>& out) {
  const std::string prefix = parent.empty() ? "" : parent + "/";
  for (std::size_t i = 0; i < std::max(before.size(), after.size()); ++i) {
    if (i >= after.size()) {
      out.push_back(prefix + before[i].value("name", "object") + ": removed");
    } else if (i >= before.size() || before[i].value("name", "") != after[i].value("name", "")) {
      out.push_back(prefix + after[i].value("name", "object") + ": added");
    } else {
      diff_object(before[i], after[i], parent, out);
    }
  }
}

std::vector<std::string> changes_between(const std::string& before, const std::string& after) {
  std::vector<std::string> out;
  const ojson b = ojson::parse(before);
  const ojson a = ojson::parse(after);
  const ojson* bs = member(b, "settings");
  const ojson* as = member(a, "settings");
  if ((bs == nullptr) != (as == nullptr) || (bs && *bs != *as)) out.push_back("settings changed");
  const ojson none = ojson::array();
  const ojson* bo = member(b, "objects");
  const ojson* ao = member(a, "objects");
  diff_objects(bo ? *bo : none, ao ? *ao : none, "", out);
  return out;
}

bool is_input_script(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  return j.is_object() && j.contains("format") && j["format"] == "puzzle2d-input";
}

}  // namespace

BakeResult bake_scene(const std::string& file, const Registry& registry) {
  BakeResult r;
  // The file's data as it stands, through the same writer, to compare with.
  SceneLoad data = load_scene(file, registry, SceneLoadOptions{false, false});
  if (!data) {
    r.errors = std::move(data.errors);
    return r;
  }
  const std::string before = save_scene(*data.scene);
  data.scene.reset();

  SceneLoad edited = load_scene(file, registry, SceneLoadOptions{false});
  if (!edited) {
    r.errors = std::move(edited.errors);
    return r;
  }
  edited.scene->validate_all();
  for (const LogEntry& e : edited.scene->log().entries()) {
    if (e.level != LogLevel::Info) r.problems.push_back(e);
  }
  r.text = save_scene(*edited.scene);
  // What the editor's save checks too: the text must load again before it is written.
  r.unsaveable = scene_text_problems(r.text, registry);
  if (!r.unsaveable.empty()) {
    r.text.clear();
    return r;
  }
  r.changes = changes_between(before, r.text);
  return r;
}

int bake_scenes(const std::vector<std::string>& files, const std::string& out_dir,
                const Registry& registry, std::ostream& out, std::ostream& err) {
  if (!out_dir.empty()) {
    std::set<std::string> names;
    for (const std::string& f : files) {
      if (is_input_script(f)) continue;
      if (!names.insert(fs::path(f).filename().string()).second) {
        err << "puzzle2d: two scenes named " << fs::path(f).filename().string()
            << " would be written to " << out_dir << "; bake them into separate folders\n";
        return 2;
      }
    }
    std::error_code ec;
    fs::create_directories(out_dir, ec);
    if (ec) {
      err << "puzzle2d: cannot make " << out_dir << ": " << ec.message() << "\n";
      return 1;
    }
  }
  int status = 0;
  for (const std::string& file : files) {
    if (is_input_script(file)) {
      out << file << ": an input script, nothing to bake\n";
      continue;
    }
    BakeResult r = bake_scene(file, registry);
    if (!r.errors.empty()) {
      for (const auto& e : r.errors) err << e.to_string() << "\n";
      status = 2;
      continue;
    }
    for (const LogEntry& e : r.problems) {
      err << file << ": " << (e.context.empty() ? "/" : e.context) << ": " << to_string(e.level)
          << ": " << e.text << "\n";
    }
    if (!r.problems.empty()) status = std::max(status, 1);
    if (!r.unsaveable.empty()) {
      for (const std::string& why : r.unsaveable) err << file << ": " << why << "\n";
      err << "puzzle2d: " << file
          << ": not written: the baked scene would not load again; the file is left as it was\n";
      status = std::max(status, 1);
      continue;
    }
    const bool to_folder = !out_dir.empty();
    const fs::path target =
        to_folder ? fs::path(out_dir) / fs::path(file).filename() : fs::path(file);
    if (r.changes.empty() && !to_folder) {
      out << file << ": unchanged\n";
      continue;
    }
    std::string error;
    if (!replace_file(target, r.text, error)) {
      err << "puzzle2d: " << error << "\n";
      status = std::max(status, 1);
      continue;
    }
    out << file << ": "
        << (r.changes.empty() ? "unchanged"
                              : std::to_string(r.changes.size()) +
                                    (r.changes.size() == 1 ? " change" : " changes"))
        << ", written to " << target.string() << "\n";
    for (const std::string& c : r.changes) out << "  " << c << "\n";
  }
  return status;
}

}  // namespace p2d::app
