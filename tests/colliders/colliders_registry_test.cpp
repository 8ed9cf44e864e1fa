// What the player's registry tells designers about the collider types: every field in
// declaration order with its default, editor range and visibility, stored fields apart from
// working state, companions, menu paths, the editor mark and the operations; and that a scene
// file sets, and the writer keeps, every stored field.
#include "registry_expectations.h"

#include "app/registry.h"
#include "platform/scene/registry.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace p2d::colliders {
namespace {

using p2d::testing::ExpectedField;
using p2d::testing::ExpectedType;
using p2d::testing::working;

// Expectation for a field that scene files store but the editor does not show. It differs from
// working(), which takes a name alone: working state is not stored, so it has no kind or default
// to compare, while a hidden field still needs both. For example, selected_layer, layers and
// smoot_data are hidden here, yet the scene text of the second test sets them and expects them
// back. A field that moves between stored and working state must change helper as well.
ExpectedField hidden(const char* name, const char* kind, const char* json_default) {
  // Designated initialisers must follow the order in which ExpectedField declares its members, so
  // a new member has to be named in its declared place. Members left out keep their defaults,
  // which is why a hidden field carries no slider range. json_default is JSON text and not a
  // value: hidden("layers", "list of string", "[]") expects an empty list, and "null" an unset
  // reference.
  return {.name = name, .kind = kind, .json_default = json_default, .hidden = true};
}

// The whole table is built first, then each row is held against the type registered under the same
// name. A change to a collider's fields, defaults, ranges, companions, menu path or operations
// therefore needs the matching change here. The names of an enumeration's values have no place in
// a row, which gives only the kind and the default, so Collider_Type gets a check of its own after
// the loop.
TEST(CollidersRegistry, FieldsDefaultsEditorPresentationAndOperations) {
  // Rows list fields in declaration order, so moving a field within its class means moving its
  // entry. Names are the literal keys of scene files, odd spellings such as is_triggert, tetha and
  // smoot_data included; renaming one would stop existing scenes from setting it. Defaults are
  // spelled as JSON: "1.0" for a float, "50" for an int, a quoted name for an enumeration, four
  // numbers for a colour. Slider bounds are floats even on int fields, as with smooth from 1 to 7.
  // Operations with several parameters give them as one bracketed list of names and kinds.
  const std::vector<ExpectedType> types = {
      {.name = "_2D_Bound_Collider",
       .required = {"SpriteRenderer"},
       .fields = {{.name = "_dynamic", .kind = "bool", .json_default = "true"},
                  {.name = "is_trigger", .kind = "bool", .json_default = "false"},
                  {.name = "used_by_effector", .kind = "bool", .json_default = "false"},
                  {.name = "physical_material_2D",
                   .kind = "physics material",
                   .json_default = "null"},
                  hidden("OnTriggerEnter_2D", "TriggerEvent", "[]"),
                  hidden("OnTriggerExit_2D", "TriggerEvent", "[]"),
                  hidden("OnTriggerStay_2D", "TriggerEvent", "[]"),
                  hidden("OnCollisionEnter_2D", "CollisionEvent", "[]"),
                  hidden("OnCollisionExit_2D", "CollisionEvent", "[]"),
                  hidden("OnCollisionStay_2D", "CollisionEvent", "[]"),
                  working("_transform"),
                  working("b_col_2D"),
                  working("sp_rend"),
                  working("slave_collider"),
                  hidden("selected_layer", "int", "0"),
                  hidden("layers", "list of string", "[]")},
       .operations = {{"Get_Bound_Collider"},
                      {"Stop_Update"},
                      {"Start_Update"},
                      {"Set_Trigger", "bool"},
                      {"Set_Physical_Material", "physics material"},
                      {"Use_Effector", "bool"},
                      {"Init_Slave_Collider", "", false},
                      {"Update_Bound_Collider", "", false},
                      {"Set_Layers", "", false},
                      {"Update_Layers", "", false}},
       .menu = ""},
      {.name = "Bound_Slave_Collider",
       .fields = {working("master_col"), working("col")},
       .operations = {{"Set_Master_Collider", "_2D_Bound_Collider"}, {"Get_Collider"}}},
      {.name = "_2D_Camera_Collider",
       .fields = {{.name = "set_collider_at_start", .kind = "bool", .json_default = "true"},
                  {.name = "is_dynamic", .kind = "bool", .json_default = "true"},
                  {.name = "is_triggert", .kind = "bool", .json_default = "true"},
                  {.name = "use_effector", .kind = "bool", .json_default = "false"},
                  {.name = "physics_Material_2D",
                   .kind = "physics material",
                   .json_default = "null"},
                  working("edgeCol2D"),
                  working("_camera")},
       .operations = {{"SetCollider",
                       "(_is_trigger bool, _use_effector bool, _physics_Material_2D physics "
                       "material)"},
                      {"Update_Collider_Size"}},
       .menu = ""},
      {.name = "Skew_Collider_2D",
       .required = {"PolygonCollider2D"},
       .fields = {{.name = "width", .kind = "float", .json_default = "1.0"},
                  {.name = "height", .kind = "float", .json_default = "1.0"},
                  {.name = "skew_top", .kind = "float", .json_default = "0.0"},
                  {.name = "skew_bottom", .kind = "float", .json_default = "0.0"},
                  {.name = "top_balance",
                   .kind = "float",
                   .json_default = "0.0",
                   .slider = std::pair{0.0f, 0.99f}},
                  {.name = "bottom_balance",
                   .kind = "float",
                   .json_default = "0.0",
                   .slider = std::pair{0.0f, 0.99f}},
                  hidden("polyCol2D", "PolygonCollider2D", "null"),
                  hidden("points", "list of Vec2", "[]")},
       .operations = {{"Update_Collider",
                       "(_width float, _height float, _skew_top float, _skew_bottom float, "
                       "_top_balance float, _bottom_balance float)"},
                      {"_Update_Coll", "", false}},
       .menu = "Physics 2D/Skew Collider 2D",
       .runs_in_editor = true},
      {.name = "Arc_Collider_2D",
       .required = {"EdgeCollider2D"},
       .fields =
           {{.name = "sliced", .kind = "bool", .json_default = "false"},
            {.name = "arc_angle",
             .kind = "float",
             .json_default = "90.0",
             .slider = std::pair{0.1f, 360.0f}},
            {.name = "start_angle",
             .kind = "float",
             .json_default = "0.0",
             .slider = std::pair{0.0f, 360.0f}},
            {.name = "smooth", .kind = "int", .json_default = "7", .slider = std::pair{1.0f, 7.0f}},
            {.name = "radius", .kind = "float", .json_default = "1.0"},
            {.name = "ellipse", .kind = "bool", .json_default = "false"},
            {.name = "x_radius", .kind = "float", .json_default = "1.0"},
            {.name = "y_radius", .kind = "float", .json_default = "1.0"},
            working("size"),
            working("theta"),
            working("points"),
            hidden("edgeCol2D", "EdgeCollider2D", "null"),
            hidden("smoot_data", "list of float", "[]")},
       .operations = {{"Update_Collider", "", false}},
       .menu = "Physics 2D/Arc Collider 2D",
       .runs_in_editor = true},
      {.name = "Spiral_Collider_2D",
       .required = {"EdgeCollider2D"},
       .fields = {{.name = "steps",
                   .kind = "int",
                   .json_default = "50",
                   .slider = std::pair{2.0f, 100.0f}},
                  {.name = "start_point", .kind = "Vec2", .json_default = "[0.0,0.0]"},
                  {.name = "tetha", .kind = "float", .json_default = "31.415928"},
                  {.name = "alpha", .kind = "float", .json_default = "1.0"},
                  hidden("edgeCol2D", "EdgeCollider2D", "null"),
                  working("points")},
       .operations = {{"Update_Collider",
                       "(_steps int, _startPoint Vec2, _tetha float, _alpha float)"},
                      {"_Update_Coll", "", false}},
       .menu = "Physics 2D/Spiral Collider 2D",
       .runs_in_editor = true},
      {.name = "Show_2D_Collider",
       .fields = {{.name = "show", .kind = "bool", .json_default = "true"},
                  {.name = "volume", .kind = "bool", .json_default = "true"},
                  {.name = "Collider_Type", .kind = "enumeration", .json_default = "\"Box\""},
                  {.name = "static_color", .kind = "colour", .json_default = "[0.0,1.0,0.0,0.3]"},
                  {.name = "color_in_collision", .kind = "bool", .json_default = "true"},
                  {.name = "collision_color",
                   .kind = "colour",
                   .json_default = "[1.0,0.0,0.0,0.3]"},
                  hidden("trans", "object reference", "null"),
                  working("in_collision")},
       .menu = "",
       .runs_in_editor = true},
  };
  // This is the player's own registry, not the one the collider scene harness builds with its
  // extra Listener type, so a type left out of the player fails here even when the scene tests
  // pass. The enumeration check below dereferences the results of find and field directly, so both
  // names have to be registered by then. It compares whole vectors, so the order Box, Circle,
  // Edge, Polygon counts as much as the spelling.
  const Registry& r = app::player_registry();
  for (const ExpectedType& t : types) p2d::testing::expect_registered(r, t);
  EXPECT_EQ(r.find("Show_2D_Collider")->field("Collider_Type")->type.enum_names,
            (std::vector<std::string>{"Box", "Circle", "Edge", "Polygon"}));
}

// Every stored field set to a value other than its default: the loader gives it to the
// component, and save then load keeps it.
TEST(CollidersRegistry, SceneFilesSetEveryStoredField) {
  // The scene must be complete enough for its references to resolve: "ice" is declared under
  // materials before two colliders name it, trans points at the object skew, and both listeners
  // call operations without parameters on m itself. polyCol2D and edgeCol2D are given by object
  // name; their kinds are the companion types in the required lists above. Numbers stay inside the
  // slider ranges, such as smooth 3 within 1 to 7 and top_balance 0.5 within 0 to 0.99, so no
  // expectation depends on how an out-of-range value is treated.
  const std::string text = R"({"format": "puzzle2d-scene", "version": 1,
    "materials": {"ice": {"friction": 0.05}},
    "objects": [
      {"name": "m", "components": [{"type": "_2D_Bound_Collider", "_dynamic": false,
        "is_trigger": true, "used_by_effector": true, "physical_material_2D": "ice",
        "OnTriggerEnter_2D": [{"object": "m", "component": "_2D_Bound_Collider", "operation": "Stop_Update"}],
        "OnCollisionStay_2D": [{"object": "m", "component": "_2D_Bound_Collider", "operation": "Start_Update"}],
        "selected_layer": 9, "layers": ["Default", "Walls"]}]},
      {"name": "cam", "components": [{"type": "Camera"}, {"type": "_2D_Camera_Collider",
        "set_collider_at_start": false, "is_dynamic": false, "is_triggert": false,
        "use_effector": true, "physics_Material_2D": "ice"}]},
      {"name": "skew", "components": [{"type": "Skew_Collider_2D", "width": 2, "height": 0.5,
        "skew_top": 0.25, "skew_bottom": -0.25, "top_balance": 0.5, "bottom_balance": 0.25,
        "polyCol2D": "skew", "points": [[0, 1], [1, 1], [1, 0], [0, 0]]}]},
      {"name": "arc", "components": [{"type": "Arc_Collider_2D", "sliced": true, "arc_angle": 180,
        "start_angle": 45, "smooth": 3, "radius": 2, "ellipse": true, "x_radius": 1.5,
        "y_radius": 0.5, "edgeCol2D": "arc", "smoot_data": [1, 0.5]}]},
      {"name": "spiral", "components": [{"type": "Spiral_Collider_2D", "steps": 20,
        "start_point": [1, 2], "tetha": 3, "alpha": 4, "edgeCol2D": "spiral"}]},
      {"name": "show", "components": [{"type": "Show_2D_Collider", "show": false, "volume": false,
        "Collider_Type": "Edge", "static_color": [0, 0, 1, 1], "color_in_collision": false,
        "collision_color": [1, 1, 0, 1], "trans": "skew"}]}]})";
  // Each row gives object, component, field and the expected JSON text, which is the written form
  // and not a copy of the input: spaces go, float fields gain a decimal point and int fields do
  // not. So width 2 is expected as 2.0, smooth 3 as 3, and the colour [0, 0, 1, 1] as
  // [0.0,0.0,1.0,1.0]. The fractions used, such as 0.25 and 1.5, are exact in binary, so rounding
  // cannot alter the text. The lists points and smoot_data are expected just as given, so they
  // must not have been recomputed from the shape's other fields when they are read.
  const std::vector<p2d::testing::ExpectedValue> values = {
      {"m", "_2D_Bound_Collider", "_dynamic", "false"},
      {"m", "_2D_Bound_Collider", "is_trigger", "true"},
      {"m", "_2D_Bound_Collider", "used_by_effector", "true"},
      {"m", "_2D_Bound_Collider", "physical_material_2D", R"("ice")"},
      {"m", "_2D_Bound_Collider", "OnTriggerEnter_2D",
       R"([{"object":"m","component":"_2D_Bound_Collider","operation":"Stop_Update"}])"},
      {"m", "_2D_Bound_Collider", "OnCollisionStay_2D",
       R"([{"object":"m","component":"_2D_Bound_Collider","operation":"Start_Update"}])"},
      {"m", "_2D_Bound_Collider", "selected_layer", "9"},
      {"m", "_2D_Bound_Collider", "layers", R"(["Default","Walls"])"},
      {"cam", "_2D_Camera_Collider", "set_collider_at_start", "false"},
      {"cam", "_2D_Camera_Collider", "is_dynamic", "false"},
      {"cam", "_2D_Camera_Collider", "is_triggert", "false"},
      {"cam", "_2D_Camera_Collider", "use_effector", "true"},
      {"cam", "_2D_Camera_Collider", "physics_Material_2D", R"("ice")"},
      {"skew", "Skew_Collider_2D", "width", "2.0"},
      {"skew", "Skew_Collider_2D", "height", "0.5"},
      {"skew", "Skew_Collider_2D", "skew_top", "0.25"},
      {"skew", "Skew_Collider_2D", "skew_bottom", "-0.25"},
      {"skew", "Skew_Collider_2D", "top_balance", "0.5"},
      {"skew", "Skew_Collider_2D", "bottom_balance", "0.25"},
      {"skew", "Skew_Collider_2D", "polyCol2D", R"("skew")"},
      {"skew", "Skew_Collider_2D", "points", "[[0.0,1.0],[1.0,1.0],[1.0,0.0],[0.0,0.0]]"},
      {"arc", "Arc_Collider_2D", "sliced", "true"},
      {"arc", "Arc_Collider_2D", "arc_angle", "180.0"},
      {"arc", "Arc_Collider_2D", "start_angle", "45.0"},
      {"arc", "Arc_Collider_2D", "smooth", "3"},
      {"arc", "Arc_Collider_2D", "radius", "2.0"},
      {"arc", "Arc_Collider_2D", "ellipse", "true"},
      {"arc", "Arc_Collider_2D", "x_radius", "1.5"},
      {"arc", "Arc_Collider_2D", "y_radius", "0.5"},
      {"arc", "Arc_Collider_2D", "edgeCol2D", R"("arc")"},
      {"arc", "Arc_Collider_2D", "smoot_data", "[1.0,0.5]"},
      {"spiral", "Spiral_Collider_2D", "steps", "20"},
      {"spiral", "Spiral_Collider_2D", "start_point", "[1.0,2.0]"},
      {"spiral", "Spiral_Collider_2D", "tetha", "3.0"},
      {"spiral", "Spiral_Collider_2D", "alpha", "4.0"},
      {"spiral", "Spiral_Collider_2D", "edgeCol2D", R"("spiral")"},
      {"show", "Show_2D_Collider", "show", "false"},
      {"show", "Show_2D_Collider", "volume", "false"},
      {"show", "Show_2D_Collider", "Collider_Type", R"("Edge")"},
      {"show", "Show_2D_Collider", "static_color", "[0.0,0.0,1.0,1.0]"},
      {"show", "Show_2D_Collider", "color_in_collision", "false"},
      {"show", "Show_2D_Collider", "collision_color", "[1.0,1.0,0.0,1.0]"},
      {"show", "Show_2D_Collider", "trans", R"("skew")"},
  };
  // Values that differ from the defaults are what give this check its force. If the loader ignored
  // a key or the writer dropped it, the field would fall back to its default and no longer match:
  // is_dynamic would read true where false is expected, and steps 50 where 20 is. A new stored
  // field therefore needs a non-default value in the scene text and a row in the list; with the
  // default value, a lost field would go unnoticed.
  p2d::testing::expect_values_survive_save(app::player_registry(), text, values);
}

}  // namespace
}  // namespace p2d::colliders
