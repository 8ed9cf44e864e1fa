// [SECTION] Index
//   Helpers    - the list field of the selected object, storing it, new items, defaults
//   Items      - add, remove, move, set
//   Listeners  - target, component, operation, argument
#include "editor/list_edit.h"

#include "editor/inspector.h"

#include "platform/core/text.h"
#include "platform/io/value_codecs.h"

#include <algorithm>
#include <cmath>

namespace p2d::editor {

using json = nlohmann::json;
using ojson = nlohmann::ordered_json;

// [SECTION] Helpers

namespace {

// The field being edited, as list_field finds it. owner and field point at the model's own
// objects, while items is a private copy, so an edit can rearrange it freely and the scene changes
// only when store is called. hook(), noun() and name() dereference both pointers, so they need a
// successful list_field first.
struct ListField {
  const Component* owner = nullptr;
  const FieldInfo* field = nullptr;
  ojson items = ojson::array();
  bool hook() const { return field->type.kind == FieldKind::Hook; }
  std::string noun() const { return hook() ? "listener" : "item"; }
  std::string name() const { return owner->type_info()->name + "." + field->name; }
};

// Every edit below starts here, and the returned result is a success only when out has its owner,
// field and items filled in. The checks run in order: a selection, a component index in range, a
// stored field, and a list or hook kind. A default EditResult means success, which is why callers
// test !r.
EditResult list_field(const EditModel& model, int component, const std::string& name,
                      ListField& out) {
  const SceneObject* o = model.selected();
  if (o == nullptr) return EditResult::refused("no object is selected");
  const std::vector<Component*> comps = EditModel::components_of(*o);
  // The negative test comes first because the cast to size_t would turn -1 into a huge number.
  if (component < 0 || static_cast<std::size_t>(component) >= comps.size()) {
    return EditResult::refused(in_quotes(o->path()) + " has no component " +
                               std::to_string(component));
  }
  out.owner = comps[static_cast<std::size_t>(component)];
  const TypeInfo& type = *out.owner->type_info();
  std::vector<std::string> names;
  for (const FieldInfo* f : model.registry().all_fields(type)) {
    if (f->name == name) out.field = f;
    // Only stored fields are offered as suggestions, matching the test below, which reports a
    // field that exists but is not stored as unknown.
    if (f->stored) names.push_back(f->name);
  }
  if (out.field == nullptr || !out.field->stored) {
    return EditResult::refused("unknown field " + in_quotes(name) + " of " + type.name +
                               did_you_mean(name, names));
  }
  const FieldKind k = out.field->type.kind;
  if (k != FieldKind::List && k != FieldKind::Hook) {
    return EditResult::refused(out.name() + " is no list");
  }
  const ojson now = model.field_value(component, name);
  // A value that is not an array, such as null, leaves items as the empty array it starts as, so
  // the edits can rely on size() and indexing.
  if (now.is_array()) out.items = now;
  return {};
}

// The only way an edit here reaches the model. The whole list goes in as the field's new value,
// and the result of set_fields is handed back unchanged, so its refusal is what the caller sees.
// The trip through dump and parse turns the ordered JSON used here into the plain JSON that
// set_fields is given.
EditResult store(EditModel& model, int component, const ListField& l, const ojson& items,
                 const std::string& label, bool continue_drag = false) {
  return model.set_fields(component, {{l.field->name, json::parse(items.dump())}}, label,
                          continue_drag);
}

// Gives messages such as "T.points has no item 7 (it has 4)". It counts l.items, the list before
// the edit.
EditResult no_item(const ListField& l, std::size_t index) {
  return EditResult::refused(l.name() + " has no " + l.noun() + " " + std::to_string(index) +
                             " (it has " + std::to_string(l.items.size()) + ")");
}

// Halfway between two numbers or two equal rows of numbers; a copy of `a` otherwise.
ojson between(const ojson& a, const ojson& b) {
  // Two integers stay an integer, so the division drops the fraction toward zero: 3 and 4 give 3,
  // -3 and -4 give -3. An integer beside a fraction takes the next branch: 1 and 2.0 give 1.5.
  if (a.is_number_integer() && b.is_number_integer()) {
    return (a.get<long long>() + b.get<long long>()) / 2;
  }
  if (a.is_number() && b.is_number()) {
    return tidy(static_cast<float>((a.get<double>() + b.get<double>()) / 2));
  }
  if (a.is_array() && b.is_array() && a.size() == b.size() && !a.empty()) {
    ojson out = ojson::array();
    for (std::size_t i = 0; i < a.size(); ++i) {
      // One entry that is not a number makes the whole row a copy of a, never a mix of halved and
      // copied entries.
      if (!a[i].is_number() || !b[i].is_number()) return a;
      out.push_back(tidy(static_cast<float>((a[i].get<double>() + b[i].get<double>()) / 2)));
    }
    return out;
  }
  return a;
}

// The operation a listener of `type` calls when it is made or its type changes: `keep` when
// the type has it, else the type's first.
const OperationChoice* operation_for(const std::vector<OperationChoice>& ops,
                                     const std::string& keep) {
  // The returned pointer leads into ops, so the caller has to keep that vector alive while using
  // it. Null comes back only for an empty ops.
  for (const OperationChoice& c : ops) {
    if (c.name == keep) return &c;
  }
  return ops.empty() ? nullptr : &ops.front();
}

// Decides whether an argument written for one operation can stay for another. Two absent arguments
// match, and one absent does not. Enumerations must have the same names and references the same
// component type. Arguments kinds never match, even with themselves, because their parts are not
// compared here.
bool same_kind(const std::optional<FieldType>& a, const std::optional<FieldType>& b) {
  if (!a || !b) return !a && !b;
  return a->kind == b->kind && a->kind != FieldKind::Arguments && a->enum_names == b->enum_names &&
         a->component_type == b->component_type;
}

// `listener` calls `op` of its type now; its argument stays when the argument's kind does,
// else it is the kind's default (or none, when the hook passes a value of that kind).
void call_operation(ojson& listener, const std::optional<FieldType>& before,
                    const OperationChoice& op, const FieldInfo& hook) {
  listener["operation"] = op.name;
  if (!op.argument) {
    listener.erase("argument");
    return;
  }
  const bool fits = hook_value_fits(hook.type, op.argument);
  // Nothing to do when the kind is unchanged and the listener either gives an argument or can go
  // on receiving the hook's value. With the same kind but no argument and no fitting hook value,
  // the code goes on to write a default.
  if (same_kind(before, op.argument) && (listener.contains("argument") || fits)) return;
  if (fits) {
    // The old argument was of another kind. Without the key the operation gets the hook's value,
    // so going from an int argument of 3 to a string operation on a string hook drops the 3; on a
    // hook that passes nothing it becomes "".
    listener.erase("argument");
  } else {
    listener["argument"] = kind_default(*op.argument);
  }
}

// The argument kind of the operation a listener calls now, if it names one the registry knows.
std::optional<FieldType> argument_of(const Registry& registry, const ojson& listener) {
  // Call this before changing the listener's component or operation, since it reads both from the
  // listener. An unknown type, an unknown operation and an operation without argument all give
  // none. The listener has to be a JSON object, because value() throws on other kinds.
  const TypeInfo* t = registry.find(listener.value("component", ""));
  if (t == nullptr) return std::nullopt;
  const OperationInfo* op = registry.find_operation(*t, listener.value("operation", ""));
  return op ? op->argument : std::nullopt;
}

// Builds the first listener of an empty hook by trying components in order of preference and
// taking the first whose type has operations. The selection is dereferenced unchecked because
// list_field has already refused a missing one.
EditResult new_listener(const EditModel& model, const ListField& l, ojson& out) {
  const Registry& registry = model.registry();
  const SceneObject& own = *model.selected();
  std::vector<const Component*> order;
  for (const Component* c : EditModel::components_of(own)) {
    if (c != l.owner) order.push_back(c);
  }
  for (const SceneObject* o : model.scene().objects()) {
    // The hook's own object was handled above, and objects whose saved() is false are passed over
    // as targets.
    if (o == &own || !o->saved()) continue;
    for (const Component* c : EditModel::components_of(*o)) order.push_back(c);
  }
  // The hook's own component goes last, so it is chosen only when nothing else has an operation.
  order.push_back(l.owner);
  for (const Component* c : order) {
    const std::vector<OperationChoice> ops = operations_of(registry, *c->type_info());
    if (ops.empty()) continue;
    out = {{"object", c->object().path()}, {"component", c->type_info()->name}};
    // With no earlier argument kind to match, this leaves the argument out when the operation
    // takes none or the hook's value fits, and otherwise writes the kind's default.
    call_operation(out, std::nullopt, ops.front(), *l.field);
    return {};
  }
  return EditResult::refused("no component in the scene has an operation that a hook can call");
}

// The listener at `index` as an object, for the listener edits.
EditResult listener_at(const ListField& l, std::size_t index, ojson*& out, ojson& items) {
  if (!l.hook()) return EditResult::refused(l.name() + " is no hook");
  items = l.items;
  if (index >= items.size()) return no_item(l, index);
  // An entry that is no object is replaced by an empty one, since the value() and erase() calls by
  // key that follow would throw on it.
  if (!items[index].is_object()) items[index] = ojson::object();
  // This points into the caller's items, so the caller must not add or remove entries before
  // storing them. Edits through the pointer change items, not l.items.
  out = &items[index];
  return {};
}

// The four listener setters share this label, whichever part of the listener they change.
std::string listener_label(const ListField& l, std::size_t index) {
  return "set listener " + std::to_string(index) + " of " + l.name();
}

}  // namespace

ojson kind_default(const FieldType& type) {
  switch (type.kind) {
    case FieldKind::Bool:
      return false;
    case FieldKind::Int:
    case FieldKind::UInt64:
    case FieldKind::Layer:
      return 0;
    case FieldKind::Float:
    case FieldKind::EulerDegrees:
      return 0.0;
    // A single number is enough here, as one number of a scale stands for every axis.
    case FieldKind::Scale:
      return 1.0;
    case FieldKind::String:
    case FieldKind::Event:
    case FieldKind::StateName:
      return "";
    // A braced list of numbers becomes a JSON array. nlohmann's library makes an object of such a
    // list only when each entry is a pair starting with a string.
    case FieldKind::Vec2:
      return {0.0, 0.0};
    case FieldKind::Vec3:
      return {0.0, 0.0, 0.0};
    case FieldKind::Color:
      return {1.0, 1.0, 1.0, 1.0};
    case FieldKind::Rect:
      return {0.0, 0.0, 1.0, 1.0};
    case FieldKind::Quat:
      // The identity rotation, with w last.
      return {0.0, 0.0, 0.0, 1.0};
    case FieldKind::LayerMask:
      // All 32 bits set, so the mask holds every layer.
      return 4294967295ull;
    case FieldKind::Enum:
      return type.enum_names.empty() ? ojson(0) : ojson(type.enum_names.front());
    case FieldKind::List: {
      ojson out = ojson::array();
      // A list type with a count starts with that many defaults: a count of 3 floats gives [0.0,
      // 0.0, 0.0]. A count of 0, or a type without an element, gives an empty list.
      for (std::size_t i = 0; i < type.count && type.element; ++i) {
        out.push_back(kind_default(*type.element));
      }
      return out;
    }
    case FieldKind::Hook:
    case FieldKind::Curve:
      return ojson::array();
    case FieldKind::Arguments: {
      // Keyed by part name in the order of the parts, each filled by a recursive call. Without
      // parts it stays an empty object.
      ojson out = ojson::object();
      if (type.parts) {
        for (const ArgumentPart& p : *type.parts) out[p.name] = kind_default(p.type);
      }
      return out;
    }
    default:
      return nullptr;  // references and structured values: none
  }
}

// [SECTION] Items

EditResult add_item(EditModel& model, int component, const std::string& field, std::size_t at) {
  ListField l;
  if (EditResult r = list_field(model, component, field, l); !r) return r;
  ojson items = l.items;
  // at equal to the size is allowed and appends; only a larger value is refused.
  if (at > items.size()) return no_item(l, at);
  ojson item;
  if (l.hook()) {
    if (at > 0) {
      item = items[at - 1];
    } else if (!items.empty()) {
      // On success new_listener has filled item and control falls through to the insert below. Its
      // refusal ends the edit before anything is stored.
      item = items[0];
    } else if (EditResult r = new_listener(model, l, item); !r) {
      return r;
    }
  } else if (items.empty()) {
    item = kind_default(*l.field->type.element);
  } else if (at == 0) {
    item = items[0];
  } else {
    // The modulo wraps an append round to the first item. For the square [0,0], [2,0], [2,2],
    // [0,2] with at 4, the neighbours are items 3 and 0, so the new point is [0,1], on the closing
    // edge. In a list of one item both neighbours are that item.
    item = between(items[at - 1], items[at % items.size()]);
  }
  items.insert(items.begin() + static_cast<long>(at), std::move(item));
  return store(model, component, l, items,
               std::string(l.hook() ? "add a listener to " : "add an item to ") + l.name());
}

EditResult remove_item(EditModel& model, int component, const std::string& field,
                       std::size_t index) {
  ListField l;
  if (EditResult r = list_field(model, component, field, l); !r) return r;
  if (index >= l.items.size()) return no_item(l, index);
  ojson items = l.items;
  items.erase(items.begin() + static_cast<long>(index));
  return store(model, component, l, items,
               "remove " + l.noun() + " " + std::to_string(index) + " of " + l.name());
}

EditResult move_item(EditModel& model, int component, const std::string& field, std::size_t index,
                     int delta) {
  ListField l;
  if (EditResult r = list_field(model, component, field, l); !r) return r;
  if (index >= l.items.size()) return no_item(l, index);
  // Computed as a signed number so that moving item 0 up gives -1, which the range test below can
  // catch.
  const long to = static_cast<long>(index) + delta;
  // A move by nothing succeeds without storing, so it asks the model for no change.
  if (delta == 0) return {};
  if (to < 0 || to >= static_cast<long>(l.items.size())) {
    return EditResult::refused(l.noun() + " " + std::to_string(index) + " is already " +
                               (delta < 0 ? "the first" : "the last"));
  }
  ojson items = l.items;
  ojson moved = items[index];
  items.erase(items.begin() + static_cast<long>(index));
  // to is the final position, counted after the removal. In [a, b, c, d], moving index 1 by 2
  // gives to = 3; erasing b leaves [a, c, d], and inserting at 3 gives [a, c, d, b].
  items.insert(items.begin() + to, std::move(moved));
  return store(model, component, l, items,
               "move " + l.noun() + " " + std::to_string(index) + " of " + l.name());
}

EditResult set_item(EditModel& model, int component, const std::string& field, std::size_t index,
                    const json& value, bool continue_drag) {
  ListField l;
  if (EditResult r = list_field(model, component, field, l); !r) return r;
  if (index >= l.items.size()) return no_item(l, index);
  ojson items = l.items;
  // The value is not checked against the element kind here; a refusal comes from the store below.
  items[index] = ojson::parse(value.dump());
  return store(model, component, l, items, "set " + l.name() + "[" + std::to_string(index) + "]",
               continue_drag);
}

// [SECTION] Listeners

EditResult set_listener_target(EditModel& model, int component, const std::string& field,
                               std::size_t index, const std::string& object_path) {
  ListField l;
  if (EditResult r = list_field(model, component, field, l); !r) return r;
  ojson items, *listener = nullptr;
  if (EditResult r = listener_at(l, index, listener, items); !r) return r;
  const Registry& registry = model.registry();
  const SceneObject* target = model.scene().find(object_path);
  if (target == nullptr) {
    std::vector<std::string> paths;
    for (const SceneObject* s : model.scene().objects()) paths.push_back(s->path());
    return EditResult::refused("no object " + in_quotes(object_path) +
                               did_you_mean(object_path, paths));
  }
  const std::vector<std::string> types = callable_types(registry, *target);
  if (types.empty()) {
    return EditResult::refused(in_quotes(object_path) +
                               " has no component with an operation that a hook can call");
  }
  // Taken before the component and operation are rewritten below; afterwards it would describe the
  // new operation, and call_operation could keep an argument of the wrong kind.
  const std::optional<FieldType> before = argument_of(registry, *listener);
  // The type stays when the new target has a component of it.
  std::string type = listener->value("component", "");
  const TypeInfo* kept = registry.find(type);
  // The old type is kept only if it is registered, has operations, and matches a component of the
  // target that is still alive. Otherwise types.front() is used, which exists because an empty
  // list was refused above.
  const bool has =
      kept != nullptr && !operations_of(registry, *kept).empty() &&
      std::any_of(target->components().begin(), target->components().end(),
                  [&](const auto& c) { return c->is_alive() && kept->is_instance(*c); });
  if (!has) type = types.front();
  (*listener)["object"] = object_path;
  (*listener)["component"] = type;
  const std::vector<OperationChoice> ops = operations_of(registry, *registry.find(type));
  const OperationChoice* op = operation_for(ops, listener->value("operation", ""));
  if (op != nullptr) call_operation(*listener, before, *op, *l.field);
  return store(model, component, l, items, listener_label(l, index));
}

EditResult set_listener_component(EditModel& model, int component, const std::string& field,
                                  std::size_t index, const std::string& type) {
  ListField l;
  if (EditResult r = list_field(model, component, field, l); !r) return r;
  ojson items, *listener = nullptr;
  if (EditResult r = listener_at(l, index, listener, items); !r) return r;
  const Registry& registry = model.registry();
  const std::optional<FieldType> before = argument_of(registry, *listener);
  (*listener)["component"] = type;
  // An unknown type, or one the target lacks, is the loader's to refuse with its message.
  if (const TypeInfo* t = registry.find(type)) {
    // The operation's name is kept if the new type has it, otherwise the type's first is taken.
    // Keeping the name does not keep the argument by itself: call_operation still compares the
    // kinds.
    const std::vector<OperationChoice> ops = operations_of(registry, *t);
    if (const OperationChoice* op = operation_for(ops, listener->value("operation", ""))) {
      call_operation(*listener, before, *op, *l.field);
    }
  }
  return store(model, component, l, items, listener_label(l, index));
}

EditResult set_listener_operation(EditModel& model, int component, const std::string& field,
                                  std::size_t index, const std::string& operation) {
  ListField l;
  if (EditResult r = list_field(model, component, field, l); !r) return r;
  ojson items, *listener = nullptr;
  if (EditResult r = listener_at(l, index, listener, items); !r) return r;
  const Registry& registry = model.registry();
  const std::optional<FieldType> before = argument_of(registry, *listener);
  const TypeInfo* t = registry.find(listener->value("component", ""));
  // An unregistered component type gives no operations, so the search below finds nothing and the
  // name is written as given, with the argument left as it was.
  const std::vector<OperationChoice> ops =
      t ? operations_of(registry, *t) : std::vector<OperationChoice>{};
  const auto op = std::find_if(ops.begin(), ops.end(),
                               [&](const OperationChoice& c) { return c.name == operation; });
  if (op != ops.end()) {
    call_operation(*listener, before, *op, *l.field);
  } else {
    (*listener)["operation"] = operation;  // the loader names what the type has
  }
  return store(model, component, l, items, listener_label(l, index));
}

EditResult set_listener_argument(EditModel& model, int component, const std::string& field,
                                 std::size_t index, const std::optional<json>& argument,
                                 bool continue_drag) {
  ListField l;
  if (EditResult r = list_field(model, component, field, l); !r) return r;
  ojson items, *listener = nullptr;
  if (EditResult r = listener_at(l, index, listener, items); !r) return r;
  // No value and a JSON null differ: no value removes the key, while a null is written as the
  // argument.
  if (argument) {
    (*listener)["argument"] = ojson::parse(argument->dump());
  } else {
    listener->erase("argument");
  }
  return store(model, component, l, items, listener_label(l, index), continue_drag);
}

}  // namespace p2d::editor
