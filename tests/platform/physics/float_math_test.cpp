// Box2D's own sines and cosines are the float maths of every build. Debian's Box2D is a shared
// library that calls the C library's sincosf (in SetTransform, its body sync, its joints and its
// time of impact); every program of the project defines that name as ours
// (platform/core/float_math.cpp, docs/engine.md "Float maths"), so Box2D's rotations get
// our bits. The angles are inputs where glibc's own sincosf is one ulp off, which the test checks
// too: with glibc's function Box2D would store other bits. Built into the physics tests, the
// optimised build's release_checks and the clang build's checks.
#include "platform/core/float_math.h"

#include "test_support.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#if defined(__GLIBC__)
#include <dlfcn.h>
#endif

namespace p2d {
namespace {

using testing::bits;

// glibc's sin of the first and cos of the second are not correctly rounded; at the third and the
// fourth (a body that has spun for a while) glibc's FMA and SSE2 variants of cosf disagree; the
// fifth is the float above 1 nearest a multiple of pi, the sixth 2^24.
constexpr std::uint32_t kAngles[] = {0x3ca9fdbe, 0x3e04beb6, 0x41bc76d9,
                                     0x4202eb4b, 0x6ff9be45, 0x4b800000};

TEST(physics_float_math, Box2DsRotationsHaveTheBitsOfTheFloatMaths) {
  b2World world(b2Vec2(0, 0));
  b2BodyDef def;
  def.type = b2_dynamicBody;
  b2Body* body = world.CreateBody(&def);
  for (const std::uint32_t a : kAngles) {
    const float angle = std::bit_cast<float>(a);
    SCOPED_TRACE(::testing::Message() << std::hexfloat << angle);
    body->SetTransform(b2Vec2(0, 0), angle);  // b2Rot::Set inside libbox2d.so
    const b2Rot q = body->GetTransform().q;
    EXPECT_EQ(bits(q.s), bits(p2d::sin(angle)));
    EXPECT_EQ(bits(q.c), bits(p2d::cos(angle)));
    // A box's corners turned inside the library as well.
    b2PolygonShape box;
    box.SetAsBox(1, 0, b2Vec2(0, 0), angle);
    const b2Vec2 corner = box.m_vertices[2];  // (1, 0) turned: (cos, sin) times 1
    EXPECT_EQ(bits(corner.x), bits(p2d::cos(angle)));
    EXPECT_EQ(bits(corner.y), bits(p2d::sin(angle)));
  }
}

#if defined(__GLIBC__)
TEST(physics_float_math, GlibcsOwnSincosfGivesOtherBitsOnTheseAngles) {
  using SinCos = void (*)(float, float*, float*);
  void* libm = dlopen("libm.so.6", RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(libm, nullptr);
  const auto glibc_sincos = reinterpret_cast<SinCos>(dlsym(libm, "sincosf"));
  ASSERT_NE(glibc_sincos, nullptr);
  float s, c;
  const float a0 = std::bit_cast<float>(kAngles[0]), a1 = std::bit_cast<float>(kAngles[1]);
  glibc_sincos(a0, &s, &c);
  EXPECT_NE(bits(s), bits(p2d::sin(a0)));
  glibc_sincos(a1, &s, &c);
  EXPECT_NE(bits(c), bits(p2d::cos(a1)));
  dlclose(libm);
}
#endif

}  // namespace
}  // namespace p2d
