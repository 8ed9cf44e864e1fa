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
#include <map>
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
  // The templates that copies name but that could not be read, by their paths relative to the
  // scene's folder (a page that fetches a scene's files fetches these, then loads again).
  std::vector<std::string> missing_templates;
  explicit operator bool() const { return scene != nullptr; }
};

struct SceneLoadOptions {
  SceneLoadOptions() = default;
  // SceneLoadOptions{false}: for editing; {false, false}: the file's data only.
  explicit SceneLoadOptions(bool playing_, bool create_ = true)
      : playing(playing_), create(create_) {}
  // False loads the scene for editing (validation tools): only components that run in the
  // editor get their creation and enable.
  bool playing = true;
  // False stops once every field is set from the file: no component gets its creation or
  // enable, so the scene holds the file's data only (tools that compare a file with what the
  // editor makes of it). Such a scene is for reading and saving, not for running.
  bool create = true;
  // Template texts by their path relative to the scene's folder ("templates/coin.json"), taken
  // before the files: tools that hold templates in memory (bake's baked templates, the writer,
  // the fuzzer and the soak).
  const std::map<std::string, std::string>* template_texts = nullptr;
  // False: templates come from template_texts only.
  bool templates_from_files = true;
  // The scene whose objects the templates' outside paths name, when not the one loaded (the
  // writer's fresh copies of a scene's templates).
  const Scene* outside_scene = nullptr;
  // The file's own name in its folder when the text is a file's (load_scene sets it), so that
  // a template cannot name itself.
  std::string own_template_key;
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

struct SaveOptions {
  // Also what game code made while playing (a bound collider's child, a camera's frame),
  // marked "transient": true, which loading leaves out (`run --save-at`). References to it are
  // none all the same, so that the file loads.
  bool include_transient = false;
};

// The scene as scene-file text. Fields equal to their defaults are left out, so that load, save,
// load gives the same scene; a copy of a template is its reference and what differs from a
// fresh copy.
std::string save_scene(const Scene& scene, const SaveOptions& options = {});

}  // namespace p2d
