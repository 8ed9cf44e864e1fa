#include "app/tools.h"

#include "app/input_script.h"
#include "platform/io/scene_file.h"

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

std::string type_text(const FieldType& t, const Registry& reg) {
  switch (t.kind) {
    case FieldKind::Enum: {
      std::string s = "one of";
      for (std::size_t i = 0; i < t.enum_names.size(); ++i) {
        s += (i ? ", " : " ") + t.enum_names[i];
      }
      return s;
    }
    case FieldKind::ComponentRef: {
      const std::string n = t.component_type ? reg.name_of(*t.component_type) : "";
      return (n.empty() ? std::string("component") : n) + " reference (object path)";
    }
    case FieldKind::ObjectRef:
      return "object reference (path)";
    case FieldKind::Hook:
      return (t.hook_name.empty() ? std::string("EventHook") : t.hook_name) + " (listeners)";
    case FieldKind::List:
      return "list of " + (t.element ? type_text(*t.element, reg) : "values");
    default:
      return to_string(t.kind);
  }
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
  for (const FieldInfo* f : fields) {
    if (f->blank_line_before) out << "\n";
    if (f->gap_before > 0) out << "    (gap of " << f->gap_before << ")\n";
    if (!f->header.empty()) out << "    [" << f->header << "]\n";
    out << "    " << f->name;
    if (!f->stored) {
      out << "  working state" << (f->description.empty() ? "" : ": " + f->description) << "\n";
      continue;
    }
    out << "  " << type_text(f->type, reg);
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
    out << "    " << o.name << "(" << (o.argument ? type_text(*o.argument, reg) : "") << ")\n";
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

namespace {

ojson number_array(int n, const char* description) {
  return {{"type", "array"},
          {"items", {{"type", "number"}}},
          {"minItems", n},
          {"maxItems", n},
          {"description", description}};
}

ojson layer_schema() {
  return {{"oneOf",
           {{{"type", "integer"}, {"minimum", 0}, {"maximum", 31}},
            {{"type", "string"}, {"description", "a layer name from settings.layers"}}}}};
}

ojson field_schema(const FieldType& t, const Registry& reg) {
  switch (t.kind) {
    case FieldKind::Bool:
      return {{"type", "boolean"}};
    case FieldKind::Int:
      return {{"type", "integer"}};
    case FieldKind::Float:
      return {{"oneOf", {{{"type", "number"}}, {{"enum", {"Infinity", "-Infinity"}}}}}};
    case FieldKind::String:
      return {{"type", "string"}};
    case FieldKind::Vec2:
      return number_array(2, "[x, y]");
    case FieldKind::Vec3:
      return {{"type", "array"},
              {"items", {{"type", "number"}}},
              {"minItems", 2},
              {"maxItems", 3},
              {"description", "[x, y, z] or [x, y]"}};
    case FieldKind::Color:
      return {{"oneOf",
               {{{"type", "array"},
                 {"items", {{"type", "number"}, {"minimum", 0}, {"maximum", 1}}},
                 {"minItems", 3},
                 {"maxItems", 4}},
                {{"type", "string"}, {"pattern", "^#([0-9a-fA-F]{6}|[0-9a-fA-F]{8})$"}}}},
              {"description", "[r, g, b, a] from 0 to 1, or \"#rrggbb(aa)\""}};
    case FieldKind::Rect:
      return number_array(4, "[x, y, width, height]");
    case FieldKind::Quat:
      return number_array(4, "[x, y, z, w]");
    case FieldKind::LayerMask:
      return {{"oneOf",
               {{{"type", "integer"}, {"minimum", 0}, {"maximum", 4294967295ll}},
                {{"type", "array"}, {"items", layer_schema()}}}},
              {"description", "bit n for layer n, or a list of layer numbers and names"}};
    case FieldKind::Enum: {
      ojson names = ojson::array();
      for (const auto& n : t.enum_names) names.push_back(n);
      return {{"oneOf",
               {{{"enum", names}},
                {{"type", "integer"},
                 {"minimum", 0},
                 {"maximum", std::max<long>(0, static_cast<long>(t.enum_names.size()) - 1)}}}}};
    }
    case FieldKind::ObjectRef:
      return {{"type", {"string", "null"}}, {"description", "path of an object from the root"}};
    case FieldKind::ComponentRef: {
      const std::string n = t.component_type ? reg.name_of(*t.component_type) : "component";
      return {{"type", {"string", "null"}},
              {"description", "path of an object that carries a " + n}};
    }
    case FieldKind::MaterialRef:
      return {{"type", {"string", "null"}}, {"description", "a name from \"materials\""}};
    case FieldKind::Hook:
      return {{"type", "array"}, {"items", {{"$ref", "#/$defs/listener"}}}};
    case FieldKind::List:
      return {{"type", "array"},
              {"items", t.element ? field_schema(*t.element, reg) : ojson::object()}};
    default:
      return ojson::object();
  }
}

}  // namespace

std::string scene_schema(const Registry& registry) {
  ojson components = ojson::array();
  std::vector<const TypeInfo*> types;
  for (const auto& t : registry.types()) {
    if (t->create) types.push_back(t.get());
  }
  std::sort(types.begin(), types.end(),
            [](const TypeInfo* a, const TypeInfo* b) { return a->name < b->name; });
  for (const TypeInfo* t : types) {
    const ojson defaults = type_defaults(registry, *t);
    ojson props = ojson::object();
    props["type"] = {{"const", t->name}};
    props["enabled"] = {{"type", "boolean"}, {"default", true}};
    for (const FieldInfo* f : registry.all_fields(*t)) {
      if (!f->stored || !f->set) continue;
      ojson p = field_schema(f->type, registry);
      std::string description = f->tooltip;
      if (!f->header.empty()) description = "[" + f->header + "] " + description;
      if (!description.empty()) p["description"] = description;
      if (defaults.contains(f->name)) p["default"] = defaults[f->name];
      if (f->min_allowed) p["minimum"] = *f->min_allowed;
      if (f->max_allowed) p["maximum"] = *f->max_allowed;
      if (f->range) {
        p["x-editor-range"] = {f->range->min, f->range->max};
      }
      props[f->name] = p;
    }
    ojson c = {{"type", "object"},
               {"title", t->name},
               {"properties", props},
               {"required", {"type"}},
               {"additionalProperties", false}};
    if (!t->summary.empty()) c["description"] = t->summary;
    components.push_back(c);
  }

  ojson object_props = {
      {"name", {{"type", "string"}, {"pattern", "^[^/]+$"}}},
      {"tag", {{"type", "string"}, {"default", "Untagged"}}},
      {"layer", layer_schema()},
      {"active", {{"type", "boolean"}, {"default", true}}},
      {"position", field_schema(FieldType{FieldKind::Vec3}, registry)},
      {"rotation",
       {{"oneOf", {{{"type", "number"}}, number_array(3, "Euler degrees [x, y, z]")}},
        {"description", "degrees about z, or Euler degrees [x, y, z]"}}},
      {"scale",
       {{"oneOf", {{{"type", "number"}}, field_schema(FieldType{FieldKind::Vec3}, registry)}}}},
      {"components", {{"type", "array"}, {"items", {{"$ref", "#/$defs/component"}}}}},
      {"children", {{"type", "array"}, {"items", {{"$ref", "#/$defs/object"}}}}}};

  ojson schema = {
      {"$schema", "https://json-schema.org/draft/2020-12/schema"},
      {"title", "puzzle2d scene"},
      {"type", "object"},
      {"required", {"format", "version"}},
      {"additionalProperties", false},
      {"properties",
       {{"format", {{"const", kSceneFormat}}},
        {"version", {{"const", kSceneVersion}}},
        {"settings",
         {{"type", "object"},
          {"additionalProperties", false},
          {"properties",
           {{"gravity", number_array(2, "world units per second squared")},
            {"fixed_step",
             {{"type", "number"}, {"minimum", 0.001}, {"maximum", 1}, {"default", 0.02}}},
            {"max_steps_per_frame",
             {{"type", "integer"}, {"minimum", 1}, {"maximum", 100}, {"default", 8}}},
            {"layers",
             {{"type", "object"},
              {"propertyNames", {{"pattern", "^([0-9]|[12][0-9]|3[01])$"}}},
              {"additionalProperties", {{"type", "string"}}}}},
            {"sorting_layers", {{"type", "array"}, {"items", {{"type", "string"}}}}},
            {"screen_size",
             {{"type", "array"},
              {"items", {{"type", "integer"}, {"minimum", 1}, {"maximum", 16384}}},
              {"minItems", 2},
              {"maxItems", 2}}},
            {"background", field_schema(FieldType{FieldKind::Color}, registry)},
            {"seed", {{"type", "integer"}, {"minimum", 0}}}}}}},
        {"materials",
         {{"type", "object"},
          {"additionalProperties",
           {{"type", "object"},
            {"additionalProperties", false},
            {"properties",
             {{"friction", {{"type", "number"}, {"minimum", 0}, {"default", 0.4}}},
              {"bounciness",
               {{"type", "number"}, {"minimum", 0}, {"maximum", 1}, {"default", 0}}}}}}}}},
        {"objects", {{"type", "array"}, {"items", {{"$ref", "#/$defs/object"}}}}}}},
      {"$defs",
       {{"object",
         {{"type", "object"}, {"additionalProperties", false}, {"properties", object_props}}},
        {"component", {{"oneOf", components}}},
        {"listener",
         {{"type", "object"},
          {"required", {"object", "component", "operation"}},
          {"additionalProperties", false},
          {"properties",
           {{"object", {{"type", "string"}}},
            {"component", {{"type", "string"}}},
            {"operation", {{"type", "string"}}},
            {"argument", ojson::object()}}}}}}}};
  return schema.dump(2) + "\n";
}

}  // namespace p2d::app
