// What a component type must show designers, written as a table row, and the check of a
// registered type against it: every own field in declaration order (kind, default as a scene file
// writes it, slider, gap, blank line, header, tooltip, hidden, stored or working state), the base
// type, the companions, the operations (visibility and argument), the menu path and whether it
// runs in the editor.
#pragma once

#include "platform/io/scene_file.h"
#include "platform/scene/registry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace p2d::testing {

struct ExpectedField {
  const char* name;
  const char* kind =
      nullptr;  // the kind, or the registered type referred to; nullptr: working state
  const char* json_default = "";
  std::optional<std::pair<float, float>> slider = std::nullopt;
  float gap = 0;
  bool blank_line = false;
  const char* header = "";
  const char* tooltip = "";
  bool hidden = false;  // stored but not shown in the field editor
};

struct ExpectedOperation {
  const char* name;
  const char* argument = "";  // "" for none, else as a field's kind
  bool is_public = true;
};

struct ExpectedType {
  const char* name;
  const char* base = "";
  std::vector<std::string> required = {};
  std::vector<ExpectedField> fields = {};  // own fields, in declaration order
  std::vector<ExpectedOperation> operations = {};
  const char* menu = nullptr;  // the add-component menu path; nullptr: not checked
  bool runs_in_editor = false;
};

// A field of working state: not stored, no editor presentation.
inline ExpectedField working(const char* name) { return {.name = name}; }

inline std::string kind_of(const FieldType& t, const Registry& r) {
  if (t.kind == FieldKind::ComponentRef) {
    return t.component_type ? r.name_of(*t.component_type) : "?";
  }
  if (t.kind == FieldKind::Hook) return t.hook_name;
  if (t.kind == FieldKind::List && t.element) return "list of " + kind_of(*t.element, r);
  if (t.kind == FieldKind::Arguments && t.parts) {
    std::string s = "(";
    for (std::size_t i = 0; i < t.parts->size(); ++i) {
      s += (i ? ", " : "") + (*t.parts)[i].name + " " + kind_of((*t.parts)[i].type, r);
    }
    return s + ")";
  }
  return to_string(t.kind);
}

inline void expect_registered(const Registry& r, const ExpectedType& want) {
  SCOPED_TRACE(want.name);
  const TypeInfo* t = r.find(want.name);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->base_name, want.base);
  EXPECT_EQ(t->required, want.required);
  EXPECT_EQ(t->runs_in_editor, want.runs_in_editor);
  if (want.menu != nullptr) {
    EXPECT_EQ(t->menu_path, want.menu);
  }
  const auto defaults = type_defaults(r, *t);
  ASSERT_EQ(t->fields.size(), want.fields.size());
  for (std::size_t i = 0; i < want.fields.size(); ++i) {
    const ExpectedField& w = want.fields[i];
    const FieldInfo& f = t->fields[i];
    SCOPED_TRACE(w.name);
    EXPECT_EQ(f.name, w.name);
    const bool stored = w.kind != nullptr;
    EXPECT_EQ(f.stored, stored);
    EXPECT_EQ(f.hidden, w.hidden);
    EXPECT_EQ(f.blank_line_before, w.blank_line);
    EXPECT_EQ(f.gap_before, w.gap);
    EXPECT_EQ(f.header, w.header);
    EXPECT_EQ(f.tooltip, w.tooltip);
    if (w.slider) {
      ASSERT_TRUE(f.range.has_value());
      EXPECT_TRUE(f.range->slider);
      EXPECT_EQ(f.range->min, w.slider->first);
      EXPECT_EQ(f.range->max, w.slider->second);
    } else {
      EXPECT_FALSE(f.range.has_value());
    }
    if (!stored) {
      EXPECT_FALSE(defaults.contains(w.name));
      continue;
    }
    EXPECT_EQ(kind_of(f.type, r), w.kind);
    ASSERT_TRUE(defaults.contains(w.name));
    EXPECT_EQ(defaults[w.name].dump(), w.json_default);
  }
  ASSERT_EQ(t->operations.size(), want.operations.size());
  for (std::size_t i = 0; i < want.operations.size(); ++i) {
    const ExpectedOperation& w = want.operations[i];
    const OperationInfo& op = t->operations[i];
    SCOPED_TRACE(w.name);
    EXPECT_EQ(op.name, w.name);
    EXPECT_EQ(op.is_public, w.is_public);
    EXPECT_EQ(op.argument ? kind_of(*op.argument, r) : "", w.argument);
  }
}

// What is wrong with the descriptions of a registry's stored fields and state action inputs,
// one line per field and in registration order, "Type.field: ...": a field without a
// description, with one of several lines, or with one that only repeats the tooltip. Tools (the
// schema, the listing) show the description as the one plain line on what the field does.
inline std::vector<std::string> description_problems(const Registry& r) {
  std::vector<std::string> problems;
  const auto check = [&](const std::string& type, const FieldDesc& f) {
    if (!f.stored) return;
    const std::string where = type + "." + f.name + ": ";
    if (f.description.empty()) {
      problems.push_back(where + "no description");
    } else if (f.description.find('\n') != std::string::npos) {
      problems.push_back(where + "a description of several lines");
    } else if (f.description == f.tooltip) {
      problems.push_back(where + "the description repeats the tooltip");
    }
  };
  for (const auto& t : r.types()) {
    for (const FieldInfo& f : t->fields) check(t->name, f);
  }
  for (const auto& a : r.action_types()) {
    for (const InputInfo& f : a->inputs) check(a->name, f);
  }
  return problems;
}

// A stored field as it must read back from a scene: on the object at `object`, the first
// component of `type`, the field's value as a scene file writes it.
struct ExpectedValue {
  const char* object;
  const char* type;
  const char* field;
  const char* json;
};

// Loads the scene text for editing, saves it and loads the saved text again; in both scenes every
// expected value must read back as given.
inline void expect_values_survive_save(const Registry& r, const std::string& text,
                                       const std::vector<ExpectedValue>& values) {
  SceneLoad first = load_scene_text(text, "fields.json", ".", r, SceneLoadOptions{false});
  for (const auto& e : first.errors) ADD_FAILURE() << e.to_string();
  ASSERT_TRUE(first);
  SceneLoad again =
      load_scene_text(save_scene(*first.scene), "saved.json", ".", r, SceneLoadOptions{false});
  for (const auto& e : again.errors) ADD_FAILURE() << e.to_string();
  ASSERT_TRUE(again);
  for (const Scene* s : {first.scene.get(), again.scene.get()}) {
    for (const ExpectedValue& v : values) {
      SCOPED_TRACE(std::string(v.object) + ": " + v.type + "." + v.field);
      const TypeInfo* t = r.find(v.type);
      ASSERT_NE(t, nullptr);
      const FieldInfo* f = t->field(v.field);
      ASSERT_NE(f, nullptr);
      ASSERT_TRUE(f->get);
      const SceneObject* o = s->find(v.object);
      ASSERT_NE(o, nullptr);
      const Component* c = o->get_component(v.type);
      ASSERT_NE(c, nullptr);
      EXPECT_EQ(field_to_json(f->get(*c), f->type, r).dump(), v.json);
    }
  }
}

}  // namespace p2d::testing
