#include "app/tools.h"

#include "app/input_script.h"
#include "platform/io/scene_file.h"
#include "platform/io/value_codecs.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <ostream>

namespace p2d::app {

using ojson = nlohmann::ordered_json;

namespace {

// Whether the file says it is an input script: a first "format" of "puzzle2d-input". Anything
// else (a scene, a broken file) is checked as a scene, which reports what is wrong with it.
bool is_input_script(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  return j.is_object() && j.contains("format") && j["format"] == "puzzle2d-input";
}

}  // namespace

int validate_scenes(const std::vector<std::string>& files, const Registry& registry,
                    std::ostream& out, std::ostream& err) {
  int status = 0;
  for (const std::string& file : files) {
    if (is_input_script(file)) {
      // The demo folder holds both kinds: `validate scenes/*.json` checks them all.
      InputScript script;
      std::vector<SceneFileError> errors;
      if (load_input_script(file, script, errors)) {
        out << file << ": ok (input script)\n";
      } else {
        for (const auto& e : errors) err << e.to_string() << "\n";
        status = 2;
      }
      continue;
    }
    SceneLoad r = load_scene(file, registry, SceneLoadOptions{false});
    if (!r) {
      for (const auto& e : r.errors) err << e.to_string() << "\n";
      status = 2;
      continue;
    }
    r.scene->validate_all();
    int problems = 0;
    for (const LogEntry& e : r.scene->log().entries()) {
      if (e.level == LogLevel::Info) continue;
      ++problems;
      err << file << ": " << (e.context.empty() ? "/" : e.context) << ": " << to_string(e.level)
          << ": " << e.text << "\n";
    }
    if (problems > 0) {
      status = std::max(status, 1);
    } else {
      out << file << ": ok\n";
    }
  }
  return status;
}

namespace {

void describe(const TypeInfo& t, const Registry& reg, std::ostream& out) {
  out << t.name;
  if (!t.menu_path.empty()) out << "  (menu: " << t.menu_path << ")";
  if (t.is_abstract) out << "  (a kind, not added itself)";
  out << "\n";
  if (!t.summary.empty()) out << "  " << t.summary << "\n";
  if (!t.base_name.empty()) out << "  kind of: " << t.base_name << "\n";
  if (!t.required.empty()) {
    out << "  adds with it:";
    for (const auto& r : t.required) out << " " << r;
    out << "\n";
  }
  if (t.runs_in_editor) out << "  runs in the editor too\n";
  const ojson defaults = type_defaults(reg, t);
  const auto fields = reg.all_fields(t);
  if (!fields.empty()) out << "  fields:\n";
  for (const FieldInfo* f : fields) {
    if (f->blank_line_before) out << "\n";
    if (f->gap_before > 0) out << "    (gap of " << f->gap_before << ")\n";
    if (!f->header.empty()) out << "    [" << f->header << "]\n";
    out << "    " << f->name;
    if (!f->stored) {
      out << "  working state" << (f->description.empty() ? "" : ": " + f->description) << "\n";
      continue;
    }
    out << "  " << codec_of(f->type.kind).text(f->type, reg);
    if (defaults.contains(f->name)) out << "  default " << defaults[f->name].dump();
    if (f->range) {
      out << "  editor " << (f->range->slider ? "slider " : "range ") << f->range->min << " to "
          << f->range->max;
    }
    if (f->min_allowed || f->max_allowed) {
      out << "  allowed ";
      if (f->min_allowed) out << *f->min_allowed;
      out << " to ";
      if (f->max_allowed) out << *f->max_allowed;
    }
    if (f->hidden) out << "  hidden";
    out << "\n";
    if (!f->tooltip.empty()) out << "      \"" << f->tooltip << "\"\n";
  }
  bool any_op = false;
  for (const OperationInfo& o : t.operations) {
    if (!o.is_public) continue;
    if (!any_op) out << "  operations:\n";
    any_op = true;
    out << "    " << o.name << "(" << (o.argument ? codec_of(o.argument->kind).text(*o.argument, reg) : "") << ")\n";
  }
}

}  // namespace

int describe_components(const std::string& type, const Registry& registry, std::ostream& out,
                        std::ostream& err) {
  if (!type.empty()) {
    const TypeInfo* t = registry.find(type);
    if (t == nullptr) {
      err << "puzzle2d: no component type '" << type << "'";
      const std::string near = registry.nearest_name(type);
      if (!near.empty()) err << " (did you mean '" << near << "'?)";
      err << "\n";
      return 2;
    }
    describe(*t, registry, out);
    return 0;
  }
  std::vector<const TypeInfo*> types;
  for (const auto& t : registry.types()) types.push_back(t.get());
  std::sort(types.begin(), types.end(),
            [](const TypeInfo* a, const TypeInfo* b) { return a->name < b->name; });
  for (const TypeInfo* t : types) {
    describe(*t, registry, out);
    out << "\n";
  }
  return 0;
}

}  // namespace p2d::app
