// The inspector of the selected object, as rows built from the registry: the object's own keys,
// then each component with every field a designer edits, in the registered order and with the
// registered presentation (header, blank line or gap before it, tooltip, editor range, enum
// names). Hidden fields and working state are left out. The window draws these rows; the values
// are as a scene file writes them, and a change goes back through EditModel::set_field (or, for
// a list's items and a hook's listeners, through editor/list_edit.h).
#pragma once

#include "editor/edit_model.h"

#include "platform/scene/field_info.h"

#include <nlohmann/json.hpp>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace p2d::editor {

// How the window edits a field.
enum class Widget {
  Check,      // bool
  Integer,    // int (a slider over the editor range, if any)
  Number,     // float (a slider over the editor range, if any, else a drag field)
  Text,       // string, event
  Vector,     // 2 to 4 numbers in a row: Vec2, Vec3, rectangle, quaternion, Euler angles, scale
  Colour,     // a colour picker
  Choice,     // one of names: enumerations, layers, object and component references, materials
  LayerMask,  // a set of layers
  Listeners,  // a hook's listener list: a row per listener (ListenerRow)
  List,       // a list: a row per item, with the item's widget (its text where it has none)
  Json        // any other kind, edited as its scene-file text (curves, state machines)
};

// What a listener row of a hook shows: the listener, and what its choices are.
struct OperationChoice {
  std::string name;
  std::string label;                  // "SendEvent(string)"
  std::optional<FieldType> argument;  // the kind of its argument; none: it takes none
};
struct ListenerRow {
  std::string object;     // the target's path
  std::string component;  // the type called: the target's first component of that type
  std::string operation;
  bool has_argument = false;        // whether the listener gives the argument itself
  nlohmann::ordered_json argument;  // that argument, as a scene file writes it
  // The chosen operation's argument kind; none when it takes none (or is unknown).
  std::optional<FieldType> argument_type;
  // Whether the hook passes a value of that kind, which the operation gets when the listener
  // gives none.
  bool takes_hook_value = false;
  // The types among the target's components that have public operations (the chosen one too).
  std::vector<std::string> components;
  // The public operations of the chosen type and of its bases.
  std::vector<OperationChoice> operations;
};

struct InspectorRow {
  std::string name;
  FieldType type;
  Widget widget = Widget::Json;
  int components = 0;  // Vector: how many numbers
  // The registered presentation.
  std::string header;
  bool blank_line_before = false;
  float gap_before = 0;
  std::string tooltip;
  std::string description;
  std::optional<FieldRange> range;
  std::vector<std::string> enum_names;
  nlohmann::ordered_json value;  // as a scene file writes it
  // List: how each item is edited (the element kind's widget, Json for its text, and its count
  // of numbers).
  Widget element_widget = Widget::Json;
  int element_components = 0;
  // Listeners: a row per listener, in the hook's order.
  std::vector<ListenerRow> listeners;
};

struct ComponentPanel {
  int index = 0;  // EditModel's component index
  std::string type;
  std::string summary;
  bool enabled = true;
  std::vector<InspectorRow> rows;
};

struct Inspector {
  // The template the selected object is a copy of ("templates/coin.json", relative to the
  // scene's file), or the copy it belongs to when a template made it ("coin 3"); empty when
  // the file itself gives the object. Shown above the rows: what is set here is saved as the
  // copy's override, the rest follows the template.
  std::string template_ref;
  std::string copy_of;
  std::vector<InspectorRow> object_rows;
  std::vector<ComponentPanel> components;
};

// The rows of the selected object; empty without a selection.
Inspector inspect(const EditModel& model);
// The rows of one type's fields with the given record of values (as record_of gives them).
std::vector<InspectorRow> rows_of(const std::vector<const FieldDesc*>& fields,
                                  const nlohmann::ordered_json& record);
Widget widget_for(const FieldType& type, int& components);

// The numbers a Vector widget shows for a value as a scene file writes it: an angle alone is
// about z ([0, 0, a]), one number of a scale is every axis, [x, y] of a scale has z = 1 and of a
// vector z = 0. Unused places are 0.
std::array<float, 4> vector_numbers(const FieldType& type, const nlohmann::ordered_json& value);

// The rows of the listeners of a hook of type `hook` (a Listeners row's value) with their
// choices.
std::vector<ListenerRow> listener_rows(const EditModel& model, const FieldType& hook,
                                       const nlohmann::ordered_json& value);
// Whether a hook of type `hook` passes a value that an operation taking `argument` can get.
bool hook_value_fits(const FieldType& hook, const std::optional<FieldType>& argument);
// The public operations of a registered type and of its bases, in registered order.
std::vector<OperationChoice> operations_of(const Registry& registry, const TypeInfo& type);
// The registered types of an object's components that have public operations, in the order of
// the components.
std::vector<std::string> callable_types(const Registry& registry, const SceneObject& object);
// The objects a listener can call: those with a component that has public operations.
std::vector<std::string> listener_targets(const EditModel& model);
// A value typed as its scene-file text (a Json row): false with the place and the reason
// ("1:7: ...") when it is no JSON a scene file may hold (broken, or nested too deep).
bool parse_value_text(const std::string& text, nlohmann::json& out, std::string& error);
// A layer mask for people: "Everything", "Nothing", or the layers by name (number when unnamed).
std::string layer_mask_text(const Scene& scene, long mask);

// What a Choice row offers, first "none" (written as null) where the kind takes none: object
// paths, the objects that carry a component of the wanted type, material names, layer names,
// enumeration names.
struct Choice {
  std::string label;
  nlohmann::ordered_json value;
};
std::vector<Choice> choices_for(const EditModel& model, const InspectorRow& row);

}  // namespace p2d::editor
