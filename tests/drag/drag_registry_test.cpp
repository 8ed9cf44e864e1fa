// What the player's registry tells designers about the drag types: every field in declaration
// order with its default, editor range, header, tooltip and blank line, stored fields apart from
// working state, companions, operations; and that a scene file sets, and the writer keeps, every
// stored field.
#include "app/registry.h"
#include "platform/registry.h"
#include "platform/scene_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace p2d::drag {
namespace {

struct FieldRow {
  const char* name;
  bool stored;
  const char* json_default;  // stored fields: as type_defaults writes it
  std::optional<std::pair<float, float>> slider;
  const char* header;
  const char* tooltip;
  bool blank_line;
};

struct OpRow {
  const char* name;
  bool has_argument;
};

struct TypeRow {
  const char* name;
  const char* base;
  std::vector<std::string> required;
  std::vector<FieldRow> fields;  // own fields, in declaration order
  std::vector<OpRow> operations;
};

constexpr std::nullopt_t kNoRange = std::nullopt;
const std::pair<float, float> kUnit{0.0f, 1.0f};

FieldRow work(const char* name) { return {name, false, "", kNoRange, "", "", false}; }

std::vector<TypeRow> spec_rows() {
  const std::vector<OpRow> contract = {
      {"Update_Drag", true}, {"Stop_Drag", false}, {"Get_Lerp_Speed", false}};
  std::vector<OpRow> with_init = contract;
  with_init.push_back({"Init", false});
  return {
      {"_2D_IDraggable", "", {}, {}, contract},
      {"_2D_Drag_Manager",
       "",
       {"Camera"},
       {work("_camera"), work("rhit_2d"), work("screen_pos"), work("world_pos"), work("hit_point"),
        work("lerp_speed"), work("drag_object"), work("temp_rigid_2d")},
       {}},
      {"_2D_Kinematic_Drag",
       "_2D_IDraggable",
       {"RigidBody2D"},
       {{"snap_center", true, "false", kNoRange, "", "", true},
        {"lerp_speed", true, "1.0", kUnit, "", "", false},
        {"collide_layers", true, "0", kNoRange, "", "", true},
        {"trigger_when_drag", true, "false", kNoRange, "", "", false},
        {"drag_color", true, "[0.0,0.0,0.0,0.0]", kNoRange, "", "", false},
        {"sprite_rend", true, "null", kNoRange, "Optional",
         "if this null , The sprite renderer on this gameobject will be picked", false},
        work("_rigid_2d"),
        work("coll"),
        work("sp_rend"),
        work("offset"),
        work("old_freeze_rotation"),
        work("old_trigger"),
        work("old_kinematic"),
        work("old_position"),
        work("old_color"),
        work("is_collided")},
       with_init},
      {"_2D_Hinge_Drag",
       "_2D_IDraggable",
       {"RigidBody2D"},
       {{"no_rotation", true, "false", kNoRange, "", "", true},
        {"snap_center", true, "false", kNoRange, "", "", false},
        {"lerp_speed", true, "1.0", kUnit, "", "", false},
        {"velocity_SlowDown", true, "1.0", kNoRange, "Optional",
         "after drag stop , slow down the rigidbody velocity", false},
        {"ang_velocity_SlowDown", true, "1.0", kNoRange, "",
         "after drag stop , slow down the rigidbody angular velocity", false},
        work("_hinge_j2d"),
        work("_rigid_2d"),
        work("old_freeze_rotation"),
        work("old_kinematic")},
       with_init},
  };
}

TEST(DragRegistry, FieldsDefaultsEditorTextsAndOperations) {
  const Registry& r = app::player_registry();
  for (const TypeRow& row : spec_rows()) {
    SCOPED_TRACE(row.name);
    const TypeInfo* t = r.find(row.name);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->base_name, row.base);
    EXPECT_EQ(t->required, row.required);
    EXPECT_FALSE(t->runs_in_editor);
    const auto defaults = type_defaults(r, *t);
    ASSERT_EQ(t->fields.size(), row.fields.size());
    for (std::size_t i = 0; i < row.fields.size(); ++i) {
      const FieldRow& want = row.fields[i];
      const FieldInfo& f = t->fields[i];
      SCOPED_TRACE(want.name);
      EXPECT_EQ(f.name, want.name);
      EXPECT_EQ(f.stored, want.stored);
      EXPECT_FALSE(f.hidden);
      EXPECT_EQ(f.gap_before, 0);
      EXPECT_EQ(f.blank_line_before, want.blank_line);
      EXPECT_EQ(f.header, want.header);
      EXPECT_EQ(f.tooltip, want.tooltip);
      if (want.slider) {
        ASSERT_TRUE(f.range.has_value());
        EXPECT_TRUE(f.range->slider);
        EXPECT_EQ(f.range->min, want.slider->first);
        EXPECT_EQ(f.range->max, want.slider->second);
      } else {
        EXPECT_FALSE(f.range.has_value());
      }
      if (want.stored) {
        ASSERT_TRUE(defaults.contains(want.name));
        EXPECT_EQ(defaults[want.name].dump(), want.json_default);
      } else {
        EXPECT_FALSE(defaults.contains(want.name));
      }
    }
    ASSERT_EQ(t->operations.size(), row.operations.size());
    for (std::size_t i = 0; i < row.operations.size(); ++i) {
      SCOPED_TRACE(row.operations[i].name);
      EXPECT_EQ(t->operations[i].name, row.operations[i].name);
      EXPECT_TRUE(t->operations[i].is_public);
      EXPECT_EQ(t->operations[i].argument.has_value(), row.operations[i].has_argument);
    }
  }
}

// Every stored field set to a value other than its default: the loader gives it to the
// component, and save then load keeps it.
TEST(DragRegistry, SceneFilesSetEveryStoredField) {
  struct Case {
    const char* type;
    const char* field;
    const char* json;      // as written in the file
    const char* expected;  // as the registry reads it back
  } cases[] = {
      {"_2D_Kinematic_Drag", "snap_center", "true", "true"},
      {"_2D_Kinematic_Drag", "lerp_speed", "0.25", "0.25"},
      {"_2D_Kinematic_Drag", "collide_layers", R"(["Obstacles", 3])", "264"},
      {"_2D_Kinematic_Drag", "trigger_when_drag", "true", "true"},
      {"_2D_Kinematic_Drag", "drag_color", "[1, 0.5, 0, 0.25]", "[1.0,0.5,0.0,0.25]"},
      {"_2D_Kinematic_Drag", "sprite_rend", R"("tint")", R"("tint")"},
      {"_2D_Hinge_Drag", "no_rotation", "true", "true"},
      {"_2D_Hinge_Drag", "snap_center", "true", "true"},
      {"_2D_Hinge_Drag", "lerp_speed", "0.5", "0.5"},
      {"_2D_Hinge_Drag", "velocity_SlowDown", "4", "4.0"},
      {"_2D_Hinge_Drag", "ang_velocity_SlowDown", "2", "2.0"},
  };
  std::string kinematic = R"({"type": "_2D_Kinematic_Drag")";
  std::string hinge = R"({"type": "_2D_Hinge_Drag")";
  for (const Case& c : cases) {
    std::string& to = std::string(c.type) == "_2D_Kinematic_Drag" ? kinematic : hinge;
    to += std::string(", \"") + c.field + "\": " + c.json;
  }
  const std::string text = R"({"format": "puzzle2d-scene", "version": 1,
    "settings": {"layers": {"8": "Obstacles"}},
    "objects": [
      {"name": "tint", "components": [{"type": "SpriteRenderer"}]},
      {"name": "crate", "components": [{"type": "BoxCollider2D"}, {"type": "SpriteRenderer"}, )" +
                           kinematic + R"(}]},
      {"name": "plank", "components": [{"type": "BoxCollider2D"}, {"type": "HingeJoint2D"}, )" +
                           hinge + "}]}]}";
  const Registry& r = app::player_registry();
  SceneLoad first = load_scene_text(text, "drag-fields.json", ".", r, SceneLoadOptions{false});
  for (const auto& e : first.errors) ADD_FAILURE() << e.to_string();
  ASSERT_TRUE(first);
  SceneLoad again =
      load_scene_text(save_scene(*first.scene), "saved.json", ".", r, SceneLoadOptions{false});
  for (const auto& e : again.errors) ADD_FAILURE() << e.to_string();
  ASSERT_TRUE(again);
  for (const Scene* s : {first.scene.get(), again.scene.get()}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.type) + "." + c.field);
      const TypeInfo* t = r.find(c.type);
      ASSERT_NE(t, nullptr);
      const FieldInfo* f = t->field(c.field);
      ASSERT_NE(f, nullptr);
      ASSERT_TRUE(f->get);
      const char* holder = std::string(c.type) == "_2D_Kinematic_Drag" ? "crate" : "plank";
      const Component* comp = s->find(holder)->get_component(c.type);
      ASSERT_NE(comp, nullptr);
      EXPECT_EQ(field_to_json(f->get(*comp), f->type, r).dump(), c.expected);
    }
  }
}

}  // namespace
}  // namespace p2d::drag
