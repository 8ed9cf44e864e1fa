// What the player's registry tells designers about the drag types: every field in declaration
// order with its default, editor range, header, tooltip and blank line, stored fields apart from
// working state, companions, operations; and that a scene file sets, and the writer keeps, every
// stored field.
#include "registry_expectations.h"

#include "app/registry.h"
#include "platform/io/scene_file.h"
#include "platform/scene/registry.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace p2d::drag {
namespace {

using p2d::testing::ExpectedOperation;
using p2d::testing::ExpectedType;
using p2d::testing::working;

// Holds one expected row per drag type and has expect_registered compare each with what the
// player's registry reports. Adding, renaming or reordering a field of a drag type needs the same
// change in its row here.
TEST(DragRegistry, FieldsDefaultsEditorTextsAndOperations) {
  // The 0 to 1 slider of lerp_speed, shared by the rows of both draggables.
  const std::pair<float, float> unit{0.0f, 1.0f};
  // The operations expected of the interface, which both concrete draggables repeat. Start_Drag is
  // not among them, although draggables implement it.
  const std::vector<ExpectedOperation> contract = {
      {"Update_Drag", "Vec2"}, {"Stop_Drag"}, {"Get_Lerp_Speed"}};
  // A copy, so that Init is expected of the two concrete draggables while the interface's own row
  // keeps the bare contract.
  std::vector<ExpectedOperation> with_init = contract;
  with_init.push_back({"Init"});
  // Defaults are spelled as JSON text: 1.0 for a float, [0.0,0.0,0.0,0.0] for a colour. Header and
  // tooltip strings are part of the expectation as they stand, including the space before a comma,
  // so tidying them here changes what is tested.
  const std::vector<ExpectedType> types = {
      {.name = "_2D_IDraggable", .operations = contract},
      {.name = "_2D_Drag_Manager",
       .required = {"Camera"},
       .fields = {working("_camera"), working("rhit_2d"), working("screen_pos"),
                  working("world_pos"), working("hit_point"), working("lerp_speed"),
                  working("drag_object"), working("temp_rigid_2d")}},
      {.name = "_2D_Kinematic_Drag",
       .base = "_2D_IDraggable",
       .required = {"RigidBody2D"},
       .fields =
           {{.name = "snap_center", .kind = "bool", .json_default = "false", .blank_line = true},
            {.name = "lerp_speed", .kind = "float", .json_default = "1.0", .slider = unit},
            {.name = "collide_layers",
             .kind = "layer mask",
             .json_default = "0",
             .blank_line = true},
            {.name = "trigger_when_drag", .kind = "bool", .json_default = "false"},
            {.name = "drag_color", .kind = "colour", .json_default = "[0.0,0.0,0.0,0.0]"},
            {.name = "sprite_rend",
             .kind = "SpriteRenderer",
             .json_default = "null",
             .header = "Optional",
             .tooltip = "if this null , The sprite renderer on this gameobject will be picked"},
            working("_rigid_2d"),
            working("coll"),
            working("sp_rend"),
            working("offset"),
            working("old_freeze_rotation"),
            working("old_trigger"),
            working("old_kinematic"),
            working("old_position"),
            working("old_color"),
            working("is_collided")},
       .operations = with_init},
      {.name = "_2D_Hinge_Drag",
       .base = "_2D_IDraggable",
       .required = {"RigidBody2D"},
       .fields =
           {{.name = "no_rotation", .kind = "bool", .json_default = "false", .blank_line = true},
            {.name = "snap_center", .kind = "bool", .json_default = "false"},
            {.name = "lerp_speed", .kind = "float", .json_default = "1.0", .slider = unit},
            {.name = "velocity_SlowDown",
             .kind = "float",
             .json_default = "1.0",
             .header = "Optional",
             .tooltip = "after drag stop , slow down the rigidbody velocity"},
            {.name = "ang_velocity_SlowDown",
             .kind = "float",
             .json_default = "1.0",
             .tooltip = "after drag stop , slow down the rigidbody angular velocity"},
            working("_hinge_j2d"),
            working("_rigid_2d"),
            working("old_freeze_rotation"),
            working("old_kinematic")},
       .operations = with_init},
  };
  for (const ExpectedType& t : types) p2d::testing::expect_registered(app::player_registry(), t);
}

// Every stored field set to a value other than its default: the loader gives it to the
// component, and save then load keeps it.
TEST(DragRegistry, SceneFilesSetEveryStoredField) {
  // The two texts are separate because a value may be read back in another spelling: 4 comes back
  // as 4.0, and the layer list ["Obstacles", 3] as the mask 264, which is bit 8 (256, the number
  // the settings below give to Obstacles) plus bit 3 (8).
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
  // Both component objects are left open here. The loop appends their fields, and the closing
  // brace comes from the scene text further down.
  std::string kinematic = R"({"type": "_2D_Kinematic_Drag")";
  std::string hinge = R"({"type": "_2D_Hinge_Drag")";
  for (const Case& c : cases) {
    // The reference matters: the append must reach the string outside the loop. The type goes
    // through std::string because == on two const char pointers would compare addresses.
    std::string& to = std::string(c.type) == "_2D_Kinematic_Drag" ? kinematic : hinge;
    to += std::string(", \"") + c.field + "\": " + c.json;
  }
  // One scene carries every case at once. The object named tint gives sprite_rend something to
  // refer to, and layer 8 is named here so that collide_layers can use the name.
  const std::string text = R"({"format": "puzzle2d-scene", "version": 1,
    "settings": {"layers": {"8": "Obstacles"}},
    "objects": [
      {"name": "tint", "components": [{"type": "SpriteRenderer"}]},
      {"name": "crate", "components": [{"type": "BoxCollider2D"}, {"type": "SpriteRenderer"}, )" +
                           kinematic + R"(}]},
      {"name": "plank", "components": [{"type": "BoxCollider2D"}, {"type": "HingeJoint2D"}, )" +
                           hinge + "}]}]}";
  std::vector<p2d::testing::ExpectedValue> values;
  for (const Case& c : cases) {
    // Must make the same choice as the loop above and match the object names in the text: crate
    // holds the kinematic drag, plank the hinge drag.
    const char* holder = std::string(c.type) == "_2D_Kinematic_Drag" ? "crate" : "plank";
    values.push_back({holder, c.type, c.field, c.expected});
  }
  p2d::testing::expect_values_survive_save(app::player_registry(), text, values);
}

}  // namespace
}  // namespace p2d::drag
