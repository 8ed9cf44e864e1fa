// What the player's registry tells designers about the reflection tracer, its active objects,
// the example reaction and the laser preview: every field in declaration order with its kind,
// default and editor presentation (slider, gap, tooltip; no headers, blank lines or hidden
// fields), stored fields apart from working state, companions, and the operations with their
// visibility and argument.
#include "app/registry.h"
#include "platform/registry.h"
#include "platform/scene_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace p2d::rays {
namespace {

struct FieldRow {
  const char* name;
  const char* kind;          // stored fields: the kind, or the registered type referred to
  const char* json_default;  // stored fields: as type_defaults writes it
  float gap = 0;
  const char* tooltip = "";
  std::optional<std::pair<float, float>> slider = std::nullopt;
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

FieldRow work(const char* name) { return {name, "", ""}; }

std::string kind_of(const FieldType& t, const Registry& r) {
  if (t.kind == FieldKind::ComponentRef) {
    return t.component_type ? r.name_of(*t.component_type) : "?";
  }
  if (t.kind == FieldKind::Hook) return t.hook_name;
  return to_string(t.kind);
}

TEST(ReflectionRegistry, FieldsDefaultsEditorTextsAndOperations) {
  const std::vector<TypeRow> rows = {
      {"_2D_Reflection",
       {"LineRenderer"},
       {{"activate_at_start", "bool", "true", 15,
         "Will it run at start , or you want to manually activate it ?"},
        {"sorting_layer_name", "string", "\"Default\"", 15},
        {"sorting_order", "int", "0"},
        {"ray_source", "object reference", "null", 15, "If null , than get this transform"},
        {"current_rays_count", "int", "3", 0, "", std::pair{1.0f, 30.0f}},
        {"reflection_layers", "layer mask", "0"},
        {"obstacle_layers", "layer mask", "0"},
        {"Active_Objects_Tag", "string", "\"Player\""},
        work("max_rays"),
        work("line_rend"),
        work("rhits_2d"),
        work("points"),
        work("local_points"),
        work("origin"),
        work("current_origin"),
        work("current_dir"),
        work("combined_mask"),
        work("current_obstacle"),
        work("last_active_object"),
        work("current_active_object"),
        work("active")},
       {{"Activate", true, ""},
        {"Deactivate", true, ""},
        {"Set_Rays_Count", true, "int"},
        {"Get_All_Active_Hits", true, ""},
        {"Get_Current_Obstacle_Hit", true, ""},
        {"_Update_LineRend", false, ""}}},
      {"_2D_Active_Object",
       {},
       {{"On_Raycast", "EventHook", "[]", 20}, {"On_Raycast_Stop", "EventHook", "[]"}},
       {{"_Invoke", true, ""}, {"_Invoke_Stop", true, ""}}},
      {"Reflection_Example",
       {},
       {{"door_anim", "Animation", "null"}, {"button_anim", "Animation", "null"}},
       {{"OnRaycast", true, ""}, {"OnRaycastStop", true, ""}}},
      // DrawPredictedReflection is called by the gizmo pass only.
      {"Laser",
       {},
       {{"maxReflectionCount", "int", "5"},
        {"maxSplitCount", "int", "5"},
        {"maxStepDistance", "float", "100.0"}},
       {}},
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
      EXPECT_FALSE(f.blank_line_before);
      EXPECT_EQ(f.gap_before, want.gap);
      EXPECT_EQ(f.header, "");
      EXPECT_EQ(f.tooltip, want.tooltip);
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
}  // namespace p2d::rays
