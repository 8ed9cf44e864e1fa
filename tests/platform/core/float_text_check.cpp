// float_text_check: the long checks of p2d's float text (docs/float-text.md), built with the
// tests but not run by CI.
//
//   float_text_check floats [THREADS]   every one of the 2^32 floats: float_to_chars against
//                                       std::to_chars, and the text read back by float_from_chars
//                                       (as a float, and as a double against std::from_chars)
//   float_text_check digest [COUNT]     a digest of float_to_chars and float_from_chars over
//                                       COUNT seeded values and texts (default 1,000,000 of each
//                                       kind), with the time per number; natively it also checks
//                                       every one against the standard library. The browser
//                                       build (em++, docs/float-text.md) must print the same
//                                       digest.
#include "platform/core/float_text.h"

#include <atomic>
#include <charconv>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#if !defined(__EMSCRIPTEN__)
#include <thread>
// Emscripten builds leave this name undefined, and an undefined name counts as 0 in an #if. They
// therefore lose the exhaustive check, the threads and the comparisons in digest(), and keep only
// the digest itself.
#define P2D_HAVE_STD_FLOAT_CHARS 1
#endif

namespace {

// Copies the object representation through memcpy, since reading v through a pointer to another
// type would break the aliasing rules. B must be as large as T.
template <class T, class B>
B bits_of(T v) {
  B b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// Same bits, or both NaN of the same sign.
template <class T>
bool same(T a, T b) {
  // The payload of a NaN is ignored because the text "nan" or "-nan" carries only the sign. A NaN
  // against a number is a mismatch.
  if (std::isnan(a) || std::isnan(b)) {
    return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
  }
  // memcmp rather than ==, so that +0 and -0 count as different: a reader that lost the sign of
  // "-0" is caught.
  return std::memcmp(&a, &b, sizeof a) == 0;
}

#if P2D_HAVE_STD_FLOAT_CHARS

// One instance is shared by every worker, hence the atomics. `printed` is a single budget of 20
// messages across all three kinds of mismatch; the counters go on after it is spent.
struct FloatsResult {
  std::atomic<std::uint64_t> text_mismatches{0};
  std::atomic<std::uint64_t> float_read_mismatches{0};
  std::atomic<std::uint64_t> double_read_mismatches{0};
  std::atomic<int> printed{0};
};

// Checks the bit patterns in [begin, end). The bounds are 64-bit because the last chunk ends at
// 2^32, which a 32-bit counter could never reach: it would wrap to 0 and loop forever.
void check_floats(std::uint64_t begin, std::uint64_t end, FloatsResult& r) {
  char ours[64], theirs[64];
  for (std::uint64_t i = begin; i < end; ++i) {
    const auto bits = static_cast<std::uint32_t>(i);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    const auto a = p2d::float_to_chars(ours, ours + sizeof ours, v);
    const auto b = std::to_chars(theirs, theirs + sizeof theirs, v);
    const std::string_view text(ours, static_cast<std::size_t>(a.ptr - ours));
    if (text != std::string_view(theirs, static_cast<std::size_t>(b.ptr - theirs))) {
      ++r.text_mismatches;
      if (r.printed++ < 20) {
        std::printf("text of 0x%08" PRIx32 ": ours %.*s, std %.*s\n", bits, int(a.ptr - ours), ours,
                    int(b.ptr - theirs), theirs);
      }
      // The read checks below work on our text, so they are skipped once that text is known to be
      // wrong. One pattern then counts as a text mismatch only.
      continue;
    }
    float f = 0;
    const auto rf = p2d::float_from_chars(ours, a.ptr, f);
    // Success needs all three: no error, the whole text consumed, and the same bits as the float
    // that was written.
    if (rf.ec != std::errc() || rf.ptr != a.ptr || !same(f, v)) {
      ++r.float_read_mismatches;
      if (r.printed++ < 20)
        std::printf("read back 0x%08" PRIx32 " (%.*s)\n", bits, int(a.ptr - ours), ours);
    }
    // The reference here is std::from_chars, not v: the shortest text of a float, such as 0.1f
    // written "0.1", names a different double from the float's exact value. Both start at 0, so a
    // value left untouched on an error compares equal.
    double d1 = 0, d2 = 0;
    const auto r1 = p2d::float_from_chars(ours, a.ptr, d1);
    const auto r2 = std::from_chars(ours, a.ptr, d2);
    if (r1.ec != r2.ec || r1.ptr != r2.ptr || !same(d1, d2)) {
      ++r.double_read_mismatches;
      if (r.printed++ < 20) std::printf("as a double %.*s\n", int(a.ptr - ours), ours);
    }
  }
}

int all_floats(unsigned threads) {
  FloatsResult r;
  const auto start = std::chrono::steady_clock::now();
  constexpr std::uint64_t kAll = std::uint64_t{1} << 32;
  constexpr std::uint64_t kChunk = std::uint64_t{1} << 24;
  // Start of the next unclaimed chunk. The 2^32 patterns split into 256 chunks of 2^24, and the
  // division is exact, so no chunk runs past the end.
  std::atomic<std::uint64_t> next{0};
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      // fetch_add returns the old value, so no two threads get the same chunk, and a fast thread
      // simply takes more of them. Each thread stops at its first start of 2^32 or more; `next`
      // overshoots by then, which its 64 bits leave room for.
      for (std::uint64_t b; (b = next.fetch_add(kChunk)) < kAll;) check_floats(b, b + kChunk, r);
    });
  }
  // The workers hold references to r and next, so they must finish before the totals are read and
  // before these locals go away.
  for (auto& t : pool) t.join();
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("all 4294967296 floats, %u threads, %.0f s: %" PRIu64
              " texts differ from std::to_chars, "
              "%" PRIu64 " do not read back as the same float, %" PRIu64
              " read as a double differ from std::from_chars\n",
              threads, s, r.text_mismatches.load(), r.float_read_mismatches.load(),
              r.double_read_mismatches.load());
  return r.text_mismatches == 0 && r.float_read_mismatches == 0 && r.double_read_mismatches == 0
             ? 0
             : 1;
}

#endif  // P2D_HAVE_STD_FLOAT_CHARS

// FNV-1a, 64 bits.
struct Digest {
  std::uint64_t h = 1469598103934665603u;
  // Feeds raw bytes in memory order, and the result depends on the order of the calls. Adding,
  // dropping or swapping a call in digest() changes the printed value in every build.
  void add(const void* p, std::size_t n) {
    const auto* c = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ c[i]) * 1099511628211u;
  }
};

// A decimal text of random shape: digits, a point, an exponent, sometimes a stray character.
// Each draw is a statement of its own, so that every compiler draws in the same order.
std::string random_text(std::mt19937_64& rng) {
  // A plain remainder instead of std::uniform_int_distribution, whose algorithm differs between
  // standard libraries; the output of mt19937_64 itself is fixed by the standard.
  auto draw = [&rng](std::uint64_t n) { return rng() % n; };
  std::string s;
  if (draw(4) == 0) s += '-';
  const std::uint64_t long_text = draw(8);
  // One text in eight has up to 60 digits, far more than a double can hold; the others have up to
  // 22.
  const int digits = 1 + static_cast<int>(draw(long_text == 0 ? 60 : 22));
  const std::uint64_t pointed = draw(3);
  // -1 means no point. 0 gives a text such as ".5", and a draw equal to `digits` is never reached
  // by the loop, so that text has no point either.
  const int point =
      pointed == 0 ? -1 : static_cast<int>(draw(static_cast<std::uint64_t>(digits) + 1));
  for (int i = 0; i < digits; ++i) {
    if (i == point) s += '.';
    s += static_cast<char>('0' + draw(10));
  }
  if (draw(2) != 0) {
    s += 'e';
    if (draw(2) != 0) s += '-';
    // A quarter of the exponents go up to 399, which reaches overflow and underflow; the rest stay
    // below 40.
    const std::uint64_t wide = draw(4);
    s += std::to_string(draw(wide == 0 ? 400 : 40));
  }
  return s;
}

std::int32_t code(std::errc ec) {
  return ec == std::errc() ? 0 : ec == std::errc::result_out_of_range ? 1 : 2;
}

int digest(long count) {
  std::mt19937_64 rng(20240601);
  Digest dg;
  long mismatches = 0;
  double seconds = 0;
  char buf[64];
  std::vector<std::uint64_t> values(static_cast<std::size_t>(count));
  // All values are drawn before the clock starts, and before the texts, which continue the same
  // random sequence.
  for (auto& v : values) v = rng();
  auto timed = [&](auto&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  };
  // Doubles and floats of random bits, written and read back.
  timed([&] {
    for (const std::uint64_t b : values) {
      double d;
      std::memcpy(&d, &b, sizeof d);
      const auto r = p2d::float_to_chars(buf, buf + sizeof buf, d);
      dg.add(buf, static_cast<std::size_t>(r.ptr - buf));
      double back = 0;
      p2d::float_from_chars(buf, r.ptr, back);
      dg.add(&back, sizeof back);
      // The low 32 bits of the same draw serve as the float.
      const auto fb = static_cast<std::uint32_t>(b);
      float f;
      std::memcpy(&f, &fb, sizeof f);
      const auto rf = p2d::float_to_chars(buf, buf + sizeof buf, f);
      dg.add(buf, static_cast<std::size_t>(rf.ptr - buf));
      float fback = 0;
      p2d::float_from_chars(buf, rf.ptr, fback);
      dg.add(&fback, sizeof fback);
    }
  });
  std::vector<std::string> texts(static_cast<std::size_t>(count));
  for (auto& t : texts) t = random_text(rng);
  timed([&] {
    for (const std::string& t : texts) {
      // 42 marks a value the reader left alone, so the digest also covers whether a failed read
      // touches its output.
      double d = 42;
      float f = 42;
      const auto rd = p2d::float_from_chars(t.data(), t.data() + t.size(), d);
      const auto rf = p2d::float_from_chars(t.data(), t.data() + t.size(), f);
      // Fixed-size integers and our own codes (errno numbers differ between C libraries), so
      // that the digest is the same in every build.
      const std::int32_t info[4] = {std::int32_t(rd.ptr - t.data()), code(rd.ec),
                                    std::int32_t(rf.ptr - t.data()), code(rf.ec)};
      dg.add(info, sizeof info);
      dg.add(&d, sizeof d);
      dg.add(&f, sizeof f);
    }
  });
#if P2D_HAVE_STD_FLOAT_CHARS
  char theirs[64];
  // These passes are neither timed nor digested, so a native build prints the same digest as one
  // without them.
  for (const std::uint64_t b : values) {
    double d;
    std::memcpy(&d, &b, sizeof d);
    const auto fb = static_cast<std::uint32_t>(b);
    float f;
    std::memcpy(&f, &fb, sizeof f);
    const auto a = p2d::float_to_chars(buf, buf + sizeof buf, d);
    const auto s = std::to_chars(theirs, theirs + sizeof theirs, d);
    // The buffers are shared in halves: the longest double text, such as -2.2250738585072014e-308,
    // has 24 characters and stays below offset 32, where the float's text begins.
    const auto af = p2d::float_to_chars(buf + 32, buf + sizeof buf, f);
    const auto sf = std::to_chars(theirs + 32, theirs + sizeof theirs, f);
    if (std::string_view(buf, size_t(a.ptr - buf)) !=
            std::string_view(theirs, size_t(s.ptr - theirs)) ||
        std::string_view(buf + 32, size_t(af.ptr - buf - 32)) !=
            std::string_view(theirs + 32, size_t(sf.ptr - theirs - 32))) {
      ++mismatches;
    }
  }
  for (const std::string& t : texts) {
    double d1 = 42, d2 = 42;
    float f1 = 42, f2 = 42;
    const auto a = p2d::float_from_chars(t.data(), t.data() + t.size(), d1);
    const auto b = std::from_chars(t.data(), t.data() + t.size(), d2);
    const auto af = p2d::float_from_chars(t.data(), t.data() + t.size(), f1);
    const auto bf = std::from_chars(t.data(), t.data() + t.size(), f2);
    if (a.ptr != b.ptr || a.ec != b.ec || !same(d1, d2) || af.ptr != bf.ptr || af.ec != bf.ec ||
        !same(f1, f2)) {
      ++mismatches;
    }
  }
#endif
  // Six numbers per count: a double and a float each written and read back, then each text read as
  // both types. The time includes the digesting.
  const double per = seconds / (6.0 * static_cast<double>(count)) * 1e9;
  std::printf("digest %016" PRIx64 " over %ld doubles, floats and texts; %.0f ns a number", dg.h,
              count, per);
#if P2D_HAVE_STD_FLOAT_CHARS
  std::printf("; %ld differ from the standard library", mismatches);
#endif
  std::printf("\n");
  // Without the standard library comparison `mismatches` stays 0, so the exit status says nothing
  // there and the printed digest has to be compared.
  return mismatches == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "digest") return digest(argc > 2 ? std::atol(argv[2]) : 1000000);
#if P2D_HAVE_STD_FLOAT_CHARS
  if (mode == "floats") {
    unsigned threads =
        argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : std::thread::hardware_concurrency();
    // hardware_concurrency() may return 0 when the number is unknown, and atoi gives 0 for a text
    // that is no number; with an empty pool nothing would be checked and the run would report
    // success.
    if (threads == 0) threads = 1;
    return all_floats(threads);
  }
#endif
  std::fprintf(stderr, "usage: float_text_check floats [THREADS] | digest [COUNT]\n");
  // 2 keeps a usage error apart from 1, which means mismatches were found. Where the floats mode
  // is compiled out, asking for it ends here too.
  return 2;
}
