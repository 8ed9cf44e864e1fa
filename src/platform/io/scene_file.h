// Scene files: JSON text with the scene's settings, physics materials and objects, each
// component written as {"type": ..., field: value} with the field names of the type registry.
// Loading is all or nothing: a file with any error gives no scene and the list of every error,
// each with the file, line, column and JSON path. docs/scene-format.md describes the format.
#pragma once

#include "platform/core/asset_path.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace p2d {

inline constexpr const char* kSceneFormat = "puzzle2d-scene";
inline constexpr int kSceneVersion = 1;
// Objects nest in "children" at most this deep; a deeper one is an error at its place.
inline constexpr int kMaxObjectDepth = 100;

struct SceneFileError {
  std::string file;
  int line = 0;
  int column = 0;
  std::string path;  // JSON pointer of the value at fault ("" is the whole document)
  std::string message;
  // "file:line:column: path: message"; "file: message" when line is 0 (the file as a whole,
  // such as one that cannot be read).
  std::string to_string() const;
};

struct SceneLoad {
  std::unique_ptr<Scene> scene;  // nullptr when there are errors
  std::vector<SceneFileError> errors;
  explicit operator bool() const { return scene != nullptr; }
};

struct SceneLoadOptions {
  // False loads the scene for editing (validation tools): only components that run in the
  // editor get their creation and enable.
  bool playing = true;
  // False stops once every field is set from the file: no component gets its creation or
  // enable, so the scene holds the file's data only (tools that compare a file with what the
  // editor makes of it). Such a scene is for reading and saving, not for running.
  bool create = true;
};

// Reads and loads a scene file; its folder becomes the scene's asset folder.
SceneLoad load_scene(const std::filesystem::path& file, const Registry& registry,
                     const SceneLoadOptions& options = {});
// Loads scene text; `file_name` is used in error messages only.
SceneLoad load_scene_text(std::string_view text, const std::string& file_name,
                          const std::string& asset_folder, const Registry& registry,
                          const SceneLoadOptions& options = {});

// The stored fields of a freshly made component of `type` (its bases' first), as a scene file
// writes them: the defaults that tools show.
nlohmann::ordered_json type_defaults(const Registry& registry, const TypeInfo& type);
// A field value as a scene file writes it.
nlohmann::ordered_json field_to_json(const FieldValue& value, const FieldType& type,
                                     const Registry& registry);

// The scene as scene-file text. Fields equal to their defaults are left out, so that load, save,
// load gives the same scene.
std::string save_scene(const Scene& scene);

}  // namespace p2d
