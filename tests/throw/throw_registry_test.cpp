// What the player's registry tells designers about the throw types: every field in declaration
// order with its kind, default and editor presentation (slider, blank line; none of them has a
// tooltip, header or gap), stored fields apart from working state, companions, and the
// operations with their visibility and argument.
#include "app/registry.h"
#include "platform/registry.h"
#include "platform/scene_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace p2d::throwing {
namespace {

struct FieldRow {
  const char* name;
  const char* kind;          // stored fields: the kind, or the registered type referred to
  const char* json_default;  // stored fields: as type_defaults writes it
  std::optional<std::pair<float, float>> slider;
  bool blank_line;
};

struct OpRow {
  const char* name;
  bool is_public;
  const char* argument;  // "" for none, else as for a field's kind
};

struct TypeRow {
  const char* name;
  std::vector<std::string> required;
  std::vector<FieldRow> fields;
  std::vector<OpRow> operations;
};

FieldRow work(const char* name) { return {name, "", "", std::nullopt, false}; }

std::string kind_of(const FieldType& t, const Registry& r) {
  if (t.kind == FieldKind::ComponentRef) {
    return t.component_type ? r.name_of(*t.component_type) : "?";
  }
  return to_string(t.kind);
}

TEST(ThrowRegistry, FieldsDefaultsEditorTextsAndOperations) {
  const std::vector<TypeRow> rows = {
      {"_2D_Throw_Object",
       {"RigidBody2D"},
       {{"throwForce", "float", "0.0", std::nullopt, true},
        work("rigid"),
        work("init_pos"),
        work("init_rot")},
       {{"Throw", true, ""},
        {"GetForce", true, ""},
        {"GetDircetion", true, ""},
        {"GetPoint", true, ""},
        {"Save_Pos", true, ""},
        {"Reset", true, ""}}},
      {"_2D_Line_Trajectory",
       {"LineRenderer"},
       {{"pointCount", "int", "15", std::pair{3.0f, 50.0f}, true},
        {"point_distance", "float", "1.0", std::nullopt, false},
        {"collision_layers", "layer mask", "0", std::nullopt, false},
        {"Throw_Object", "_2D_Throw_Object", "null", std::nullopt, false},
        work("pathLine"),
        work("hitCollider"),
        work("direction"),
        work("force"),
        work("first_point"),
        work("linePoints"),
        work("calculate")},
       {{"Set_Throw_Object", true, "_2D_Throw_Object"},
        {"Show", true, ""},
        {"Hide", true, ""},
        {"Update_Values", true, ""},
        {"visualizePath", false, ""}}},
      {"Trajectory_Controller",
       {},
       {{"trajectory", "_2D_Line_Trajectory", "null", std::nullopt, false},
        {"ball", "_2D_Throw_Object", "null", std::nullopt, false},
        work("update")},
       {{"Restart_Scene", false, ""}}},
  };
  const Registry& r = app::player_registry();
  for (const TypeRow& row : rows) {
    SCOPED_TRACE(row.name);
    const TypeInfo* t = r.find(row.name);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->base_name, "");
    EXPECT_EQ(t->required, row.required);
    EXPECT_FALSE(t->runs_in_editor);
    const auto defaults = type_defaults(r, *t);
    ASSERT_EQ(t->fields.size(), row.fields.size());
    for (std::size_t i = 0; i < row.fields.size(); ++i) {
      const FieldRow& want = row.fields[i];
      const FieldInfo& f = t->fields[i];
      SCOPED_TRACE(want.name);
      EXPECT_EQ(f.name, want.name);
      const bool stored = *want.kind != '\0';
      EXPECT_EQ(f.stored, stored);
      EXPECT_FALSE(f.hidden);
      EXPECT_EQ(f.blank_line_before, want.blank_line);
      EXPECT_EQ(f.gap_before, 0);
      EXPECT_EQ(f.header, "");
      EXPECT_EQ(f.tooltip, "");
      if (want.slider) {
        ASSERT_TRUE(f.range.has_value());
        EXPECT_TRUE(f.range->slider);
        EXPECT_EQ(f.range->min, want.slider->first);
        EXPECT_EQ(f.range->max, want.slider->second);
      } else {
        EXPECT_FALSE(f.range.has_value());
      }
      if (!stored) {
        EXPECT_FALSE(defaults.contains(want.name));
        continue;
      }
      EXPECT_EQ(kind_of(f.type, r), want.kind);
      ASSERT_TRUE(defaults.contains(want.name));
      EXPECT_EQ(defaults[want.name].dump(), want.json_default);
    }
    ASSERT_EQ(t->operations.size(), row.operations.size());
    for (std::size_t i = 0; i < row.operations.size(); ++i) {
      const OpRow& want = row.operations[i];
      const OperationInfo& op = t->operations[i];
      SCOPED_TRACE(want.name);
      EXPECT_EQ(op.name, want.name);
      EXPECT_EQ(op.is_public, want.is_public);
      EXPECT_EQ(op.argument ? kind_of(*op.argument, r) : "", want.argument);
    }
  }
}

}  // namespace
}  // namespace p2d::throwing
