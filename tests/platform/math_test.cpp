/*
 * Checks reflection off a normal and interpolation beyond both ends.
 */
#include <gtest/gtest.h>

#include "platform/math.h"

namespace p2d {
namespace {

TEST(Math, ReflectAndLerp) {
  EXPECT_EQ(reflect(Vec2{1, -1}, Vec2{0, 1}), (Vec2{1, 1}));
  // t is held to 1; unclamped, x would be 20.
  EXPECT_EQ(lerp(Vec2{0, 0}, Vec2{10, 0}, 2.0f), (Vec2{10, 0}));
  EXPECT_EQ(lerp(Vec2{0, 0}, Vec2{10, 0}, -1.0f), (Vec2{0, 0}));
}

}  // namespace
}  // namespace p2d
