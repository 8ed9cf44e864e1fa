// What the player's registry tells designers about the depth-sorted query's example: its fields
// in declaration order with their defaults and editor presentation, stored fields apart from
// working state, its operation; and that a scene file sets, and the writer keeps, every stored
// field.
#include "registry_expectations.h"

#include "app/registry.h"
#include "platform/io/scene_file.h"
#include "platform/scene/registry.h"

#include <gtest/gtest.h>

#include <string>

namespace p2d::rays {
namespace {

TEST(SortingRegistry, FieldsDefaultsEditorTextsAndOperations) {
  const Registry& r = app::player_registry();
  // The query is a static class: nothing to add to an object.
  EXPECT_EQ(r.find("_2D_Zorvane"), nullptr);
  // Randomize is private: the button's click reaches it through the example's own callback.
  p2d::testing::expect_registered(
      r,
      {.name = "Sorting_Raycast_Example",
       .fields = {{.name = "random_btn", .kind = "UIButton", .json_default = "null"},
                  {.name = "sprite_rends", .kind = "list of SpriteRenderer", .json_default = "[]"},
                  {.name = "text_meshes", .kind = "list of TextLabel", .json_default = "[]"},
                  p2d::testing::working("random"),
                  p2d::testing::working("selected_collider")},
       .operations = {{"Randomize", "", false}}});
}

TEST(SortingRegistry, SceneFilesSetEveryStoredField) {
  const std::string text = R"({"format": "puzzle2d-scene", "version": 1, "objects": [
    {"name": "button", "components": [{"type": "UIButton"}]},
    {"name": "a", "components": [{"type": "SpriteRenderer"}, {"type": "TextLabel"}]},
    {"name": "b", "components": [{"type": "SpriteRenderer"}, {"type": "TextLabel"}]},
    {"name": "example", "components": [{"type": "Sorting_Raycast_Example",
      "random_btn": "button", "sprite_rends": ["b", "a", null], "text_meshes": ["a", "b", "a"]}]}
  ]})";
  p2d::testing::expect_values_survive_save(
      app::player_registry(), text,
      {{"example", "Sorting_Raycast_Example", "random_btn", R"("button")"},
       {"example", "Sorting_Raycast_Example", "sprite_rends", R"(["b","a",null])"},
       {"example", "Sorting_Raycast_Example", "text_meshes", R"(["a","b","a"])"}});
}

}  // namespace
}  // namespace p2d::rays
