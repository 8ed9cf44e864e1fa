// The editor's window drawn with Dear ImGui over the editing model: a toolbar, the hierarchy,
// the inspector, the problems and the state machine of the selection, around the scene view.
// It only draws the model and turns clicks into the model's calls; the scene's picture is the
// painter's, which the window shows in scene_rect() (app/edit_window.cpp: the SDL2 window and
// ImGui's backends). No SDL2 here, so the benchmarks build the same interface without a display.
#pragma once

#include "editor/edit_model.h"
#include "editor/inspector.h"
#include "editor/scene_view.h"

#include "platform/render/frame_plan.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace p2d::editor {

class EditorUi {
 public:
  explicit EditorUi(EditModel& model);

  // What the window gives a frame.
  struct Frame {
    float window_width = 0, window_height = 0;
    // The plan of the picture shown in the scene view (picking goes through it), or nullptr.
    const FramePlan* plan = nullptr;
    // While playing: the running copy, whose machines' states are lit.
    const Scene* playing = nullptr;
  };
  // Builds every panel; call between ImGui::NewFrame and ImGui::Render.
  void draw(const Frame& frame);

  // What the window is asked to do after the frame.
  struct Requests {
    bool play = false;
    bool stop = false;
    bool quit = false;  // confirmed: saved, or the changes given up
  };
  Requests take_requests();

  // [SECTION] The keys (the window reads them and calls these)
  void save();
  void undo();
  void redo();
  void delete_selected();
  void duplicate_selected();
  // Quits, or first asks what to do with unsaved changes.
  void request_quit();

  // [SECTION] The scene view
  // Where the scene's picture goes, in window coordinates; the image is fitted inside, aspect kept.
  Rect scene_rect() const { return scene_rect_; }
  // Whether the pointer was over the scene view (and no other panel or popup) last frame.
  bool scene_hovered() const { return scene_hovered_; }
  // What the picture shows: gizmos and collider outlines on, through the view's pan and zoom.
  PlanOptions plan_options() const;
  SceneView& view() { return view_; }
  bool show_gizmos = true;
  bool show_colliders = true;

  // The last message of an edit (a refusal's reason), shown in the toolbar.
  const std::string& status() const { return status_; }
  // Where each named item was drawn last frame, in window coordinates ("hierarchy/shapes/ramp",
  // "inspector/Skew_Collider_2D/width", "toolbar/Save"...): for scripted checks of the window.
  const std::map<std::string, Rect>& items() const { return items_; }
  // Whether the keyboard belongs to a text field (the window turns text input on).
  bool wants_text() const { return wants_text_; }
  // Whether keys are shortcuts (Ctrl+S, Delete...): no text field has the keyboard and no
  // menu, list or prompt is open.
  bool takes_shortcuts() const { return shortcuts_; }
  // Bumped when the picture must be drawn again (a view change, an option).
  long view_revision() const { return view_revision_; }

 private:
  void draw_toolbar(const Frame& f);
  void draw_hierarchy();
  void draw_object_row(SceneObject& o);
  void draw_inspector();
  void draw_row(int component, const std::string& owner, const InspectorRow& row);
  void draw_items(int component, const std::string& owner, const InspectorRow& row);
  void draw_listeners(int component, const std::string& owner, const InspectorRow& row);
  // A refusal shown under the row of `key` until the row's next edit applies.
  void noted_at(const std::string& key, const EditResult& r);
  void show_error(const std::string& key);
  void defer(std::function<void()> edit) { deferred_.push_back(std::move(edit)); }
  void draw_machine_fields(int component);
  void draw_bottom(const Frame& f);
  void draw_graph(const Frame& f);
  void draw_state_details(int component);
  void draw_scene_view(const Frame& f);
  void draw_prompts();
  void note(const EditResult& r);
  void record(const std::string& name);
  int machine_component() const;

  EditModel& model_;
  SceneView view_;
  Requests requests_;
  std::string status_;
  std::map<std::string, Rect> items_;
  std::map<std::string, std::string> field_errors_;
  std::map<std::string, std::string> text_edits_;  // JSON and text fields being typed
  Rect scene_rect_{};
  bool scene_hovered_ = false;
  bool wants_text_ = false;
  bool shortcuts_ = true;
  bool playing_ = false;
  long view_revision_ = 0;
  // The scene view's pointer: what a press began (nothing, a move, a turn, a pan).
  enum class Drag { None, Move, Turn, Pan };
  Drag drag_ = Drag::None;
  Vec2 grab_offset_{};
  std::string selected_state_;
  // What the state machine panel's rows to add a state or a transition hold.
  std::string new_state_ = "state";
  std::string new_event_, new_target_, new_global_event_, new_global_target_;
  bool quit_prompt_ = false;
  bool rename_prompt_ = false;
  std::string rename_text_;
  SceneObject* drop_parent_ = nullptr;
  bool drop_to_root_ = false;
  SceneObject* dragged_ = nullptr;
  std::vector<std::function<void()>> deferred_;
  // The selection the panels last showed; reveal_ opens the hierarchy down to a new one.
  const SceneObject* shown_ = nullptr;
  bool reveal_ = false;
};

}  // namespace p2d::editor
