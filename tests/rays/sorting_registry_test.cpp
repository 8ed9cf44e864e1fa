// What the player's registry tells designers about the depth-sorted query's example: its fields
// in declaration order with their defaults and editor presentation, stored fields apart from
// working state, its operation; and that a scene file sets, and the writer keeps, every stored
// field.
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

  const TypeInfo* t = r.find("Sorting_Raycast_Example");
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->base_name.empty());
  EXPECT_TRUE(t->required.empty());
  EXPECT_FALSE(t->runs_in_editor);
  const auto defaults = type_defaults(r, *t);
  struct Row {
    const char* name;
    bool stored;
    const char* json_default;
    const char* element_type;  // registered type a reference (or list entry) refers to
  } rows[] = {
      {"random_btn", true, "null", "UIButton"}, {"sprite_rends", true, "[]", "SpriteRenderer"},
      {"text_meshes", true, "[]", "TextLabel"}, {"random", false, "", ""},
      {"selected_collider", false, "", ""},
  };
  ASSERT_EQ(t->fields.size(), std::size(rows));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const Row& want = rows[i];
    const FieldInfo& f = t->fields[i];
    SCOPED_TRACE(want.name);
    EXPECT_EQ(f.name, want.name);
    EXPECT_EQ(f.stored, want.stored);
    EXPECT_FALSE(f.hidden);
    EXPECT_FALSE(f.blank_line_before);
    EXPECT_EQ(f.gap_before, 0);
    EXPECT_EQ(f.header, "");
    EXPECT_EQ(f.tooltip, "");
    EXPECT_FALSE(f.range.has_value());
    if (!want.stored) {
      EXPECT_FALSE(defaults.contains(want.name));
      continue;
    }
    ASSERT_TRUE(defaults.contains(want.name));
    EXPECT_EQ(defaults[want.name].dump(), want.json_default);
    const FieldType& ref = f.type.kind == FieldKind::List ? *f.type.element : f.type;
    ASSERT_EQ(ref.kind, FieldKind::ComponentRef);
    ASSERT_NE(ref.component_type, nullptr);
    EXPECT_EQ(r.name_of(*ref.component_type), want.element_type);
  }
  // Randomize is private: the button's click reaches it through the example's own callback.
  ASSERT_EQ(t->operations.size(), 1u);
  EXPECT_EQ(t->operations[0].name, "Randomize");
  EXPECT_FALSE(t->operations[0].is_public);
  EXPECT_FALSE(t->operations[0].argument.has_value());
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
