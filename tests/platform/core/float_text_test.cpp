// p2d's float text against the standard library of the native build (libstdc++'s
// std::to_chars and std::from_chars): special and hard values, the grammar and its errors,
// rounding ties, and a randomized comparison of millions of numbers. float_text_check (not run
// here) compares all 2^32 floats; docs/float-text.md has its result.
#include "platform/core/float_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace p2d {
namespace {

template <class T>
std::string std_text(T v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

template <class T>
std::string our_text(T v) {
  char buf[64];
  const auto r = float_to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Same bits, or both NaN of one sign.
template <class T>
bool same(T a, T b) {
  if (std::isnan(a) || std::isnan(b)) {
    return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
  }
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// What reading `text` gives: where it stopped, the error and the value (42 when left alone).
template <class T>
struct Read {
  std::ptrdiff_t used;
  std::errc ec;
  T value;
};

template <class T>
Read<T> std_read(std::string_view text) {
  T v = T(42);
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  return {r.ptr - text.data(), r.ec, v};
}

template <class T>
Read<T> our_read(std::string_view text) {
  T v = T(42);
  const auto r = float_from_chars(text.data(), text.data() + text.size(), v);
  return {r.ptr - text.data(), r.ec, v};
}

// Reading `text` as both types gives what the standard library gives; a failure names the text.
void expect_reads_as_std(std::string_view text) {
  const Read<double> d = our_read<double>(text), sd = std_read<double>(text);
  EXPECT_TRUE(d.used == sd.used && d.ec == sd.ec && same(d.value, sd.value))
      << "double \"" << text.substr(0, 120) << "\" (" << text.size() << " chars): ours used "
      << d.used << " ec " << int(d.ec) << " " << d.value << ", std used " << sd.used << " ec "
      << int(sd.ec) << " " << sd.value;
  const Read<float> f = our_read<float>(text), sf = std_read<float>(text);
  EXPECT_TRUE(f.used == sf.used && f.ec == sf.ec && same(f.value, sf.value))
      << "float \"" << text.substr(0, 120) << "\" (" << text.size() << " chars): ours used "
      << f.used << " ec " << int(f.ec) << " " << f.value << ", std used " << sf.used << " ec "
      << int(sf.ec) << " " << sf.value;
}

// Hard values of one type: zeros, the ends of the range, every power of two and of ten that
// the type holds, each with its neighbours (the power of two's neighbour below is half as far).
template <class T>
std::vector<T> hard_values() {
  using L = std::numeric_limits<T>;
  std::vector<T> v = {T(0),
                      -T(0),
                      L::denorm_min(),
                      L::min(),
                      std::nextafter(L::min(), T(0)),  // the largest subnormal
                      L::max(),
                      L::lowest(),
                      L::infinity(),
                      -L::infinity(),
                      L::quiet_NaN(),
                      -L::quiet_NaN(),
                      L::epsilon(),
                      T(0.1),
                      T(0.2),
                      T(0.1) + T(0.2),
                      T(1) / T(3),
                      T(2) / T(3),
                      T(123456),
                      T(1234567),
                      T(0.0001234),
                      T(0.00001234),
                      T(1.5e-7),
                      T(16777216),  // 2^24
                      T(16777217),
                      T(9007199254740992.0),  // 2^53
                      T(9007199254740994.0),
                      T(123456789012345680000.0),  // a whole number written in full
                      T(1e21) - T(131072),
                      T(5e-324),
                      T(2.2250738585072014e-308),
                      T(1.7976931348623157e308),
                      T(4.9406564584124654e-324),
                      T(3.4028235e38f),
                      T(1.17549435e-38f),
                      T(1.4e-45f),
                      T(0.3f),
                      T(2.5f),
                      T(7.038531e-26f)};
  if constexpr (sizeof(T) == 8) {
    // The doubles whose scaled value (4 v / 10^k, or an end of the rounding interval) lies
    // nearest a whole number, within 2^-60: where the writer's products are closest to deciding
    // wrongly (found by scripts/float_text_tables.py's counting, as in its --lemma).
    for (const std::uint64_t bits :
         {0x0d07c0747bd76fa1u, 0x2b559a2783ce70abu, 0x48c2446407b6880eu, 0x48c2446407b6880du,
          0x4d63de005bd620dfu, 0x4d73de005bd620dfu, 0x59fc66f5ea0149ccu, 0x59fc66f5ea0149cbu,
          0x612491daad0ba280u, 0x6159b651584e8b20u, 0x619011f2d73116f4u, 0x61c4166f8cfd5cb1u,
          0x6cbf92bacb3cb40cu}) {
      double d;
      std::memcpy(&d, &bits, sizeof d);
      v.push_back(d);
    }
  }
  for (int e = L::min_exponent - L::digits; e < L::max_exponent; ++e)
    v.push_back(std::ldexp(T(1), e));
  for (int e = L::min_exponent10 - L::digits10 - 2; e <= L::max_exponent10; ++e) {
    v.push_back(static_cast<T>(std::pow(10.0L, e)));
  }
  const std::size_t base = v.size();
  for (std::size_t i = 0; i < base; ++i) {
    if (!std::isfinite(v[i])) continue;
    v.push_back(std::nextafter(v[i], L::infinity()));
    v.push_back(std::nextafter(v[i], -L::infinity()));
  }
  return v;
}

TEST(FloatText, WritesWhatStdToCharsWritesForHardValues) {
  for (const double d : hard_values<double>()) {
    EXPECT_EQ(our_text(d), std_text(d)) << std::hexfloat << d;
  }
  for (const float f : hard_values<float>()) {
    EXPECT_EQ(our_text(f), std_text(f)) << std::hexfloat << f;
  }
  // The shape of the text, as scene files and traces show it.
  EXPECT_EQ(our_text(0.0f), "0");
  EXPECT_EQ(our_text(-0.0), "-0");
  EXPECT_EQ(our_text(0.1f), "0.1");
  EXPECT_EQ(our_text(0.1), "0.1");
  EXPECT_EQ(our_text(0.1f + 0.2f), "0.3");
  EXPECT_EQ(our_text(0.1 + 0.2), "0.30000000000000004");
  EXPECT_EQ(our_text(0.7490196f), "0.7490196");
  EXPECT_EQ(our_text(1e-4), "1e-04");   // shorter than 0.0001
  EXPECT_EQ(our_text(0.001), "0.001");  // as long as 1e-03: fixed
  EXPECT_EQ(our_text(100000.0f), "1e+05");
  EXPECT_EQ(our_text(10000.0f), "10000");
  EXPECT_EQ(our_text(123456790528.0f), "123456790528");  // every digit, not 123456790000
  EXPECT_EQ(our_text(1.5e300), "1.5e+300");
  EXPECT_EQ(our_text(5e-324), "5e-324");
  EXPECT_EQ(our_text(std::numeric_limits<float>::max()), "3.4028235e+38");
  EXPECT_EQ(our_text(-std::numeric_limits<double>::infinity()), "-inf");
  EXPECT_EQ(our_text(-std::numeric_limits<float>::quiet_NaN()), "-nan");
  EXPECT_EQ(float_text(1.25f), "1.25");
  std::string s = "x=";
  append_float_text(s, -2.5);
  EXPECT_EQ(s, "x=-2.5");
}

TEST(FloatText, TooSmallABufferIsValueTooLarge) {
  const double values[] = {0.0,
                           -0.0,
                           1.0,
                           -1.5e-300,
                           123456789012345680000.0,
                           1e-5,
                           0.000123,
                           -std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::lowest()};
  char buf[kDoubleTextMax];
  for (const double v : values) {
    const std::size_t need = our_text(v).size();
    ASSERT_LE(need, sizeof buf);
    for (std::size_t n = 0; n < need; ++n) {
      const auto r = float_to_chars(buf, buf + n, v);
      EXPECT_EQ(r.ec, std::errc::value_too_large) << v << " in " << n;
      EXPECT_EQ(r.ptr, buf + n);
    }
    const auto r = float_to_chars(buf, buf + need, v);
    EXPECT_EQ(r.ec, std::errc());
    EXPECT_EQ(std::string(buf, r.ptr), std_text(v));
  }
  // The longest texts fit the advertised sizes.
  EXPECT_EQ(our_text(-1.00171765e-36f).size(), std::size_t{kFloatTextMax});
  EXPECT_EQ(our_text(-2.2250738585072014e-308).size(), std::size_t{kDoubleTextMax});
}

TEST(FloatText, ReadsTheGrammarAndErrorsAsStdFromChars) {
  const std::string many_digits(1000, '7');
  const std::string many_zeros = "0." + std::string(1000, '0') + "1e1000";
  const std::string texts[] = {
      // Not numbers: ptr == first, value untouched.
      "", "-", "+1", " 1", ".", "-.", "e5", "-x", ".e5", "x1", "+inf", "- 1", "--1", "in", "na",
      // Parts that are not read: an 'e' without digits, hexadecimal, a second point.
      "1e", "1e+", "1e-", "1E+x", "1.5.5", "0x1p3", "1e5x", "5.", ".5", "1.e5", "00012", "-0",
      // Bytes that are no digits inside runs of eight, which are read eight at a time.
      "1234567\xb9", "12345678\xff\x39", "0.12345678/9", "1234567:", "123456789012345\x80",
      "-0.0e-999", "0e999999999999999999999", "1e+05", "1E5", "1e0000000000000000000005",
      // Infinities and NaNs, in any case, with or without a payload.
      "inf", "-inf", "INF", "iNfInItY", "infinity", "infinit", "infinityx", "nan", "-nan", "NaN",
      "nan()", "nan(abc_123)", "nan(", "nan(a-b)", "nan(abc", "-nan(0x1)",
      // Out of range: ptr after the number, value untouched.
      "1e400", "-1e400", "1e-400", "-1e-400", "1e99999999999999999999", "1e-99999999999999999999",
      "1e39", "3.5e38", "1e-46", "3.4028236e38", "7e-46", "2e-324", "1.8e308",
      // The edges: the largest finite numbers, the thresholds of infinity and of zero.
      "1.7976931348623157e308", "1.7976931348623158e308", "1.7976931348623159e308", "3.4028235e38",
      "3.40282357e38", "2.4703282292062327e-324", "2.4703282292062328e-324",
      "4.9406564584124654e-324", "1e-45", "7.006492321624085e-46", "7.006492321624086e-46",
      "2.2250738585072011e-308", "2.2250738585072012e-308", "1.1754943e-38", "1.17549428e-38",
      // Long texts: digits far past the first 19, 1000 of them, a thousand zeros first.
      "1.00000000000000000000000000000000000000000000001", "9007199254740993",
      "9007199254740993.0000000000000000000000001", "9007199254740992.9999", "16777217",
      "16777217.00000000000000000000001", "0.000000000000000000000000000000000001", many_digits,
      many_digits + "e-1000", "0." + many_digits, many_zeros, std::string(400, '9') + "e-100",
      "123456789012345678901234567890e-20"};
  for (const std::string& t : texts) expect_reads_as_std(t);
}

// A long double holds the midpoint of any two neighbouring doubles exactly, so its exact
// decimal digits are a rounding tie.
std::string exact_digits(long double v) {
  char buf[1300];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 1200);
  std::string s(buf, r.ptr);
  const std::size_t e = s.find('e');
  std::string mantissa = s.substr(0, e);
  while (mantissa.back() == '0') mantissa.pop_back();
  if (mantissa.back() == '.') mantissa.pop_back();
  return mantissa + s.substr(e);
}

// The texts at, just above and just below the midpoint above v (above and below by one in the
// 1,100th digit, past the 769 digits that decide any tie of doubles).
template <class T>
void expect_ties_read_as_std(T v) {
  using L = std::numeric_limits<T>;
  const long double lo = v;
  const T next = std::nextafter(v, L::infinity());
  const long double hi = std::isinf(next) ? lo + (lo - std::nextafter(v, T(0))) : next;
  const std::string tie = exact_digits((lo + hi) / 2);
  const std::size_t e = tie.find('e');
  const std::string mantissa = tie.substr(0, e);
  const std::string exponent = tie.substr(e);
  const std::string pad(1100 - mantissa.size() + 1, '0');
  std::string below = mantissa;
  for (std::size_t i = below.size(); i-- > 0;) {
    if (below[i] == '.') continue;
    if (below[i] != '0') {
      --below[i];
      break;
    }
    below[i] = '9';
  }
  expect_reads_as_std(tie);
  expect_reads_as_std(mantissa + (mantissa.find('.') == std::string::npos ? "." : "") + pad + "1" +
                      exponent);
  expect_reads_as_std(below + (below.find('.') == std::string::npos ? "." : "") +
                      std::string(pad.size(), '9') + exponent);
  expect_reads_as_std(mantissa.substr(0, 18) + exponent);
}

TEST(FloatText, ReadsRoundingTiesAsStdFromChars) {
  for (const double d : hard_values<double>()) {
    if (std::isfinite(d) && d >= 0) expect_ties_read_as_std(d);
  }
  for (const float f : hard_values<float>()) {
    if (std::isfinite(f) && f >= 0) expect_ties_read_as_std(f);
  }
  // Ties of whole numbers, which go to the even neighbour.
  for (const char* t : {"9007199254740993", "9007199254740995", "18014398509481990", "16777217",
                        "16777219", "33554434", "2.5", "0.5e-323", "7.4109846876186982e-324"}) {
    expect_reads_as_std(t);
  }
}

TEST(FloatText, MatchesStdOnMillionsOfRandomNumbers) {
  // Random bits give every exponent alike; the texts read back both ways.
  std::mt19937_64 rng(20240601);
  auto draw = [&rng](std::uint64_t n) { return rng() % n; };
  int failures = 0;
  std::size_t longest_double = 0, longest_float = 0;
  char ours[64], theirs[64];
  for (int i = 0; i < 4000000 && failures < 10; ++i) {
    const std::uint64_t bits = rng();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    const auto a = float_to_chars(ours, ours + sizeof ours, d);
    const auto b = std::to_chars(theirs, theirs + sizeof theirs, d);
    const std::string_view text(ours, static_cast<std::size_t>(a.ptr - ours));
    longest_double = std::max(longest_double, text.size());
    if (text != std::string_view(theirs, static_cast<std::size_t>(b.ptr - theirs))) {
      ADD_FAILURE() << std::hexfloat << d << ": " << text;
      ++failures;
      continue;
    }
    double back = 0, std_back = 0;
    float_from_chars(ours, a.ptr, back);
    std::from_chars(ours, a.ptr, std_back);
    if (!same(back, d) || !same(std_back, d)) {
      ADD_FAILURE() << text << " reads back as " << back;
      ++failures;
    }
    const auto fbits = static_cast<std::uint32_t>(bits >> 16);
    float f;
    std::memcpy(&f, &fbits, sizeof f);
    const auto fa = float_to_chars(ours, ours + sizeof ours, f);
    const auto fb = std::to_chars(theirs, theirs + sizeof theirs, f);
    const std::string_view ftext(ours, static_cast<std::size_t>(fa.ptr - ours));
    longest_float = std::max(longest_float, ftext.size());
    float fback = 0;
    float_from_chars(ours, fa.ptr, fback);
    if (ftext != std::string_view(theirs, static_cast<std::size_t>(fb.ptr - theirs)) ||
        !same(fback, f)) {
      ADD_FAILURE() << std::hexfloat << f << ": " << ftext;
      ++failures;
    }
  }
  EXPECT_EQ(longest_double, std::size_t{kDoubleTextMax});
  EXPECT_EQ(longest_float, std::size_t{kFloatTextMax});
  // Decimal texts of every shape: few or many digits (up to 60), points, exponents near and far.
  std::string t;
  for (int i = 0; i < 1500000 && failures < 10; ++i) {
    t.clear();
    if (draw(4) == 0) t += '-';
    const int digits = 1 + static_cast<int>(draw(draw(8) == 0 ? 60 : 22));
    const int point = draw(3) == 0 ? -1 : static_cast<int>(draw(static_cast<unsigned>(digits) + 1));
    for (int k = 0; k < digits; ++k) {
      if (k == point) t += '.';
      t += static_cast<char>('0' + draw(10));
    }
    if (draw(2) != 0) {
      t += draw(2) != 0 ? "e-" : "e";
      t += std::to_string(draw(draw(4) == 0 ? 400 : 40));
    }
    const Read<double> d = our_read<double>(t), sd = std_read<double>(t);
    const Read<float> f = our_read<float>(t), sf = std_read<float>(t);
    if (d.used != sd.used || d.ec != sd.ec || !same(d.value, sd.value) || f.used != sf.used ||
        f.ec != sf.ec || !same(f.value, sf.value)) {
      ADD_FAILURE() << "reading " << t;
      ++failures;
    }
  }
}

TEST(FloatText, PortableProductMatchesTheCompilersWideType) {
#if defined(__SIZEOF_INT128__)
  __extension__ typedef unsigned __int128 Wide;
  std::mt19937_64 rng(3);
  const std::uint64_t edges[] = {0,
                                 1,
                                 2,
                                 0xffffffffu,
                                 0x100000000u,
                                 ~std::uint64_t{0},
                                 ~std::uint64_t{0} - 1,
                                 std::uint64_t{1} << 63};
  std::vector<std::uint64_t> values(std::begin(edges), std::end(edges));
  for (int i = 0; i < 1000; ++i) values.push_back(rng());
  for (const std::uint64_t a : values) {
    for (const std::uint64_t b : values) {
      const Wide p = static_cast<Wide>(a) * b;
      const float_text_detail::U128 q = float_text_detail::mul_64x64_portable(a, b);
      ASSERT_EQ(q.hi, static_cast<std::uint64_t>(p >> 64)) << a << " * " << b;
      ASSERT_EQ(q.lo, static_cast<std::uint64_t>(p)) << a << " * " << b;
    }
  }
#else
  GTEST_SKIP() << "no 128-bit type to compare with";
#endif
}

}  // namespace
}  // namespace p2d
