// What reading a scene file carries from value to value: the errors found so far, each placed at
// its line and column, and what a value may refer to (the scene's objects, layers and physics
// materials, and the registry's types). The value codecs and the loader share it.
#pragma once

#include "platform/core/text.h"
#include "platform/io/json_positions.h"
#include "platform/io/scene_file.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace p2d {

class Scene;
class SceneObject;
class Registry;
struct VariableScope;

// A file with this many errors is not read further: the first ones are what a designer fixes,
// and a hostile file of millions of errors would otherwise take as many lookups.
inline constexpr std::size_t kMaxFileErrors = 100;

// Thrown by ReadContext::error at the kMaxFileErrors-th error; the loader catches it and
// reports the errors found so far.
struct ErrorLimitReached {};

// While a template's objects are read into a scene, the paths its values give start at the
// template's root object (by the name it has in its own file), which stands for the copy.
struct TemplateScope {
  SceneObject* root = nullptr;  // the copy
  std::string root_name;        // the name of the template's root object in its file
};

class ReadContext {
 public:
  ReadContext(std::string file, const JsonPositions& positions)
      : file_(std::move(file)), positions_(&positions) {}

  // An error at the value at `path` (a JSON pointer), or at its key with `at_key`. Throws
  // ErrorLimitReached when it is the kMaxFileErrors-th.
  void error(const std::string& path, const std::string& message, bool at_key = false);
  std::vector<SceneFileError> errors;
  // Where the value at `path` stands: "file:line:column: path", as errors print it.
  std::string where(const std::string& path) const;
  const std::string& file() const { return file_; }
  // The text being read: a scene reads its templates' values at their own places. The
  // positions must outlive their use.
  void set_source(std::string file, const JsonPositions& positions) {
    file_ = std::move(file);
    positions_ = &positions;
  }
  const JsonPositions& positions() const { return *positions_; }

  // Set once the scene exists: object paths, layer names and materials are read against it.
  Scene* scene = nullptr;
  const Registry* registry = nullptr;

  // The JSON object whose fields are being read (a component, an action) and its path, for a
  // codec whose values depend on a sibling field: a state machine's transitions name its states,
  // its actions' inputs its variables. read_fields sets them.
  const nlohmann::json* record = nullptr;
  std::string record_path;
  // The variables that inputs may name ({"var": NAME}) while a state machine's actions are read;
  // nullptr elsewhere.
  const VariableScope* variables = nullptr;
  // Set while a template's values are read into a copy (object_at starts at the copy).
  const TemplateScope* scope = nullptr;
  // The scene whose objects a template's outside paths name, when not `scene` (the writer's
  // fresh copies of a scene's templates); and the file that copies, for messages.
  const Scene* outside = nullptr;
  std::string copier;

  // The object at `j`, a path of names from the root; inside a template, a path that begins
  // with the template's root names inside the copy, any other the copying scene's objects. An
  // error when there is none or when it names more than one object.
  // Names are looked up in an index built once per level (again when the level has grown), so a
  // file of many references to many siblings costs no more than its size.
  SceneObject* object_at(const nlohmann::json& j, const std::string& path);

 private:
  using NameIndex = std::unordered_map<std::string_view, std::vector<SceneObject*>>;
  struct Level {
    NameIndex names;
    std::size_t size = 0;  // objects of the level when the index was made
  };
  const NameIndex& names_under(const SceneObject* parent);
  SceneObject* outside_object(const std::string& path, const std::string& where);

  std::string file_;
  const JsonPositions* positions_;
  std::unordered_map<const SceneObject*, Level> names_;  // by parent, nullptr the roots
  std::unordered_set<std::string> reported_;
};

// "a boolean", "an array"... for messages.
const char* json_type_name(const nlohmann::json& j);

}  // namespace p2d
