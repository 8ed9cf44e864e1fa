// Correctly rounded float functions in double arithmetic (float_math.h), and the C library's
// names for them. Every operation here is one IEEE 754 double operation (no fused multiply-add:
// the build compiles with -ffp-contract=off, and clang is told so below), so the results are the
// same on every machine and in every build. No C library maths function is called: the square
// root is the compiler's builtin, the correctly rounded IEEE operation.
//
// This file is an object library of its own that CMake puts on the link line of every program
// linking p2d_platform (src/platform/CMakeLists.txt): nothing in a program names sinf and the
// others, so from an archive the linker would leave them out, and Box2D would call the C
// library's. It includes no <cmath> or <math.h>, so the C library's declarations of these names
// (noexcept in glibc's, plain in others) are never seen; defined here, next to the functions,
// sinf, cosf, sincosf and tanf inline their fast paths.
//
// How: a fast path computes the result in double with a relative error below 2^-50 and rounds it
// to float when every value within 2^-49 of it rounds the same way; otherwise (for one float in
// 26 million or fewer; tan: 2^-47, one in 8 million) an accurate path computes it again in
// double-double (about 2^-100) and rounds that.
// tools/float_math_check.cpp compares both paths with a higher-precision reference on every float
// input (docs/engine.md, "Float maths", has its result). The constants come from
// tools/float_math_tables.py.
//
// [SECTION] Double-double arithmetic
// [SECTION] Rounding to float
// [SECTION] Argument reduction by pi/2
// [SECTION] sin, cos, tan
// [SECTION] atan, atan2, asin, acos
// [SECTION] exp
// [SECTION] The public functions
// [SECTION] The C library's names
#include "platform/core/float_math.h"

#include "platform/core/float_math_detail.h"

#include <bit>
#include <cerrno>
#include <cstdint>
#include <limits>

#if defined(__clang__)
#pragma clang fp contract(off)
#endif

// The fast paths are a few dozen operations: inlined whole, they cost a third of what calls
// between small functions cost.
#if defined(__GNUC__)
#define P2D_INLINE inline __attribute__((always_inline))
#else
#define P2D_INLINE inline
#endif

namespace p2d {

namespace {
// std::bit_cast, which the browser build's C++ library (emscripten 3.1.6's) does not have; the
// compiler's builtin that it is made of is in both g++ and clang.
template <typename To, typename From>
constexpr To bit_as(const From& v) {
  static_assert(sizeof(To) == sizeof(From));
  return __builtin_bit_cast(To, v);
}
}  // namespace

namespace {

using u32 = std::uint32_t;
using u64 = std::uint64_t;
using float_math_detail::Fast;

// [SECTION] Double-double arithmetic
// A value hi + lo with |lo| <= half an ulp of hi. Dekker's and Knuth's error-free sums and
// products, with the product split in halves (no fused multiply-add).

struct DD {
  double hi, lo;
};

P2D_INLINE DD two_sum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

// |a| >= |b| (or a == 0).
P2D_INLINE DD fast_two_sum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

void split(double a, double& hi, double& lo) {
  const double c = 134217729.0 * a;  // 2^27 + 1
  hi = c - (c - a);
  lo = a - hi;
}

DD two_prod(double a, double b) {
  const double p = a * b;
  double ah, al, bh, bl;
  split(a, ah, al);
  split(b, bh, bl);
  return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

P2D_INLINE DD dd(double a) { return {a, 0}; }
DD neg(DD a) { return {-a.hi, -a.lo}; }

DD add(DD a, DD b) {
  DD s = two_sum(a.hi, b.hi);
  const DD t = two_sum(a.lo, b.lo);
  s.lo += t.hi;
  s = fast_two_sum(s.hi, s.lo);
  s.lo += t.lo;
  return fast_two_sum(s.hi, s.lo);
}

DD sub(DD a, DD b) { return add(a, neg(b)); }

DD mul(DD a, DD b) {
  DD p = two_prod(a.hi, b.hi);
  p.lo += a.hi * b.lo + a.lo * b.hi;
  return fast_two_sum(p.hi, p.lo);
}

DD mul(DD a, double b) {
  DD p = two_prod(a.hi, b);
  p.lo += a.lo * b;
  return fast_two_sum(p.hi, p.lo);
}

DD div(DD a, DD b) {
  const double q1 = a.hi / b.hi;
  DD r = sub(a, mul(b, q1));
  const double q2 = r.hi / b.hi;
  r = sub(r, mul(b, q2));
  const double q3 = r.hi / b.hi;
  return add(fast_two_sum(q1, q2), dd(q3));
}

DD div(DD a, double b) {
  const double q1 = a.hi / b;
  const DD p = two_prod(q1, b);
  const double r = ((a.hi - p.hi) - p.lo) + a.lo;
  return fast_two_sum(q1, r / b);
}

DD sqrt(DD a) {
  if (a.hi <= 0) return dd(0);
  const double s = __builtin_sqrt(a.hi);
  const DD e = sub(a, two_prod(s, s));
  return fast_two_sum(s, e.hi / (2 * s));
}

constexpr DD kPio2{0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54};
constexpr DD kPi{0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53};

// [SECTION] Rounding to float

// 2^k as a double, for -1022 <= k <= 1023.
P2D_INLINE double pow2(int k) { return bit_as<double>(static_cast<u64>(k + 1023) << 52); }

// The next double away from zero (up) or toward zero (down), for finite nonzero a.
double next_away(double a, bool away) {
  const u64 b = bit_as<u64>(a);
  return bit_as<double>(away ? b + 1 : b - 1);
}

// Whether a lies exactly halfway between two neighbouring floats (or between FLT_MAX and the
// overflow threshold).
bool is_float_midpoint(double a) {
  const double m = a < 0 ? -a : a;
  if (m >= 0x1p-126) {
    return (bit_as<u64>(m) & 0x1FFFFFFFull) == 0x10000000ull;
  }
  // Subnormal floats are the multiples of 2^-149; their midpoints the odd multiples of 2^-150.
  const double t = m * 0x1p150;  // exact: a power of two, and no overflow
  if (t >= 0x1p25) return false;
  const auto i = static_cast<u64>(t);
  return static_cast<double>(i) == t && (i & 1) == 1;
}

// The float nearest hi + lo (a normalised double-double).
float round_to_float(DD v) {
  if (v.lo != 0 && is_float_midpoint(v.hi)) {
    // hi is a rounding boundary: lo says on which side the value lies. The neighbour of hi on
    // that side rounds the same way and is no boundary itself.
    const bool away = (v.lo > 0) == (v.hi > 0);
    return static_cast<float>(next_away(v.hi, away));
  }
  return static_cast<float>(v.hi);
}

// A fast result y with a relative error below 2^(bound - 1): certain when the whole interval of
// 2^bound |y| around it rounds to one float (the computed ends are within a double ulp of the
// exact ones, which leaves the margin).
P2D_INLINE Fast checked(double y, int bound = -49) {
  const double e = (y < 0 ? -y : y) * pow2(bound);
  const float lo = static_cast<float>(y - e);
  const float hi = static_cast<float>(y + e);
  return {static_cast<float>(y), lo == hi};
}

// The same for a result in the range of normal floats (every sin, cos and tan of an argument
// above 2^-12 is), from the bits: the float boundary in y's binade lies where the 29 bits below
// a float's precision read 0x10000000, and 2^bound |y| is at most 2^(bound + 53) of y's ulps.
P2D_INLINE Fast checked_normal(double y, int bound) {
  const u64 low = bit_as<u64>(y) & 0x1FFFFFFFull;
  const u64 margin = u64{1} << (bound + 53);
  return {static_cast<float>(y), low - 0x10000000ull + margin > 2 * margin};
}

float quiet(float x) { return bit_as<float>(bit_as<u32>(x) | 0x00400000u); }

float domain_error() {
  errno = EDOM;
  return std::numeric_limits<float>::quiet_NaN();
}

P2D_INLINE float abs_f(float x) {
  return bit_as<float>(bit_as<u32>(x) & 0x7FFFFFFFu);
}
P2D_INLINE bool sign_bit(float x) { return (bit_as<u32>(x) >> 31) != 0; }

// [SECTION] Argument reduction by pi/2

// The bits of 2/pi after the point, 32 a word (Payne and Hanek's reduction reads the words that
// matter for the exponent of x: 9 of them reach the largest float).
constexpr u32 kTwoOverPi[10] = {0xA2F9836E, 0x4E441529, 0xFC2757D1, 0xF534DDC0, 0xDB629599,
                                0x3C439041, 0xFE5163AB, 0xDEBBC561, 0xB7246E3A, 0x424DD2E0};

// x = quadrant * pi/2 + r (modulo 2 pi), |r| <= pi/4 (a little more below 0.785).
struct Reduced {
  DD r;
  int quadrant;
};

// For finite x >= 0. Exact integer arithmetic gives x * 2/pi modulo 4 with 128 bits after the
// point and an error below 2^-135; the nearest quadrant is taken off and the rest multiplied by
// pi/2 in double-double. No float comes nearer than 2^-31 to a multiple of pi/2 (in units of
// pi/2), so r keeps a relative error below 2^-100.
Reduced reduce(float x) {
  if (x < 0.785f) return {dd(x), 0};
  const u32 bits = bit_as<u32>(x);
  const int e = static_cast<int>(bits >> 23) - 127 - 23;  // x = m * 2^e
  const u64 m = (bits & 0x7FFFFFu) | 0x800000u;
  // The words before j0 only add multiples of 4 to x * 2/pi.
  const int j0 = e >= 2 ? (e - 2) / 32 : 0;
  u32 p[7];  // m times six words of 2/pi, least significant word first
  u64 carry = 0;
  for (int k = 0; k < 6; ++k) {
    const u64 t = m * kTwoOverPi[j0 + 5 - k] + carry;
    p[k] = static_cast<u32>(t);
    carry = t >> 32;
  }
  p[6] = static_cast<u32>(carry);
  const int point = 32 * (j0 + 6) - e;  // bits after the point: 159 to 216
  auto word = [&](int i) -> u64 { return i < 7 ? p[i] : 0; };
  auto bits64 = [&](int pos) -> u64 {  // the 64 bits from bit pos upwards
    const int w = pos / 32, o = pos % 32;
    const u64 low = word(w) | (word(w + 1) << 32);
    return o == 0 ? low : (low >> o) | (word(w + 2) << (64 - o));
  };
  int quadrant = static_cast<int>(bits64(point) & 3);
  u64 fh = bits64(point - 64), fl = bits64(point - 128);
  const bool negative = (fh >> 63) != 0;  // fraction >= 1/2: the next quadrant, r < 0
  if (negative) {
    quadrant = (quadrant + 1) & 3;
    fl = ~fl + 1;
    fh = ~fh + (fl == 0 ? 1 : 0);
  }
  // The 128-bit magnitude, normalised, as two doubles of 53 bits each.
  const int lz = fh != 0 ? std::countl_zero(fh) : 64 + std::countl_zero(fl);
  u64 nh, nl;
  if (lz == 0) {
    nh = fh, nl = fl;
  } else if (lz < 64) {
    nh = (fh << lz) | (fl >> (64 - lz)), nl = fl << lz;
  } else {
    nh = fl << (lz - 64), nl = 0;
  }
  const double hi = static_cast<double>(nh >> 11) * pow2(-53 - lz);
  const double lo = static_cast<double>(((nh & 0x7FF) << 42) | (nl >> 22)) * pow2(-106 - lz);
  DD r = mul(fast_two_sum(hi, lo), kPio2);
  if (negative) r = neg(r);
  return {r, quadrant};
}

// [SECTION] sin, cos, tan
// The fast path: x = k pi/64 + r, |r| <= pi/128, k taken modulo 128; then
//   sin x = S_k cos r + C_k sin r,  cos x = C_k cos r - S_k sin r
// with S_k = sin(k pi/64), C_k = S_(k+32), and short series for sin r and cos r - 1. Below 2^20
// Cody and Waite's three-part pi/64 reduces x; above, the reduction by pi/2 of the accurate
// path comes first. The error stays below 2^-50.2 of the result for sin and cos (S_k's rounding,
// relative to a result no smaller than S_k / 2, dominates), 2^-49.2 for tan.
// The accurate path: the reduction by pi/2 and Taylor series in double-double.

constexpr double kSinPi64[128] = {
    0x0.0p+0,
    0x1.91f65f10dd814p-5,
    0x1.917a6bc29b42cp-4,
    0x1.2c8106e8e613ap-3,
    0x1.8f8b83c69a60bp-3,
    0x1.f19f97b215f1bp-3,
    0x1.294062ed59f06p-2,
    0x1.58f9a75ab1fddp-2,
    0x1.87de2a6aea963p-2,
    0x1.b5d1009e15cc0p-2,
    0x1.e2b5d3806f63bp-2,
    0x1.073879922ffeep-1,
    0x1.1c73b39ae68c8p-1,
    0x1.30ff7fce17035p-1,
    0x1.44cf325091dd6p-1,
    0x1.57d69348ceca0p-1,
    0x1.6a09e667f3bcdp-1,
    0x1.7b5df226aafafp-1,
    0x1.8bc806b151741p-1,
    0x1.9b3e047f38741p-1,
    0x1.a9b66290ea1a3p-1,
    0x1.b728345196e3ep-1,
    0x1.c38b2f180bdb1p-1,
    0x1.ced7af43cc773p-1,
    0x1.d906bcf328d46p-1,
    0x1.e212104f686e5p-1,
    0x1.e9f4156c62ddap-1,
    0x1.f0a7efb9230d7p-1,
    0x1.f6297cff75cb0p-1,
    0x1.fa7557f08a517p-1,
    0x1.fd88da3d12526p-1,
    0x1.ff621e3796d7ep-1,
    0x1.0000000000000p+0,
    0x1.ff621e3796d7ep-1,
    0x1.fd88da3d12526p-1,
    0x1.fa7557f08a517p-1,
    0x1.f6297cff75cb0p-1,
    0x1.f0a7efb9230d7p-1,
    0x1.e9f4156c62ddap-1,
    0x1.e212104f686e5p-1,
    0x1.d906bcf328d46p-1,
    0x1.ced7af43cc773p-1,
    0x1.c38b2f180bdb1p-1,
    0x1.b728345196e3ep-1,
    0x1.a9b66290ea1a3p-1,
    0x1.9b3e047f38741p-1,
    0x1.8bc806b151741p-1,
    0x1.7b5df226aafafp-1,
    0x1.6a09e667f3bcdp-1,
    0x1.57d69348ceca0p-1,
    0x1.44cf325091dd6p-1,
    0x1.30ff7fce17035p-1,
    0x1.1c73b39ae68c8p-1,
    0x1.073879922ffeep-1,
    0x1.e2b5d3806f63bp-2,
    0x1.b5d1009e15cc0p-2,
    0x1.87de2a6aea963p-2,
    0x1.58f9a75ab1fddp-2,
    0x1.294062ed59f06p-2,
    0x1.f19f97b215f1bp-3,
    0x1.8f8b83c69a60bp-3,
    0x1.2c8106e8e613ap-3,
    0x1.917a6bc29b42cp-4,
    0x1.91f65f10dd814p-5,
    0x0.0p+0,
    -0x1.91f65f10dd814p-5,
    -0x1.917a6bc29b42cp-4,
    -0x1.2c8106e8e613ap-3,
    -0x1.8f8b83c69a60bp-3,
    -0x1.f19f97b215f1bp-3,
    -0x1.294062ed59f06p-2,
    -0x1.58f9a75ab1fddp-2,
    -0x1.87de2a6aea963p-2,
    -0x1.b5d1009e15cc0p-2,
    -0x1.e2b5d3806f63bp-2,
    -0x1.073879922ffeep-1,
    -0x1.1c73b39ae68c8p-1,
    -0x1.30ff7fce17035p-1,
    -0x1.44cf325091dd6p-1,
    -0x1.57d69348ceca0p-1,
    -0x1.6a09e667f3bcdp-1,
    -0x1.7b5df226aafafp-1,
    -0x1.8bc806b151741p-1,
    -0x1.9b3e047f38741p-1,
    -0x1.a9b66290ea1a3p-1,
    -0x1.b728345196e3ep-1,
    -0x1.c38b2f180bdb1p-1,
    -0x1.ced7af43cc773p-1,
    -0x1.d906bcf328d46p-1,
    -0x1.e212104f686e5p-1,
    -0x1.e9f4156c62ddap-1,
    -0x1.f0a7efb9230d7p-1,
    -0x1.f6297cff75cb0p-1,
    -0x1.fa7557f08a517p-1,
    -0x1.fd88da3d12526p-1,
    -0x1.ff621e3796d7ep-1,
    -0x1.0000000000000p+0,
    -0x1.ff621e3796d7ep-1,
    -0x1.fd88da3d12526p-1,
    -0x1.fa7557f08a517p-1,
    -0x1.f6297cff75cb0p-1,
    -0x1.f0a7efb9230d7p-1,
    -0x1.e9f4156c62ddap-1,
    -0x1.e212104f686e5p-1,
    -0x1.d906bcf328d46p-1,
    -0x1.ced7af43cc773p-1,
    -0x1.c38b2f180bdb1p-1,
    -0x1.b728345196e3ep-1,
    -0x1.a9b66290ea1a3p-1,
    -0x1.9b3e047f38741p-1,
    -0x1.8bc806b151741p-1,
    -0x1.7b5df226aafafp-1,
    -0x1.6a09e667f3bcdp-1,
    -0x1.57d69348ceca0p-1,
    -0x1.44cf325091dd6p-1,
    -0x1.30ff7fce17035p-1,
    -0x1.1c73b39ae68c8p-1,
    -0x1.073879922ffeep-1,
    -0x1.e2b5d3806f63bp-2,
    -0x1.b5d1009e15cc0p-2,
    -0x1.87de2a6aea963p-2,
    -0x1.58f9a75ab1fddp-2,
    -0x1.294062ed59f06p-2,
    -0x1.f19f97b215f1bp-3,
    -0x1.8f8b83c69a60bp-3,
    -0x1.2c8106e8e613ap-3,
    -0x1.917a6bc29b42cp-4,
    -0x1.91f65f10dd814p-5,
};

constexpr double kPio64Hi = 0x1.921fb54000000p-5, kPio64Mid = 0x1.10b4610000000p-35,
                 kPio64Lo = 0x1.a62633145c06ep-63;
constexpr double k64OverPi = 0x1.45f306dc9c883p+4;

// x = k pi/64 + r for x >= 0, r as hi + lo.
struct Reduced64 {
  double r, rl;
  int k;  // modulo 128
};

// r = x - k pi/64 for a small k (|k| < 2^25): x - k hi is exact, k mid exact, k lo rounded.
P2D_INLINE Reduced64 reduce64(DD x, double kd) {
  const DD d = two_sum(x.hi - kd * kPio64Hi, -(kd * kPio64Mid));
  const DD r = fast_two_sum(d.hi, d.lo + (x.lo - kd * kPio64Lo));
  return {r.hi, r.lo, static_cast<int>(kd)};
}

Reduced64 reduce_fast_large(float x) {
  const Reduced red = reduce(x);  // |r| <= pi/4 + a little: k within -16..16 more
  const double kd = static_cast<double>(static_cast<int>(red.r.hi * k64OverPi + 64.5) - 64);
  Reduced64 r = reduce64(red.r, kd);
  r.k += 32 * red.quadrant;
  return r;
}

// Below 2^20 the reduction stays in double: x - k hi is exact, k mid is exact, and the two
// subtractions after it round once each, relative to r itself.
P2D_INLINE Reduced64 reduce_fast(float x) {
  if (x < 0x1p20f) {
    constexpr double kShift = 0x1.8p52;  // adding it rounds to an integer, left in the low bits
    const double t = x * k64OverPi + kShift;
    const double kd = t - kShift;
    const double r = ((x - kd * kPio64Hi) - kd * kPio64Mid) - kd * kPio64Lo;
    return {r, 0, static_cast<int>(bit_as<u64>(t) & 127)};
  }
  return reduce_fast_large(x);
}

// sin x and cos x from x = k pi/64 + r: sin r and cos r - 1 for |r| <= pi/128 (a little more),
// by series that stop below 2^-60.
struct SinCos {
  double sin_r, cos_r_minus_1, sk, ck;
  P2D_INLINE double sin() const { return sk + (sk * cos_r_minus_1 + ck * sin_r); }
  P2D_INLINE double cos() const { return ck + (ck * cos_r_minus_1 - sk * sin_r); }
};

P2D_INLINE SinCos sin_cos_kernel(const Reduced64& red) {
  const double r = red.r, z = r * r;
  SinCos k;
  k.sin_r = r + (red.rl + r * z * (-1.0 / 6 + z * (1.0 / 120 + z * (-1.0 / 5040))));
  k.cos_r_minus_1 = z * (-1.0 / 2 + z * (1.0 / 24 + z * (-1.0 / 720))) - r * red.rl;
  k.sk = kSinPi64[red.k & 127];
  k.ck = kSinPi64[(red.k + 32) & 127];
  return k;
}

// The same in double-double: sin r = r (1 - r^2/(2 3) (1 - r^2/(4 5) (...))), 14 terms, the
// last below 2^-110 for |r| <= pi/4.
DD sin_dd(DD r) {
  const DD z = mul(r, r);
  DD s = dd(1);
  for (int k = 13; k >= 1; --k) {
    s = sub(dd(1), div(mul(z, s), static_cast<double>((2 * k) * (2 * k + 1))));
  }
  return mul(r, s);
}

DD cos_dd(DD r) {
  const DD z = mul(r, r);
  DD c = dd(1);
  for (int k = 14; k >= 1; --k) {
    c = sub(dd(1), div(mul(z, c), static_cast<double>((2 * k - 1) * (2 * k))));
  }
  return c;
}

// Below 2^-12 the cubic term is under a quarter of an ulp: sin x and tan x round to x, cos x to
// 1 (every float of that size, the powers of two included).
constexpr float kTrigTiny = 0x1p-12f;

enum class Trig { Sin, Cos, Tan };

// The fast path's error bound for the rounding check, as a power of two.
constexpr int trig_bound(Trig f) { return f == Trig::Tan ? -47 : -49; }

// Inputs that need no computation: true with the result in out.
template <Trig F>
P2D_INLINE bool trig_special(float x, float& out) {
  const float a = abs_f(x);
  if (a < kTrigTiny) {
    out = F == Trig::Cos ? 1.0f : x;
    return true;
  }
  if (!(a <= std::numeric_limits<float>::max())) {
    out = a == std::numeric_limits<float>::infinity() ? domain_error() : quiet(x);
    return true;
  }
  return false;
}

DD trig_accurate_value(Trig f, const Reduced& red) {
  const int q = f == Trig::Cos ? (red.quadrant + 1) & 3 : red.quadrant;
  if (f == Trig::Tan) {
    const DD s = sin_dd(red.r), c = cos_dd(red.r);
    return (q & 1) == 0 ? div(s, c) : neg(div(c, s));
  }
  // cos x = sin(x + pi/2): one quadrant on.
  const DD v = (q & 1) == 0 ? sin_dd(red.r) : cos_dd(red.r);
  return q >= 2 ? neg(v) : v;
}

template <Trig F>
P2D_INLINE Fast trig_fast(float x) {
  float out;
  if (trig_special<F>(x, out)) return {out, true};
  const SinCos k = sin_cos_kernel(reduce_fast(abs_f(x)));
  double v = F == Trig::Sin ? k.sin() : F == Trig::Cos ? k.cos() : k.sin() / k.cos();
  if (F != Trig::Cos && sign_bit(x)) v = -v;  // cos is even, sin and tan odd
  return checked_normal(v, trig_bound(F));
}

template <Trig F>
float trig_accurate(float x) {
  float out;
  if (trig_special<F>(x, out)) return out;
  const DD v = trig_accurate_value(F, reduce(abs_f(x)));
  return round_to_float(F != Trig::Cos && sign_bit(x) ? neg(v) : v);
}

template <Trig F>
P2D_INLINE float trig(float x) {
  const Fast fast = trig_fast<F>(x);
  return fast.certain ? fast.value : trig_accurate<F>(x);
}

// [SECTION] atan, atan2, asin, acos
// All four come down to atan(z) for 0 <= z <= 1: z = c + d with c = i/64 the nearest point of
// a table of atan(i/64), and atan z = atan c + atan t, t = (z - c) / (1 + z c), |t| <= 1/128,
// by its series. Below 1.5/64 the table is skipped (t = z) so that the table's rounding never
// meets a cancellation.

constexpr DD kAtanTable[65] = {
    {0x0.0p+0, 0x0.0p+0},
    {0x1.fff555bbb729bp-7, -0x1.220c39d4dff50p-61},
    {0x1.ffd55bba97625p-6, -0x1.5ec431444912cp-60},
    {0x1.7fb818430da2ap-5, -0x1.86ef8f794f105p-63},
    {0x1.ff55bb72cfdeap-5, -0x1.c934d86d23f1dp-60},
    {0x1.3f59f0e7c559dp-4, 0x1.ac4ce285df847p-58},
    {0x1.7ee182602f10fp-4, -0x1.cfb654c0c3d98p-58},
    {0x1.be39ebe6f07c3p-4, 0x1.f7b8f29a05987p-58},
    {0x1.fd5ba9aac2f6ep-4, -0x1.cd37686760c17p-59},
    {0x1.1e1fafb043727p-3, -0x1.b485914dacf8cp-59},
    {0x1.3d6eee8c6626cp-3, 0x1.61a3b0ce9281bp-57},
    {0x1.5c9811e3ec26ap-3, -0x1.054ab2c010f3dp-58},
    {0x1.7b97b4bce5b02p-3, 0x1.347b0b4f881cap-58},
    {0x1.9a6a8e96c8626p-3, 0x1.cf601e7b4348ep-59},
    {0x1.b90d7529260a2p-3, 0x1.17b10d2e0e5abp-61},
    {0x1.d77d5df205736p-3, 0x1.c648d1534597ep-57},
    {0x1.f5b75f92c80ddp-3, 0x1.8ab6e3cf7afbdp-57},
    {0x1.09dc597d86362p-2, 0x1.62e47390cb865p-56},
    {0x1.18bf5a30bf178p-2, 0x1.30ca4748b1bf9p-57},
    {0x1.278372057ef46p-2, -0x1.077cdd36dfc81p-56},
    {0x1.362773707ebccp-2, -0x1.963a544b672d8p-57},
    {0x1.44aa436c2af0ap-2, -0x1.5d5e43c55b3bap-56},
    {0x1.530ad9951cd4ap-2, -0x1.2566480884082p-57},
    {0x1.614840309cfe2p-2, -0x1.a725715711f00p-56},
    {0x1.6f61941e4def1p-2, -0x1.c63aae6f6e918p-56},
    {0x1.7d5604b63b3f7p-2, 0x1.69c885c2b249ap-56},
    {0x1.8b24d394a1b25p-2, 0x1.b6d0ba3748fa8p-56},
    {0x1.98cd5454d6b18p-2, 0x1.9e6c988fd0a77p-56},
    {0x1.a64eec3cc23fdp-2, -0x1.24dec1b50b7ffp-56},
    {0x1.b3a911da65c6cp-2, 0x1.ae187b1ca5040p-56},
    {0x1.c0db4c94ec9f0p-2, -0x1.cc1ce70934c34p-56},
    {0x1.cde53432c1351p-2, -0x1.a2cfa4418f1adp-56},
    {0x1.dac670561bb4fp-2, 0x1.a2b7f222f65e2p-56},
    {0x1.e77eb7f175a34p-2, 0x1.0e53dc1bf3435p-56},
    {0x1.f40dd0b541418p-2, -0x1.a3992dc382a23p-57},
    {0x1.0039c73c1a40cp-1, -0x1.b32c949c9d593p-55},
    {0x1.0657e94db30d0p-1, -0x1.d5b495f6349e6p-56},
    {0x1.0c6145b5b43dap-1, 0x1.974fa13b5404fp-58},
    {0x1.1255d9bfbd2a9p-1, -0x1.2bdaee1c0ee35p-58},
    {0x1.1835a88be7c13p-1, 0x1.c621cec00c301p-55},
    {0x1.1e00babdefeb4p-1, -0x1.928df287a668fp-58},
    {0x1.23b71e2cc9e6ap-1, 0x1.c421c9f38224ep-57},
    {0x1.2958e59308e31p-1, -0x1.09e73b0c6c087p-56},
    {0x1.2ee628406cbcap-1, 0x1.c5d5e9ff0cf8dp-55},
    {0x1.345f01cce37bbp-1, 0x1.1021137c71102p-55},
    {0x1.39c391cd4171ap-1, -0x1.2304331d8bf46p-55},
    {0x1.3f13fb89e96f4p-1, 0x1.ecf8b492644f0p-56},
    {0x1.445065b795b56p-1, -0x1.f76d0163f79c8p-56},
    {0x1.4978fa3269ee1p-1, 0x1.2419a87f2a458p-56},
    {0x1.4e8de5bb6ec04p-1, 0x1.4a33dbeb3796cp-55},
    {0x1.538f57b89061fp-1, -0x1.1bb74abda520cp-55},
    {0x1.587d81f732fbbp-1, -0x1.5e5c9d8c5a950p-56},
    {0x1.5d58987169b18p-1, 0x1.0028e4bc5e7cap-57},
    {0x1.6220d115d7b8ep-1, -0x1.2b785350ee8c1p-57},
    {0x1.66d663923e087p-1, -0x1.6ea6febe8bbbap-56},
    {0x1.6b798920b3d99p-1, -0x1.a80386188c50ep-55},
    {0x1.700a7c5784634p-1, -0x1.8c34d25aadef6p-56},
    {0x1.748978fba8e0fp-1, 0x1.7b2a6165884a1p-59},
    {0x1.78f6bbd5d315ep-1, 0x1.406a089803740p-55},
    {0x1.7d528289fa093p-1, 0x1.560821e2f3aa9p-55},
    {0x1.819d0b7158a4dp-1, -0x1.bf76229d3b917p-56},
    {0x1.85d69576cc2c5p-1, 0x1.6b66e7fc8b8c3p-57},
    {0x1.89ff5ff57f1f8p-1, -0x1.55b9a5e177a1bp-55},
    {0x1.8e17aa99cc05ep-1, -0x1.ec182ab042f61p-56},
    {0x1.921fb54442d18p-1, 0x1.1a62633145c07p-55},
};

// Alternate reciprocals of the odd numbers 3 to 11: atan t = t + t^3 (A0 + t^2 (A1 + ...)).
constexpr double kA[5] = {-1.0 / 3, 1.0 / 5, -1.0 / 7, 1.0 / 9, -1.0 / 11};

int atan_index(double z) {
  const int i = static_cast<int>(z * 64 + 0.5);
  return i < 2 ? 0 : i;
}

// atan z for 0 <= z <= 1: the series stops below 2^-64 of the result (|t| <= 1.5/64).
double atan01(double z) {
  const int i = atan_index(z);
  const double c = i * (1.0 / 64);
  const double t = (z - c) / (1 + z * c);  // z - c is exact
  const double t2 = t * t;
  double p = kA[4];
  for (int k = 3; k >= 0; --k) p = p * t2 + kA[k];
  return kAtanTable[i].hi + (t + t * t2 * p);
}

// The same in double-double, to 21 terms: t^21/21 is below 2^-110 of t.
DD atan01_dd(DD z) {
  const int i = atan_index(z.hi);
  const double c = i * (1.0 / 64);
  const DD t = div(add(z, dd(-c)), add(mul(z, c), dd(1)));
  const DD t2 = neg(mul(t, t));
  DD sum = dd(1), power = dd(1);
  for (int k = 1; k <= 10; ++k) {
    power = mul(power, t2);
    sum = add(sum, div(power, static_cast<double>(2 * k + 1)));
  }
  return add(kAtanTable[i], mul(t, sum));
}

// The angle of (x, y) for x, y >= 0 with the octant reduction, and its quadrant for the signs:
// n / d <= 1 always. `flip` (y > x) gives pi/2 - atan, `back` (x < 0) pi - angle.
double angle_fast(double num, double den, bool flip, bool back) {
  const double a = atan01(num / den);
  if (!flip) return back ? kPi.hi - a : a;
  return back ? kPio2.hi + a : kPio2.hi - a;
}

DD angle_accurate(DD num, DD den, bool flip, bool back) {
  const DD a = atan01_dd(div(num, den));
  if (!flip) return back ? sub(kPi, a) : a;
  return back ? add(kPio2, a) : sub(kPio2, a);
}

// atan x = the angle of (1, x).
bool atan_special(float x, float& out) {
  const float a = abs_f(x);
  if (!(a <= std::numeric_limits<float>::infinity())) {
    out = quiet(x);
    return true;
  }
  if (a == std::numeric_limits<float>::infinity()) {
    out = sign_bit(x) ? -0x1.921fb6p+0f : 0x1.921fb6p+0f;
    return true;
  }
  if (a < kTrigTiny) {  // the cubic term is under a quarter of an ulp
    out = x;
    return true;
  }
  return false;
}

// atan2's zeros, infinities and NaNs, as C specifies them.
bool atan2_special(float y, float x, float& out) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr float kPiF = 0x1.921fb6p+1f, kPio2F = 0x1.921fb6p+0f;
  constexpr float kPio4F = 0x1.921fb6p-1f, k3Pio4F = 0x1.2d97c8p+1f;
  const float ay = abs_f(y), ax = abs_f(x);
  const bool ny = sign_bit(y);
  if (!(ay <= kInf) || !(ax <= kInf)) {
    out = !(ay <= kInf) ? quiet(y) : quiet(x);
    return true;
  }
  float v;
  if (ay == 0) {
    v = sign_bit(x) ? kPiF : 0.0f;  // atan2(+-0, -0 or x < 0) = +-pi, (+-0, +0 or x > 0) = +-0
  } else if (ax == 0) {
    v = kPio2F;
  } else if (ax == kInf) {
    if (ay == kInf) {
      v = sign_bit(x) ? k3Pio4F : kPio4F;
    } else {
      v = sign_bit(x) ? kPiF : 0.0f;
    }
  } else if (ay == kInf) {
    v = kPio2F;
  } else {
    return false;
  }
  out = ny ? -v : v;
  return true;
}

bool inverse_sine_special(float x, bool cosine, float& out) {
  const float a = abs_f(x);
  if (!(a <= 1.0f)) {
    out = a <= std::numeric_limits<float>::infinity() ? domain_error() : quiet(x);
    return true;
  }
  if (!cosine && a < kTrigTiny) {  // asin x = x + x^3/6 + ...: the cubic term is too small
    out = x;
    return true;
  }
  return false;
}

// [SECTION] exp

// ln 2 in three parts; the first has 45 bits, so k times it is exact for |k| <= 256.
constexpr double kLn2Hi = 0x1.62e42fefa3900p-1, kLn2Mid = 0x1.de6af278ece60p-46,
                 kLn2Lo = 0x1.f97b57a079a19p-103;
constexpr double kLog2e = 0x1.71547652b82fep+0;

// Above 89 the result overflows; below -104 it is under half the smallest float.
bool exp_special(float x, float& out) {
  if (!(abs_f(x) <= std::numeric_limits<float>::infinity())) {
    out = quiet(x);
    return true;
  }
  if (x > 89.0f) {
    if (x != std::numeric_limits<float>::infinity()) errno = ERANGE;
    out = std::numeric_limits<float>::infinity();
    return true;
  }
  if (x < -104.0f) {
    if (x != -std::numeric_limits<float>::infinity()) errno = ERANGE;
    out = 0;
    return true;
  }
  if (abs_f(x) < 0x1p-25f) {  // 1 + x is within a quarter of an ulp of 1
    out = 1;
    return true;
  }
  return false;
}

// exp x = 2^k e^r, r = x - k ln 2, |r| <= 0.35; x - k ln2hi is exact. k is x / ln 2 rounded
// half away from zero (a conversion, no library call).
int exp_k(float x) {
  const double v = x * kLog2e;
  return static_cast<int>(v + (v < 0 ? -0.5 : 0.5));
}

double exp_fast_value(float x) {
  const int k = exp_k(x);
  const double r = (x - k * kLn2Hi) - k * kLn2Mid;
  // 1/n! to n = 14: the next term is below 2^-62.
  constexpr double kE[13] = {1.0 / 2,          1.0 / 6,        1.0 / 24,        1.0 / 120,
                             1.0 / 720,        1.0 / 5040,     1.0 / 40320,     1.0 / 362880,
                             1.0 / 3628800,    1.0 / 39916800, 1.0 / 479001600, 1.0 / 6227020800,
                             1.0 / 87178291200};
  double p = kE[12];
  for (int i = 11; i >= 0; --i) p = p * r + kE[i];
  return (1 + (r + r * r * p)) * pow2(k);
}

DD exp_accurate_value(float x) {
  const int k = exp_k(x);
  DD r = dd(x - k * kLn2Hi);
  r = sub(r, two_prod(k, kLn2Mid));
  r = add(r, dd(-k * kLn2Lo));
  // e^r = 1 + r (1 + r/2 (1 + r/3 (...))), 24 terms: r^25/25! is below 2^-118.
  DD s = dd(1);
  for (int n = 24; n >= 1; --n) s = add(dd(1), div(mul(r, s), static_cast<double>(n)));
  const double scale = pow2(k);
  return {s.hi * scale, s.lo * scale};
}

float exp_result(float v) {
  if (v == std::numeric_limits<float>::infinity() || v == 0) errno = ERANGE;
  return v;
}

// sincos and sincosf: one argument reduction for both.
P2D_INLINE void sincos_inline(float x, float& sin_x, float& cos_x) {
  if (trig_special<Trig::Sin>(x, sin_x)) {
    trig_special<Trig::Cos>(x, cos_x);
    return;
  }
  const SinCos k = sin_cos_kernel(reduce_fast(abs_f(x)));
  const double s = k.sin();
  const Fast fs = checked_normal(sign_bit(x) ? -s : s, trig_bound(Trig::Sin));
  const Fast fc = checked_normal(k.cos(), trig_bound(Trig::Cos));
  sin_x = fs.certain ? fs.value : trig_accurate<Trig::Sin>(x);
  cos_x = fc.certain ? fc.value : trig_accurate<Trig::Cos>(x);
}

}  // namespace

// [SECTION] The public functions

namespace float_math_detail {

Fast sin_fast(float x) { return trig_fast<Trig::Sin>(x); }
float sin_accurate(float x) { return trig_accurate<Trig::Sin>(x); }
Fast cos_fast(float x) { return trig_fast<Trig::Cos>(x); }
float cos_accurate(float x) { return trig_accurate<Trig::Cos>(x); }
Fast tan_fast(float x) { return trig_fast<Trig::Tan>(x); }
float tan_accurate(float x) { return trig_accurate<Trig::Tan>(x); }

Fast atan_fast(float x) {
  float out;
  if (atan_special(x, out)) return {out, true};
  const double a = abs_f(x);
  const bool flip = a > 1;
  const double v = flip ? angle_fast(1, a, true, false) : angle_fast(a, 1, false, false);
  return checked(sign_bit(x) ? -v : v);
}

float atan_accurate(float x) {
  float out;
  if (atan_special(x, out)) return out;
  const double a = abs_f(x);
  const bool flip = a > 1;
  const DD v =
      flip ? angle_accurate(dd(1), dd(a), true, false) : angle_accurate(dd(a), dd(1), false, false);
  return round_to_float(sign_bit(x) ? neg(v) : v);
}

Fast atan2_fast(float y, float x) {
  float out;
  if (atan2_special(y, x, out)) return {out, true};
  const double ay = abs_f(y), ax = abs_f(x);
  const bool flip = ay > ax, back = sign_bit(x);
  const double v = flip ? angle_fast(ax, ay, true, back) : angle_fast(ay, ax, false, back);
  return checked(sign_bit(y) ? -v : v);
}

float atan2_accurate(float y, float x) {
  float out;
  if (atan2_special(y, x, out)) return out;
  const double ay = abs_f(y), ax = abs_f(x);
  const bool flip = ay > ax, back = sign_bit(x);
  const DD v = flip ? angle_accurate(dd(ax), dd(ay), true, back)
                    : angle_accurate(dd(ay), dd(ax), false, back);
  return round_to_float(sign_bit(y) ? neg(v) : v);
}

// asin x = the angle of (sqrt(1 - x^2), x); acos x = the angle of (x, sqrt(1 - x^2)).
// 1 - x^2 is exact in double for |x| >= 2^-3.5, where it matters.
Fast asin_fast(float x) {
  float out;
  if (inverse_sine_special(x, false, out)) return {out, true};
  const double a = abs_f(x);
  const double s = __builtin_sqrt(1 - a * a);
  const double v = a > s ? angle_fast(s, a, true, false) : angle_fast(a, s, false, false);
  return checked(sign_bit(x) ? -v : v);
}

float asin_accurate(float x) {
  float out;
  if (inverse_sine_special(x, false, out)) return out;
  const double a = abs_f(x);
  const DD s = sqrt(add(dd(1), neg(two_prod(a, a))));
  const DD v =
      a > s.hi ? angle_accurate(s, dd(a), true, false) : angle_accurate(dd(a), s, false, false);
  return round_to_float(sign_bit(x) ? neg(v) : v);
}

Fast acos_fast(float x) {
  float out;
  if (inverse_sine_special(x, true, out)) return {out, true};
  const double a = abs_f(x);
  const double s = __builtin_sqrt(1 - a * a);
  const bool back = sign_bit(x) && a != 0;
  return checked(s > a ? angle_fast(a, s, true, back) : angle_fast(s, a, false, back));
}

float acos_accurate(float x) {
  float out;
  if (inverse_sine_special(x, true, out)) return out;
  const double a = abs_f(x);
  const DD s = sqrt(add(dd(1), neg(two_prod(a, a))));
  const bool back = sign_bit(x) && a != 0;
  return round_to_float(s.hi > a ? angle_accurate(dd(a), s, true, back)
                                 : angle_accurate(s, dd(a), false, back));
}

Fast exp_fast(float x) {
  float out;
  if (exp_special(x, out)) return {out, true};
  return checked(exp_fast_value(x));
}

float exp_accurate(float x) {
  float out;
  if (exp_special(x, out)) return out;
  return exp_result(round_to_float(exp_accurate_value(x)));
}

}  // namespace float_math_detail

float sin(float x) { return trig<Trig::Sin>(x); }
float cos(float x) { return trig<Trig::Cos>(x); }
float tan(float x) { return trig<Trig::Tan>(x); }

void sincos(float x, float& sin_x, float& cos_x) { sincos_inline(x, sin_x, cos_x); }

float atan(float x) {
  const Fast f = float_math_detail::atan_fast(x);
  return f.certain ? f.value : float_math_detail::atan_accurate(x);
}

float atan2(float y, float x) {
  const Fast f = float_math_detail::atan2_fast(y, x);
  return f.certain ? f.value : float_math_detail::atan2_accurate(y, x);
}

float asin(float x) {
  const Fast f = float_math_detail::asin_fast(x);
  return f.certain ? f.value : float_math_detail::asin_accurate(x);
}

float acos(float x) {
  const Fast f = float_math_detail::acos_fast(x);
  return f.certain ? f.value : float_math_detail::acos_accurate(x);
}

float exp(float x) {
  float out;
  if (exp_special(x, out)) return out;  // errno set there for the ranges it cuts off
  const Fast f = checked(exp_fast_value(x));
  return exp_result(f.certain ? f.value : round_to_float(exp_accurate_value(x)));
}

}  // namespace p2d

// [SECTION] The C library's names
// The program's definitions of the C library's float functions: every caller in the program gets
// the same bits in every build. Natively Box2D is a shared library whose calls of sinf, cosf,
// sincosf, atan2f and expf the program's own definitions interpose; in the browser build it is
// linked statically and these take the place of the C library's. The painter, and any code that
// calls std::sin on a float, get them too.

extern "C" {

float sinf(float x) { return p2d::trig<p2d::Trig::Sin>(x); }
float cosf(float x) { return p2d::trig<p2d::Trig::Cos>(x); }
void sincosf(float x, float* sin_x, float* cos_x) { p2d::sincos_inline(x, *sin_x, *cos_x); }
float tanf(float x) { return p2d::trig<p2d::Trig::Tan>(x); }
float asinf(float x) { return p2d::asin(x); }
float acosf(float x) { return p2d::acos(x); }
float atanf(float x) { return p2d::atan(x); }
float atan2f(float y, float x) { return p2d::atan2(y, x); }
float expf(float x) { return p2d::exp(x); }

}  // extern "C"
