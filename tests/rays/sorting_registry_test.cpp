// What the player's registry tells designers about the depth-sorted query's example: its fields
// in declaration order with their defaults and editor presentation, stored fields apart from
// working state, its operation; and that a scene file sets, and the writer keeps, every stored
// field.
#include "registry_expectations.h"

#include "app/registry.h"
#include "platform/registry.h"
#include "platform/scene_file.h"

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
  struct Case {
    const char* field;
    const char* expected;
  } cases[] = {
      {"random_btn", R"("button")"},
      {"sprite_rends", R"(["b","a",null])"},
      {"text_meshes", R"(["a","b","a"])"},
  };
  const Registry& r = app::player_registry();
  SceneLoad first = load_scene_text(text, "sorting-fields.json", ".", r, SceneLoadOptions{false});
  for (const auto& e : first.errors) ADD_FAILURE() << e.to_string();
  ASSERT_TRUE(first);
  SceneLoad again =
      load_scene_text(save_scene(*first.scene), "saved.json", ".", r, SceneLoadOptions{false});
  for (const auto& e : again.errors) ADD_FAILURE() << e.to_string();
  ASSERT_TRUE(again);
  const TypeInfo* t = r.find("Sorting_Raycast_Example");
  ASSERT_NE(t, nullptr);
  for (const Scene* s : {first.scene.get(), again.scene.get()}) {
    const Component* example = s->find("example")->get_component("Sorting_Raycast_Example");
    ASSERT_NE(example, nullptr);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.field);
      const FieldInfo* f = t->field(c.field);
      ASSERT_NE(f, nullptr);
      ASSERT_TRUE(f->get);
      EXPECT_EQ(field_to_json(f->get(*example), f->type, r).dump(), c.expected);
    }
  }
}

}  // namespace
}  // namespace p2d::rays
