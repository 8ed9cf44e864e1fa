// What the player's registry tells designers about the throw types: every field in declaration
// order with its kind, default and editor presentation (slider, blank line; none of them has a
// tooltip, header or gap), stored fields apart from working state, companions, and the
// operations with their visibility and argument.
#include "registry_expectations.h"

#include "app/registry.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace p2d::throwing {
namespace {

using p2d::testing::ExpectedType;
using p2d::testing::working;

TEST(ThrowRegistry, FieldsDefaultsEditorTextsAndOperations) {
  const std::vector<ExpectedType> types = {
      {.name = "_2D_Throw_Object",
       .required = {"RigidBody2D"},
       .fields =
           {{.name = "throwForce", .kind = "float", .json_default = "0.0", .blank_line = true},
            working("rigid"),
            working("init_pos"),
            working("init_rot")},
       .operations =
           {{"Throw"}, {"GetForce"}, {"GetDircetion"}, {"GetPoint"}, {"Save_Pos"}, {"Reset"}}},
      {.name = "_2D_Line_Trajectory",
       .required = {"LineRenderer"},
       .fields = {{.name = "pointCount",
                   .kind = "int",
                   .json_default = "15",
                   .slider = std::pair{3.0f, 50.0f},
                   .blank_line = true},
                  {.name = "point_distance", .kind = "float", .json_default = "1.0"},
                  {.name = "collision_layers", .kind = "layer mask", .json_default = "0"},
                  {.name = "Throw_Object", .kind = "_2D_Throw_Object", .json_default = "null"},
                  working("pathLine"),
                  working("hitCollider"),
                  working("direction"),
                  working("force"),
                  working("first_point"),
                  working("linePoints"),
                  working("calculate")},
       .operations = {{"Set_Throw_Object", "_2D_Throw_Object"},
                      {"Show"},
                      {"Hide"},
                      {"Update_Values"},
                      {"visualizePath", "", false}}},
      {.name = "Trajectory_Controller",
       .fields = {{.name = "trajectory", .kind = "_2D_Line_Trajectory", .json_default = "null"},
                  {.name = "ball", .kind = "_2D_Throw_Object", .json_default = "null"},
                  working("update")},
       .operations = {{"Restart_Scene", "", false}}},
  };
  for (const ExpectedType& t : types) p2d::testing::expect_registered(app::player_registry(), t);
}

}  // namespace
}  // namespace p2d::throwing
