/*
 * Reads the top-level parts that scenes and templates share, and opens template files.
 * template_key turns a reference into a normalised key; open_template takes the text for that key
 * from memory or from disk, scans it for positions, parses it and runs the shared header, settings
 * and materials readers over it before it picks out the one root object. It gathers problems in
 * the result's error list, and a result can serve for copies only while its object pointer is set.
 */
#include "platform/io/template_files.h"

#include "platform/core/text_file.h"
#include "platform/io/json_text.h"
#include "platform/io/scene_keys.h"
#include "platform/io/value_codecs.h"
#include "platform/physics/surface_material.h"
#include "platform/scene/scene.h"

#include <algorithm>
#include <filesystem>

namespace p2d {

using nlohmann::json;

// [SECTION] The parts of a scene file that scenes and templates read alike

void read_scene_header(ReadContext& cx, const json& root) {
  static const std::vector<std::string> kTop = {"format",    "version", "settings",
                                                "materials", "outside", "objects"};
  for (const auto& [k, v] : root.items()) {
    if (std::find(kTop.begin(), kTop.end(), k) == kTop.end()) {
      cx.error("/" + JsonPositions::escape(k),
               "unknown key " + in_quotes(k) + did_you_mean(k, kTop), true);
    }
  }
  // The contains test has to come first: operator[] on a const json object with a missing key is
  // undefined behaviour. The error points at the key when there is one and at the whole file when
  // there is none.
  if (!root.contains("format") || root["format"] != kSceneFormat) {
    cx.error(root.contains("format") ? "/format" : "",
             std::string("expected \"format\": \"") + kSceneFormat + "\"");
  }
  if (!root.contains("version") || !root["version"].is_number_integer()) {
    cx.error(root.contains("version") ? "/version" : "",
             "expected \"version\": " + std::to_string(kSceneVersion));
  } else if (root["version"] != kSceneVersion) {
    cx.error("/version", "version " + root["version"].dump() + " is not supported; this " +
                             "puzzle2d reads version " + std::to_string(kSceneVersion));
  }
}

void read_scene_settings(ReadContext& cx, const json& root, SceneSettings& settings) {
  if (!root.contains("settings")) return;
  const json& s = root["settings"];
  if (s.is_object()) {
    read_fields(cx, s, "/settings", field_pointers(settings_fields().fields()), settings, {},
                {"unknown setting ", "", ""});
  } else {
    cx.error("/settings", std::string("expected an object, found ") + json_type_name(s));
  }
}

void read_scene_materials(ReadContext& cx, const json& root,
                          std::vector<std::shared_ptr<SurfaceMaterial>>& materials) {
  if (!root.contains("materials")) return;
  const json& m = root["materials"];
  if (!m.is_object()) {
    cx.error("/materials", "expected an object of materials by name");
    return;
  }
  // An entry that is not an object is reported and passed over, so one bad material does not hide
  // errors in the next. A material whose fields had errors is still added; the errors in cx are
  // what tell the caller.
  for (const auto& [name, v] : m.items()) {
    const std::string p = "/materials/" + JsonPositions::escape(name);
    if (!v.is_object()) {
      cx.error(p, "expected {\"friction\": ..., \"bounciness\": ...}");
      continue;
    }
    auto mat = std::make_shared<SurfaceMaterial>();
    mat->name = name;
    read_fields(cx, v, p, field_pointers(material_fields().fields()), *mat, {},
                {"unknown material key ", "", ""});
    materials.push_back(std::move(mat));
  }
}

// [SECTION] Templates

bool template_key(const std::string& from_folder, const std::string& ref, std::string& key,
                  std::string& error) {
  namespace fs = std::filesystem;
  if (ref.empty()) {
    error = "the template path is empty";
    return false;
  }
  const fs::path rel(ref);
  // has_root_name catches a Windows path such as C:box.json, which names a drive yet does not
  // count as absolute.
  if (rel.is_absolute() || rel.has_root_name()) {
    error = "template " + in_quotes(ref) + " must be a path relative to the file that names it";
    return false;
  }
  const fs::path normal = (fs::path(from_folder) / rel).lexically_normal();
  if (normal.empty() || *normal.begin() == ".." || normal == ".") {
    error = "template " + in_quotes(ref) + " leaves the scene's folder";
    return false;
  }
  key = normal.generic_string();
  return true;
}

std::unique_ptr<TemplateFile> open_template(const std::string& key, const TemplateTexts& from,
                                            const Registry& registry) {
  namespace fs = std::filesystem;
  auto t = std::make_unique<TemplateFile>();
  t->key = key;
  t->folder = fs::path(key).parent_path().generic_string();
  t->file_name = from.folder.empty() || from.folder == "."
                     ? key
                     : (fs::path(from.folder) / key).generic_string();
  // Moves t out, so a caller must return the result at once and not touch t again. Line and column
  // are 0 because the error has no place in the text.
  auto whole_file = [&](std::string message) {
    t->unread = true;
    t->errors.push_back({t->file_name, 0, 0, "", std::move(message)});
    return std::move(t);
  };
  // The value-initialised iterator only gives the expression its type when there is no map; the
  // null test on the next line keeps it from being compared.
  const auto given = from.texts ? from.texts->find(key) : decltype(from.texts->end()){};
  if (from.texts != nullptr && given != from.texts->end()) {
    t->text = given->second;
  } else if (!from.files) {
    return whole_file("cannot read the template: no such file");
  } else {
    fs::path full;
    std::string why;
    // Inside the scene's folder tree, also through links, as images are.
    if (!resolve_asset_path(from.folder.empty() ? "." : from.folder, key, full, why, "template")) {
      return whole_file(why);
    }
    if (!read_text_file(full, t->text, why)) return whole_file("cannot read the template: " + why);
  }
  t->positions.scan(t->text);
  if (!parse_json_text(t->text, t->file_name, t->positions, t->document, t->errors)) return t;
  // A parsed json object holds a key once, so repeated keys can only be found by the scan of the
  // raw text.
  for (const auto& d : t->positions.duplicates()) {
    const std::string k = d.pointer.substr(d.pointer.rfind('/') + 1);
    t->errors.push_back({t->file_name, d.position.line, d.position.column, d.pointer,
                         "duplicate key " + in_quotes(k) + " (a key may appear once)"});
  }
  ReadContext cx(t->file_name, t->positions);
  cx.registry = &registry;
  try {
    const json& root = t->document;
    if (!root.is_object()) {
      cx.error("", std::string("a template is a scene file, a JSON object; found ") +
                       json_type_name(root));
    } else {
      read_scene_header(cx, root);
      // The template's settings serve when it is opened alone; a copy lives by the scene's.
      SceneSettings unused;
      read_scene_settings(cx, root, unused);
      read_scene_materials(cx, root, t->materials);
      const json* objects = root.contains("objects") ? &root["objects"] : nullptr;
      if (objects == nullptr || !objects->is_array() || objects->size() != 1 ||
          !(*objects)[0].is_object()) {
        cx.error(objects ? "/objects" : "",
                 "a template holds exactly one object in \"objects\", the one its copies are "
                 "made of" +
                     (objects && objects->is_array()
                          ? std::string("; this one has ") + std::to_string(objects->size())
                          : std::string()));
      } else {
        // Points into t->document, so it lives as long as the TemplateFile and only while the
        // document is left unchanged.
        t->object = &(*objects)[0];
        const json* name = t->object->contains("name") ? &(*t->object)["name"] : nullptr;
        t->root_name = name && name->is_string() ? name->get<std::string>() : "object";
      }
    }
  } catch (const ErrorLimitReached&) {
  }
  // Reached after ErrorLimitReached too, so the errors gathered up to the limit are kept.
  t->errors.insert(t->errors.end(), cx.errors.begin(), cx.errors.end());
  // One error anywhere, even a repeated key in the settings, withdraws the object. root_name and
  // materials may still be filled then.
  if (!t->errors.empty()) t->object = nullptr;
  return t;
}

}  // namespace p2d
