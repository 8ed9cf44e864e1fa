#include "app/tools.h"

#include "loop/input_script.h"

#include "platform/core/text.h"
#include "platform/core/text_file.h"
#include "platform/io/scene_file.h"
#include "platform/io/scene_keys.h"
#include "platform/io/state_codecs.h"
#include "platform/io/value_codecs.h"
#include "platform/scene/scene.h"
#include "platform/state/action_type.h"
#include "platform/state/state_data.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <ostream>
#include <unistd.h>

namespace p2d::app {

using ojson = nlohmann::ordered_json;

namespace {

namespace fs = std::filesystem;

// Whether the text says it is an input script: a top-level "format" of "puzzle2d-input".
// Anything else (a scene, a broken file) is checked as a scene, which reports what is wrong.
bool is_input_script(const std::string& text) {
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  return j.is_object() && j.contains("format") && j["format"] == "puzzle2d-input";
}

// 0 clean, 1 problems found by the editor checks, 2 the file does not load.
int validate_file(const std::string& file, const Registry& registry, std::ostream& out,
                  std::ostream& err) {
  std::string text, why;
  if (!read_text_file(file, text, why)) {
    err << file << ": cannot read the file: " << why << "\n";
    return 2;
  }
  std::vector<SceneFileError> errors;
  if (is_input_script(text)) {
    // The demo folder holds both kinds: `validate scenes` checks them all.
    InputScript script;
    if (!parse_input_script(text, file, script, errors)) {
      for (const auto& e : errors) err << e.to_string() << "\n";
      return 2;
    }
    out << file << ": ok (input script)\n";
    return 0;
  }
  // Image paths in the scene are relative to its folder, as load_scene reads them.
  const fs::path parent = fs::path(file).parent_path();
  const std::string folder = parent.empty() ? std::string(".") : parent.string();
  const int problems = report_scene_problems(text, file, folder, registry, err);
  if (problems < 0) return 2;
  if (problems > 0) return 1;
  out << file << ": ok\n";
  return 0;
}

// The .json files under `folder`, every level down, in name order. Links to folders are not
// followed, so that a link back up cannot loop.
bool json_files_in(const fs::path& folder, std::vector<std::string>& files, std::ostream& err) {
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    if (it->path().extension() == ".json" && it->is_regular_file(type_ec)) {
      files.push_back(it->path().string());
    }
  }
  if (ec) {
    err << folder.string() << ": cannot read the folder: " << ec.message() << "\n";
    return false;
  }
  std::sort(files.begin(), files.end());
  return true;
}

}  // namespace

int report_scene_problems(const std::string& text, const std::string& file,
                          const std::string& folder, const Registry& registry, std::ostream& err) {
  SceneLoadOptions editing{false};
  // A file cannot copy itself as a template.
  editing.own_template_key = fs::path(file).filename().string();
  SceneLoad r = load_scene_text(text, file, folder, registry, editing);
  if (!r) {
    for (const auto& e : r.errors) err << e.to_string() << "\n";
    return -1;
  }
  r.scene->validate_all();
  int problems = 0;
  // Markup in log texts (<b>, <color=...>) shows as terminal styles on a terminal.
  const bool styled = &err == &std::cerr && isatty(STDERR_FILENO);
  for (const LogEntry& e : r.scene->log().entries()) {
    if (e.level == LogLevel::Info) continue;
    ++problems;
    // A problem with a place in the file (a state action's check) is shown at that place.
    if (!e.source.empty()) {
      err << e.source;
    } else {
      err << file << ": " << (e.context.empty() ? "/" : e.context);
    }
    err << ": " << to_string(e.level) << ": " << terminal_text(e.text, styled) << "\n";
  }
  return problems;
}

int validate_scenes(const std::vector<std::string>& args, const Registry& registry,
                    std::ostream& out, std::ostream& err) {
  int status = 0;
  for (const std::string& arg : args) {
    std::error_code ec;
    if (!fs::is_directory(arg, ec)) {
      status = std::max(status, validate_file(arg, registry, out, err));
      continue;
    }
    std::vector<std::string> files;
    if (!json_files_in(arg, files, err)) {
      status = 2;
      continue;
    }
    if (files.empty()) {
      err << arg << ": no scene files (.json) in the folder\n";
      status = 2;
    }
    for (const std::string& file : files) {
      status = std::max(status, validate_file(file, registry, out, err));
    }
  }
  return status;
}

namespace {

// A curve held by a value (a curve, or an input's literal curve), for its sketch.
const Curve* curve_in(const FieldValue& v) {
  if (const Curve* c = v.get_if<Curve>()) return c;
  const auto* p = v.get_if<std::shared_ptr<const StructuredValue>>();
  const auto* ref = p && *p ? dynamic_cast<const VarRefData*>(p->get()) : nullptr;
  return ref ? ref->literal.get_if<Curve>() : nullptr;
}

// The fields (or inputs) of a type with their kinds, defaults, ranges and tooltips; a default
// that is a curve is drawn under it.
template <class Target>
void describe_fields(const std::vector<const FieldOf<Target>*>& fields, const ojson& defaults,
                     const Target* fresh, const Registry& reg, std::ostream& out) {
  for (const FieldOf<Target>* f : fields) {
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
    if (f->finite) out << "  finite";
    if (f->hidden) out << "  hidden";
    out << "\n";
    // What the field does (the schema's description), then the editor's tooltip as designed.
    if (!f->description.empty()) out << "      " << f->description << "\n";
    if (!f->tooltip.empty()) out << "      \"" << f->tooltip << "\"\n";
    if (fresh != nullptr && f->get) {
      const FieldValue v = f->get(*fresh);
      if (const Curve* c = curve_in(v); c != nullptr && !c->empty()) {
        for (const std::string& row : sketch_curve(*c)) out << "      " << row << "\n";
      }
    }
  }
}

void describe_action(const ActionTypeInfo& t, const Registry& reg, std::ostream& out) {
  out << t.name << "  (state action";
  if (!t.menu_path.empty()) out << "; menu: " << t.menu_path;
  out << ")\n";
  if (!t.summary.empty()) out << "  " << t.summary << "\n";
  const auto fresh = t.create_reset();
  if (!t.inputs.empty()) out << "  inputs:\n";
  describe_fields(field_pointers(t.inputs), action_defaults(reg, t), fresh.get(), reg, out);
}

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
  describe_fields(fields, defaults, static_cast<const Component*>(nullptr), reg, out);
  bool any_op = false;
  for (const OperationInfo& o : t.operations) {
    if (!o.is_public) continue;
    if (!any_op) out << "  operations:\n";
    any_op = true;
    out << "    " << o.name << "("
        << (o.argument ? codec_of(o.argument->kind).text(*o.argument, reg) : "") << ")\n";
  }
}

}  // namespace

int describe_components(const std::string& type, const Registry& registry, std::ostream& out,
                        std::ostream& err) {
  if (!type.empty()) {
    if (const TypeInfo* t = registry.find(type)) {
      describe(*t, registry, out);
      return 0;
    }
    if (const ActionTypeInfo* a = registry.find_action(type)) {
      describe_action(*a, registry, out);
      return 0;
    }
    std::vector<std::string> names;
    for (const auto& t : registry.types()) names.push_back(t->name);
    for (const auto& a : registry.action_types()) names.push_back(a->name);
    err << "puzzle2d: no component type or state action '" << type << "'"
        << did_you_mean(type, names) << "\n";
    return 2;
  }
  // The keys of every object first: a scene file's objects hold them beside their components.
  out << "Scene objects (every entry of \"objects\" and \"children\")\n  keys:\n";
  Scene scratch(SceneSettings{}, &registry);
  scratch.begin_loading();
  const SceneObject& blank = scratch.create_object("object");
  ojson object_defaults = ojson::object();
  write_fields(field_pointers(object_fields().fields()), blank,
               static_cast<const SceneObject*>(nullptr), WriteContext{registry}, object_defaults);
  describe_fields(field_pointers(object_fields().fields()), object_defaults, &blank, registry, out);
  for (const StructuralKey& k : object_structural_keys()) {
    out << "    " << k.name << "\n      " << k.description << "\n";
  }
  out << "\n";
  std::vector<const TypeInfo*> types;
  for (const auto& t : registry.types()) types.push_back(t.get());
  std::sort(types.begin(), types.end(),
            [](const TypeInfo* a, const TypeInfo* b) { return a->name < b->name; });
  for (const TypeInfo* t : types) {
    describe(*t, registry, out);
    out << "\n";
  }
  std::vector<const ActionTypeInfo*> actions;
  for (const auto& a : registry.action_types()) actions.push_back(a.get());
  std::sort(actions.begin(), actions.end(),
            [](const ActionTypeInfo* a, const ActionTypeInfo* b) { return a->name < b->name; });
  if (!actions.empty()) out << "State actions (the actions of StateMachine states):\n\n";
  for (const ActionTypeInfo* a : actions) {
    describe_action(*a, registry, out);
    out << "\n";
  }
  return 0;
}

}  // namespace p2d::app
