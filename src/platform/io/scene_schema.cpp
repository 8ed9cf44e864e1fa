/*
 * Turns the registry's component types and the loader's field lists into one JSON Schema text.
 * Each type with a create function becomes a definition of its own, and a general component
 * definition picks among them by the value of "type". Default values are read from fresh
 * components and a fresh object on one scratch scene, which lives as long as the building. The
 * definitions refer to each other by name through "$ref", so they can nest and be filled in any
 * order before the root schema takes them in.
 */
#include "platform/io/scene_schema.h"

#include "platform/io/scene_file.h"
#include "platform/io/scene_keys.h"
#include "platform/io/value_codecs.h"
#include "platform/physics/surface_material.h"
#include "platform/scene/registry.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace p2d {

using ojson = nlohmann::ordered_json;

namespace {

// One component type: its fields with their defaults, nothing else allowed.
ojson component_schema(const TypeInfo& t, const Registry& registry, Scene& scratch) {
  const WriteContext cx{registry};
  const Component* defaults = scratch.create_object("defaults").add_component(t.name);
  ojson props = ojson::object();
  props["type"] = {{"const", t.name}};
  props["enabled"] = {{"type", "boolean"},
                      {"default", true},
                      {"description", "false: the component is added disabled"}};
  props["transient"] = {{"type", "boolean"},
                        {"default", false},
                        {"description",
                         "true: made while the scene played (run --save-at); loading leaves it "
                         "out"}};
  // Merged after the three fixed keys, so those come first in the output; a field with the same
  // name as one of them would replace its entry.
  props.update(fields_schema(registry.all_fields(t), defaults, cx));
  // "additionalProperties" sees only the "properties" beside it, so type, enabled and transient
  // have to be in props too, or every component that uses them would be refused.
  ojson c = {{"type", "object"},
             {"title", t.name},
             {"properties", props},
             {"required", {"type"}},
             {"additionalProperties", false}};
  if (!t.summary.empty()) c["description"] = t.summary;
  return c;
}

}  // namespace

std::string scene_schema(const Registry& registry) {
  std::vector<const TypeInfo*> types;
  for (const auto& t : registry.types()) {
    // A type without a create function cannot be added to the scratch object, so it gets no
    // definition and its name is missing from the enum.
    if (t->create) types.push_back(t.get());
  }
  // Sorted by name so that the text does not depend on the order of registration.
  std::sort(types.begin(), types.end(),
            [](const TypeInfo* a, const TypeInfo* b) { return a->name < b->name; });

  Scene scratch(SceneSettings{}, &registry);
  scratch.begin_loading();
  ojson defs = ojson::object();
  ojson names = ojson::array();
  // The branch of each type is taken when "type" names it; a validator then reports errors of
  // that branch only (a bad field by name), not "valid under none of the types".
  ojson branches = ojson::array();
  for (const TypeInfo* t : types) {
    names.push_back(t->name);
    defs["component." + t->name] = component_schema(*t, registry, scratch);
    // "required" in the "if" matters: "properties" alone also holds for a component with no
    // "type", which would then take every branch at once and report the errors of all of them.
    branches.push_back(
        {{"if", {{"properties", {{"type", {{"const", t->name}}}}}, {"required", {"type"}}}},
         {"then", {{"$ref", "#/$defs/component." + t->name}}}});
  }
  // The enum refuses an unknown type, which matches no branch and would otherwise pass. Extra keys
  // are left to the branches, since forbidding them here would refuse every field but "type".
  defs["component"] = {{"type", "object"},
                       {"required", {"type"}},
                       {"properties",
                        {{"type", {{"enum", names}, {"description", "the component's type"}}}}},
                       {"allOf", branches}};

  const WriteContext cx{registry};
  const SceneSettings default_settings;
  const SurfaceMaterial default_material;
  // A fresh object gives the defaults of an object's keys.
  ojson object_props =
      fields_schema(field_pointers(object_fields().fields()), &scratch.create_object("object"), cx);
  // Refuses an empty name and one like "bowl/rim", since a slash separates the names in an
  // object's path.
  object_props["name"]["pattern"] = "^[^/]+$";  // as the name's own check
  for (const StructuralKey& k : object_structural_keys()) {
    const std::string name = k.name;
    if (name == "components") {
      object_props[name] = {{"type", "array"}, {"items", {{"$ref", "#/$defs/component"}}}};
    } else if (name == "children") {
      // Refers to the definition this entry becomes part of, so children nest to any depth.
      object_props[name] = {{"type", "array"}, {"items", {{"$ref", "#/$defs/object"}}}};
    } else if (name == "template") {
      object_props[name] = {{"type", "string"}, {"minLength", 1}};
    } else {
      // Every other structural key is taken as a flag that is off by default; a new key of another
      // shape needs its own branch above.
      object_props[name] = {{"type", "boolean"}, {"default", false}};
    }
    // Set after the branches, because each of them assigns the whole entry and would drop a
    // description set earlier.
    object_props[name]["description"] = k.description;
  }
  defs["object"] = {{"type", "object"}, {"additionalProperties", false}, {"properties", object_props}};
  defs["listener"] = {
      {"type", "object"},
      {"required", {"object", "component", "operation"}},
      {"additionalProperties", false},
      {"properties",
       {{"object", {{"type", "string"}, {"description", "path of the object to call"}}},
        {"component", {{"type", "string"}, {"description", "the component type to call"}}},
        {"operation", {{"type", "string"}, {"description", "a public operation of that type"}}},
        {"argument", {{"description", "the operation's argument, when it takes one"}}}}}};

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
           fields_schema(field_pointers(settings_fields().fields()), &default_settings, cx)}}},
        {"materials",
         {{"type", "object"},
          {"description", "physics materials by name, for colliders' \"material\""},
          {"additionalProperties",
           {{"type", "object"},
            {"additionalProperties", false},
            {"properties",
             fields_schema(field_pointers(material_fields().fields()), &default_material, cx)}}}}},
        {"outside",
         {{"type", "array"},
          {"items", {{"type", "string"}, {"minLength", 1}}},
          {"description",
           "a template's list of the objects of the scenes that copy it which it names (paths "
           "from their root); opened alone, the template gets a placeholder for each"}}},
        {"objects", {{"type", "array"}, {"items", {{"$ref", "#/$defs/object"}}}}}}},
      {"$defs", defs}};
  return schema.dump(2) + "\n";
}

}  // namespace p2d
