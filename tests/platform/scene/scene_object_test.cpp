// Scene objects: layers in range, tags compared exactly, the scene's layer names.
#include "platform/scene/scene_object.h"

#include "platform/scene/scene.h"

#include <gtest/gtest.h>

#include <string>

namespace p2d {
namespace {

TEST(SceneObject, LayersAndTags) {
  Scene s;
  SceneObject& o = s.create_object("o");
  o.set_layer(31);
  o.set_layer(40);
  EXPECT_EQ(o.layer(), 31);
  EXPECT_TRUE(s.log().entries().back().text.find("40") != std::string::npos);
  o.set_tag("Player");
  EXPECT_TRUE(o.compare_tag("Player"));
  EXPECT_FALSE(o.compare_tag("player"));
  EXPECT_EQ(s.layer_name(2), "Ignore Raycast");
  EXPECT_EQ(s.layer_of("Water"), 4);
}

}  // namespace
}  // namespace p2d
