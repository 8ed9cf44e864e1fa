// Shortest round-trip text of floats and doubles, and correctly rounded reading (float_text.h).
// docs/float-text.md gives the methods and the checks.
//
// [SECTION] Index
// - 128-bit products: the one place that may use a compiler's 128-bit type.
// - Powers of ten: the generated table and the integer logarithms.
// - Shortest digits: the nearest decimal of fewest digits inside a number's rounding interval.
// - Writing: fixed or scientific, the exact digits of large whole numbers.
// - Reading, the text: the grammar, inf and nan.
// - Reading, fast: exact small cases in floating point, then one product by a power of ten.
// - Reading, exact: comparison with the midpoints between neighbours, in big integers.
// - Entry points.
#include "platform/core/float_text.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

namespace p2d {

namespace float_text_detail {

// [SECTION] 128-bit products

U128 mul_64x64_portable(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t a0 = a & 0xffffffffu, a1 = a >> 32;
  const std::uint64_t b0 = b & 0xffffffffu, b1 = b >> 32;
  const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  const std::uint64_t mid = (p00 >> 32) + (p01 & 0xffffffffu) + (p10 & 0xffffffffu);
  return {p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32), (mid << 32) | (p00 & 0xffffffffu)};
}

}  // namespace float_text_detail

namespace {

using float_text_detail::U128;

// A 64-bit machine multiplies to 128 bits in one instruction. Elsewhere the compiler's 128-bit
// type, where there is one, is a library call (wasm32: emscripten has the type, and under node
// it measured no quicker than four 32-bit products), so four 32-bit products serve every other
// target. Both give the same bits.
#if defined(__SIZEOF_INT128__) && (defined(__x86_64__) || defined(__aarch64__))
__extension__ typedef unsigned __int128 Wide;
inline U128 mul_64x64(std::uint64_t a, std::uint64_t b) {
  const Wide p = static_cast<Wide>(a) * b;
  return {static_cast<std::uint64_t>(p >> 64), static_cast<std::uint64_t>(p)};
}
#else
inline U128 mul_64x64(std::uint64_t a, std::uint64_t b) {
  return float_text_detail::mul_64x64_portable(a, b);
}
#endif

// [SECTION] Powers of ten

#include "platform/core/float_text_tables.inc"

// 10^e scaled into [2^127, 2^128) and rounded down, for e in [kPow10Min, kPow10Max].
inline U128 pow10_down(int e) { return kPow10[e - kPow10Min]; }

// floor(q * log10(2)), floor(log10(3/4 * 2^q)) and floor(e * log2(10)), exact over the
// exponents used here (scripts/float_text_tables.py checks them for |q| < 1100 and e from -342
// to 324).
// `>>` of a negative number rounds down (C++20).
inline int floor_log10_pow2(int q) { return (q * 315653) >> 20; }
inline int floor_log10_three_quarters_pow2(int q) { return (q * 1262611 - 524031) >> 22; }
inline int floor_log2_pow10(int e) { return (e * 1741647) >> 19; }

// [SECTION] Shortest digits
//
// A finite positive number v = c * 2^q reads back from any decimal strictly inside its rounding
// interval (halfway to each neighbour), and from the interval's ends too when c is even. With
// 10^k <= the interval's width < 10^(k+1), the interval holds at most one multiple of 10^(k+1)
// and at least one of 10^k; the result is that multiple of 10^(k+1) when there is one, else the
// multiple of 10^k nearest v (ties to even). The scaled values 4 * (v or an end) / 10^k are
// rounded to odd (the integer part, with its lowest bit set when there is a fraction), which
// keeps every comparison with an even integer exact. scripts/float_text_tables.py --lemma proves
// that the products below decide "is there a fraction" rightly for every float and double.

struct Decimal {
  std::uint64_t digits;  // no trailing zeros
  int exponent;          // the value is digits * 10^exponent
};

// x = cp * g / 2^128 rounded to odd, for the 128-bit g.
inline std::uint64_t round_to_odd(U128 g, std::uint64_t cp) {
  const U128 x = mul_64x64(g.lo, cp);
  const U128 y = mul_64x64(g.hi, cp);
  const std::uint64_t mid = y.lo + x.hi;
  const std::uint64_t top = y.hi + (mid < y.lo ? 1 : 0);
  // The fraction is (mid * 2^64 + x.lo) / 2^128: it has a fraction when that is at least 2^-67.
  return top | ((mid | (x.lo >> 61)) != 0 ? 1 : 0);
}

// x = cp * g / 2^64 rounded to odd, for the 64-bit g of floats (cp below 2^31).
inline std::uint64_t round_to_odd(std::uint64_t g, std::uint64_t cp) {
  const std::uint64_t lo = (g & 0xffffffffu) * cp;
  const std::uint64_t mid = (g >> 32) * cp + (lo >> 32);  // the product >> 32
  // The fraction is the product's low 64 bits / 2^64: a fraction when that is at least 2^-33.
  return (mid >> 32) | (((mid & 0xffffffffu) | ((lo & 0xffffffffu) >> 31)) != 0 ? 1 : 0);
}

template <class G>
Decimal shortest_of(std::uint64_t c, int q, bool lower_closer, G g_of_k) {
  const bool odd = (c & 1) != 0;
  const std::uint64_t cb = c << 2;
  const std::uint64_t cbr = cb + 2;
  std::uint64_t cbl;
  int k;
  if (!lower_closer) {
    cbl = cb - 2;
    k = floor_log10_pow2(q);
  } else {
    cbl = cb - 1;
    k = floor_log10_three_quarters_pow2(q);
  }
  const int h = q + floor_log2_pow10(-k) + 1;  // 1 to 4
  const auto g = g_of_k(-k);
  const std::uint64_t vb = round_to_odd(g, cb << h);
  const std::uint64_t vbl = round_to_odd(g, cbl << h);
  const std::uint64_t vbr = round_to_odd(g, cbr << h);
  // The interval's ends, inclusive: an end is in when c is even.
  const std::uint64_t lower = vbl + (odd ? 1 : 0);
  const std::uint64_t upper = vbr - (odd ? 1 : 0);

  const std::uint64_t s = vb >> 2;  // floor(v / 10^k)
  if (s >= 10) {
    const std::uint64_t sp = s / 10;
    const bool up_in = lower <= 40 * sp;
    const bool wp_in = 40 * sp + 40 <= upper;
    if (up_in != wp_in) return {sp + (wp_in ? 1 : 0), k + 1};
  }
  const bool u_in = lower <= 4 * s;
  const bool w_in = 4 * s + 4 <= upper;
  if (u_in != w_in) return {s + (w_in ? 1 : 0), k};
  const std::uint64_t mid = 4 * s + 2;
  const bool up = vb > mid || (vb == mid && (s & 1) != 0);
  return {s + (up ? 1 : 0), k};
}

Decimal strip_zeros(Decimal d) {
  while (d.digits % 10 == 0) {
    d.digits /= 10;
    ++d.exponent;
  }
  return d;
}

// The binary form of a finite positive number: v = c * 2^q.
struct Binary {
  std::uint64_t c;
  int q;
  bool lower_closer;  // the neighbour below is half as far as the one above (c = 2^p, not least)
};

Binary binary_of(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  const std::uint64_t f = bits & ((std::uint64_t{1} << 52) - 1);
  const int e = static_cast<int>(bits >> 52) & 0x7ff;
  if (e == 0) return {f, -1074, false};
  return {f | (std::uint64_t{1} << 52), e - 1075, f == 0 && e > 1};
}

Binary binary_of(float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  const std::uint32_t f = bits & ((1u << 23) - 1);
  const int e = static_cast<int>(bits >> 23) & 0xff;
  if (e == 0) return {f, -149, false};
  return {f | (1u << 23), e - 150, f == 0 && e > 1};
}

Decimal shortest(double v) {
  const Binary b = binary_of(v);
  return strip_zeros(shortest_of(b.c, b.q, b.lower_closer, [](int e) {
    U128 g = pow10_down(e);
    ++g.lo;  // rounded up; the table has no low half of all ones, so this never carries
    return g;
  }));
}

Decimal shortest(float v) {
  const Binary b = binary_of(v);
  return strip_zeros(
      shortest_of(b.c, b.q, b.lower_closer, [](int e) { return pow10_down(e).hi + 1; }));
}

// [SECTION] Writing

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

int digit_count(std::uint64_t v) {
  int n = 1;
  while (v >= 10) {
    v /= 10;
    ++n;
  }
  return n;
}

// Writes the `n` digits of v (v < 10^n) at out.
void write_digits(char* out, std::uint64_t v, int n) {
  char* p = out + n;
  while (v >= 100) {
    const std::uint64_t r = v % 100;
    v /= 100;
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * r, 2);
  }
  if (v >= 10) {
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * v, 2);
  } else {
    *--p = static_cast<char>('0' + v);
  }
  while (p > out) *--p = '0';
}

// The exact digits of a whole number c * 2^q (below 2^96): `n` of them at out.
void write_whole(char* out, Binary b, int n) {
  std::uint32_t limbs[3] = {0, 0, 0};  // most significant first
  if (b.q >= 0) {
    const U128 v = {b.q >= 64 ? (b.c << (b.q - 64)) : (b.q == 0 ? 0 : b.c >> (64 - b.q)),
                    b.q >= 64 ? 0 : b.c << b.q};
    limbs[0] = static_cast<std::uint32_t>(v.hi);
    limbs[1] = static_cast<std::uint32_t>(v.lo >> 32);
    limbs[2] = static_cast<std::uint32_t>(v.lo);
  } else {
    const std::uint64_t v = b.c >> -b.q;  // a whole number: the bits shifted out are zeros
    limbs[1] = static_cast<std::uint32_t>(v >> 32);
    limbs[2] = static_cast<std::uint32_t>(v);
  }
  // Nine digits at a time from the right, by long division by 10^9.
  char* p = out + n;
  while (p > out) {
    std::uint64_t rem = 0;
    for (std::uint32_t& limb : limbs) {
      const std::uint64_t cur = (rem << 32) | limb;
      limb = static_cast<std::uint32_t>(cur / 1000000000u);
      rem = cur % 1000000000u;
    }
    const int take = p - out < 9 ? static_cast<int>(p - out) : 9;
    p -= take;
    write_digits(p, rem, take);
  }
}

template <class T>
std::to_chars_result write_number(char* first, char* last, T value) {
  const bool negative = std::signbit(value);
  if (std::isnan(value) || std::isinf(value)) {
    const char* text =
        std::isnan(value) ? (negative ? "-nan" : "nan") : (negative ? "-inf" : "inf");
    const std::size_t n = std::strlen(text);
    if (static_cast<std::size_t>(last - first) < n) return {last, std::errc::value_too_large};
    std::memcpy(first, text, n);
    return {first + n, std::errc()};
  }
  if (value == 0) {
    const std::size_t n = negative ? 2 : 1;
    if (static_cast<std::size_t>(last - first) < n) return {last, std::errc::value_too_large};
    std::memcpy(first, negative ? "-0" : "0", n);
    return {first + n, std::errc()};
  }
  const T magnitude = negative ? -value : value;
  const Decimal d = shortest(magnitude);
  const int n = digit_count(d.digits);
  const int sci_exp = d.exponent + n - 1;
  const int abs_exp = sci_exp < 0 ? -sci_exp : sci_exp;
  const int sci_len = n + (n > 1 ? 1 : 0) + 2 + (abs_exp >= 100 ? 3 : 2);
  int fixed_len;
  if (d.exponent >= 0) {
    fixed_len = n + d.exponent;
  } else if (n + d.exponent > 0) {
    fixed_len = n + 1;
  } else {
    fixed_len = 2 - d.exponent;
  }
  const bool fixed = fixed_len <= sci_len;
  const int len = (fixed ? fixed_len : sci_len) + (negative ? 1 : 0);
  if (last - first < len) return {last, std::errc::value_too_large};

  char* p = first;
  if (negative) *p++ = '-';
  if (fixed) {
    if (d.exponent > 0) {
      // Every digit of a whole number, not the shortest digits padded with zeros.
      write_whole(p, binary_of(magnitude), fixed_len);
    } else if (d.exponent == 0) {
      write_digits(p, d.digits, n);
    } else if (n + d.exponent > 0) {
      const int whole = n + d.exponent;
      write_digits(p + 1, d.digits, n);  // then move the whole part left over the point
      std::memmove(p, p + 1, static_cast<std::size_t>(whole));
      p[whole] = '.';
    } else {
      p[0] = '0';
      p[1] = '.';
      const int zeros = -(n + d.exponent);
      std::memset(p + 2, '0', static_cast<std::size_t>(zeros));
      write_digits(p + 2 + zeros, d.digits, n);
    }
  } else {
    write_digits(p + 1, d.digits, n);
    p[0] = p[1];
    char* e = p + 1;
    if (n > 1) {
      p[1] = '.';
      e = p + 1 + n;
    }
    *e++ = 'e';
    *e++ = sci_exp < 0 ? '-' : '+';
    if (abs_exp >= 100) {
      *e++ = static_cast<char>('0' + abs_exp / 100);
      std::memcpy(e, kDigitPairs + 2 * (abs_exp % 100), 2);
    } else {
      std::memcpy(e, kDigitPairs + 2 * abs_exp, 2);
    }
  }
  return {first + len, std::errc()};
}

// [SECTION] Reading, the text

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

inline char lower_case(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool starts_with_word(const char* p, const char* last, const char* word) {
  for (; *word != '\0'; ++p, ++word) {
    if (p == last || lower_case(*p) != *word) return false;
  }
  return true;
}

template <class T>
std::from_chars_result read_inf_nan(const char* first, const char* last, T& value) {
  const char* p = first;
  const bool negative = *p == '-';
  if (negative) ++p;
  if (starts_with_word(p, last, "nan")) {
    p += 3;
    // "nan(chars)": letters, digits and '_' up to a ')'; without the ')' only "nan" is read.
    if (p != last && *p == '(') {
      for (const char* s = p + 1; s != last; ++s) {
        if (*s == ')') {
          p = s + 1;
          break;
        }
        const char c = lower_case(*s);
        if (!(c == '_' || is_digit(c) || (c >= 'a' && c <= 'z'))) break;
      }
    }
    value = negative ? -std::numeric_limits<T>::quiet_NaN() : std::numeric_limits<T>::quiet_NaN();
    return {p, std::errc()};
  }
  if (starts_with_word(p, last, "inf")) {
    p += starts_with_word(p + 3, last, "inity") ? 8 : 3;
    value = negative ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
    return {p, std::errc()};
  }
  return {first, std::errc::invalid_argument};
}

// The parts of a decimal number's text.
struct DecimalText {
  const char* int_begin;
  const char* int_end;
  const char* frac_begin;
  const char* frac_end;
  std::int64_t exp10;    // the written exponent
  const char* end;       // after the number
  std::uint64_t digits;  // every digit as one integer, when there are at most 19
};

// Beyond this a written exponent is only "huge": no text held in memory has digits enough to
// bring such a number back into range.
constexpr std::int64_t kExponentCap = 1000000000000;

// Eight characters as a 64-bit word, the first in the lowest byte.
inline std::uint64_t load8(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) {
    std::uint64_t r = 0;
    for (int i = 0; i < 8; ++i) r |= ((v >> (8 * i)) & 0xffu) << (8 * (7 - i));
    v = r;
  }
  return v;
}

// Whether the eight characters of a word are all digits.
inline bool eight_digits(std::uint64_t v) {
  return ((v + 0x4646464646464646u) | (v - 0x3030303030303030u)) & 0x8080808080808080u ? false
                                                                                       : true;
}

// The value of eight digits, the first the most significant: pairs, then fours, then eight.
inline std::uint64_t eight_digit_value(std::uint64_t v) {
  v -= 0x3030303030303030u;
  v = v * 10 + (v >> 8);  // each even byte: two digits
  const std::uint64_t pairs = 0x000000ff000000ffu;
  return (((v & pairs) * 0x000f424000000064u) + (((v >> 16) & pairs) * 0x0000271000000001u)) >> 32;
}

// Scans digits at p, adding them to v; returns the end of the digits.
inline const char* scan_digits(const char* p, const char* last, std::uint64_t& v) {
  while (last - p >= 8) {
    const std::uint64_t w = load8(p);
    if (!eight_digits(w)) break;
    v = v * 100000000u + eight_digit_value(w);
    p += 8;
  }
  for (; p != last && is_digit(*p); ++p) v = v * 10 + static_cast<unsigned>(*p - '0');
  return p;
}

// The decimal number at the start of [p, last) (after any sign); false when there is none.
bool scan_decimal(const char* p, const char* last, DecimalText& t) {
  if (p == last || (!is_digit(*p) && *p != '.')) return false;
  // The digits are summed as they are scanned (wrapping past 19 digits, when the sum is not used).
  std::uint64_t v = 0;
  t.int_begin = p;
  p = scan_digits(p, last, v);
  t.int_end = p;
  t.frac_begin = t.frac_end = p;
  if (p != last && *p == '.') {
    ++p;
    t.frac_begin = p;
    p = scan_digits(p, last, v);
    t.frac_end = p;
  }
  t.digits = v;
  if (t.int_begin == t.int_end && t.frac_begin == t.frac_end) return false;
  t.exp10 = 0;
  if (p != last && (*p == 'e' || *p == 'E')) {
    const char* e = p + 1;
    bool negative = false;
    if (e != last && (*e == '+' || *e == '-')) {
      negative = *e == '-';
      ++e;
    }
    if (e != last && is_digit(*e)) {
      std::int64_t n = 0;
      for (; e != last && is_digit(*e); ++e) {
        if (n < kExponentCap) n = n * 10 + (*e - '0');
      }
      t.exp10 = negative ? -n : n;
      p = e;
    }
  }
  t.end = p;
  return true;
}

// The first significant digits of a decimal text: value = (w + a fraction below 1 when
// `inexact`) * 10^q.
struct Leading {
  std::uint64_t w;
  std::int64_t q;
  bool inexact;  // nonzero digits beyond the 19 in w
};

Leading leading_digits(const DecimalText& t) {
  const std::int64_t frac_len = t.frac_end - t.frac_begin;
  if ((t.int_end - t.int_begin) + frac_len <= 19) return {t.digits, t.exp10 - frac_len, false};
  Leading r{0, 0, false};
  int taken = 0;
  std::int64_t dropped = 0;
  auto take = [&](const char* b, const char* e) {
    for (const char* s = b; s != e; ++s) {
      const unsigned d = static_cast<unsigned>(*s - '0');
      if (taken == 0 && d == 0) continue;
      if (taken < 19) {
        r.w = r.w * 10 + d;
        ++taken;
      } else {
        ++dropped;
        if (d != 0) r.inexact = true;
      }
    }
  };
  take(t.int_begin, t.int_end);
  take(t.frac_begin, t.frac_end);
  r.q = t.exp10 - (t.frac_end - t.frac_begin) + dropped;
  return r;
}

// [SECTION] Reading, fast

template <class T>
struct Format;

template <>
struct Format<double> {
  using Bits = std::uint64_t;
  static constexpr int kMantissaBits = 52;
  static constexpr int kMinExponent = -1022;  // of the least normal number, 2^-1022
  static constexpr int kMaxExponent = 1023;
  static constexpr int kBias = 1023;
  static constexpr int kMinQ = -342;  // w * 10^q below this rounds to zero for any w < 10^19
  static constexpr int kMaxQ = 308;   // and above this to infinity for any w >= 1
  static constexpr std::uint64_t kExactMax = std::uint64_t{1} << 53;
  static constexpr int kExactPow10 = 22;
  static constexpr double kPow10[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
};

template <>
struct Format<float> {
  using Bits = std::uint32_t;
  static constexpr int kMantissaBits = 23;
  static constexpr int kMinExponent = -126;
  static constexpr int kMaxExponent = 127;
  static constexpr int kBias = 127;
  static constexpr int kMinQ = -65;
  static constexpr int kMaxQ = 38;
  static constexpr std::uint64_t kExactMax = std::uint64_t{1} << 24;
  static constexpr int kExactPow10 = 10;
  static constexpr float kPow10[11] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                       1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
};

template <class T>
constexpr std::uint64_t kInfBits =
    std::uint64_t{(2 << (sizeof(T) == 8 ? 10 : 7)) - 1} << Format<T>::kMantissaBits;

// How far below the true product a computed one may lie.
enum class Shortfall {
  kRough,  // the power's low half left out: less than one unit of the top 64 bits
  kFine,   // the power rounded down: less than 2^64
  kNone,   // the power exact (0 <= q <= 55)
};

// The bits of the number nearest w * 10^q from the 192-bit product (p2, p1, p0) of w << lz and
// the power of ten. Returns false when the product's shortfall leaves the rounding undecided;
// `estimate` is then within one of the answer.
template <class T>
bool round_from_product(std::uint64_t p2, std::uint64_t p1, std::uint64_t p0, int q, int lz,
                        Shortfall shortfall, std::uint64_t& bits, std::uint64_t& estimate) {
  using F = Format<T>;
  const int u = static_cast<int>(p2 >> 63);
  const int beta = floor_log2_pow10(q);
  const int e2 = 63 + u + beta - lz;  // the number lies in [2^e2, 2^(e2 + 1))
  if (e2 > F::kMaxExponent) {
    bits = estimate = kInfBits<T>;
    return true;
  }
  // Bits of the product below the result's last bit, and the part of them in p2.
  const int last_bit = (e2 >= F::kMinExponent ? e2 : F::kMinExponent) - F::kMantissaBits;
  const int d = last_bit - (beta - 127 - lz);
  const int s = d - 128;
  if (s >= 66) {  // below a quarter of the least subnormal
    bits = estimate = 0;
    return true;
  }
  const std::uint64_t m = s < 64 ? p2 >> s : 0;
  const std::uint64_t rest = s < 64 ? p2 & ((std::uint64_t{1} << s) - 1) : p2;
  const auto compose = [&](std::uint64_t mantissa) {
    // A carry out of the mantissa moves into the exponent field, up to infinity.
    if (e2 < F::kMinExponent) return mantissa;
    return (static_cast<std::uint64_t>(e2 + F::kBias - 1) << F::kMantissaBits) + mantissa;
  };
  estimate = compose(m);

  // The remainder (rest, p1, p0) against half a last bit (2^(s-1), 0, 0).
  constexpr std::uint64_t kAll = ~std::uint64_t{0};
  int side;  // -1 below half, 0 at half, 1 above
  if (s >= 64) {
    // Half is 2^63 (s = 64) or 2^64 (s = 65) in p2's place.
    if (shortfall == Shortfall::kRough) return false;
    const std::uint64_t half_top = s == 64 ? std::uint64_t{1} << 63 : 0;
    if (s == 65) {
      side = -1;
      if (shortfall == Shortfall::kFine && rest == kAll && p1 == kAll) return false;
    } else if (shortfall == Shortfall::kNone) {
      side = rest != half_top ? (rest < half_top ? -1 : 1) : (p1 != 0 || p0 != 0 ? 1 : 0);
    } else if (rest < half_top - 1 || (rest == half_top - 1 && p1 != kAll)) {
      side = -1;
    } else if (rest > half_top || (rest == half_top && p1 != 0)) {
      side = 1;
    } else {
      return false;
    }
  } else {
    const std::uint64_t half = std::uint64_t{1} << (s - 1);
    if (shortfall == Shortfall::kNone) {
      side = rest != half ? (rest < half ? -1 : 1) : (p1 != 0 || p0 != 0 ? 1 : 0);
    } else if (rest > half || (rest == half && p1 != 0)) {
      side = 1;  // above half already, and the true product is larger still
    } else if (shortfall == Shortfall::kRough
                   ? rest + 2 <= half
                   : rest < half - 1 || (rest == half - 1 && p1 != kAll)) {
      side = -1;  // below half even with the shortfall added
    } else {
      return false;
    }
  }
  const bool up = side > 0 || (side == 0 && (m & 1) != 0);
  bits = compose(m + (up ? 1 : 0));
  return true;
}

// The bits of the number nearest w * 10^q (w >= 1, q within [kMinQ, kMaxQ]) from the product
// of w with the power of ten: its high half alone decides almost always; then the full product.
template <class T>
bool round_product(std::uint64_t w, int q, std::uint64_t& bits, std::uint64_t& estimate) {
  const int lz = std::countl_zero(w);
  const std::uint64_t big_w = w << lz;
  const U128 t = pow10_down(q);
  const U128 hi = mul_64x64(big_w, t.hi);
  if (round_from_product<T>(hi.hi, hi.lo, 0, q, lz, Shortfall::kRough, bits, estimate)) return true;
  const U128 lo = mul_64x64(big_w, t.lo);
  const std::uint64_t p1 = hi.lo + lo.hi;
  const std::uint64_t p2 = hi.hi + (p1 < hi.lo ? 1 : 0);
  const Shortfall shortfall = q >= 0 && q <= 55 ? Shortfall::kNone : Shortfall::kFine;
  return round_from_product<T>(p2, p1, lo.lo, q, lz, shortfall, bits, estimate);
}

// [SECTION] Reading, exact
//
// When the product cannot decide (the number lies within 2^-64 of a last bit's half, or digits
// beyond the first 19 matter), the decimal is compared exactly with the midpoints between the
// estimate and its neighbours. A midpoint of doubles has at most 769 significant digits, so the
// first 800 digits of the text and whether any later one is not zero decide every comparison.

constexpr int kMaxExactDigits = 800;

// An unsigned integer of up to kLimbs 32-bit limbs, least significant first. 800 digits times
// 5^1142 and the largest shifts stay below 2750 bits; an operation that would overflow sets
// `overflow` (it cannot happen for the sizes above, and is checked rather than trusted).
class BigInt {
 public:
  static constexpr int kLimbs = 128;

  void set(std::uint64_t v) {
    n_ = 0;
    while (v != 0) {
      limb_[n_++] = static_cast<std::uint32_t>(v);
      v >>= 32;
    }
  }
  void mul_add(std::uint32_t m, std::uint32_t add) {
    std::uint64_t carry = add;
    for (int i = 0; i < n_; ++i) {
      const std::uint64_t cur = static_cast<std::uint64_t>(limb_[i]) * m + carry;
      limb_[i] = static_cast<std::uint32_t>(cur);
      carry = cur >> 32;
    }
    if (carry != 0) push(static_cast<std::uint32_t>(carry));
  }
  void mul_pow5(std::int64_t e) {
    constexpr std::uint32_t k5To13 = 1220703125;  // 5^13
    for (; e >= 13; e -= 13) mul_add(k5To13, 0);
    std::uint32_t rest = 1;
    for (; e > 0; --e) rest *= 5;
    if (rest != 1) mul_add(rest, 0);
  }
  void shift_left(std::int64_t bits) {
    if (n_ == 0 || bits == 0) return;
    if (n_ + bits / 32 + 1 > kLimbs) {
      overflow = true;
      return;
    }
    const int limbs = static_cast<int>(bits / 32);
    const int rest = static_cast<int>(bits % 32);
    if (rest == 0) {
      for (int i = n_ - 1; i >= 0; --i) limb_[i + limbs] = limb_[i];
    } else {
      limb_[n_ + limbs] = limb_[n_ - 1] >> (32 - rest);
      for (int i = n_ - 1; i > 0; --i) {
        limb_[i + limbs] = (limb_[i] << rest) | (limb_[i - 1] >> (32 - rest));
      }
      limb_[limbs] = limb_[0] << rest;
      ++n_;
    }
    for (int i = 0; i < limbs; ++i) limb_[i] = 0;
    n_ += limbs;
    trim();
  }
  friend int compare(const BigInt& a, const BigInt& b) {
    if (a.n_ != b.n_) return a.n_ < b.n_ ? -1 : 1;
    for (int i = a.n_ - 1; i >= 0; --i) {
      if (a.limb_[i] != b.limb_[i]) return a.limb_[i] < b.limb_[i] ? -1 : 1;
    }
    return 0;
  }

  bool overflow = false;

 private:
  void push(std::uint32_t v) {
    if (n_ == kLimbs) {
      overflow = true;
      return;
    }
    limb_[n_++] = v;
  }
  void trim() {
    while (n_ > 0 && limb_[n_ - 1] == 0) --n_;
  }

  std::uint32_t limb_[kLimbs] = {};
  int n_ = 0;
};

// The decimal as D * 10^E, plus "a little more" when a nonzero digit was left out.
struct ExactDecimal {
  BigInt digits;
  std::int64_t exp10 = 0;
  bool more = false;
};

void exact_decimal(const DecimalText& t, ExactDecimal& x) {
  x.digits.set(0);
  int taken = 0;
  std::int64_t dropped = 0;
  std::uint32_t chunk = 0;
  int in_chunk = 0;
  auto take = [&](const char* b, const char* e) {
    for (const char* s = b; s != e; ++s) {
      const unsigned d = static_cast<unsigned>(*s - '0');
      if (taken == 0 && d == 0) continue;
      if (taken < kMaxExactDigits) {
        chunk = chunk * 10 + d;
        ++taken;
        if (++in_chunk == 9) {
          x.digits.mul_add(1000000000u, chunk);
          chunk = 0;
          in_chunk = 0;
        }
      } else {
        ++dropped;
        if (d != 0) x.more = true;
      }
    }
  };
  take(t.int_begin, t.int_end);
  take(t.frac_begin, t.frac_end);
  if (in_chunk > 0) {
    std::uint32_t scale = 1;
    for (int i = 0; i < in_chunk; ++i) scale *= 10;
    x.digits.mul_add(scale, chunk);
  }
  x.exp10 = t.exp10 - (t.frac_end - t.frac_begin) + dropped;
}

// The sign of (the decimal) - (the midpoint above the number with these bits).
template <class T>
int compare_with_midpoint(const ExactDecimal& x, std::uint64_t bits, bool& overflow) {
  using F = Format<T>;
  const std::uint64_t f = bits & ((std::uint64_t{1} << F::kMantissaBits) - 1);
  const int e = static_cast<int>(bits >> F::kMantissaBits);
  const std::uint64_t c = e == 0 ? f : f | (std::uint64_t{1} << F::kMantissaBits);
  const std::int64_t q = (e == 0 ? 1 : e) - F::kBias - F::kMantissaBits;
  // The midpoint is (2c + 1) * 2^(q - 1); the decimal D * 5^E * 2^E.
  BigInt a = x.digits;
  BigInt b;
  b.set(2 * c + 1);
  std::int64_t twos = x.exp10 - (q - 1);  // a's power of two over b's
  if (x.exp10 >= 0) {
    a.mul_pow5(x.exp10);
  } else {
    b.mul_pow5(-x.exp10);
  }
  if (twos >= 0) {
    a.shift_left(twos);
  } else {
    b.shift_left(-twos);
  }
  overflow = a.overflow || b.overflow;
  const int r = compare(a, b);
  return r == 0 && x.more ? 1 : r;
}

// The bits of the number nearest the decimal, starting from an estimate within a few of it.
template <class T>
std::uint64_t round_exact(const DecimalText& t, std::uint64_t estimate) {
  ExactDecimal x;
  exact_decimal(t, x);
  std::uint64_t bits = estimate > kInfBits<T> ? kInfBits<T> : estimate;
  bool overflow = false;
  for (int steps = 0; steps < 64 && !overflow; ++steps) {
    if (bits < kInfBits<T>) {
      const int above = compare_with_midpoint<T>(x, bits, overflow);
      if (above > 0 || (above == 0 && (bits & 1) != 0)) {
        ++bits;  // reaching the bits of infinity means it rounds to infinity
        continue;
      }
    }
    if (bits > 0) {
      const int below = compare_with_midpoint<T>(x, bits - 1, overflow);
      if (below < 0 || (below == 0 && (bits & 1) != 0)) {
        --bits;
        continue;
      }
    }
    break;
  }
  return bits;
}

template <class T>
T from_bits(std::uint64_t bits) {
  typename Format<T>::Bits b = static_cast<typename Format<T>::Bits>(bits);
  T v;
  std::memcpy(&v, &b, sizeof v);
  return v;
}

template <class T>
std::from_chars_result read_number(const char* first, const char* last, T& value) {
  using F = Format<T>;
  if (first == last) return {first, std::errc::invalid_argument};
  const bool negative = *first == '-';
  DecimalText t;
  if (!scan_decimal(first + (negative ? 1 : 0), last, t)) return read_inf_nan(first, last, value);
  const Leading lead = leading_digits(t);
  if (lead.w == 0) {
    value = negative ? -T(0) : T(0);
    return {t.end, std::errc()};
  }
  std::uint64_t bits;
  if (lead.q < F::kMinQ) {
    bits = 0;
  } else if (lead.q > F::kMaxQ) {
    bits = kInfBits<T>;
  } else {
    const int q = static_cast<int>(lead.q);
#if FLT_EVAL_METHOD == 0
    // One rounding of exact operands: w and the power of ten are exactly representable.
    if (!lead.inexact && lead.w <= F::kExactMax && q >= -F::kExactPow10 && q <= F::kExactPow10) {
      const T w = static_cast<T>(lead.w);
      const T v = q >= 0 ? w * F::kPow10[q] : w / F::kPow10[-q];
      value = negative ? -v : v;
      return {t.end, std::errc()};
    }
#endif
    std::uint64_t estimate;
    bool decided = round_product<T>(lead.w, q, bits, estimate);
    if (decided && lead.inexact) {
      // The number lies strictly between w * 10^q and (w + 1) * 10^q.
      std::uint64_t bits_up, estimate_up;
      decided = round_product<T>(lead.w + 1, q, bits_up, estimate_up) && bits_up == bits;
      estimate = bits;
    }
    if (!decided) bits = round_exact<T>(t, estimate);
  }
  if (bits == 0 || bits >= kInfBits<T>) return {t.end, std::errc::result_out_of_range};
  const T v = from_bits<T>(bits);
  value = negative ? -v : v;
  return {t.end, std::errc()};
}

}  // namespace

// [SECTION] Entry points

std::to_chars_result float_to_chars(char* first, char* last, float value) {
  return write_number(first, last, value);
}

std::to_chars_result float_to_chars(char* first, char* last, double value) {
  return write_number(first, last, value);
}

std::from_chars_result float_from_chars(const char* first, const char* last, float& value) {
  return read_number(first, last, value);
}

std::from_chars_result float_from_chars(const char* first, const char* last, double& value) {
  return read_number(first, last, value);
}

void append_float_text(std::string& out, float value) {
  char buf[kFloatTextMax];
  out.append(buf, float_to_chars(buf, buf + sizeof buf, value).ptr);
}

void append_float_text(std::string& out, double value) {
  char buf[kDoubleTextMax];
  out.append(buf, float_to_chars(buf, buf + sizeof buf, value).ptr);
}

std::string float_text(float value) {
  std::string s;
  append_float_text(s, value);
  return s;
}

std::string float_text(double value) {
  std::string s;
  append_float_text(s, value);
  return s;
}

}  // namespace p2d
