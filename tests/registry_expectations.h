// What a component type must show designers, written as a table row, and the check of a
// registered type against it: every own field in declaration order (kind, default as a scene file
// writes it, slider, gap, blank line, header, tooltip, stored or working state), the base type,
// the companions and the operations (visibility and argument).
#pragma once

#include "platform/registry.h"
#include "platform/scene_file.h"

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
};

// A field of working state: not stored, no editor presentation.
inline ExpectedField working(const char* name) { return {.name = name}; }

inline std::string kind_of(const FieldType& t, const Registry& r) {
  if (t.kind == FieldKind::ComponentRef) {
    return t.component_type ? r.name_of(*t.component_type) : "?";
  }
  if (t.kind == FieldKind::Hook) return t.hook_name;
  if (t.kind == FieldKind::List && t.element) return "list of " + kind_of(*t.element, r);
  return to_string(t.kind);
}

inline void expect_registered(const Registry& r, const ExpectedType& want) {
  SCOPED_TRACE(want.name);
  const TypeInfo* t = r.find(want.name);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->base_name, want.base);
  EXPECT_EQ(t->required, want.required);
  EXPECT_FALSE(t->runs_in_editor);
  const auto defaults = type_defaults(r, *t);
  ASSERT_EQ(t->fields.size(), want.fields.size());
  for (std::size_t i = 0; i < want.fields.size(); ++i) {
    const ExpectedField& w = want.fields[i];
    const FieldInfo& f = t->fields[i];
    SCOPED_TRACE(w.name);
    EXPECT_EQ(f.name, w.name);
    const bool stored = w.kind != nullptr;
    EXPECT_EQ(f.stored, stored);
    EXPECT_FALSE(f.hidden);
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

}  // namespace p2d::testing
