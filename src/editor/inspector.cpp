#include "editor/inspector.h"

#include "platform/io/scene_keys.h"
#include "platform/io/value_codecs.h"
#include "platform/physics/surface_material.h"

namespace p2d::editor {

using ojson = nlohmann::ordered_json;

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
    default:
      return Widget::Json;
  }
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
    if (const auto it = record.find(f->name); it != record.end()) r.value = *it;
    rows.push_back(std::move(r));
  }
  return rows;
}

Inspector inspect(const EditModel& model) {
  Inspector out;
  const SceneObject* o = model.selected();
  if (o == nullptr) return out;
  std::vector<const FieldDesc*> keys;
  for (const auto& f : object_fields().fields()) keys.push_back(&f);
  out.object_rows = rows_of(keys, model.record_of(kObjectKeys));
  const std::vector<Component*> comps = EditModel::components_of(*o);
  for (std::size_t i = 0; i < comps.size(); ++i) {
    const TypeInfo& t = *comps[i]->type_info();
    ComponentPanel p;
    p.index = static_cast<int>(i);
    p.type = t.name;
    p.summary = t.summary;
    p.enabled = comps[i]->enabled();
    std::vector<const FieldDesc*> fields;
    for (const FieldInfo* f : model.registry().all_fields(t)) fields.push_back(f);
    p.rows = rows_of(fields, model.record_of(p.index));
    out.components.push_back(std::move(p));
  }
  return out;
}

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
      const TypeInfo* wanted =
          row.type.component_type ? model.registry().find(std::type_index(*row.type.component_type))
                                  : nullptr;
      for (const SceneObject* o : scene.objects()) {
        if (!o->saved()) continue;
        for (const auto& c : o->components()) {
          if (c->is_alive() && (wanted == nullptr || wanted->is_instance(*c))) {
            out.push_back({o->path() + " (" + std::string(c->type_name()) + ")", o->path()});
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
