// Vectors, quaternions, layer masks and colours.
#include "platform/core/math.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace p2d {
namespace {

using testing::expect_near;

TEST(Math, ReflectionAndClampedLerp) {
  // The dot product of (1, -1) and the unit normal (0, 1) is -1, so v - 2 * dot * n gives (1, 1).
  EXPECT_EQ(reflect(Vec2{1, -1}, Vec2{0, 1}), (Vec2{1, 1}));
  EXPECT_EQ(reflect(Vec2{3, 0}, Vec2{-1, 0}), (Vec2{-3, 0}));
  // Factors outside 0 to 1 are clamped, so 2 and -1 land on the ends instead of extrapolating to
  // 20 and -10.
  EXPECT_EQ(lerp(Vec2{0, 0}, Vec2{10, 0}, 2.0f), (Vec2{10, 0}));
  EXPECT_EQ(lerp(Vec2{0, 0}, Vec2{10, 0}, -1.0f), (Vec2{0, 0}));
  EXPECT_EQ(lerp(Vec3{0, 0, 0}, Vec3{0, 10, 0}, 0.25f), (Vec3{0, 2.5f, 0}));
  // A vector this short counts as having no direction and becomes zero, not (1, 0).
  EXPECT_EQ(Vec2(1e-6f, 0).normalized(), (Vec2{0, 0}));
}

TEST(Math, LayerMasks) {
  EXPECT_TRUE(LayerMask::default_raycast().contains(0));
  EXPECT_FALSE(LayerMask::default_raycast().contains(2));
  EXPECT_TRUE(LayerMask::default_raycast().contains(31));
  EXPECT_FALSE(LayerMask::only(3).contains(4));
  // 32 and -1 lie outside the 32 layers, so even the full mask must refuse them; shifting a 32-bit
  // value by such counts is undefined.
  EXPECT_FALSE(LayerMask::all().contains(32));
  EXPECT_FALSE(LayerMask::all().contains(-1));
}

TEST(Math, EulerAnglesRoundTrip) {
  const Vec3 cases[] = {{0, 0, 0},  {0, 0, 90},   {0, 0, 270},   {30, 0, 0},
                        {0, 45, 0}, {10, 20, 30}, {350, 10, 200}};
  for (const Vec3& e : cases) {
    const Quat q = Quat::from_euler_degrees(e);
    // Rotations are compared, not angles, since different Euler triples can describe one rotation.
    const Quat back = Quat::from_euler_degrees(q.euler_degrees());
    // Same rotation (up to the sign of the quaternion).
    EXPECT_NEAR(std::fabs(dot(q, back)), 1.0f, 1e-5f) << e.x << " " << e.y << " " << e.z;
  }
  expect_near(Quat::from_euler_degrees({0, 0, 90}).euler_degrees(), {0, 0, 90});
  expect_near(Quat::from_euler_degrees({0, 0, 90}).rotate(Vec3{1, 0, 0}), {0, 1, 0});
  EXPECT_NEAR(Quat::from_euler_degrees({0, 0, 135}).angle_z(), 135 * kDegToRad, 1e-5f);
}

TEST(Math, FromToTurnsOneDirectionOntoAnother) {
  // (0, -1, 0) is the hard case: opposite to the start, where the cross product is zero and yields
  // no turning axis.
  const Vec3 dirs[] = {{1, 0, 0}, {0, -1, 0}, {-1, 1, 0}, {0, 1, 0}, {0.3f, 0.2f, -1}};
  for (const Vec3& d : dirs) {
    expect_near(Quat::from_to({0, 1, 0}, d).rotate(Vec3{0, 1, 0}), d.normalized());
  }
  EXPECT_EQ(Quat::from_to({0, 1, 0}, {0, 0, 0}), Quat::identity());
}

TEST(Math, NlerpClampsAndNormalises) {
  const Quat a = Quat::identity(), b = Quat::from_angle_z(kPi / 2);
  EXPECT_EQ(nlerp(a, b, -3), a);
  EXPECT_NEAR(dot(nlerp(a, b, 5), b), 1.0f, 1e-6f);
  // The plain average of these two quaternions has squared length of about 0.854, so without
  // rescaling the unit-length check below would fail.
  const Quat half = nlerp(a, b, 0.5f);
  EXPECT_NEAR(dot(half, half), 1.0f, 1e-6f);
  EXPECT_NEAR(half.angle_z(), kPi / 4, 1e-5f);
}

TEST(Math, HsvToRgb) {
  // Hue runs from 0 to 1 for a full turn: 1/6 is yellow, and 1 wraps round to red.
  const struct {
    float h;
    Color rgb;
  } cases[] = {{0, {1, 0, 0}},
               {1.0f / 3, {0, 1, 0}},
               {2.0f / 3, {0, 0, 1}},
               {1.0f / 6, {1, 1, 0}},
               {1, {1, 0, 0}}};
  for (const auto& c : cases) {
    const Color got = Color::from_hsv(c.h, 1, 1);
    EXPECT_NEAR(got.r, c.rgb.r, 1e-5f) << c.h;
    EXPECT_NEAR(got.g, c.rgb.g, 1e-5f) << c.h;
    EXPECT_NEAR(got.b, c.rgb.b, 1e-5f) << c.h;
  }
}

}  // namespace
}  // namespace p2d
