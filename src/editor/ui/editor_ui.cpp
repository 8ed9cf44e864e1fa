// [SECTION] Index
//   Layout        - the fixed places of the panels
//   Values        - one widget per kind of field, a drag joining one undo step, typed text
//   Toolbar       - play, stop, save, undo, redo, the view's options, the last message
//   Hierarchy     - select, rename, move by dragging, add, duplicate, delete, active
//   Inspector     - the object's keys, each component's rows (lists and hook listeners as rows
//                   of their items), add and remove components
//   State machine - the graph, the selected state's actions and transitions, the variables
//   Scene view    - select, move, turn, pan and zoom
//   Prompts       - unsaved changes on quit, rename
#include "editor/ui/editor_ui.h"

#include "editor/inspector.h"
#include "editor/list_edit.h"
#include "editor/machine_edit.h"

#include "platform/core/text.h"
#include "platform/io/value_codecs.h"
#include "platform/scene/registry.h"
#include "platform/state/state_machine.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <imgui.h>
#include <imgui_stdlib.h>

namespace p2d::editor {

using json = nlohmann::json;
using ojson = nlohmann::ordered_json;

namespace {

// [SECTION] Layout
constexpr float kToolbarHeight = 34;
constexpr float kHierarchyWidth = 250;
constexpr float kInspectorWidth = 370;
constexpr float kBottomHeight = 280;
constexpr float kHandleLength = 48;  // pixels from an object to its rotate handle
// The panels tile the window, so none may be moved, resized or folded, and a click on one does not
// raise it above the others.
constexpr ImGuiWindowFlags kPanel = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                    ImGuiWindowFlags_NoCollapse |
                                    ImGuiWindowFlags_NoBringToFrontOnFocus;

// Applies to the next ImGui::Begin only, so it must come right before it. Sizes are raised to at
// least 1, since a small window makes the remainders left by the fixed panels negative and ImGui
// takes a size of 0 as a request to fit the contents.
void place(float x, float y, float w, float h) {
  ImGui::SetNextWindowPos(ImVec2(x, y));
  ImGui::SetNextWindowSize(ImVec2(std::max(w, 1.0f), std::max(h, 1.0f)));
}

// ImGui reports on the item submitted last, so this must follow its widget directly, with no other
// widget in between.
Rect last_item_rect() {
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  return {a.x, a.y, b.x - a.x, b.y - a.y};
}

// Passes through text to get from the ordered type, which the inspector and the machine view use,
// to the plain one that the edits take; the keys of an object come out sorted.
json plain(const ojson& o) { return json::parse(o.dump()); }

// Anything that is not a number gives the fallback, where a bare get would throw.
float number_of(const ojson& v, float fallback = 0) {
  return v.is_number() ? v.get<float>() : fallback;
}

// Shortens what a combo shows: a text of 41 characters becomes its first 37 and three dots, 40 in
// all.
std::string short_text(const ojson& v) {
  std::string s = v.is_null() ? "none" : v.is_string() ? v.get<std::string>() : v.dump();
  return s.size() > 40 ? s.substr(0, 37) + "..." : s;
}

// A one-line text field whose text is taken when it gives up the keyboard (Enter, Tab, a
// click elsewhere): true with `out` when it was changed. The text typed so far lives in `texts`
// under `key` meanwhile, since the widget writes it back only while it is active, and a click
// on another widget may end it before this one is drawn again.
bool commit_text(const std::string& key, const char* label, const std::string& value,
                 std::string& out, std::map<std::string, std::string>& texts) {
  // Text kept from an earlier frame wins over the model's value; without this each redraw would
  // put the old value back under the user's typing.
  const auto it = texts.find(key);
  std::string s = it != texts.end() ? it->second : value;
  ImGui::InputText(label, &s);
  if (ImGui::IsItemActive()) {
    texts[key] = s;
    return false;
  }
  // The comparison with value keeps a text that was typed and then restored from making an edit.
  // The kept text is dropped either way, so the field next shows whatever the model holds, also
  // after the edit was refused.
  const bool done = ImGui::IsItemDeactivatedAfterEdit() && s != value;
  texts.erase(key);
  if (done) out = s;
  return done;
}

// [SECTION] Values
// One widget for a value of `type`; true when it changed (`value` holds the new value). `live`
// says the widget is still held (a slider being dragged): the change joins one undo step.
// `refusal`, when given, gets why typed text was no value (it is left as typed). `width` is the
// widget's (-1: the rest of the line).
bool edit_value(const EditModel& model, const std::string& id, const FieldType& type,
                const std::optional<FieldRange>& range, ojson& value, bool& live,
                std::map<std::string, std::string>& texts, std::string* refusal = nullptr,
                float width = -1) {
  // widget_for also fills in n, which the vector case reads as the number of parts.
  int n = 0;
  const Widget w = widget_for(type, n);
  // Every case labels its widget "##v", so the pushed id is what tells one field's widget from
  // another's. Each case must leave through break to reach the matching PopID.
  ImGui::PushID(id.c_str());
  bool changed = false;
  live = false;
  ImGui::SetNextItemWidth(width);
  switch (w) {
    case Widget::Check: {
      bool b = value.is_boolean() && value.get<bool>();
      if (ImGui::Checkbox("##v", &b)) {
        value = b;
        changed = true;
      }
      break;
    }
    case Widget::Integer: {
      int i = value.is_number_integer() ? value.get<int>() : 0;
      // Only a range marked as a slider limits the widget; with any other range the drag runs
      // without bounds.
      if (range && range->slider) {
        changed =
            ImGui::SliderInt("##v", &i, static_cast<int>(range->min), static_cast<int>(range->max));
      } else {
        changed = ImGui::DragInt("##v", &i, 0.2f);
      }
      if (changed) value = i;
      live = ImGui::IsItemActive();
      break;
    }
    case Widget::Number: {
      float f = number_of(value);
      if (range && range->slider) {
        changed = ImGui::SliderFloat("##v", &f, range->min, range->max, "%.4g");
      } else {
        changed = ImGui::DragFloat("##v", &f, 0.01f, 0, 0, "%.4g");
      }
      if (changed) value = tidy(f);
      live = ImGui::IsItemActive();
      break;
    }
    case Widget::Vector: {
      // The array has room for four parts, of which the widget shows n. A change writes back all n
      // as an array, even when one part moved, whatever form the value had before.
      std::array<float, 4> v = vector_numbers(type, value);
      changed = n == 2   ? ImGui::DragFloat2("##v", v.data(), 0.01f, 0, 0, "%.4g")
                : n == 3 ? ImGui::DragFloat3("##v", v.data(), 0.01f, 0, 0, "%.4g")
                         : ImGui::DragFloat4("##v", v.data(), 0.01f, 0, 0, "%.4g");
      if (changed) {
        value = ojson::array();
        for (int k = 0; k < n; ++k) value.push_back(tidy(v[k]));
      }
      live = ImGui::IsItemActive();
      break;
    }
    case Widget::Colour: {
      // Parts that the value leaves out stay at 1, so [1, 0, 0] is shown as a red with full alpha,
      // and a value that is no array as white.
      float c[4] = {1, 1, 1, 1};
      if (value.is_array()) {
        for (std::size_t k = 0; k < value.size() && k < 4; ++k) c[k] = number_of(value[k]);
      }
      changed = ImGui::ColorEdit4("##v", c, ImGuiColorEditFlags_Float);
      if (changed) value = ojson::array({tidy(c[0]), tidy(c[1]), tidy(c[2]), tidy(c[3])});
      live = ImGui::IsItemActive();
      break;
    }
    case Widget::Choice: {
      // choices_for works on an inspector row, and list items or listener arguments have none, so
      // a temporary row carries the type and its names.
      InspectorRow row;
      row.type = type;
      row.enum_names = type.enum_names;
      if (ImGui::BeginCombo("##v", short_text(value).c_str())) {
        for (const Choice& c : choices_for(model, row)) {
          const bool is = c.value == value;
          if (ImGui::Selectable(c.label.c_str(), is)) {
            value = c.value;
            changed = true;
          }
        }
        ImGui::EndCombo();
      }
      break;
    }
    case Widget::LayerMask: {
      // A layer mask may be stored as a number or as a list of layer indices and names. Both are
      // brought to bits here: [0, 3] becomes 1 | 8 = 9. Entries that resolve outside 0 to 31 add
      // nothing.
      long mask = 0;
      if (value.is_number_integer()) mask = value.get<long>();
      if (value.is_array()) {
        for (const ojson& l : value) {
          const int i = l.is_number_integer()
                            ? l.get<int>()
                            : model.scene().layer_of(l.is_string() ? l.get<std::string>() : "");
          if (i >= 0 && i < 32) mask |= 1L << i;
        }
      }
      if (ImGui::BeginCombo("##v", layer_mask_text(model.scene(), mask).c_str())) {
        for (int i = 0; i < 32; ++i) {
          const std::string& name = model.scene().layer_name(i);
          bool on = (mask >> i) & 1;
          if (ImGui::Checkbox((std::to_string(i) + (name.empty() ? "" : " " + name)).c_str(),
                              &on)) {
            // A tick writes the mask back as a number, also where the value was a list: layers 0
            // and 3 with 5 added give 9 | 32 = 41.
            mask = on ? mask | (1L << i) : mask & ~(1L << i);
            value = mask;
            changed = true;
          }
        }
        ImGui::EndCombo();
      }
      break;
    }
    case Widget::Text: {
      // The change arrives once, when the field gives up the keyboard, so live stays false and
      // each committed text is its own edit.
      std::string typed;
      if (commit_text(id, "##v", value.is_string() ? value.get<std::string>() : "", typed, texts)) {
        value = typed;
        changed = true;
      }
      break;
    }
    case Widget::Listeners:  // drawn as rows by the inspector; elsewhere as its text
    case Widget::List:
    case Widget::Json: {
      // Works like commit_text, but on JSON text, which may fail to parse and must then stay on
      // screen as typed.
      auto it = texts.find(id);
      std::string s = it != texts.end() ? it->second : value.dump();
      // The box grows by a line for every three commas, up to six, and gets one line more: six
      // commas make 1 + 2 lines, plus one.
      const float lines =
          std::min(6.0f, 1.0f + static_cast<float>(std::count(s.begin(), s.end(), ',')) / 3);
      ImGui::InputTextMultiline("##v", &s, ImVec2(width, ImGui::GetTextLineHeight() * (lines + 1)));
      if (ImGui::IsItemActive()) texts[id] = s;
      if (ImGui::IsItemDeactivatedAfterEdit()) {
        json parsed;
        std::string why;
        if (parse_value_text(s, parsed, why)) {
          texts.erase(id);
          value = ojson::parse(parsed.dump());
          changed = true;
        } else if (refusal != nullptr) {
          *refusal = why;  // the text stays as typed, to be mended
        } else {
          texts.erase(id);
        }
      } else if (!ImGui::IsItemActive() && (refusal == nullptr || refusal->empty())) {
        // An idle field forgets its typed text unless a refusal is passed in. That is why draw_row
        // hands the last message in through refusal: as long as it stands, the text to be mended
        // survives.
        texts.erase(id);
      }
      break;
    }
  }
  ImGui::PopID();
  return changed;
}

// Menus by path: "Physics 2D/Skew Collider 2D" is the item "Skew Collider 2D" of the menu
// "Physics 2D" (the entries come sorted by path); `pick` gets the chosen entry's type.
void menu_by_path(const std::vector<MenuEntry>& entries,
                  const std::function<void(const std::string&)>& pick) {
  // Relies on the entries being sorted: a menu opens when its path first comes up and closes when
  // the path changes. Unsorted entries would begin the same menu several times.
  std::string open_menu;
  bool menu_open = false;
  for (const MenuEntry& e : entries) {
    // Split at the last slash, so "A/B/C" becomes the item "C" in a single menu titled "A/B", not
    // a menu within a menu.
    const std::size_t slash = e.path.rfind('/');
    const std::string menu = slash == std::string::npos ? "" : e.path.substr(0, slash);
    const std::string item = slash == std::string::npos ? e.path : e.path.substr(slash + 1);
    if (menu != open_menu) {
      // ImGui wants EndMenu only after a BeginMenu that returned true, which menu_open remembers;
      // a closed menu's entries are still walked but draw nothing.
      if (menu_open) ImGui::EndMenu();
      open_menu = menu;
      menu_open = !menu.empty() && ImGui::BeginMenu(menu.c_str());
    }
    if ((menu.empty() || menu_open) && ImGui::MenuItem(item.c_str())) pick(e.type);
  }
  if (menu_open) ImGui::EndMenu();
}

}  // namespace

EditorUi::EditorUi(EditModel& model) : model_(model) {}

// Hands the requests over and clears them, so that one click on Play, Stop or a quit button is
// acted on once.
EditorUi::Requests EditorUi::take_requests() {
  Requests r = requests_;
  requests_ = {};
  return r;
}

// An accepted edit replaces the toolbar's line as well, so an earlier refusal does not linger
// after a success.
void EditorUi::note(const EditResult& r) { status_ = r ? r.message : "refused: " + r.message; }

// Files the last widget's window rectangle under a path-like name such as "toolbar/Play". The
// entries last until the next draw clears them, so a widget that is not drawn has none.
void EditorUi::record(const std::string& name) { items_[name] = last_item_rect(); }

PlanOptions EditorUi::plan_options() const {
  PlanOptions o;
  o.gizmos = show_gizmos;
  o.colliders = show_colliders;
  // Contacts are asked for only while the game runs, and then only together with the colliders.
  o.contacts = show_colliders && playing_;
  o.free_view = view_.is_free();
  o.view_center = view_.center();
  o.view_pixels_per_unit = view_.pixels_per_unit();
  return o;
}

// [SECTION] The keys

void EditorUi::save() {
  if (playing_) return;
  // The model is written only while not playing; the result goes to the status line in either
  // case, a failure with its reason.
  const EditResult r = model_.save();
  status_ = r ? "saved " + model_.file() : "not saved: " + r.message;
}
void EditorUi::undo() {
  // The guards sit in the action itself and not only in the button's greyed state, so a call from
  // elsewhere does nothing while playing or with no step to take.
  if (!playing_ && model_.can_undo()) note(model_.undo());
}
void EditorUi::redo() {
  if (!playing_ && model_.can_redo()) note(model_.redo());
}
void EditorUi::delete_selected() {
  if (!playing_ && model_.selected() != nullptr) note(model_.delete_object(*model_.selected()));
}
void EditorUi::duplicate_selected() {
  if (!playing_ && model_.selected() != nullptr) note(model_.duplicate(*model_.selected()));
}
void EditorUi::request_quit() {
  // With unsaved changes this only raises a flag: the popup has to be opened within an ImGui
  // frame, which draw_prompts does on the next draw.
  if (model_.dirty()) {
    quit_prompt_ = true;
  } else {
    requests_.quit = true;
  }
}

// [SECTION] The frame

void EditorUi::draw(const Frame& f) {
  // The names recorded below and playing_ belong to this frame and are set before any panel, since
  // every panel reads playing_ to grey out its edits.
  items_.clear();
  playing_ = f.playing != nullptr;
  // A new selection: the rows' messages and half-typed texts were the last one's, and the
  // hierarchy opens down to it (it may have been picked in the scene view).
  if (model_.selected() != shown_) {
    // Typed texts are keyed by component index and field name, not by object, so texts kept across
    // a change of selection would turn up in another object's fields.
    shown_ = model_.selected();
    field_errors_.clear();
    text_edits_.clear();
    reveal_ = shown_ != nullptr;
  }
  const float w = f.window_width, h = f.window_height;
  draw_toolbar(f);
  place(0, kToolbarHeight, kHierarchyWidth, h - kToolbarHeight);
  // ImGui wants End after every Begin, even one that returned false, so only the contents hang on
  // the test. Popups, combos, menus and tab items are the other way round: their End goes inside
  // the test.
  if (ImGui::Begin("Hierarchy", nullptr, kPanel)) draw_hierarchy();
  ImGui::End();
  place(w - kInspectorWidth, kToolbarHeight, kInspectorWidth, h - kToolbarHeight);
  if (ImGui::Begin("Inspector", nullptr, kPanel)) draw_inspector();
  ImGui::End();
  place(kHierarchyWidth, h - kBottomHeight, w - kHierarchyWidth - kInspectorWidth, kBottomHeight);
  if (ImGui::Begin("##bottom", nullptr, kPanel | ImGuiWindowFlags_NoTitleBar)) draw_bottom(f);
  ImGui::End();
  // What the fixed panels leave over: a window of 1280 by 720 gives 1280 - 250 - 370 = 660 by 720
  // - 34 - 280 = 406. It must be set before draw_scene_view, which places itself and its picture
  // by it.
  scene_rect_ = {kHierarchyWidth, kToolbarHeight, w - kHierarchyWidth - kInspectorWidth,
                 h - kToolbarHeight - kBottomHeight};
  draw_scene_view(f);
  draw_prompts();
  wants_text_ = ImGui::GetIO().WantTextInput;
  // A key pressed while a menu, a list or a prompt is open is for it, not a shortcut (Delete
  // with the unsaved-changes prompt up must not delete the selection).
  shortcuts_ = !wants_text_ &&
               !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
  // Edits that replace the scene (a change of structure loads it again) or destroy what the
  // panels walk wait until every panel is drawn.
  std::vector<std::function<void()>> run;
  // The list is swapped out before it runs, so an edit that defers another one adds it for the
  // next frame instead of growing the vector being walked.
  run.swap(deferred_);
  for (const auto& edit : run) edit();
}

// [SECTION] Toolbar

void EditorUi::draw_toolbar(const Frame& f) {
  place(0, 0, f.window_width, kToolbarHeight);
  ImGui::Begin("##toolbar", nullptr,
               kPanel | ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoScrollbar);
  // Both buttons only set a request for the caller to take. playing_ itself follows from f.playing
  // in a later frame, so the button changes once the caller has really started or stopped the
  // game.
  if (!playing_) {
    if (ImGui::Button("Play")) requests_.play = true;
    record("toolbar/Play");
  } else {
    if (ImGui::Button("Stop")) requests_.stop = true;
    record("toolbar/Stop");
  }
  ImGui::SameLine();
  // The outer pair greys Save, Undo and Redo while playing, and the inner pairs add each button's
  // own condition. Each BeginDisabled needs its own EndDisabled, hence the two in a row after
  // Redo.
  ImGui::BeginDisabled(playing_);
  if (ImGui::Button("Save")) save();
  record("toolbar/Save");
  ImGui::SameLine();
  ImGui::BeginDisabled(!model_.can_undo());
  // Undo and Redo wait until the panels are drawn because a step may load the scene again, which
  // replaces the objects the hierarchy is about to walk. Save changes no objects and runs at once.
  if (ImGui::Button("Undo")) defer([this] { undo(); });
  // The flag lets the tooltip show over a greyed button too, so the next step's label can be read
  // while playing.
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled) && model_.can_undo()) {
    ImGui::SetTooltip("%s", model_.undo_label().c_str());
  }
  ImGui::EndDisabled();
  ImGui::SameLine();
  ImGui::BeginDisabled(!model_.can_redo());
  if (ImGui::Button("Redo")) defer([this] { redo(); });
  ImGui::EndDisabled();
  ImGui::EndDisabled();
  ImGui::SameLine();
  // view_revision_ rises whenever the picture would come out differently for reasons outside the
  // model: these two options, the return to the game's view, zooming and panning.
  if (ImGui::Checkbox("Gizmos", &show_gizmos)) ++view_revision_;
  ImGui::SameLine();
  if (ImGui::Checkbox("Colliders", &show_colliders)) ++view_revision_;
  ImGui::SameLine();
  ImGui::BeginDisabled(!view_.is_free());
  if (ImGui::Button("Game view")) {
    view_.reset();
    ++view_revision_;
  }
  ImGui::EndDisabled();
  ImGui::SameLine();
  // The star marks unsaved changes. File names and statuses are passed as arguments or
  // unformatted, so a percent sign in them is not read as a format.
  ImGui::TextDisabled("%s%s", model_.dirty() ? "* " : "", model_.file().c_str());
  if (!status_.empty()) {
    ImGui::SameLine();
    ImGui::TextUnformatted(status_.c_str());
  }
  ImGui::End();
}

// [SECTION] Hierarchy

void EditorUi::draw_object_row(SceneObject& o) {
  // Siblings may share a name, so the object's address is what keeps the ids of their rows apart.
  ImGui::PushID(static_cast<const void*>(&o));
  bool active = o.active_self();
  ImGui::BeginDisabled(playing_);
  if (ImGui::Checkbox("##active", &active)) {
    // set_field works on the selected object, so this row's object is selected for the edit and
    // the former selection put back after it. Within one frame draw does not see a new selection,
    // and the inspector's texts and messages stay.
    SceneObject* was = model_.selected();
    model_.select(&o);
    note(model_.set_field(kObjectKeys, "active", active));
    model_.select(was);
  }
  ImGui::EndDisabled();
  ImGui::SameLine();
  const std::vector<SceneObject*> children = saved_children(model_.scene(), &o);
  ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
  if (children.empty()) flags |= ImGuiTreeNodeFlags_Leaf;
  if (model_.selected() == &o) flags |= ImGuiTreeNodeFlags_Selected;
  if (!active)
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  // A row opens when it is an ancestor of the selection. For Root/Arm/Hand with Hand selected,
  // Root and Arm are opened; the walk begins at the parent, so Hand itself keeps its state.
  if (reveal_ && !children.empty()) {
    for (const SceneObject* a = model_.selected() ? model_.selected()->parent() : nullptr;
         a != nullptr; a = a->parent()) {
      if (a == &o) ImGui::SetNextItemOpen(true);
    }
  }
  const bool open = ImGui::TreeNodeEx("##node", flags, "%s", o.name().c_str());
  if (!active) ImGui::PopStyleColor();
  // Scrolls only when the row is out of sight, so that selecting a visible row does not make the
  // list jump.
  if (reveal_ && model_.selected() == &o && !ImGui::IsItemVisible()) ImGui::SetScrollHereY();
  record("hierarchy/" + o.path());
  // A click on the arrow opens or closes the row and leaves the selection alone.
  if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) model_.select(&o);
  if (!playing_) {
    if (ImGui::BeginDragDropSource()) {
      SceneObject* p = &o;
      // The payload is the object's address: ImGui copies the bytes of the pointer p, so p may go
      // out of scope, and the receiving side must read it back as a pointer to a pointer.
      ImGui::SetDragDropPayload("P2D_OBJECT", &p, sizeof p);
      ImGui::Text("%s", o.name().c_str());
      ImGui::EndDragDropSource();
    }
    if (ImGui::BeginDragDropTarget()) {
      if (const ImGuiPayload* pl = ImGui::AcceptDragDropPayload("P2D_OBJECT")) {
        // The drop is only noted here; draw_hierarchy turns it into a deferred move after the last
        // row, since moving an object now would change the tree during the walk.
        dragged_ = *static_cast<SceneObject* const*>(pl->Data);
        drop_parent_ = &o;
      }
      ImGui::EndDragDropTarget();
    }
    if (ImGui::BeginPopupContextItem("object")) {
      // The menu's Rename, Duplicate and Delete all act on the selection, so opening the menu on a
      // row has to select it.
      model_.select(&o);
      if (ImGui::MenuItem("Rename")) {
        // The popup is opened by draw_prompts and not here, because ImGui derives a popup's id
        // from the id stack, and inside this row the stack differs from the one where the prompt
        // is drawn.
        rename_prompt_ = true;
        rename_text_ = o.name();
      }
      if (ImGui::MenuItem("Add child")) {
        // The parent is captured as a locator, not as a pointer: an edit that runs earlier in the
        // same batch may load the scene again and replace its objects.
        defer([this, at = locate(&o)] {
          if (SceneObject* parent = resolve(model_.scene(), at))
            note(model_.add_object("object", parent));
        });
      }
      if (ImGui::MenuItem("Duplicate", "Ctrl+D")) defer([this] { duplicate_selected(); });
      if (ImGui::MenuItem("Delete", "Delete")) defer([this] { delete_selected(); });
      ImGui::EndPopup();
    }
  }
  // TreePop belongs only to a node that reported open. The recursion draws each child with its own
  // id nested in this row's.
  if (open) {
    for (SceneObject* c : children) draw_object_row(*c);
    ImGui::TreePop();
  }
  ImGui::PopID();
}

void EditorUi::draw_hierarchy() {
  ImGui::BeginDisabled(playing_);
  if (ImGui::Button("Add object")) {
    defer([this] { note(model_.add_object("object", nullptr)); });
  }
  ImGui::EndDisabled();
  ImGui::Separator();
  // A drop is delivered in a single frame, so the three fields start empty each time; a leftover
  // would repeat the move on the next draw.
  dragged_ = nullptr;
  drop_parent_ = nullptr;
  drop_to_root_ = false;
  for (SceneObject* o : saved_children(model_.scene(), nullptr)) draw_object_row(*o);
  // Cleared only after the whole tree, as each ancestor's row and the selected one must see it.
  // Left set, it would force the ancestors open in every frame, and the user could not fold them.
  reveal_ = false;
  // Below the rows: dropping there moves the object to the root.
  ImGui::Dummy(ImGui::GetContentRegionAvail());
  if (!playing_ && ImGui::BeginDragDropTarget()) {
    if (const ImGuiPayload* pl = ImGui::AcceptDragDropPayload("P2D_OBJECT")) {
      dragged_ = *static_cast<SceneObject* const*>(pl->Data);
      drop_to_root_ = true;
    }
    ImGui::EndDragDropTarget();
  }
  if (dragged_ != nullptr && dragged_->is_alive() && (drop_parent_ != nullptr || drop_to_root_)) {
    // The flag for the root travels with the locators because a locator of nothing and one that
    // finds nothing both end as nullptr. A parent that no longer resolves thus cancels the move
    // instead of sending the object to the root.
    defer([this, what = locate(dragged_), to = locate(drop_to_root_ ? nullptr : drop_parent_),
           root = drop_to_root_] {
      SceneObject* o = resolve(model_.scene(), what);
      SceneObject* parent = root ? nullptr : resolve(model_.scene(), to);
      if (o != nullptr && (root || parent != nullptr)) note(model_.reparent(*o, parent));
    });
  }
}

// [SECTION] Inspector

void EditorUi::show_error(const std::string& key) {
  if (const auto it = field_errors_.find(key); it != field_errors_.end()) {
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1, 0.45f, 0.4f, 1));
    ImGui::TextWrapped("%s", it->second.c_str());
    ImGui::PopStyleColor();
  }
}

void EditorUi::noted_at(const std::string& key, const EditResult& r) {
  // Unlike note, this keeps the message with its field: it stays under the row until an edit there
  // succeeds or the selection changes.
  if (r) {
    field_errors_.erase(key);
  } else {
    field_errors_[key] = r.message;
  }
}

void EditorUi::draw_row(int component, const std::string& owner, const InspectorRow& row) {
  if (row.blank_line_before) ImGui::Spacing();
  if (row.gap_before > 0) ImGui::Dummy(ImVec2(0, row.gap_before));
  if (!row.header.empty()) {
    ImGui::Spacing();
    ImGui::TextDisabled("%s", row.header.c_str());
  }
  // One key serves the field's error message and its half-typed text. The component's index comes
  // first, since two components may each have a field of the same name: "2/size" and "3/size" stay
  // apart.
  const std::string key = std::to_string(component) + "/" + row.name;
  const bool wide =
      row.widget == Widget::Json || row.widget == Widget::Listeners || row.widget == Widget::List;
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(row.name.c_str());
  const std::string& hint = !row.tooltip.empty() ? row.tooltip : row.description;
  if (!hint.empty() && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", hint.c_str());
  // Lists and hooks draw their own rows and edits, so the path for a single widget below is left
  // out; their messages are collected under the same key and shown beneath all the items.
  if (row.widget == Widget::Listeners || row.widget == Widget::List) {
    ImGui::BeginDisabled(playing_);
    if (row.widget == Widget::Listeners) {
      draw_listeners(component, owner, row);
    } else {
      draw_items(component, owner, row);
    }
    ImGui::EndDisabled();
    show_error(key);
    return;
  }
  // Lists and listeners have returned already, so only a JSON field is wide here: its box starts
  // on the line below the name and takes the whole width.
  if (!wide) ImGui::SameLine(130);
  ojson value = row.value;
  bool live = false;
  std::string refusal;
  // The last message goes in with the call, so that edit_value keeps refused text on screen;
  // without it the text would be dropped in the next idle frame.
  if (const auto it = field_errors_.find(key); it != field_errors_.end()) refusal = it->second;
  ImGui::BeginDisabled(playing_);
  const bool changed =
      edit_value(model_, key, row.type, row.range, value, live, text_edits_, &refusal);
  ImGui::EndDisabled();
  if (!row.tooltip.empty() && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", row.tooltip.c_str());
  record("inspector/" + owner + "/" + row.name);
  if (changed) {
    // live goes along as the sign to continue a drag, so the many small changes of one drag end up
    // in one undo step.
    noted_at(key, model_.set_field(component, row.name, plain(value), live));
  } else if (!refusal.empty()) {
    field_errors_[key] = refusal;
  }
  // Letting go of the widget closes the step, so the next drag of the same field begins a new one.
  if (!live && ImGui::IsItemDeactivated()) model_.end_drag();
  show_error(key);
}

// A list whose items have a widget: a row per item with its widget, then insert after it, move
// up, move down, remove; "Add" below the last.
void EditorUi::draw_items(int component, const std::string& owner, const InspectorRow& row) {
  const std::string key = std::to_string(component) + "/" + row.name;
  // A value that is no array shows no items, and "Add item" then inserts at index 0.
  const std::size_t n = row.value.is_array() ? row.value.size() : 0;
  const FieldType element = row.type.element ? *row.type.element : FieldType{};
  ImGui::PushID(row.name.c_str());
  ImGui::Indent(10);
  for (std::size_t i = 0; i < n; ++i) {
    ImGui::PushID(static_cast<int>(i));
    ImGui::AlignTextToFramePadding();
    ImGui::TextDisabled("%zu", i);
    ImGui::SameLine(34);
    // Room for the four buttons at the right; the widget takes the rest of the line but never less
    // than 40 pixels.
    const float buttons = 4 * (ImGui::GetFrameHeight() + ImGui::GetStyle().ItemSpacing.x);
    ojson item = row.value[i];
    bool live = false;
    const std::string item_key = key + "/" + std::to_string(i);
    std::string why;
    const bool changed =
        edit_value(model_, item_key, element, row.range, item, live, text_edits_, &why,
                   std::max(40.0f, ImGui::GetContentRegionAvail().x - buttons));
    // Messages of every item go under the list's own key, so draw_row shows one message beneath
    // the list rather than one per item.
    if (!why.empty()) field_errors_[key] = why;
    record("inspector/" + owner + "/" + row.name + "/" + std::to_string(i));
    // The edit runs at once, while the loop goes on over the row read before it: n and the item
    // values are those of the start of the frame, and the new list appears with the next one.
    if (changed) noted_at(key, set_item(model_, component, row.name, i, plain(item), live));
    if (!live && ImGui::IsItemDeactivated()) model_.end_drag();
    // A list of a fixed length (row.type.count) takes no items and loses none.
    const bool fixed = row.type.count != 0;
    ImGui::SameLine();
    ImGui::BeginDisabled(fixed);
    if (ImGui::SmallButton("+")) noted_at(key, add_item(model_, component, row.name, i + 1));
    ImGui::EndDisabled();
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Insert an item after this one");
    ImGui::SameLine();
    // The first item cannot go up, nor the last one down, so move_item is not asked to step
    // outside the list from here.
    ImGui::BeginDisabled(i == 0);
    if (ImGui::ArrowButton("up", ImGuiDir_Up))
      noted_at(key, move_item(model_, component, row.name, i, -1));
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::BeginDisabled(i + 1 == n);
    if (ImGui::ArrowButton("down", ImGuiDir_Down)) {
      noted_at(key, move_item(model_, component, row.name, i, 1));
    }
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::BeginDisabled(fixed);
    if (ImGui::SmallButton("x")) noted_at(key, remove_item(model_, component, row.name, i));
    ImGui::EndDisabled();
    ImGui::PopID();
  }
  ImGui::BeginDisabled(row.type.count != 0);
  // Inserting at n puts the new item behind the last one.
  if (ImGui::SmallButton("Add item")) noted_at(key, add_item(model_, component, row.name, n));
  ImGui::EndDisabled();
  record("inspector/" + owner + "/" + row.name + "/Add");
  ImGui::Unindent(10);
  ImGui::PopID();
}

// A hook's listeners: for each, its target, its type among the target's, its operation among
// the type's and, for an operation that takes one, its argument with its kind's widget.
void EditorUi::draw_listeners(int component, const std::string& owner, const InspectorRow& row) {
  const std::string field = row.name;
  // Messages about adding, moving and removing go under the hook's key, which draw_row shows below
  // the whole list; those about a listener's own parts go under its numbered key and are shown
  // right beneath it.
  const std::string base = std::to_string(component) + "/" + field;
  const std::size_t n = row.listeners.size();
  constexpr float kValue = 130;  // where the widgets start, as the other rows' do
  constexpr float kName = 18;    // the names of a listener's parts, past its number
  ImGui::PushID(field.c_str());
  ImGui::Indent(10);
  for (std::size_t i = 0; i < n; ++i) {
    const ListenerRow& l = row.listeners[i];
    const std::string key = base + "/" + std::to_string(i);
    const std::string item = "inspector/" + owner + "/" + field + "/" + std::to_string(i);
    ImGui::PushID(static_cast<int>(i));
    if (i > 0) ImGui::Separator();
    // The target, then up, down, remove.
    ImGui::AlignTextToFramePadding();
    // The cursor's place after the indent is taken once per listener, so the names of its parts
    // line up on the rows below, where the cursor is set by hand.
    const float left = ImGui::GetCursorPosX();
    ImGui::TextDisabled("%zu", i);
    ImGui::SameLine(left + kName);
    ImGui::TextUnformatted("object");
    ImGui::SameLine(kValue);
    const float buttons = 3 * (ImGui::GetFrameHeight() + ImGui::GetStyle().ItemSpacing.x);
    ImGui::SetNextItemWidth(std::max(60.0f, ImGui::GetContentRegionAvail().x - buttons));
    if (ImGui::BeginCombo("##object", l.object.empty() ? "none" : l.object.c_str())) {
      // The names come from the model each time the list is open. The edit is reported under the
      // listener's key, so a refused target is explained beside the listener it concerns.
      for (const std::string& t : listener_targets(model_)) {
        if (ImGui::Selectable(t.c_str(), t == l.object)) {
          noted_at(key, set_listener_target(model_, component, field, i, t));
        }
      }
      ImGui::EndCombo();
    }
    record(item + "/object");
    ImGui::SameLine();
    ImGui::BeginDisabled(i == 0);
    if (ImGui::ArrowButton("up", ImGuiDir_Up))
      noted_at(base, move_item(model_, component, field, i, -1));
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::BeginDisabled(i + 1 == n);
    if (ImGui::ArrowButton("down", ImGuiDir_Down)) {
      noted_at(base, move_item(model_, component, field, i, 1));
    }
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (ImGui::SmallButton("x")) noted_at(base, remove_item(model_, component, field, i));
    record(item + "/remove");
    // The type called: the target's first component of it.
    ImGui::AlignTextToFramePadding();
    ImGui::SetCursorPosX(left + kName);
    ImGui::TextUnformatted("component");
    if (ImGui::IsItemHovered()) {
      ImGui::SetTooltip("The first component of this type on the object is called");
    }
    ImGui::SameLine(kValue);
    ImGui::SetNextItemWidth(-1);
    if (ImGui::BeginCombo("##component", l.component.c_str())) {
      // The list holds the component types of the current target as inspect found them, so a new
      // target's types can be picked from the next frame on.
      for (const std::string& c : l.components) {
        if (ImGui::Selectable(c.c_str(), c == l.component)) {
          noted_at(key, set_listener_component(model_, component, field, i, c));
        }
      }
      ImGui::EndCombo();
    }
    record(item + "/component");
    // The operation, by its registered name and argument.
    const auto chosen =
        std::find_if(l.operations.begin(), l.operations.end(),
                     [&](const OperationChoice& c) { return c.name == l.operation; });
    ImGui::AlignTextToFramePadding();
    ImGui::SetCursorPosX(left + kName);
    ImGui::TextUnformatted("operation");
    ImGui::SameLine(kValue);
    ImGui::SetNextItemWidth(-1);
    // An operation that is not among the type's choices still shows, by the bare name that is
    // stored, so the row does not look empty.
    if (ImGui::BeginCombo("##operation", chosen != l.operations.end() ? chosen->label.c_str()
                                                                      : l.operation.c_str())) {
      for (const OperationChoice& c : l.operations) {
        if (ImGui::Selectable(c.label.c_str(), c.name == l.operation)) {
          noted_at(key, set_listener_operation(model_, component, field, i, c.name));
        }
      }
      ImGui::EndCombo();
    }
    record(item + "/operation");
    // The argument, when the operation takes one: given, or (when the hook passes a value of
    // that kind) the hook's.
    if (l.argument_type) {
      ImGui::AlignTextToFramePadding();
      ImGui::SetCursorPosX(left + kName);
      ImGui::TextUnformatted("argument");
      ImGui::SameLine(kValue);
      // The mode is offered only where there is something to choose: the hook can pass its value,
      // or no argument is given yet. With an argument given and no value from the hook, the widget
      // alone is drawn.
      if (l.takes_hook_value || !l.has_argument) {
        const char* modes[] = {l.takes_hook_value ? "the hook's" : "none", "given"};
        int mode = l.has_argument ? 1 : 0;
        ImGui::SetNextItemWidth(l.has_argument ? 90.0f : -1.0f);
        if (ImGui::Combo("##mode", &mode, modes, 2)) {
          // "given" begins at the default of the argument's kind; the other mode passes no value
          // at all, which takes the argument out of the listener.
          noted_at(key, set_listener_argument(
                            model_, component, field, i,
                            mode == 1 ? std::optional<json>(plain(kind_default(*l.argument_type)))
                                      : std::nullopt));
        }
        if (l.has_argument) ImGui::SameLine();
      }
      if (l.has_argument) {
        ojson value = l.argument;
        bool live = false;
        bool changed = false;
        const FieldType& type = *l.argument_type;
        if (type.kind == FieldKind::Arguments && type.parts) {
          // Several arguments: one widget each, by name.
          ImGui::NewLine();
          for (const ArgumentPart& part : *type.parts) {
            ImGui::AlignTextToFramePadding();
            ImGui::SetCursorPosX(left + kName + 10);
            ImGui::TextDisabled("%s", part.name.c_str());
            // A long name pushes its widget to the right, 8 pixels past the name's end. The item's
            // rectangle is in screen coordinates and SameLine counts from the window's edge, hence
            // the subtraction.
            ImGui::SameLine(
                std::max(kValue, ImGui::GetItemRectMax().x - ImGui::GetWindowPos().x + 8));
            ojson v = value.is_object() && value.contains(part.name) ? value[part.name] : ojson();
            bool part_live = false;
            if (edit_value(model_, key + "/" + part.name, part.type, std::nullopt, v, part_live,
                           text_edits_)) {
              // A changed part is put into the full set, and the whole object is written once
              // after the loop. With x at 1 and y edited to 2, both go into the edit, so x is not
              // lost.
              if (!value.is_object()) value = ojson::object();
              value[part.name] = v;
              changed = true;
            }
            // Holding any one part's widget keeps the whole argument live, so a drag on one of
            // them stays a single undo step.
            live = live || part_live;
            // Asked inside the loop because it concerns the last item drawn; after the loop it
            // would see only the last part's widget.
            if (!part_live && ImGui::IsItemDeactivated()) model_.end_drag();
          }
        } else {
          changed =
              edit_value(model_, key + "/argument", type, std::nullopt, value, live, text_edits_);
          if (!live && ImGui::IsItemDeactivated()) model_.end_drag();
        }
        record(item + "/argument");
        if (changed) {
          noted_at(key, set_listener_argument(model_, component, field, i, plain(value), live));
        }
      }
    }
    show_error(key);
    ImGui::PopID();
  }
  if (ImGui::SmallButton("Add listener")) noted_at(base, add_item(model_, component, field, n));
  record("inspector/" + owner + "/" + field + "/Add");
  ImGui::Unindent(10);
  ImGui::PopID();
}

void EditorUi::draw_inspector() {
  SceneObject* o = model_.selected();
  if (o == nullptr) {
    ImGui::TextDisabled("Select an object in the hierarchy or the scene view.");
    return;
  }
  // Read anew in every frame and held as a value, so rows that edit the model while this list is
  // walked do not change the list itself.
  const Inspector in = inspect(model_);
  if (!in.template_ref.empty()) {
    ImGui::TextDisabled("Copy of template %s", in.template_ref.c_str());
    if (ImGui::IsItemHovered()) {
      ImGui::SetTooltip(
          "Fields set here are saved as this copy's overrides; the rest follows "
          "the template file.");
    }
  } else if (!in.copy_of.empty()) {
    ImGui::TextDisabled("Part of the copy %s", in.copy_of.c_str());
  }
  for (const InspectorRow& r : in.object_rows) draw_row(kObjectKeys, "object", r);
  for (const ComponentPanel& p : in.components) {
    // An object may have two components of one type, whose headers carry the same label; the index
    // keeps their widgets apart.
    ImGui::PushID(p.index);
    ImGui::Separator();
    bool enabled = p.enabled;
    ImGui::BeginDisabled(playing_);
    if (ImGui::Checkbox("##enabled", &enabled))
      note(model_.set_component_enabled(p.index, enabled));
    ImGui::EndDisabled();
    ImGui::SameLine();
    const bool open = ImGui::CollapsingHeader(
        p.type.c_str(), ImGuiTreeNodeFlags_DefaultOpen | ImGuiTreeNodeFlags_AllowItemOverlap);
    if (!p.summary.empty() && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", p.summary.c_str());
    record("inspector/" + p.type);
    if (!playing_ && ImGui::BeginPopupContextItem("component")) {
      if (ImGui::MenuItem("Remove component"))
        defer([this, i = p.index] { note(model_.remove_component(i)); });
      ImGui::EndPopup();
    }
    if (open) {
      // A state machine shows its name, logging, start and variables here, while its states and
      // actions are edited beside the graph in the bottom panel.
      if (p.type == "StateMachine") {
        draw_machine_fields(p.index);
      } else {
        for (const InspectorRow& r : p.rows) draw_row(p.index, p.type, r);
      }
    }
    ImGui::PopID();
  }
  ImGui::Separator();
  ImGui::BeginDisabled(playing_);
  if (ImGui::Button("Add component", ImVec2(-1, 0))) ImGui::OpenPopup("add component");
  ImGui::EndDisabled();
  record("inspector/Add component");
  if (ImGui::BeginPopup("add component")) {
    // The callback only defers the edit, as adding a component may replace what the panels still
    // walk. type is captured by value because the menu's entries are gone by the time it runs.
    menu_by_path(model_.component_menu(), [this](const std::string& type) {
      defer([this, type] { note(model_.add_component(type)); });
    });
    ImGui::EndPopup();
  }
}

// [SECTION] State machine

int EditorUi::machine_component() const {
  const SceneObject* o = model_.selected();
  if (o == nullptr) return -1;
  // The index counts in components_of, the numbering that the machine edits take. An object with
  // several machines gives its first, so the graph tab shows that one.
  const auto comps = EditModel::components_of(*o);
  for (std::size_t i = 0; i < comps.size(); ++i) {
    if (dynamic_cast<const StateMachine*>(comps[i]) != nullptr) return static_cast<int>(i);
  }
  return -1;
}

void EditorUi::draw_machine_fields(int component) {
  MachineView m;
  if (!machine_view(model_, component, m)) return;
  const Inspector in = inspect(model_);
  for (const ComponentPanel& p : in.components) {
    if (p.index != component) continue;
    for (const InspectorRow& r : p.rows) {
      // Only these two fields use the common rows; start and variables get widgets of their own
      // below.
      if (r.name == "name" || r.name == "logging") draw_row(component, p.type, r);
    }
  }
  ImGui::BeginDisabled(playing_);
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("start");
  ImGui::SameLine(130);
  ImGui::SetNextItemWidth(-1);
  if (ImGui::BeginCombo("##start", m.start.c_str())) {
    for (const MachineState& s : m.states) {
      // The list is m's copy of the states, so setting the start while the combo is open does not
      // disturb the loop.
      if (ImGui::Selectable(s.name.c_str(), s.name == m.start)) {
        note(set_start_state(model_, component, s.name));
      }
    }
    ImGui::EndCombo();
  }
  ImGui::TextDisabled("Variables");
  if (ImGui::BeginTable("variables", 4, ImGuiTableFlags_Borders)) {
    ImGui::TableSetupColumn("name", ImGuiTableColumnFlags_WidthStretch, 1.2f);
    ImGui::TableSetupColumn("kind", ImGuiTableColumnFlags_WidthFixed, 48);
    ImGui::TableSetupColumn("value", ImGuiTableColumnFlags_WidthStretch, 1.6f);
    ImGui::TableSetupColumn("", ImGuiTableColumnFlags_WidthFixed, 18);
    for (const ojson& v : m.variables) {
      const std::string name = v.value("name", "");
      // Rows are told apart by the variable's name, and so is the text being typed in them.
      ImGui::PushID(name.c_str());
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      std::string edited;
      ImGui::SetNextItemWidth(-1);
      if (commit_text("variable/" + name, "##name", name, edited, text_edits_)) {
        note(rename_variable(model_, component, name, edited));
      }
      ImGui::TableNextColumn();
      ImGui::TextUnformatted(v.value("kind", "").c_str());
      ImGui::TableNextColumn();
      // The value through its kind's widget, where the kind has a plain one.
      const StateMachine* machine = dynamic_cast<const StateMachine*>(
          EditModel::components_of(*model_.selected())[static_cast<std::size_t>(component)]);
      // The widget is chosen by the type of the machine's live variable, looked up by name, since
      // the view's JSON gives only a kind's name. A variable not found there gets no widget.
      const Variable* live_var = machine ? machine->variable(name) : nullptr;
      ojson value = v.contains("value") ? v["value"] : ojson();
      bool live = false;
      std::string why;
      if (live_var != nullptr && edit_value(model_, "var/" + name, live_var->type, std::nullopt,
                                            value, live, text_edits_, &why)) {
        note(set_variable_value(model_, component, name, plain(value)));
      }
      // A variable's row has no line of its own for messages, so a refused text is reported in the
      // toolbar.
      if (!why.empty()) status_ = "refused: " + why;
      ImGui::TableNextColumn();
      if (ImGui::SmallButton("x")) note(remove_variable(model_, component, name));
      ImGui::PopID();
    }
    ImGui::EndTable();
  }
  // Static, so that the form for a new variable keeps its contents between frames; it is shared by
  // whichever machine is selected. kind is an index into variable_kinds().
  static std::string new_name = "value";
  static int kind = 0;
  const auto& kinds = variable_kinds();
  ImGui::SetNextItemWidth(120);
  ImGui::InputText("##newvar", &new_name);
  ImGui::SameLine();
  ImGui::SetNextItemWidth(100);
  if (ImGui::BeginCombo("##kind", kinds[static_cast<std::size_t>(kind)].name)) {
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      if (ImGui::Selectable(kinds[i].name, static_cast<int>(i) == kind)) kind = static_cast<int>(i);
    }
    ImGui::EndCombo();
  }
  ImGui::SameLine();
  if (ImGui::Button("Add variable")) {
    note(add_variable(model_, component, new_name, kinds[static_cast<std::size_t>(kind)].name));
  }
  ImGui::EndDisabled();
  ImGui::TextDisabled("States: the graph below the scene view");
}

void EditorUi::draw_bottom(const Frame& f) {
  if (!ImGui::BeginTabBar("bottom")) return;
  // ImGui takes only the part from ### on as the tab's id, so the tab stays open and selected
  // while the count in its title changes.
  const std::string problems =
      "Problems (" + std::to_string(model_.problems().size()) + ")###problems";
  if (ImGui::BeginTabItem(problems.c_str())) {
    for (std::size_t i = 0; i < model_.problems().size(); ++i) {
      const Problem& p = model_.problems()[i];
      ImGui::PushID(static_cast<int>(i));
      const ImVec4 colour =
          p.level == LogLevel::Error ? ImVec4(1, 0.45f, 0.4f, 1) : ImVec4(1, 0.8f, 0.35f, 1);
      ImGui::PushStyleColor(ImGuiCol_Text, colour);
      const std::string line = std::string(to_string(p.level)) + ": " + p.text;
      if (ImGui::Selectable(line.c_str(), false) && p.has_object) {
        // A problem names its object by locator, so this finds the object standing there now, also
        // after the scene was loaded again; nothing is selected when none stands there.
        model_.select(resolve(model_.scene(), p.object));
      }
      ImGui::PopStyleColor();
      ImGui::PopID();
    }
    if (model_.problems().empty()) ImGui::TextDisabled("The editor's checks find nothing.");
    ImGui::EndTabItem();
  }
  // Without a machine on the selected object the tab is not submitted at all, so draw_graph runs
  // only when there is a component to show.
  if (machine_component() >= 0) {
    if (ImGui::BeginTabItem("State machine")) {
      draw_graph(f);
      ImGui::EndTabItem();
    }
  }
  ImGui::EndTabBar();
}

void EditorUi::draw_graph(const Frame& f) {
  const int component = machine_component();
  MachineView m;
  if (!machine_view(model_, component, m)) return;
  // The layout is worked out in every frame with the widths and line height of the font in use, so
  // edits and font changes need no separate update.
  const MachineGraph g = layout_graph(
      m, [](const std::string& t) { return ImGui::CalcTextSize(t.c_str()).x; },
      ImGui::GetTextLineHeight());
  // The state the running copy is in, lit while playing.
  std::string current;
  if (f.playing != nullptr) {
    // The selected object belongs to the edited scene; its locator is resolved in the running one
    // to find the counterpart. If the object, the component or its type does not match there,
    // current stays empty and no box is lit.
    if (SceneObject* o = resolve(*f.playing, locate(model_.selected()))) {
      const auto comps = EditModel::components_of(*o);
      if (static_cast<std::size_t>(component) < comps.size()) {
        if (const auto* sm =
                dynamic_cast<const StateMachine*>(comps[static_cast<std::size_t>(component)])) {
          current = sm->current_state_name();
        }
      }
    }
  }
  const float details = 340;
  ImGui::BeginChild("graph", ImVec2(ImGui::GetContentRegionAvail().x - details, 0), true,
                    ImGuiWindowFlags_HorizontalScrollbar);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  // Shapes put into the draw list take up no room in a window, so this empty item of the graph's
  // size is what gives the child its scroll range.
  ImGui::Dummy(ImVec2(g.width, g.height));
  // Graph units become screen pixels by adding the cursor's start, which already includes the
  // scrolling, so everything drawn through this moves with the scroll bars.
  const auto at = [&](float x, float y) { return ImVec2(origin.x + x, origin.y + y); };
  const ImU32 arrow = IM_COL32(180, 190, 210, 255);
  // Arrows first, then the names on a dark ground (a crossing line stays readable), then boxes.
  const ImU32 name_colour = IM_COL32(235, 203, 139, 255);
  for (const GraphArrow& a : g.arrows) {
    std::vector<ImVec2> points;
    for (const GraphPoint& p : a.path) points.push_back(at(p.x, p.y));
    // The head needs a last segment to take its direction from, so a path of fewer than two points
    // is left out.
    if (points.size() < 2) continue;
    if (a.from < 0) {
      // A global transition: dashed, from nowhere.
      const ImVec2 p = points.front(), q = points.back();
      // Each step covers a tenth of the line and draws its first half, which makes even dashes
      // whatever the length.
      for (float t = 0; t < 1; t += 0.1f) {
        dl->AddLine(ImVec2(p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t),
                    ImVec2(p.x + (q.x - p.x) * (t + 0.05f), p.y + (q.y - p.y) * (t + 0.05f)), arrow,
                    1.5f);
      }
    } else {
      dl->AddPolyline(points.data(), static_cast<int>(points.size()), arrow, 0, 1.5f);
    }
    // The head follows the last segment only, so it points right on a bent arrow too. The length
    // is kept above zero for two points that coincide, where the division would otherwise fail.
    const ImVec2 q = points.back(), p = points[points.size() - 2];
    const float dx = q.x - p.x, dy = q.y - p.y, len = std::max(1e-3f, std::sqrt(dx * dx + dy * dy));
    const ImVec2 u(dx / len, dy / len);
    // The tip lies on the path's end, and the base 9 pixels back and 5 to either side: for an
    // arrow going right, the corners are at (-9, 5) and (-9, -5) from the tip.
    dl->AddTriangleFilled(q, ImVec2(q.x - u.x * 9 - u.y * 5, q.y - u.y * 9 + u.x * 5),
                          ImVec2(q.x - u.x * 9 + u.y * 5, q.y - u.y * 9 - u.x * 5), arrow);
  }
  for (const GraphArrow& a : g.arrows) {
    const ImVec2 lo = at(a.label.x, a.label.y);
    const ImVec2 hi = at(a.label.x + a.label.width, a.label.y + a.label.height);
    if (a.label_moved) {
      // The leader runs from the arrow's anchor to the middle of the label's top edge.
      dl->AddLine(at(a.anchor.x, a.anchor.y), ImVec2((lo.x + hi.x) / 2, lo.y),
                  IM_COL32(235, 203, 139, 120), 1);
    }
    dl->AddRectFilled(lo, hi, IM_COL32(30, 34, 42, 220), 3);
    dl->AddText(ImVec2(lo.x + 3, lo.y + 1), name_colour, a.event.c_str());
  }
  for (const GraphBox& b : g.boxes) {
    const bool lit = b.state == current;
    // The choice is kept by name, not by index, so it survives added or deleted neighbours.
    const bool chosen = b.state == selected_state_;
    const ImVec2 a = at(b.x, b.y), c = at(b.x + b.width, b.y + b.height);
    dl->AddRectFilled(a, c, lit ? IM_COL32(163, 190, 140, 255) : IM_COL32(59, 66, 82, 255), 6);
    dl->AddRect(a, c, chosen ? IM_COL32(136, 192, 208, 255) : IM_COL32(110, 120, 140, 255), 6, 0,
                chosen ? 3.0f : 1.0f);
    if (b.start) dl->AddCircleFilled(ImVec2(a.x + 9, a.y + 9), 4, IM_COL32(235, 203, 139, 255));
    dl->PushClipRect(a, ImVec2(c.x - 4, c.y), true);  // a name longer than the box is cut
    dl->AddText(ImVec2(a.x + 18, a.y + (b.height - ImGui::GetTextLineHeight()) * 0.5f),
                lit ? IM_COL32(20, 24, 30, 255) : IM_COL32(236, 239, 244, 255), b.state.c_str());
    dl->PopClipRect();
    // The box is only drawn so far; an invisible button over the same rectangle makes it clickable
    // and gives record an item to measure.
    ImGui::SetCursorScreenPos(a);
    ImGui::InvisibleButton(("state " + b.state).c_str(), ImVec2(b.width, b.height));
    record("graph/" + b.state);
    if (ImGui::IsItemClicked()) selected_state_ = b.state;
  }
  ImGui::EndChild();
  ImGui::SameLine();
  ImGui::BeginChild("state", ImVec2(0, 0), true);
  draw_state_details(component);
  ImGui::EndChild();
}

void EditorUi::draw_state_details(int component) {
  MachineView m;
  if (!machine_view(model_, component, m)) return;
  ImGui::BeginDisabled(playing_);
  const auto add_row_width = [] { return ImGui::GetContentRegionAvail().x; };
  ImGui::SetNextItemWidth(std::max(60.0f, add_row_width() - 90));
  ImGui::InputText("##newstate", &new_state_);
  ImGui::SameLine();
  if (ImGui::Button("Add state", ImVec2(-1, 0))) {
    // The new state becomes the chosen one only if the model took it; otherwise the details stay
    // on the state shown before.
    const EditResult r = add_state(model_, component, new_state_);
    if (r) selected_state_ = new_state_;
    note(r);
  }
  // selected_state_ may name a state that was deleted or belongs to another machine. s is then the
  // end of the list, and only the parts that need no state are drawn.
  const auto s = std::find_if(m.states.begin(), m.states.end(),
                              [&](const MachineState& x) { return x.name == selected_state_; });
  // A row per transition: its event (typed), its target (picked), remove; then a row to add one.
  const auto transitions = [&](const std::string& from,
                               const std::vector<std::pair<std::string, std::string>>& list,
                               std::string& new_event, std::string& new_target) {
    const float x = ImGui::GetFrameHeight() + ImGui::GetStyle().ItemSpacing.x;
    for (const auto& [event, target] : list) {
      ImGui::PushID(event.c_str());
      std::string typed;
      ImGui::SetNextItemWidth(add_row_width() * 0.45f);
      // Within one source the event identifies the transition, so it forms the key together with
      // the source; for a global one, from is empty and the key reads "transition//EVENT".
      if (commit_text("transition/" + from + "/" + event, "##event", event, typed, text_edits_)) {
        // Renaming the event keeps the target, and the combo below keeps the event: both go
        // through change_transition with the other part unchanged.
        note(change_transition(model_, component, from, event, typed, target));
      }
      ImGui::SameLine();
      ImGui::TextUnformatted("->");
      ImGui::SameLine();
      ImGui::SetNextItemWidth(std::max(40.0f, add_row_width() - x));
      if (ImGui::BeginCombo("##target", target.c_str())) {
        for (const MachineState& t : m.states) {
          if (ImGui::Selectable(t.name.c_str(), t.name == target)) {
            note(change_transition(model_, component, from, event, event, t.name));
          }
        }
        ImGui::EndCombo();
      }
      ImGui::SameLine();
      if (ImGui::SmallButton("x")) note(remove_transition(model_, component, from, event));
      ImGui::PopID();
    }
    ImGui::PushID("new");
    ImGui::SetNextItemWidth(add_row_width() * 0.45f);
    ImGui::InputTextWithHint("##event", "event", &new_event);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(std::max(40.0f, add_row_width() - 44));
    if (ImGui::BeginCombo("##target", new_target.empty() ? "to state" : new_target.c_str())) {
      for (const MachineState& t : m.states) {
        if (ImGui::Selectable(t.name.c_str(), t.name == new_target)) new_target = t.name;
      }
      ImGui::EndCombo();
    }
    ImGui::SameLine();
    if (ImGui::Button("Add", ImVec2(-1, 0))) {
      note(add_transition(model_, component, from, new_event, new_target));
    }
    ImGui::PopID();
  };
  ImGui::Separator();
  ImGui::TextDisabled("Global transitions (from any state)");
  ImGui::PushID("global");
  // The empty source is how the edits recognise a global transition, so the same helper serves
  // both lists; each has its own fields for the row that adds one.
  transitions("", m.global_transitions, new_global_event_, new_global_target_);
  ImGui::PopID();
  if (s == m.states.end()) {
    ImGui::TextDisabled("Click a state in the graph.");
    // Each early return has to close the BeginDisabled from the top of the method, or the
    // imbalance would reach the widgets drawn after it.
    ImGui::EndDisabled();
    return;
  }
  ImGui::Separator();
  std::string name;
  ImGui::SetNextItemWidth(-1);
  if (commit_text("state/" + s->name, "##statename", s->name, name, text_edits_)) {
    const EditResult r = rename_state(model_, component, s->name, name);
    // The choice goes by name, so it has to follow an accepted rename, or the details would close
    // in the next frame.
    if (r) selected_state_ = name;
    note(r);
  }
  ImGui::BeginDisabled(s->name == m.start);
  if (ImGui::SmallButton("Start here")) note(set_start_state(model_, component, s->name));
  ImGui::EndDisabled();
  ImGui::SameLine();
  if (ImGui::SmallButton("Delete state")) {
    // The rest of the panel would offer edits on a state that no longer exists, so drawing stops
    // here; the next frame finds no state by this name.
    note(delete_state(model_, component, s->name));
    ImGui::EndDisabled();
    return;
  }
  ImGui::TextDisabled("Transitions of %s", s->name.c_str());
  ImGui::PushID("state");
  transitions(s->name, s->transitions, new_event_, new_target_);
  ImGui::PopID();

  ImGui::TextDisabled("Actions");
  for (std::size_t i = 0; i < s->actions.size(); ++i) {
    // a and s point into m, this method's own copy, so they stay valid when an edit below rewrites
    // the machine.
    const MachineAction& a = s->actions[i];
    ImGui::PushID(static_cast<int>(i));
    const bool open =
        ImGui::TreeNodeEx("##action", ImGuiTreeNodeFlags_DefaultOpen, "%s", a.type.c_str());
    ImGui::SameLine(ImGui::GetContentRegionAvail().x - 20);
    if (ImGui::SmallButton("x")) {
      // After a removal the later actions move up by one, so their indices here no longer fit the
      // machine; the loop ends once the open tree node and the id are closed.
      note(remove_action(model_, component, s->name, static_cast<int>(i)));
      if (open) ImGui::TreePop();
      ImGui::PopID();
      break;
    }
    // An action without type information shows just its name and the remove button, as its inputs
    // cannot be listed.
    if (open && a.info != nullptr) {
      for (const InputInfo& in : a.info->inputs) {
        if (!in.stored) continue;
        ImGui::PushID(in.name.c_str());
        // Text being typed is kept by this key: one of its own for each input of each action.
        const std::string input_key = "input/" + s->name + "/" + std::to_string(i) + "/" + in.name;
        // An input that the action does not hold is shown as null, the same as none.
        const ojson value = a.inputs.contains(in.name) ? a.inputs[in.name] : ojson();
        ImGui::TextUnformatted(in.name.c_str());
        if (!in.tooltip.empty() && ImGui::IsItemHovered())
          ImGui::SetTooltip("%s", in.tooltip.c_str());
        else if (!in.description.empty() && ImGui::IsItemHovered())
          ImGui::SetTooltip("%s", in.description.c_str());
        const bool var_input =
            in.type.kind == FieldKind::VarRef || in.type.kind == FieldKind::Target;
        if (var_input) {
          // None, a literal or a variable of the machine of the input's kind.
          const bool is_var = value.is_object() && value.size() == 1 && value.contains("var");
          const char* modes[] = {"none", "literal", "variable"};
          // The mode is read off the value itself: null is none, an object whose single entry is
          // "var" is a variable, and everything else is a literal.
          int mode = value.is_null() ? 0 : is_var ? 2 : 1;
          ImGui::SameLine(110);
          ImGui::SetNextItemWidth(80);
          if (ImGui::Combo("##mode", &mode, modes, 3)) {
            const json chosen = mode == 0 ? json(nullptr)
                                : mode == 1
                                    ? (in.type.kind == FieldKind::Target ? json("owner") : json(0))
                                    : json({{"var", ""}});
            if (mode != 2)
              note(set_action_input(model_, component, s->name, static_cast<int>(i), in.name,
                                    chosen));
          }
          if (mode == 2 || is_var) {
            ImGui::SameLine();
            ImGui::SetNextItemWidth(-1);
            const std::string cur = is_var ? value["var"].get<std::string>() : "";
            if (ImGui::BeginCombo("##var", cur.c_str())) {
              // Only variables that fit the input's type are listed, so a variable of another kind
              // cannot be picked here.
              for (const std::string& v : variables_for(model_, component, in.type)) {
                if (ImGui::Selectable(v.c_str(), v == cur)) {
                  note(set_action_input(model_, component, s->name, static_cast<int>(i), in.name,
                                        json({{"var", v}})));
                }
              }
              ImGui::EndCombo();
            }
          } else if (mode == 1) {
            ImGui::SameLine();
            ojson edited = value;
            bool live = false;
            // A reference's element type says what it may name, so its literal is edited with that
            // type's widget, or as any value where no element is given. A target's literal is
            // text.
            const FieldType literal =
                in.type.element ? *in.type.element : FieldType{FieldKind::AnyValue};
            const FieldType shown =
                in.type.kind == FieldKind::Target ? FieldType{FieldKind::String} : literal;
            std::string why;
            if (edit_value(model_, input_key, shown, in.range, edited, live, text_edits_, &why)) {
              note(set_action_input(model_, component, s->name, static_cast<int>(i), in.name,
                                    plain(edited), live));
            }
            if (!why.empty()) status_ = "refused: " + why;
            // Must follow the widget directly, since it asks about the last item; it closes the
            // undo step of a drag on a literal.
            if (!live && ImGui::IsItemDeactivated()) model_.end_drag();
          }
        } else {
          ImGui::SameLine(110);
          ojson edited = value;
          bool live = false;
          std::string why;
          if (edit_value(model_, input_key, in.type, in.range, edited, live, text_edits_, &why)) {
            // An input that takes no variable is always written as a plain value, with live
            // joining the changes of one drag.
            note(set_action_input(model_, component, s->name, static_cast<int>(i), in.name,
                                  plain(edited), live));
          }
          if (!why.empty()) status_ = "refused: " + why;
          if (!live && ImGui::IsItemDeactivated()) model_.end_drag();
        }
        ImGui::PopID();
      }
    }
    if (open) ImGui::TreePop();
    ImGui::PopID();
  }
  if (ImGui::Button("Add action")) ImGui::OpenPopup("add action");
  if (ImGui::BeginPopup("add action")) {
    menu_by_path(action_menu(model_.registry()), [&](const std::string& type) {
      // The callback runs inside menu_by_path and the edit is made at once, so s, which points
      // into m, may be captured by reference.
      note(add_action(model_, component, s->name, type));
    });
    ImGui::EndPopup();
  }
  ImGui::EndDisabled();
}

// [SECTION] Scene view

void EditorUi::draw_scene_view(const Frame& f) {
  place(scene_rect_.x, scene_rect_.y, scene_rect_.width, scene_rect_.height);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::Begin("##scene", nullptr,
               kPanel | ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoBackground |
                   ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
  // Begin has already taken the padding, so it is restored here and does not spread to popups and
  // windows drawn later.
  ImGui::PopStyleVar();
  const Scene& scene = f.playing ? *f.playing : model_.scene();
  const float sw = static_cast<float>(scene.screen_width()),
              sh = static_cast<float>(scene.screen_height());
  // The larger scale at which the whole picture fits, centred with bars. A view of 660 by 406 and
  // a screen of 1280 by 720 give min(0.516, 0.564) = 0.516: the picture is 660 by 371, with about
  // 17 pixels free above and below.
  const float k = std::min(scene_rect_.width / sw, scene_rect_.height / sh);
  const ImVec2 image_min(scene_rect_.x + (scene_rect_.width - sw * k) * 0.5f,
                         scene_rect_.y + (scene_rect_.height - sh * k) * 0.5f);
  ImGui::SetCursorScreenPos(ImVec2(scene_rect_.x, scene_rect_.y));
  // Covers the whole view and takes all three mouse buttons. Later questions about the item's
  // clicks and activity mean this one, so no other widget may be submitted before the end of the
  // method; draw list calls are not items.
  ImGui::InvisibleButton(
      "scene view", ImVec2(std::max(scene_rect_.width, 1.0f), std::max(scene_rect_.height, 1.0f)),
      ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
          ImGuiButtonFlags_MouseButtonMiddle);
  scene_hovered_ = ImGui::IsItemHovered();
  record("scene");
  const ImGuiIO& io = ImGui::GetIO();
  // Window pixels to image pixels: take off the picture's corner and divide by the fit scale.
  // to_window goes the other way after projecting at z = 0.
  const auto to_image = [&](ImVec2 m) {
    return PixelPoint{(m.x - image_min.x) / k, (m.y - image_min.y) / k};
  };
  const auto to_window = [&](Vec2 world, ImVec2& out) {
    PixelPoint p;
    if (!view_.view(scene).project(Vec3(world, 0), p)) return false;
    out = ImVec2(image_min.x + static_cast<float>(p.x) * k,
                 image_min.y + static_cast<float>(p.y) * k);
    return true;
  };
  // Pan with the right or middle button, zoom with the wheel: the scene's cameras stay.
  if (scene_hovered_ && io.MouseWheel != 0) {
    // One notch scales by 1.15 and two by about 1.32; a notch back divides by 1.15, so the scale
    // returns to where it was.
    view_.zoom(scene, std::pow(1.15, io.MouseWheel), to_image(io.MousePos));
    ++view_revision_;
  }
  // The view stays active while a button pressed on it is held, so a pan goes on when the pointer
  // leaves it. The threshold of 0 makes it start with the first pixel.
  if (ImGui::IsItemActive() && (ImGui::IsMouseDragging(ImGuiMouseButton_Right, 0) ||
                                ImGui::IsMouseDragging(ImGuiMouseButton_Middle, 0))) {
    // The mouse moved in window pixels and pan counts image pixels, hence the division by the fit
    // scale.
    view_.pan(scene, io.MouseDelta.x / k, io.MouseDelta.y / k);
    ++view_revision_;
  }
  SceneObject* selected = model_.selected();
  if (!playing_) {
    // The selection: a ring at its place and the rotate handle along its right axis.
    ImDrawList* dl = ImGui::GetWindowDrawList();
    ImVec2 at, handle;
    // Turns the handle's fixed pixel length into world units, so it looks equally long at any
    // zoom: at 96 window pixels per unit, 48 pixels are half a unit. The floor avoids a division
    // by zero.
    const double ppu = view_.view(scene).pixels_per_unit({}) * k;
    const float handle_units = static_cast<float>(kHandleLength / std::max(ppu, 1e-6));
    // at and handle are filled in only when both points project, so everything that reads them,
    // the click test included, is guarded by shown.
    const bool shown = selected != nullptr &&
                       to_window(selected->transform().position().xy(), at) &&
                       to_window(rotate_handle(*selected, handle_units), handle);
    if (shown) {
      // Over the picture only, not over the bars beside it.
      dl->PushClipRect(image_min, ImVec2(image_min.x + sw * k, image_min.y + sh * k), true);
      dl->AddCircle(at, 7, IM_COL32(136, 192, 208, 255), 0, 2);
      dl->AddLine(at, handle, IM_COL32(235, 203, 139, 255), 2);
      dl->AddCircleFilled(handle, 6, IM_COL32(235, 203, 139, 255));
      dl->PopClipRect();
    }
    if (ImGui::IsItemClicked(ImGuiMouseButton_Left)) {
      const ImVec2 m = io.MousePos;
      // The handle is tried before the objects, so a handle lying over another object still turns
      // the selected one. The reach of 9 pixels is a little wider than the dot's radius of 6.
      if (shown && std::hypot(m.x - handle.x, m.y - handle.y) <= 9) {
        drag_ = Drag::Turn;
      } else {
        // The reach is 4 window pixels, given in image pixels. Without a plan, or over an empty
        // spot, there is no hit and the selection is cleared.
        SceneObject* hit = f.plan ? pick(scene, *f.plan, to_image(m), 4 / k) : nullptr;
        model_.select(hit);
        drag_ = hit ? Drag::Move : Drag::None;
        if (hit)
          grab_offset_ = hit->transform().position().xy() - view_.to_world(scene, to_image(m));
      }
    }
    // IsMouseDragging waits for ImGui's drag threshold, so a plain click with a slight tremor
    // selects without moving anything.
    if (drag_ != Drag::None && ImGui::IsItemActive() &&
        ImGui::IsMouseDragging(ImGuiMouseButton_Left)) {
      const Vec2 world = view_.to_world(scene, to_image(io.MousePos));
      note(drag_ == Drag::Move ? move_selected_to(model_, world + grab_offset_, true)
                               : turn_selected_towards(model_, world, true));
    }
    // The button was let go: the undo step is closed, so the next drag of the same object begins
    // its own.
    if (drag_ != Drag::None && !ImGui::IsItemActive()) {
      model_.end_drag();
      drag_ = Drag::None;
    }
  }
  ImGui::End();
}

// [SECTION] Prompts

void EditorUi::draw_prompts() {
  if (quit_prompt_) {
    // Opened and drawn at the same level of the id stack, so the ids match. The flag is cleared at
    // once, or the prompt would open again after each Cancel.
    ImGui::OpenPopup("Unsaved changes");
    quit_prompt_ = false;
  }
  if (ImGui::BeginPopupModal("Unsaved changes", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
    ImGui::Text("%s has changes that are not saved.", model_.file().c_str());
    if (ImGui::Button("Save and quit")) {
      save();
      // A failed save leaves the model dirty, and the editor then stays open, with the reason in
      // the status line.
      if (!model_.dirty()) requests_.quit = true;
      ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    if (ImGui::Button("Quit without saving")) {
      requests_.quit = true;
      ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    if (ImGui::Button("Cancel")) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
  }
  if (rename_prompt_) {
    ImGui::OpenPopup("Rename");
    rename_prompt_ = false;
  }
  if (ImGui::BeginPopupModal("Rename", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
    // Only in the frame in which the prompt appears; asking for the focus in every frame would
    // keep it from the buttons.
    if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
    const bool enter =
        ImGui::InputText("##rename", &rename_text_, ImGuiInputTextFlags_EnterReturnsTrue);
    // Enter in the field counts like the button. The new name goes to the selected object, which
    // the context menu chose before it raised the prompt.
    if (enter || ImGui::Button("Rename")) {
      note(model_.rename(rename_text_));
      ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    if (ImGui::Button("Cancel")) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
  }
}

}  // namespace p2d::editor
