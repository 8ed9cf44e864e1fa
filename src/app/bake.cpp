/*
 * Rewrites scenes as the editor would save them, in two phases. bake_scenes first has Baker::plan
 * enter the scenes and the templates they copy as jobs and claim an output path for each, then
 * Baker::run bakes them. Baker::bake goes into a scene's templates first and passes their new text
 * to bake_scene, which works in memory and returns text, problems and change lines; the writing is
 * left to Baker. Planning has to be complete before the run, because bake() relies on the jobs and
 * targets it left and a clash must stop the command before a scene is overwritten.
 */
#include "app/bake.h"

#include "platform/io/scene_check.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <system_error>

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
    // Four numbers are printed whole, five become "[5 items]", and a list holding one object
    // becomes "[1 item]". An empty list passes both tests and prints as [].
    if (flat && v->size() <= 4) return v->dump();
    return "[" + std::to_string(v->size()) + (v->size() == 1 ? " item]" : " items]");
  }
  if (v->is_object()) return "{...}";
  return v->dump();
}

// The pointer leads into `o` and is good only while that document lives. Null means the key is
// absent, which brief() prints as "default".
const ojson* member(const ojson& o, const std::string& key) {
  auto it = o.find(key);
  return it == o.end() ? nullptr : &*it;
}

// The keys of `a` then those of `b` not in `a`, leaving out `skip`.
std::vector<std::string> keys_of(const ojson& a, const ojson& b,
                                 const std::set<std::string>& skip) {
  // ordered_json keeps the order of the text, so change lines follow the file: keys a, b before
  // and b, c after give a, b, c.
  std::vector<std::string> keys;
  for (const auto& [k, v] : a.items()) {
    if (!skip.count(k)) keys.push_back(k);
  }
  for (const auto& [k, v] : b.items()) {
    if (!skip.count(k) && !a.contains(k)) keys.push_back(k);
  }
  return keys;
}

// Declared ahead because the two functions call each other: diff_objects pairs siblings, and
// diff_object compares one pair and goes down into its children.
void diff_objects(const ojson& before, const ojson& after, const std::string& parent,
                  std::vector<std::string>& out);

void diff_object(const ojson& b, const ojson& a, const std::string& parent,
                 std::vector<std::string>& out) {
  const std::string path = (parent.empty() ? "" : parent + "/") + a.value("name", "object");
  // Name, components and children are left out here: the name is already in the path, and the two
  // lists get their own comparison below instead of one "{...}"-style line.
  for (const std::string& k : keys_of(b, a, {"name", "components", "children"})) {
    const ojson* x = member(b, k);
    const ojson* y = member(a, k);
    // The null tests come first, so values are dereferenced only when both sides have the key. A
    // key on one side alone counts as a change.
    if (x == nullptr || y == nullptr || *x != *y) {
      out.push_back(path + ": " + k + ": " + brief(x) + " -> " + brief(y));
    }
  }
  // A missing list is compared as an empty one. This has to be a named object that outlives the
  // references below, which bind to it or to the document without a copy.
  const ojson none = ojson::array();
  const ojson* bc = member(b, "components");
  const ojson* ac = member(a, "components");
  const ojson& bl = bc ? *bc : none;
  const ojson& al = ac ? *ac : none;
  // Components are paired by index. With [A, B] before and [A, B, C] after, A and B are compared
  // field by field and index 2 reports C as added; the other way round it reports C as removed.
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
  // Siblings are paired by position too, and a pair is compared in depth only when the names
  // agree. The size checks come first because either list may be the shorter one.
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

// parse() throws on malformed text; bake_scene passes in only what save_scene wrote.
std::vector<std::string> changes_between(const std::string& before, const std::string& after) {
  std::vector<std::string> out;
  const ojson b = ojson::parse(before);
  const ojson a = ojson::parse(after);
  const ojson* bs = member(b, "settings");
  const ojson* as = member(a, "settings");
  // When the last test is reached, the settings are either present on both sides or absent on
  // both, so checking `bs` also covers `as`.
  if ((bs == nullptr) != (as == nullptr) || (bs && *bs != *as)) out.push_back("settings changed");
  const ojson none = ojson::array();
  const ojson* bo = member(b, "objects");
  const ojson* ao = member(a, "objects");
  diff_objects(bo ? *bo : none, ao ? *ao : none, "", out);
  return out;
}

bool is_input_script(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  // With exceptions off, a missing or malformed file gives a discarded value, which is not an
  // object. The answer is then false and the file is treated as a scene, so its load decides what
  // is reported.
  const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  return j.is_object() && j.contains("format") && j["format"] == "puzzle2d-input";
}

}  // namespace

// Loads the file twice and compares two texts from the same writer, so that the changes show what
// the editor pass did and not how the file was formatted. If either load fails, only the errors
// are set.
BakeResult bake_scene(const std::string& file, const Registry& registry,
                      const std::map<std::string, std::string>* templates) {
  BakeResult r;
  SceneLoadOptions data_only{false, false};
  data_only.template_texts = templates;
  // The file's data as it stands, through the same writer, to compare with.
  SceneLoad data = load_scene(file, registry, data_only);
  if (!data) {
    r.errors = std::move(data.errors);
    return r;
  }
  const std::string before = save_scene(*data.scene);
  // Only the text is needed from here on, so the first scene is released before the second is
  // built.
  data.scene.reset();

  SceneLoadOptions editing{false};
  editing.template_texts = templates;
  SceneLoad edited = load_scene(file, registry, editing);
  if (!edited) {
    r.errors = std::move(edited.errors);
    return r;
  }
  // Validation runs before the log is read and before the save, so its messages reach `problems`
  // and its changes reach the text.
  edited.scene->validate_all();
  for (const LogEntry& e : edited.scene->log().entries()) {
    if (e.level != LogLevel::Info) r.problems.push_back(e);
  }
  r.text = save_scene(*edited.scene);
  // What the editor's save checks too: the text must load again before it is written.
  // The copies' templates are the ones this load read (or was given).
  r.unsaveable = scene_text_problems(r.text, registry, edited.scene.get());
  if (!r.unsaveable.empty()) {
    r.text.clear();
    return r;
  }
  r.changes = changes_between(before, r.text);
  return r;
}

namespace {

// One file to bake: a scene given, or a template one of them copies (baked first, so that the
// copies take the baked template rather than each storing what the editor made of it).
struct BakeJob {
  std::string shown;           // as messages name it
  std::set<fs::path> targets;  // where it is written
  bool given = false;          // named on the command line
  // `done` limits a template shared by several scenes to one bake; `busy` marks a job whose
  // templates are still being baked, which ends a cycle.
  bool done = false, busy = false;
  // The worst status of this file and of the templates baked for it.
  int status = 0;
};

class Baker {
 public:
  Baker(const Registry& registry, std::ostream& out, std::ostream& err)
      : registry_(registry), out_(out), err_(err) {}

  // One key for the different spellings of a path, so that "a/../s.json" and "s.json" share a job.
  // weakly_canonical also accepts a path whose end does not exist yet, as an output file may not.
  static fs::path identity(const fs::path& p) {
    std::error_code ec;
    fs::path c = fs::weakly_canonical(p, ec);
    return ec ? p.lexically_normal() : c;
  }

  // Plans the scene `file` and every template it copies; false when two sources would be
  // written to one place.
  bool plan(const std::string& file, const std::string& out_dir) {
    const fs::path id = identity(file);
    BakeJob& job = jobs_[id];
    job.shown = file;
    job.given = true;
    order_.push_back(id);
    const fs::path target =
        out_dir.empty() ? fs::path(file) : fs::path(out_dir) / fs::path(file).filename();
    if (!claim(target, id)) return false;
    job.targets.insert(target);
    SceneLoad data = load_scene(file, registry_, SceneLoadOptions{false, false});
    if (!data) return true;  // reported when it is baked
    const fs::path folder = fs::path(file).parent_path();
    for (const auto& [key, text] : data.scene->template_texts()) {
      const fs::path shown = folder / key;
      const fs::path tid = identity(shown);
      // The job may exist already, from another scene or because the template was itself given,
      // and then it gains a target. With an output folder "out", a given parts/door.json that a
      // scene beside parts copies goes to both out/door.json and out/parts/door.json.
      BakeJob& t = jobs_[tid];
      if (t.shown.empty()) t.shown = shown.string();
      const fs::path ttarget = out_dir.empty() ? shown : fs::path(out_dir) / key;
      if (!claim(ttarget, tid)) return false;
      t.targets.insert(ttarget);
    }
    return true;
  }

  int run() {
    int status = 0;
    // Only given files are listed here; bake() reaches the templates itself. A failing file does
    // not stop the later ones, and statuses 0, 2, 1 return 2.
    for (const fs::path& id : order_) status = std::max(status, bake(id));
    return status;
  }

 private:
  bool claim(const fs::path& target, const fs::path& source) {
    const fs::path t = identity(target);
    // Two scenes sharing a template claim its target twice from one source, which is accepted. If
    // a/s.json and b/t.json each copy a part.json from their own folder, both want part.json in
    // the output folder, and the second claim fails.
    auto [it, fresh] = claimed_.try_emplace(t, source);
    if (fresh || it->second == source) return true;
    err_ << "puzzle2d: " << jobs_[it->second].shown << " and " << jobs_[source].shown
         << " would both be written to " << target.string()
         << "; bake them into separate folders\n";
    return false;
  }

  // The baked templates as a file in `folder` names them.
  std::map<std::string, std::string> baked_under(const fs::path& folder) const {
    std::map<std::string, std::string> texts;
    // A file named without a folder has an empty parent path, which stands for the current
    // directory.
    const fs::path root = identity(folder.empty() ? fs::path(".") : folder);
    for (const auto& [id, text] : baked_) {
      const fs::path rel = id.lexically_relative(root);
      // For the folder /s, /s/parts/door.json gets the key "parts/door.json". Paths that lead out
      // of the folder are left out.
      if (!rel.empty() && *rel.begin() != "..") texts[rel.generic_string()] = text;
    }
    return texts;
  }

  int bake(const fs::path& id) {
    BakeJob& job = jobs_[id];
    // A repeated visit returns the status recorded so far, without a second bake or repeated
    // messages.
    if (job.done || job.busy) return job.status;
    job.busy = true;
    const std::string file = job.shown;
    const fs::path folder = fs::path(file).parent_path();
    // The templates it copies, baked first (a file that copies itself does not load: its
    // error comes with its own bake).
    if (SceneLoad data = load_scene(file, registry_, SceneLoadOptions{false, false})) {
      for (const auto& [key, text] : data.scene->template_texts()) {
        const fs::path tid = identity(folder / key);
        // Looking the job up with count() keeps a template that was not planned from becoming a
        // new job with no name and no target.
        if (jobs_.count(tid)) job.status = std::max(job.status, bake(tid));
      }
    }
    // Collected after the loop, so that the templates just baked are among the texts.
    const auto templates = baked_under(folder);
    BakeResult r = bake_scene(file, registry_, &templates);
    job.done = true;
    job.busy = false;
    if (!r.errors.empty()) {
      for (const auto& e : r.errors) err_ << e.to_string() << "\n";
      return job.status = 2;
    }
    baked_[id] = r.text;
    for (const LogEntry& e : r.problems) {
      err_ << file << ": " << (e.context.empty() ? "/" : e.context) << ": " << to_string(e.level)
           << ": " << e.text << "\n";
    }
    if (!r.problems.empty()) job.status = std::max(job.status, 1);
    if (!r.unsaveable.empty()) {
      // The copies of a template left as it was then read the old text: the scenes that copy
      // it are baked against that one.
      baked_.erase(id);
      for (const std::string& why : r.unsaveable) err_ << file << ": " << why << "\n";
      err_ << "puzzle2d: " << file
           << ": not written: the baked scene would not load again; the file is left as it was\n";
      return job.status = std::max(job.status, 1);
    }
    for (const fs::path& target : job.targets) {
      // Compared by identity because the output folder may be the file's own folder: an unchanged
      // scene is then left alone there as well.
      const bool in_place = identity(target) == id;
      if (r.changes.empty() && in_place) {
        out_ << file << ": unchanged\n";
        continue;
      }
      std::string error;
      std::error_code ec;
      if (!target.parent_path().empty()) fs::create_directories(target.parent_path(), ec);
      if (!replace_file(target, r.text, error)) {
        err_ << "puzzle2d: " << error << "\n";
        // A target that cannot be written raises the status to at least 1, and the remaining
        // targets are still tried.
        job.status = std::max(job.status, 1);
        continue;
      }
      out_ << file << ": "
           << (r.changes.empty() ? "unchanged"
                                 : std::to_string(r.changes.size()) +
                                       (r.changes.size() == 1 ? " change" : " changes"))
           << ", written to " << target.string() << "\n";
      for (const std::string& c : r.changes) out_ << "  " << c << "\n";
    }
    return job.status;
  }

  const Registry& registry_;
  std::ostream& out_;
  std::ostream& err_;
  std::map<fs::path, BakeJob> jobs_;
  std::vector<fs::path> order_;
  std::map<fs::path, fs::path> claimed_;   // target -> source
  std::map<fs::path, std::string> baked_;  // source -> baked text
};

}  // namespace

int bake_scenes(const std::vector<std::string>& files, const std::string& out_dir,
                const Registry& registry, std::ostream& out, std::ostream& err) {
  if (!out_dir.empty()) {
    std::set<std::string> names;
    for (const std::string& f : files) {
      if (is_input_script(f)) continue;
      // Given a/door.json and b/door.json, the second insert fails and the command ends before the
      // output folder is made. Input scripts are skipped, as they are not written.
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
  Baker baker(registry, out, err);
  for (const std::string& file : files) {
    if (is_input_script(file)) {
      out << file << ": an input script, nothing to bake\n";
      continue;
    }
    // All files are planned before run() starts, so a clash found at the last one still leaves
    // every scene unwritten.
    if (!baker.plan(file, out_dir)) return 2;
  }
  return baker.run();
}

}  // namespace p2d::app
