// What the player's registry tells designers about the reflection tracer, its active objects,
// the example reaction and the laser preview: every field in declaration order with its kind,
// default and editor presentation (slider, gap, tooltip; no headers, blank lines or hidden
// fields), stored fields apart from working state, companions, and the operations with their
// visibility and argument.
#include "registry_expectations.h"

#include "app/registry.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace p2d::rays {
namespace {

using p2d::testing::ExpectedType;
using p2d::testing::working;

TEST(ReflectionRegistry, FieldsDefaultsEditorTextsAndOperations) {
  const std::vector<ExpectedType> types = {
      {.name = "_2D_Reflection",
       .required = {"LineRenderer"},
       .fields = {{.name = "activate_at_start",
                   .kind = "bool",
                   .json_default = "true",
                   .gap = 15,
                   .tooltip = "Will it run at start , or you want to manually activate it ?"},
                  {.name = "sorting_layer_name",
                   .kind = "string",
                   .json_default = "\"Default\"",
                   .gap = 15},
                  {.name = "sorting_order", .kind = "int", .json_default = "0"},
                  {.name = "ray_source",
                   .kind = "object reference",
                   .json_default = "null",
                   .gap = 15,
                   .tooltip = "If null , than get this transform"},
                  {.name = "current_rays_count",
                   .kind = "int",
                   .json_default = "3",
                   .slider = std::pair{1.0f, 30.0f}},
                  {.name = "reflection_layers", .kind = "layer mask", .json_default = "0"},
                  {.name = "obstacle_layers", .kind = "layer mask", .json_default = "0"},
                  {.name = "Active_Objects_Tag", .kind = "string", .json_default = "\"Player\""},
                  working("max_rays"),
                  working("line_rend"),
                  working("rhits_2d"),
                  working("points"),
                  working("local_points"),
                  working("origin"),
                  working("current_origin"),
                  working("current_dir"),
                  working("combined_mask"),
                  working("current_obstacle"),
                  working("last_active_object"),
                  working("current_active_object"),
                  working("active")},
       .operations = {{"Activate"},
                      {"Deactivate"},
                      {"Set_Rays_Count", "int"},
                      {"Get_All_Active_Hits"},
                      {"Get_Current_Obstacle_Hit"},
                      {"_Update_LineRend", "", false}}},
      {.name = "_2D_Active_Object",
       .fields = {{.name = "On_Raycast", .kind = "EventHook", .json_default = "[]", .gap = 20},
                  {.name = "On_Raycast_Stop", .kind = "EventHook", .json_default = "[]"}},
       .operations = {{"_Invoke"}, {"_Invoke_Stop"}}},
      {.name = "Reflection_Example",
       .fields = {{.name = "door_anim", .kind = "Animation", .json_default = "null"},
                  {.name = "button_anim", .kind = "Animation", .json_default = "null"}},
       .operations = {{"OnRaycast"}, {"OnRaycastStop"}}},
      // DrawPredictedReflection is called by the gizmo pass only.
      {.name = "Laser",
       .fields = {{.name = "maxReflectionCount", .kind = "int", .json_default = "5"},
                  {.name = "maxSplitCount", .kind = "int", .json_default = "5"},
                  {.name = "maxStepDistance", .kind = "float", .json_default = "100.0"}}},
  };
  for (const ExpectedType& t : types) p2d::testing::expect_registered(app::player_registry(), t);
}

}  // namespace
}  // namespace p2d::rays
