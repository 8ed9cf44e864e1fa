#include <gtest/gtest.h>

#include "platform/scene.h"

namespace p2d {
namespace {

TEST(Scene, CreatesAndFindsObjects) {
  Scene s;
  SceneObject& a = s.create_object("a");
  s.create_object("b", &a);
  EXPECT_NE(s.find("a/b"), nullptr);
}

}  // namespace
}  // namespace p2d
