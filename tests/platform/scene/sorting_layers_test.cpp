// Sorting layers: their order, names, ids and values, and a renderer's layer set by name.
#include "platform/scene/sorting_layers.h"

#include "platform/render/sprite_renderer.h"
#include "platform/scene/scene.h"

#include <gtest/gtest.h>

namespace p2d {
namespace {

TEST(Drawing, SortingLayersByNameAndId) {
  Scene s;
  // A layer's value is its place in this list, while its id is a separate number: Default keeps id
  // 0 although it now stands at place 1.
  s.sorting_layers().set_order({"Background", "Default", "Front"});
  const auto& layers = s.sorting_layers().layers();
  ASSERT_EQ(layers.size(), 3u);
  EXPECT_EQ(layers[0].name, "Background");
  EXPECT_EQ(s.sorting_layers().id_of("Default"), 0);
  const int front = s.sorting_layers().id_of("Front");
  EXPECT_EQ(s.sorting_layers().value_of(front), 2);
  EXPECT_EQ(s.sorting_layers().value_of(0), 1);

  auto* sprite = s.create_object("s").add_component<SpriteRenderer>();
  sprite->set_sorting_layer_name("Front");
  EXPECT_EQ(sprite->sorting_layer_id(), front);
  EXPECT_EQ(sprite->sorting_layer_value(), 2);
  // An unknown name falls back to Default and logs one message. The total of one also shows that
  // the earlier calls logged nothing.
  sprite->set_sorting_layer_name("Nowhere");
  EXPECT_EQ(sprite->sorting_layer_name(), "Default");
  EXPECT_EQ(s.log().entries().size(), 1u);
}

}  // namespace
}  // namespace p2d
