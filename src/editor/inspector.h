// The inspector of the selected object, as rows built from the registry: the object's own keys,
// then each component with every field a designer edits, in the registered order and with the
// registered presentation (header, blank line or gap before it, tooltip, editor range, enum
// names). Hidden fields and working state are left out. The window draws these rows; the values
// are as a scene file writes them, and a change goes back through EditModel::set_field.
#pragma once

#include "editor/edit_model.h"

#include "platform/scene/field_info.h"

#include <nlohmann/json.hpp>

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
  Listeners,  // a hook's listener list
  Json        // any other kind, edited as its scene-file text (lists, curves, state machines)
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
};

struct ComponentPanel {
  int index = 0;  // EditModel's component index
  std::string type;
  std::string summary;
  bool enabled = true;
  std::vector<InspectorRow> rows;
};

struct Inspector {
  std::vector<InspectorRow> object_rows;
  std::vector<ComponentPanel> components;
};

// The rows of the selected object; empty without a selection.
Inspector inspect(const EditModel& model);
// The rows of one type's fields with the given record of values (as record_of gives them).
std::vector<InspectorRow> rows_of(const std::vector<const FieldDesc*>& fields,
                                  const nlohmann::ordered_json& record);
Widget widget_for(const FieldType& type, int& components);

// What a Choice row offers, first "none" (written as null) where the kind takes none: object
// paths, the objects that carry a component of the wanted type, material names, layer names,
// enumeration names.
struct Choice {
  std::string label;
  nlohmann::ordered_json value;
};
std::vector<Choice> choices_for(const EditModel& model, const InspectorRow& row);

}  // namespace p2d::editor
