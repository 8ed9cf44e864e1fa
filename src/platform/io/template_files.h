// Template files: a scene file whose one root object (with its children, components and
// machines) is what its copies are made of. An object of another scene names it with
// "template": PATH, relative to the naming file's folder and inside the scene's folder tree, as
// assets are. This part opens and checks the files; the loader makes the copies and the writer
// saves them (docs/scene-format.md, "Templates").
#pragma once

#include "platform/io/json_positions.h"
#include "platform/io/read_context.h"
#include "platform/io/scene_file.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace p2d {

struct SurfaceMaterial;

// Templates name templates at most this many levels deep: a copy of a copy of ... of a copy.
inline constexpr int kMaxTemplateDepth = 16;
// A scene's copies make at most this many objects and components in all, and read at most this
// much template text in all (each copy counts its template's whole text): a few kilobytes of
// templates that copy each other twelve times over would otherwise ask for a world of objects.
inline constexpr std::size_t kMaxTemplateItems = 100000;
inline constexpr std::size_t kMaxTemplateBytes = std::size_t{64} << 20;

// Where template texts come from, by their path relative to the scene's folder.
struct TemplateTexts {
  const std::map<std::string, std::string>* texts = nullptr;  // taken first; may be nullptr
  bool files = true;                                          // then the files under `folder`
  std::string folder;                                         // the scene's folder
};

struct TemplateFile {
  std::string key;        // the path relative to the scene's folder, normalised
  std::string folder;     // the folder of `key` ("" for the scene's own folder)
  std::string file_name;  // as errors name it: the scene's folder joined with `key`
  std::string text;
  JsonPositions positions;
  nlohmann::json document;
  // The root object its copies are made of, and the name it has there; nullptr when the file
  // has errors.
  const nlohmann::json* object = nullptr;
  std::string root_name;
  // The materials it defines; a scene takes those it does not define itself.
  std::vector<std::shared_ptr<SurfaceMaterial>> materials;
  // What is wrong with the file as a template, each at its own place in it.
  std::vector<SceneFileError> errors;
  // The file could not be read at all (missing, unreadable, outside the folder).
  bool unread = false;
};

// [SECTION] The parts of a scene file that scenes and templates read alike
// "format", "version" and no other top-level key than those of a scene file.
void read_scene_header(ReadContext& cx, const nlohmann::json& root);
// "settings" into `settings` and "materials" into `materials` (each named), with their errors.
void read_scene_settings(ReadContext& cx, const nlohmann::json& root, SceneSettings& settings);
void read_scene_materials(ReadContext& cx, const nlohmann::json& root,
                          std::vector<std::shared_ptr<SurfaceMaterial>>& materials);

// [SECTION] Templates
// The key of `ref` given in a file whose folder is `from_folder` (relative to the scene's
// folder): the normalised path relative to the scene's folder. False, with `error`, for an empty
// or absolute path and one that leaves the scene's folder tree.
bool template_key(const std::string& from_folder, const std::string& ref, std::string& key,
                  std::string& error);

// Reads and checks the template at `key`: a scene file (format, version, keys) with exactly one
// object in "objects". Errors are the file's own, or one about the file as a whole when it
// cannot be read.
std::unique_ptr<TemplateFile> open_template(const std::string& key, const TemplateTexts& from,
                                            const Registry& registry);

}  // namespace p2d
