// The float maths of every build (platform/core/float_math.h) against a table of hard and special
// inputs with the bits of their correctly rounded results (worked out with mpmath at 1,200 bits,
// independently of the code): zeros, subnormals, the edges of the shortcuts, the floats nearest a
// multiple of pi/2, the largest floats, inputs where the fast path cannot decide and the accurate
// path answers, and inputs where glibc's own functions are one ulp off. Every build runs them,
// so a compiler that contracted a multiply and an add into one rounding, or another maths
// library reaching our names, shows here. The exhaustive check over every float is
// tools/float_math_check.cpp (docs/engine.md, "Float maths").
#include "platform/core/float_math.h"

#include "test_support.h"

#include "platform/core/float_math_detail.h"

#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <limits>

namespace p2d {
namespace {

using u32 = std::uint32_t;
namespace detail = float_math_detail;
using testing::bits;

float f(u32 bits) { return std::bit_cast<float>(bits); }

struct Case {
  u32 x, want;
};

struct Function {
  const char* name;
  float (*fn)(float);
  float (*accurate)(float);
  float (*c_name)(float);  // the C library's name, which every program defines as ours
  std::vector<Case> cases;
};

const std::vector<Function>& table() {
  static const std::vector<Function> t = {
      {"sin",
       p2d::sin,
       detail::sin_accurate,
       ::sinf,
       {{0x00000000, 0x00000000},  // +0
        {0x80000000, 0x80000000},  // -0
        {0x00000001, 0x00000001},  // the smallest subnormal
        {0x807fffff, 0x807fffff},  // the largest subnormal, negative
        {0x397fffff, 0x397fffff},  // just below 2^-12, where sin x rounds to x
        {0x39800000, 0x39800000},  // 2^-12
        {0x3a1285ff, 0x3a1285ff},  // the fast path cannot decide
        {0x3a852018, 0x3a852017},  // the fast path cannot decide
        {0x3ca9fdbe, 0x3ca9fa9e},  // glibc gives 0x3ca9fa9f
        {0x4255b0a9, 0xbc7d08a8},  // 53.42: glibc's FMA variant gives 0xbc7d08a9, SSE2 this
        {0x3fc90fdb, 0x3f800000},  // pi/2 as a float
        {0x40490fdb, 0xb3bbbd2e},  // pi as a float
        {0xc0490fdb, 0x33bbbd2e},  // -pi as a float
        {0x4b800000, 0xbf47917c},  // 2^24
        {0x6ff9be45, 0xb15deea9},  // the float above 1 nearest a multiple of pi: 1.2e-9 off
        {0x7f7fffff, 0xbf0599b3},  // the largest float
        {0xff7fffff, 0x3f0599b3}}},
      {"cos",
       p2d::cos,
       detail::cos_accurate,
       ::cosf,
       {{0x00000000, 0x3f800000},
        {0x80000001, 0x3f800000},
        {0x39800000, 0x3f800000},  // 2^-12: just above the halfway point below 1
        {0x3a0f1bbd, 0x3f7ffffd},  // the fast path cannot decide
        {0x3e04beb6, 0x3f7dda1b},  // glibc gives 0x3f7dda1c
        {0x41bc76d9, 0xbb803f6a},  // 23.56: glibc's FMA variant gives 0xbb803f6b, SSE2 this
        {0x4202eb4b, 0x3e821ce2},  // 32.73: glibc's SSE2 variant gives 0x3e821ce3, FMA this
        {0x3fc90fdb, 0xb33bbd2e},  // pi/2 as a float
        {0x40490fdb, 0xbf800000},  // pi as a float
        {0x6f79be45, 0xb0ddeea9},  // the float nearest an odd multiple of pi/2: 1.6e-10 off
        {0x7f7fffff, 0x3f5a5f96}}},
      {"tan",
       p2d::tan,
       detail::tan_accurate,
       ::tanf,
       {{0x00000001, 0x00000001},
        {0x39b89ba2, 0x39b89ba2},  // the fast path cannot decide
        {0x3d6c9233, 0x3d6cd5a1},  // glibc gives 0x3d6cd5a2
        {0x3fc90fdb, 0xcbae8a4a},  // pi/2 as a float: -22877332
        {0xbfc90fdb, 0x4bae8a4a},
        {0x6f79be45, 0xce13a60e},  // near a pole: -6.2e8
        {0x7f7fffff, 0xbf1c9eca}}},
      {"asin",
       p2d::asin,
       detail::asin_accurate,
       ::asinf,
       {{0x00000001, 0x00000001},
        {0x39e89768, 0x39e89769},  // the fast path cannot decide
        {0x3bdd776c, 0x3bdd77da},  // glibc gives 0x3bdd77db
        {0x3d07959c, 0x3d079bf3},  // the fast path cannot decide
        {0x3f7fffff, 0x3fc9048a},  // the float below 1
        {0x3f800000, 0x3fc90fdb},  // 1: pi/2
        {0xbf800000, 0xbfc90fdb}}},
      {"acos",
       p2d::acos,
       detail::acos_accurate,
       ::acosf,
       {{0x00000000, 0x3fc90fdb},
        {0x80000000, 0x3fc90fdb},
        {0x328885a2, 0x3fc90fdb},  // the fast path cannot decide
        {0x3aa31c86, 0x3fc8e713},  // glibc gives 0x3fc8e714
        {0x3f7fffff, 0x39b504f3},
        {0xbf7fffff, 0x40490a32},
        {0x3f800000, 0x00000000},    // acos 1 = +0
        {0xbf800000, 0x40490fdb}}},  // acos -1 = pi
      {"atan",
       p2d::atan,
       detail::atan_accurate,
       ::atanf,
       {{0x00800000, 0x00800000},  // the smallest normal float
        {0x3a27ba3b, 0x3a27ba3a},  // the fast path cannot decide
        {0x3c8c983c, 0x3c8c94b3},  // glibc gives 0x3c8c94b4
        {0x3f800000, 0x3f490fdb},  // pi/4
        {0x4b000000, 0x3fc90fda},  // 2^23: just below pi/2
        {0x7f7fffff, 0x3fc90fdb},
        {0xff7fffff, 0xbfc90fdb}}},
      {"exp",
       p2d::exp,
       detail::exp_accurate,
       ::expf,
       {{0x00000001, 0x3f800000},
        {0x33800000, 0x3f800001},    // 2^-24: just above the halfway point above 1
        {0x36fdffc1, 0x3f800040},    // the fast path cannot decide
        {0x3be09802, 0x3f80e15d},    // glibc gives 0x3f80e15e
        {0x3f800000, 0x402df854},    // e
        {0x42b17217, 0x7f7fff84},    // the largest input with a finite result
        {0xc2aeac50, 0x007fffe6},    // a subnormal result
        {0xc2cff1b4, 0x00000001}}},  // the smallest subnormal
  };
  return t;
}

TEST(FloatMath, HardAndSpecialInputsGiveTheCorrectlyRoundedBits) {
  for (const Function& fn : table()) {
    for (const Case& c : fn.cases) {
      SCOPED_TRACE(::testing::Message() << fn.name << "(" << std::hexfloat << f(c.x) << ")");
      EXPECT_EQ(bits(fn.fn(f(c.x))), c.want);
      EXPECT_EQ(bits(fn.accurate(f(c.x))), c.want) << "the accurate path";
      EXPECT_EQ(bits(fn.c_name(f(c.x))), c.want) << "the C name";
    }
  }
}

TEST(FloatMath, Atan2ZerosInfinitiesAndHardPairs) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Pair {
    float y, x;
    u32 want;
  };
  const Pair pairs[] = {
      {0.0f, -0.0f, 0x40490fdb},   // pi
      {-0.0f, -0.0f, 0xc0490fdb},  // -pi
      {0.0f, 0.0f, 0x00000000},
      {-0.0f, 0.0f, 0x80000000},
      {-0.0f, -3.0f, 0xc0490fdb},
      {1.0f, 0.0f, 0x3fc90fdb},  // pi/2
      {-1.0f, -0.0f, 0xbfc90fdb},
      {kInf, kInf, 0x3f490fdb},   // pi/4
      {kInf, -kInf, 0x4016cbe4},  // 3 pi/4
      {-1.0f, -kInf, 0xc0490fdb},
      {1.0f, kInf, 0x00000000},
      {-kInf, 5.0f, 0xbfc90fdb},
      // 3 * 2^-150 exactly halfway between two subnormals; the angle lies a little below
      {f(0x00000003), 2.0f, 0x00000001},
      {f(0x0da24260), f(0x4f800000), 0x00028909},
      {1.0f, f(0x328887d3), 0x3fc90fda},   // glibc gives 0x3fc90fdb
      {f(0x3b7a54d9), -1.0f, 0x4048d145},  // glibc gives 0x4048d146
      {f(0x00000001), f(0x7f7fffff), 0x00000000},
      {f(0x7f7fffff), f(0x00000001), 0x3fc90fdb},
      {f(0xff7fffff), f(0x80000001), 0xbfc90fdb},
      {-1.0f, -1.0f, 0xc016cbe4},
  };
  for (const Pair& p : pairs) {
    SCOPED_TRACE(::testing::Message() << "atan2(" << std::hexfloat << p.y << ", " << p.x << ")");
    EXPECT_EQ(bits(p2d::atan2(p.y, p.x)), p.want);
    EXPECT_EQ(bits(detail::atan2_accurate(p.y, p.x)), p.want) << "the accurate path";
    EXPECT_EQ(bits(::atan2f(p.y, p.x)), p.want) << "the C name";
  }
}

TEST(FloatMath, NaNsDomainErrorsAndOverflow) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan_payload = f(0x7fa00001);  // a signalling NaN with a payload: comes back quiet
  for (const Function& fn : table()) {
    SCOPED_TRACE(fn.name);
    EXPECT_EQ(bits(fn.fn(nan_payload)), 0x7fe00001u);
    EXPECT_EQ(bits(fn.fn(f(0xffc00123))), 0xffc00123u);
  }
  EXPECT_EQ(bits(p2d::atan2(nan_payload, 1.0f)), 0x7fe00001u);
  EXPECT_EQ(bits(p2d::atan2(1.0f, f(0xffc00123))), 0xffc00123u);
  for (float (*domain)(float) : {p2d::sin, p2d::cos, p2d::tan}) {
    errno = 0;
    EXPECT_TRUE(std::isnan(domain(inf)));
    EXPECT_TRUE(std::isnan(domain(-inf)));
    EXPECT_EQ(errno, EDOM);
  }
  for (float (*domain)(float) : {p2d::asin, p2d::acos}) {
    errno = 0;
    EXPECT_TRUE(std::isnan(domain(f(0x3f800001))));  // just above 1
    EXPECT_EQ(errno, EDOM);
  }
  errno = 0;
  EXPECT_EQ(p2d::exp(f(0x42b17218)), inf);  // the smallest input that overflows
  EXPECT_EQ(errno, ERANGE);
  errno = 0;
  EXPECT_EQ(bits(p2d::exp(-104.0f)), 0u);
  EXPECT_EQ(errno, ERANGE);
  errno = 0;
  EXPECT_EQ(p2d::exp(inf), inf);
  EXPECT_EQ(bits(p2d::exp(-inf)), 0u);
  EXPECT_EQ(bits(p2d::atan(inf)), 0x3fc90fdbu);
  EXPECT_EQ(bits(p2d::atan(-inf)), 0xbfc90fdbu);
  EXPECT_EQ(errno, 0) << "exact results at infinities set no errno";
}

// A call with a constant argument is folded by the compiler (GCC with MPFR, exactly; clang with
// the build machine's double functions): correctly rounded results are the folded ones, so code
// that the optimiser folds and code that it calls give the same bits. The inputs are ones where
// glibc's functions are one ulp off.
TEST(FloatMath, AgreesWithTheCompilersConstantFolding) {
  volatile float s = 0x1.53fb7cp-6f, c = 0x1.097d6cp-3f, a = 0x1.baeed8p-8f, e = 0x1.c13004p-8f;
  volatile float y = 1.0f, x = 0x1.110fa6p-26f;
  EXPECT_EQ(bits(p2d::sin(s)), bits(std::sin(0x1.53fb7cp-6f)));
  EXPECT_EQ(bits(p2d::cos(c)), bits(std::cos(0x1.097d6cp-3f)));
  EXPECT_EQ(bits(p2d::asin(a)), bits(std::asin(0x1.baeed8p-8f)));
  EXPECT_EQ(bits(p2d::exp(e)), bits(std::exp(0x1.c13004p-8f)));
  EXPECT_EQ(bits(p2d::atan2(y, x)), bits(std::atan2(1.0f, 0x1.110fa6p-26f)));
}

// sincos reduces once for both: its bits must be those of sin and cos, over a sweep of every
// binade (the spacing is an odd number so that every last bit pattern comes up).
TEST(FloatMath, SincosGivesTheBitsOfSinAndCos) {
  for (u32 b = 0; b < 0x7f800000u; b += 0x3f1d) {
    for (const float x : {f(b), -f(b)}) {
      float s, c;
      p2d::sincos(x, s, c);
      ASSERT_EQ(bits(s), bits(p2d::sin(x))) << std::hexfloat << x;
      ASSERT_EQ(bits(c), bits(p2d::cos(x))) << std::hexfloat << x;
      float cs, cc;
      ::sincosf(x, &cs, &cc);
      ASSERT_EQ(bits(cs), bits(s)) << std::hexfloat << x;
      ASSERT_EQ(bits(cc), bits(c)) << std::hexfloat << x;
    }
  }
}

}  // namespace
}  // namespace p2d
