/*
 * Builds the data of the inspector from the edit model, which it only reads: the selected object's
 * records become rows, each with a widget, a value and the field's texts. inspect gathers one
 * record for the object's keys and one per component, rows_of pairs its fields with those values,
 * and listener_rows expands the value of a hook into its listeners. The choice, target and
 * operation lists are worked out from the scene and the registry as they stand at the call.
 * Nothing is kept between calls, so a result describes the scene of that moment and has to be
 * built again after an edit.
 */
#include "editor/inspector.h"

#include "platform/io/json_positions.h"
#include "platform/io/json_text.h"
#include "platform/io/scene_keys.h"
#include "platform/io/value_codecs.h"
#include "platform/physics/surface_material.h"

#include <algorithm>

namespace p2d::editor {

using ojson = nlohmann::ordered_json;

namespace {

// Anything but a number, null included, gives the fallback, so one odd entry does not spoil the
// rest of a vector.
float number_in(const ojson& v, float fallback) {
  return v.is_number() ? v.get<float>() : fallback;
}

}  // namespace

// `components` is the count of numbers of a Vector widget and is reset first, so it is 0 for every
// other widget, a colour included.
Widget widget_for(const FieldType& type, int& components) {
  components = 0;
  switch (type.kind) {
    case FieldKind::Bool:
      return Widget::Check;
    case FieldKind::Int:
    case FieldKind::UInt64:
      return Widget::Integer;
    case FieldKind::Float:
      return Widget::Number;
    case FieldKind::String:
    case FieldKind::Event:
      return Widget::Text;
    case FieldKind::Vec2:
      components = 2;
      return Widget::Vector;
    case FieldKind::Vec3:
    case FieldKind::EulerDegrees:
    case FieldKind::Scale:
      components = 3;
      return Widget::Vector;
    case FieldKind::Rect:
    case FieldKind::Quat:
      components = 4;
      return Widget::Vector;
    case FieldKind::Color:
      return Widget::Colour;
    case FieldKind::Enum:
    case FieldKind::Layer:
    case FieldKind::ObjectRef:
    case FieldKind::ComponentRef:
    case FieldKind::MaterialRef:
      return Widget::Choice;
    case FieldKind::LayerMask:
      return Widget::LayerMask;
    case FieldKind::Hook:
      return Widget::Listeners;
    case FieldKind::List:
      // A row per item, with the item's own widget (numbers, vectors, names, references), or
      // its text where it has none (a value of any kind, a list).
      return type.element ? Widget::List : Widget::Json;
    default:
      return Widget::Json;
  }
}

// Starts from the kind's defaults and overwrites only what the value gives: a scale of [2] becomes
// 2, 1, 1, 0, and a null value leaves the defaults. Entries past the fourth are ignored.
std::array<float, 4> vector_numbers(const FieldType& type, const ojson& value) {
  std::array<float, 4> v{0, 0, 0, 0};
  if (type.kind == FieldKind::Scale) v = {1, 1, 1, 0};
  if (value.is_array()) {
    for (std::size_t k = 0; k < value.size() && k < 4; ++k) v[k] = number_in(value[k], v[k]);
  } else if (value.is_number()) {
    const float n = value.get<float>();
    if (type.kind == FieldKind::EulerDegrees) {
      v[2] = n;  // an angle alone turns about z
    } else {
      v[0] = v[1] = v[2] = n;  // one number of a scale is every axis
    }
  }
  return v;
}

// Walks from the type up through its bases, so the most derived operation of a name is listed
// first and wins. The walk ends at a type without a base name or with one the registry does not
// find.
std::vector<OperationChoice> operations_of(const Registry& registry, const TypeInfo& type) {
  std::vector<OperationChoice> out;
  for (const TypeInfo* t = &type; t != nullptr;
       t = t->base_name.empty() ? nullptr : registry.find(t->base_name)) {
    for (const OperationInfo& op : t->operations) {
      // This test comes before the name check, so an operation that is not public does not hide a
      // public one of the same name in a base.
      if (!op.is_public) continue;
      if (std::any_of(out.begin(), out.end(),
                      [&](const OperationChoice& c) { return c.name == op.name; })) {
        continue;  // a kind's own operation of the name is the one called
      }
      OperationChoice c;
      c.name = op.name;
      c.argument = op.argument;
      c.label = op.name + "(" +
                (op.argument ? codec_of(op.argument->kind).text(*op.argument, registry) : "") + ")";
      out.push_back(std::move(c));
    }
  }
  return out;
}

// Type names come in component order, each once: two components of one type give a single entry,
// and a type without a public operation gives none.
std::vector<std::string> callable_types(const Registry& registry, const SceneObject& o) {
  std::vector<std::string> out;
  for (const Component* c : EditModel::components_of(o)) {
    const TypeInfo& t = *c->type_info();
    if (std::find(out.begin(), out.end(), t.name) == out.end() &&
        !operations_of(registry, t).empty()) {
      out.push_back(t.name);
    }
  }
  return out;
}

// False when the operation takes no argument or the hook passes no value (no element, or one of
// kind None). Only the kinds are compared.
bool hook_value_fits(const FieldType& hook, const std::optional<FieldType>& argument) {
  return argument && hook.element && hook.element->kind != FieldKind::None &&
         hook.element->kind == argument->kind;
}

std::vector<ListenerRow> listener_rows(const EditModel& model, const FieldType& hook,
                                       const ojson& value) {
  std::vector<ListenerRow> out;
  // A hook without a stored list, such as a null value, has no listeners.
  if (!value.is_array()) return out;
  const Registry& registry = model.registry();
  for (const ojson& l : value) {
    ListenerRow r;
    // Skipped entries get no row, so a row's position equals its index in the value only while
    // every entry is an object.
    if (!l.is_object()) continue;
    r.object = l.value("object", "");
    r.component = l.value("component", "");
    r.operation = l.value("operation", "");
    r.has_argument = l.contains("argument");
    if (r.has_argument) r.argument = l["argument"];
    if (const SceneObject* target = model.scene().find(r.object)) {
      r.components = callable_types(registry, *target);
    }
    // The saved component stays in the list even when the target is not found or lists other
    // types, so the row can still show what the file says.
    if (!r.component.empty() &&
        std::find(r.components.begin(), r.components.end(), r.component) == r.components.end()) {
      r.components.push_back(r.component);  // a kind that the target's component is of
    }
    // Operations come from the named type, not from the target, so they are listed even when the
    // target is not found. An operation name that matches none leaves argument_type empty, and
    // takes_hook_value is then false.
    if (const TypeInfo* t = registry.find(r.component)) {
      r.operations = operations_of(registry, *t);
      for (const OperationChoice& c : r.operations) {
        if (c.name == r.operation) r.argument_type = c.argument;
      }
      r.takes_hook_value = hook_value_fits(hook, r.argument_type);
    }
    out.push_back(std::move(r));
  }
  return out;
}

std::vector<std::string> listener_targets(const EditModel& model) {
  std::vector<std::string> out;
  for (const SceneObject* o : model.scene().objects()) {
    if (o->saved() && !callable_types(model.registry(), *o).empty()) out.push_back(o->path());
  }
  return out;
}

bool parse_value_text(const std::string& text, nlohmann::json& out, std::string& error) {
  JsonPositions positions;
  positions.scan(text);
  std::vector<SceneFileError> errors;
  if (parse_json_text(text, "", positions, out, errors)) return true;
  // Relies on a failed parse having reported at least one error; the first one gives the line and
  // column within the typed text.
  const SceneFileError& e = errors.front();
  error =
      "not a value: " + std::to_string(e.line) + ":" + std::to_string(e.column) + ": " + e.message;
  return false;
}

std::string layer_mask_text(const Scene& scene, long mask) {
  // Keeps the low 32 bits, one per layer, so that -1, with all its bits set, compares equal to the
  // full mask and reads "Everything".
  mask &= 0xFFFFFFFFL;
  if (mask == 0xFFFFFFFFL) return "Everything";
  if (mask == 0) return "Nothing";
  std::string out;
  // Unnamed layers appear by number: a mask of 5 has bits 0 and 2, so with layer 0 unnamed and
  // layer 2 called "Water" the text is "0, Water".
  for (int i = 0; i < 32; ++i) {
    if (((mask >> i) & 1) == 0) continue;
    const std::string& n = scene.layer_name(i);
    out += (out.empty() ? "" : ", ") + (n.empty() ? std::to_string(i) : n);
  }
  return out;
}

std::vector<InspectorRow> rows_of(const std::vector<const FieldDesc*>& fields,
                                  const ojson& record) {
  std::vector<InspectorRow> rows;
  // A hidden field takes what stands before it (a header, a gap) out of sight with it.
  for (const FieldDesc* f : fields) {
    if (!f->stored || f->hidden) continue;
    InspectorRow r;
    r.name = f->name;
    r.type = f->type;
    r.widget = widget_for(f->type, r.components);
    r.header = f->header;
    r.blank_line_before = f->blank_line_before;
    r.gap_before = f->gap_before;
    r.tooltip = f->tooltip;
    r.description = f->description;
    r.range = f->range;
    r.enum_names = f->type.enum_names;
    // A field missing from the record keeps a null value.
    if (const auto it = record.find(f->name); it != record.end()) r.value = *it;
    if (r.widget == Widget::List) {
      // The element can be dereferenced here because widget_for answers List only when there is
      // one.
      r.element_widget = widget_for(*f->type.element, r.element_components);
    }
    rows.push_back(std::move(r));
  }
  return rows;
}

Inspector inspect(const EditModel& model) {
  Inspector out;
  const SceneObject* o = model.selected();
  if (o == nullptr) return out;
  out.template_ref = o->template_ref();
  // An object that names a template itself is the root of its copy and needs no copy_of; the
  // search upwards is for the objects inside one.
  if (out.template_ref.empty() && o->template_index() >= 0) {
    // Part of a copy: the nearest ancestor that names a template.
    for (const SceneObject* a = o->parent(); a != nullptr; a = a->parent()) {
      if (!a->template_ref().empty()) {
        out.copy_of = a->path();
        break;
      }
    }
  }
  std::vector<const FieldDesc*> keys;
  for (const auto& f : object_fields().fields()) keys.push_back(&f);
  out.object_rows = rows_of(keys, model.record_of(kObjectKeys));
  const std::vector<Component*> comps = EditModel::components_of(*o);
  for (std::size_t i = 0; i < comps.size(); ++i) {
    const TypeInfo& t = *comps[i]->type_info();
    ComponentPanel p;
    // The position in components_of is the index that record_of and the model's edits take, so the
    // panels must keep that order and skip no component.
    p.index = static_cast<int>(i);
    p.type = t.name;
    p.summary = t.summary;
    p.enabled = comps[i]->enabled();
    // Copied one by one because a vector of FieldInfo pointers does not convert to the vector of
    // FieldDesc pointers that rows_of takes.
    std::vector<const FieldDesc*> fields;
    for (const FieldInfo* f : model.registry().all_fields(t)) fields.push_back(f);
    p.rows = rows_of(fields, model.record_of(p.index));
    for (InspectorRow& r : p.rows) {
      // Filled in here because rows_of has no model in which to look up the targets.
      if (r.widget == Widget::Listeners) r.listeners = listener_rows(model, r.type, r.value);
    }
    out.components.push_back(std::move(p));
  }
  return out;
}

// Each choice pairs a label with the JSON value to store, where null stands for none. Kinds
// without a fixed set of values give an empty list.
std::vector<Choice> choices_for(const EditModel& model, const InspectorRow& row) {
  std::vector<Choice> out;
  const Scene& scene = model.scene();
  switch (row.type.kind) {
    case FieldKind::Enum:
      for (const std::string& n : row.enum_names) out.push_back({n, n});
      break;
    case FieldKind::Layer:
      for (int i = 0; i < 32; ++i) {
        const std::string& n = scene.layer_name(i);
        // A named layer is stored by name and an unnamed one by number: layer 4 called "Water"
        // reads "4: Water" and stores "Water", while without a name it reads "4" and stores 4.
        out.push_back(
            {std::to_string(i) + (n.empty() ? "" : ": " + n), n.empty() ? ojson(i) : ojson(n)});
      }
      break;
    case FieldKind::ObjectRef:
      out.push_back({"none", nullptr});
      for (const SceneObject* o : scene.objects()) {
        if (o->saved()) out.push_back({o->path(), o->path()});
      }
      break;
    case FieldKind::ComponentRef: {
      out.push_back({"none", nullptr});
      // Without a wanted type, or with one the registry does not find, any live component matches.
      const TypeInfo* wanted =
          row.type.component_type ? model.registry().find(std::type_index(*row.type.component_type))
                                  : nullptr;
      for (const SceneObject* o : scene.objects()) {
        if (!o->saved()) continue;
        for (const auto& c : o->components()) {
          if (c->is_alive() && (wanted == nullptr || wanted->is_instance(*c))) {
            out.push_back({o->path() + " (" + std::string(c->type_name()) + ")", o->path()});
            // One entry per object is enough, since the stored value is only the object's path;
            // the label names the first component that matches.
            break;
          }
        }
      }
      break;
    }
    case FieldKind::MaterialRef:
      out.push_back({"none", nullptr});
      for (const auto& [name, m] : scene.materials()) out.push_back({name, name});
      break;
    default:
      break;
  }
  return out;
}

}  // namespace p2d::editor
