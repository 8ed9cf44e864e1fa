// The editing model of `puzzle2d edit`: a scene opened for editing, the selected object, every
// edit a designer makes (fields, components, objects, state machines), undo and redo, the
// problems of the editor's checks, saving, and the copy that play runs. No ImGui or SDL here: the
// window draws this model and turns clicks into its calls, and a command file makes the same
// calls without a window (editor/command_file.h).
//
// [SECTION] Rules
// - Values come as a scene file writes them (JSON) and are read by the loader's own codecs, so a
//   value refused here is refused with the loader's message and leaves the scene unchanged.
// - After a field change the component's editor validation runs at once (a shape collider
//   rebuilds its outline), then the editor's checks of the whole scene refresh problems() (for
//   a drag, at its first change and when it ends).
// - Undo: a change of fields or object keys keeps its object (own keys and every component's
//   stored fields) before and after, and puts them back in place; a change of structure
//   (components or objects added, removed, duplicated, moved) keeps the difference of the
//   scene's text before and after, and undoing it loads the scene again from the text before.
//   A slider drag continues one step (continue_drag) until end_drag.
// - Names of siblings stay apart: a reference names its object by path, and the writer saves a
//   path that names two objects as none, so an edit that would give two siblings one name is
//   refused (a duplicate gets the next free name).
// - Saving goes through the scene writer and writes nothing that would not load again.
#pragma once

#include "editor/object_locator.h"
#include "loop/frame_loop.h"

#include "platform/core/log.h"
#include "platform/io/scene_file.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace p2d::editor {

// What an edit did: ok, or refused with the reason (the loader's message for a value).
struct EditResult {
  bool ok = true;
  std::string message;
  explicit operator bool() const { return ok; }
  static EditResult refused(std::string why) { return {false, std::move(why)}; }
};

// One problem of the editor's checks, as `puzzle2d validate` finds it.
struct Problem {
  LogLevel level = LogLevel::Warning;
  std::string text;
  std::string context;  // the object (and component) it is about, or empty
  Locator object;       // that object, when there is one (clicking selects it)
  bool has_object = false;
};

// The component of the selected object that a field belongs to: its index among the object's
// saved components, or kObjectKeys for the object's own keys (name, tag, layer, active,
// position, rotation, scale).
inline constexpr int kObjectKeys = -1;

// A menu entry of the add-component menu: the registered menu path, or "Other/NAME" for a type
// registered without one.
struct MenuEntry {
  std::string path;
  std::string type;
};

class EditModel {
 public:
  explicit EditModel(const Registry& registry);
  ~EditModel();
  EditModel(const EditModel&) = delete;
  EditModel& operator=(const EditModel&) = delete;

  // [SECTION] Opening and saving
  // Loads a scene for editing (the components that run in the editor are created and enabled,
  // then every editor check runs, as `bake` does). False with `errors` when it does not load;
  // the model is then as it was.
  bool open(const std::string& file, std::vector<SceneFileError>& errors);
  bool open_text(const std::string& text, const std::string& file_name,
                 const std::string& asset_folder, std::vector<SceneFileError>& errors);
  const std::string& file() const { return file_; }
  // The scene as the writer writes it now.
  std::string text() const;
  // Saves to `file` (empty: the file opened) through the scene writer; refused, with the object
  // and field named and the file left as it was, when the text would not load again.
  EditResult save(const std::string& file = "");
  // Whether the scene differs from the file as opened or last saved: undoing back to the saved
  // step makes it clean again, and an edit after undoing it away leaves it dirty until saved.
  bool dirty() const { return current_step() != saved_step_; }

  Scene& scene() { return *scene_; }
  const Scene& scene() const { return *scene_; }
  const Registry& registry() const { return registry_; }
  bool is_open() const { return scene_ != nullptr; }

  // [SECTION] Selection
  SceneObject* selected() const;
  void select(SceneObject* object);
  // By path of names from the root.
  EditResult select(const std::string& path);
  // The saved components of an object, in the order the file lists them.
  static std::vector<Component*> components_of(const SceneObject& object);

  // [SECTION] Fields of the selected object
  // Sets one field from its value as a scene file writes it. With `continue_drag`, a change of
  // the same field right after the last one joins its undo step (a slider drag); end_drag closes
  // the step.
  EditResult set_field(int component, const std::string& field, const nlohmann::json& value,
                       bool continue_drag = false);
  // Several fields of one component in one undo step (a state renamed with its transitions).
  EditResult set_fields(int component,
                        const std::vector<std::pair<std::string, nlohmann::json>>& values,
                        const std::string& label, bool continue_drag = false);
  void end_drag();
  // The value of a field of the selected object as a scene file writes it (null without one).
  nlohmann::ordered_json field_value(int component, const std::string& field) const;
  // Every stored field of a component (or the object's keys), defaults included.
  nlohmann::ordered_json record_of(int component) const;
  EditResult set_component_enabled(int component, bool enabled);

  // [SECTION] Components of the selected object
  // Adds a component of a registered type, with its required companions.
  EditResult add_component(const std::string& type);
  // Refused, with the reason, when another component of the object requires it.
  EditResult remove_component(int component);
  // The add-component menu: every type that can be added, by menu path.
  std::vector<MenuEntry> component_menu() const;

  // [SECTION] Objects
  // A new empty object under `parent` (nullptr: at the root), selected.
  EditResult add_object(const std::string& name, SceneObject* parent);
  // A copy of the object with its children, beside it, under the next free name, selected.
  EditResult duplicate(SceneObject& object);
  // Deletes the object and its children.
  EditResult delete_object(SceneObject& object);
  // Moves the object under `parent` (nullptr: the root) keeping its place in the world.
  EditResult reparent(SceneObject& object, SceneObject* parent);
  EditResult rename(const std::string& name) { return set_field(kObjectKeys, "name", name); }

  // [SECTION] Undo
  bool can_undo() const { return !undo_.empty(); }
  bool can_redo() const { return !redo_.empty(); }
  // What undo and redo would do ("set Skew_Collider_2D.width"), empty when nothing.
  std::string undo_label() const;
  std::string redo_label() const;
  EditResult undo();
  EditResult redo();
  // Steps kept: older ones are dropped beyond these, so that a long session does not fill the
  // memory.
  static constexpr std::size_t kMaxSteps = 1000;
  static constexpr std::size_t kMaxStepBytes = std::size_t{64} << 20;
  // Bytes the undo and redo steps hold (for the benchmark of memory per step).
  std::size_t undo_bytes() const;

  // [SECTION] Problems
  const std::vector<Problem>& problems() const { return problems_; }
  // Runs the editor checks of the whole scene again (every edit does).
  void refresh_problems();

  // [SECTION] Play
  // Where play takes its copy of the scene: the writer's text of it now, named as the file and
  // with its folder for images (a FrameLoop runs it; stopping drops the copy).
  SceneSource play_source() const { return {file_, text(), asset_folder_}; }
  const std::string& asset_folder() const { return asset_folder_; }

  // Bumped by every change of the scene (edits, undo, redo, open): a view repaints when it moves.
  long revision() const { return revision_; }

 private:
  // One undo step. A change of fields keeps its object's snapshots; a change of structure keeps
  // the part of the scene's text that differs (the texts share `prefix` bytes at the start and
  // `suffix` at the end).
  struct Step {
    std::string label;
    bool structure = false;
    Locator object;
    std::string before, after;
    std::size_t prefix = 0, suffix = 0;
    std::string drag;  // the field a slider drag continues while the step is open
    long id = 0;       // which state of the scene the step leads to (dirty())
    Locator select_before, select_after;
    std::size_t bytes() const { return label.size() + before.size() + after.size() + drag.size(); }
  };
  Component* component_at(int index) const;
  EditResult read_values(const SceneObject& object, int component,
                         const std::vector<std::pair<std::string, nlohmann::json>>& values,
                         std::vector<std::pair<std::string, FieldValue>>& out) const;
  std::string object_snapshot(const SceneObject& object) const;
  EditResult restore_snapshot(const Locator& where, const std::string& snapshot);
  // A change of structure: `change` edits the scene in memory; the text before and after are
  // kept as one step.
  template <class Change>
  EditResult structural(const std::string& label, Change&& change);
  EditResult load_text(const std::string& text, Locator select_after);
  void push(Step step);
  void changed();
  EditResult sibling_name_free(const SceneObject* parent, const std::string& name,
                               const SceneObject* except) const;

  const Registry& registry_;
  std::unique_ptr<Scene> scene_;
  std::string file_;
  std::string asset_folder_;
  Ref<SceneObject> selected_;
  std::deque<Step> undo_;
  std::vector<Step> redo_;
  std::vector<Problem> problems_;
  // The state of the scene by its last step's id: that of the step undo would undo, or, with
  // none, first_step_ (0: the file as opened; else the last step dropped for the limits).
  long current_step() const;
  long next_step_ = 1;
  long first_step_ = 0;
  long saved_step_ = 0;
  bool problems_stale_ = false;  // a drag changed the scene since the checks last ran
  long revision_ = 0;
  // The writer's text of the scene as it is, while no edit has changed it since.
  mutable std::string text_cache_;
  mutable bool text_cached_ = false;
};

}  // namespace p2d::editor
