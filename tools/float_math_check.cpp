// The exhaustive check of the float maths (src/platform/core/float_math.h): every float input of
// each one-argument function, and lines and random pairs of atan2's, against a reference of
// higher precision. Built with the benchmarks, never run by CI (two to three hours of 12 threads
// for everything; --step 256 looks at every function in a minute); docs/engine.md ("Float
// maths") records its last result.
//
//   float_math_check [--threads N] [--only sin,cos,...] [--pairs N] [--glibc] [--list N]
//                    [--step N] [--all-accurate]
//
// --step N checks every Nth float only (and every Nth of atan2's lines), for a quick look.
// The accurate path runs on every input where the fast path is uncertain (the only inputs on
// which the public functions take it) and on one input in 16 (atan2: 64) of the others;
// --all-accurate runs it on every input.
//
// The reference is the C library's long double function (64-bit significand, errors of a few
// units in its last place); where its value lies within 2^-58 of a rounding boundary of floats,
// libquadmath's (113 bits) decides, and an input that even this cannot decide is reported as
// undecided. For every input the checker compares the public function, says whether the fast
// path was certain (and, when it was, that it was right), checks the accurate path as said above,
// and checks that sincos gives the bits of sin and cos and that the C names (sinf...) reach the
// same functions. --glibc also counts the inputs that glibc's own functions (taken
// from libm.so.6 with dlsym, as its ifunc picks them on this machine) do not round correctly,
// and lists the first of them: the inputs the unit tests use.
//
// [SECTION] Reference
// [SECTION] Functions
// [SECTION] Running over inputs
// [SECTION] main
#include "platform/core/float_math.h"
#include "platform/core/float_math_detail.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <quadmath.h>
#include <string>
#include <thread>
#include <vector>

__extension__ typedef __float128 Quad;

namespace {

using p2d::float_math_detail::Fast;
using u32 = std::uint32_t;
using u64 = std::uint64_t;

// [SECTION] Reference

// The float nearest v, or nothing when v lies within v * 2^-margin_bits of a boundary.
template <typename T>
bool round_if_clear(T v, int margin_bits, float& out) {
  if (v != v) {
    out = std::numeric_limits<float>::quiet_NaN();
    return true;
  }
  if (v - v != 0) {  // an infinity (the reference overflowed: so does the float)
    out = static_cast<float>(v);
    return true;
  }
  const T m = (v < 0 ? -v : v) * static_cast<T>(std::ldexp(1.0, -margin_bits));
  const auto lo = static_cast<float>(v - m);
  const auto hi = static_cast<float>(v + m);
  out = static_cast<float>(v);
  return lo == hi;
}

enum class Ref { Decided, Undecided };

struct Reference {
  long double (*extended)(long double);
  Quad (*quad)(Quad);
};

Ref reference1(const Reference& f, float x, float& out) {
  if (round_if_clear(f.extended(x), 58, out)) return Ref::Decided;
  return round_if_clear(f.quad(static_cast<Quad>(x)), 106, out) ? Ref::Decided : Ref::Undecided;
}

Ref reference_atan2(float y, float x, float& out) {
  if (round_if_clear(std::atan2(static_cast<long double>(y), static_cast<long double>(x)), 58,
                     out)) {
    return Ref::Decided;
  }
  if (round_if_clear(atan2q(static_cast<Quad>(y), static_cast<Quad>(x)), 106, out)) {
    return Ref::Decided;
  }
  // A quotient z = y/x that is exactly halfway between two subnormal floats (3 * 2^-150, say):
  // atan2 is then z - z^3/3 + ..., a little nearer zero than z, however little, so the value
  // just inside the halfway point decides. Only subnormal halfway points can be such quotients
  // (a normal one has 25 significant bits, more than a float over a float leaves).
  if (x > 0) {
    const Quad z = static_cast<Quad>(y) / static_cast<Quad>(x);
    if (z * static_cast<Quad>(x) == static_cast<Quad>(y)) {
      out = static_cast<float>(nextafterq(z, 0));
      return Ref::Decided;
    }
  }
  return Ref::Undecided;
}

bool same(float a, float b) {
  if (a != a || b != b) return a != a && b != b;  // any NaN matches any NaN
  return std::bit_cast<u32>(a) == std::bit_cast<u32>(b);
}

// [SECTION] Functions

struct Function {
  const char* name;
  const char* c_name;  // the C library's name, for --glibc and for the interposition check
  float (*public_fn)(float);
  Fast (*fast)(float);
  float (*accurate)(float);
  Reference reference;
};

long double sinl_(long double x) { return std::sin(x); }
long double cosl_(long double x) { return std::cos(x); }
long double tanl_(long double x) { return std::tan(x); }
long double asinl_(long double x) { return std::asin(x); }
long double acosl_(long double x) { return std::acos(x); }
long double atanl_(long double x) { return std::atan(x); }
long double expl_(long double x) { return std::exp(x); }

const Function kFunctions[] = {
    {"sin",
     "sinf",
     p2d::sin,
     p2d::float_math_detail::sin_fast,
     p2d::float_math_detail::sin_accurate,
     {sinl_, sinq}},
    {"cos",
     "cosf",
     p2d::cos,
     p2d::float_math_detail::cos_fast,
     p2d::float_math_detail::cos_accurate,
     {cosl_, cosq}},
    {"tan",
     "tanf",
     p2d::tan,
     p2d::float_math_detail::tan_fast,
     p2d::float_math_detail::tan_accurate,
     {tanl_, tanq}},
    {"asin",
     "asinf",
     p2d::asin,
     p2d::float_math_detail::asin_fast,
     p2d::float_math_detail::asin_accurate,
     {asinl_, asinq}},
    {"acos",
     "acosf",
     p2d::acos,
     p2d::float_math_detail::acos_fast,
     p2d::float_math_detail::acos_accurate,
     {acosl_, acosq}},
    {"atan",
     "atanf",
     p2d::atan,
     p2d::float_math_detail::atan_fast,
     p2d::float_math_detail::atan_accurate,
     {atanl_, atanq}},
    {"exp",
     "expf",
     p2d::exp,
     p2d::float_math_detail::exp_fast,
     p2d::float_math_detail::exp_accurate,
     {expl_, expq}},
};

using Float1 = float (*)(float);
using Float2 = float (*)(float, float);

void* libm() {
  static void* handle = dlopen("libm.so.6", RTLD_NOW | RTLD_LOCAL);
  return handle;
}

// The program's own definition of a C name (ours), found through the global scope.
void* program_symbol(const char* name) { return dlsym(RTLD_DEFAULT, name); }

// [SECTION] Running over inputs

struct Counts {
  std::atomic<u64> inputs{0}, wrong{0}, fast_uncertain{0}, fast_certain_wrong{0}, accurate_wrong{0},
      undecided{0}, sincos_mismatch{0}, c_name_mismatch{0}, glibc_wrong{0};
  std::mutex mutex;
  std::vector<std::string> failures, glibc_failures;
};

struct Options {
  unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::string> only;
  u64 pairs = u64{1} << 32;
  bool glibc = false;
  std::size_t list = 10;
  u64 step = 1;
  bool all_accurate = false;
};

void note(Counts& c, std::vector<std::string>& where, std::size_t limit, const std::string& s) {
  std::lock_guard<std::mutex> lock(c.mutex);
  if (where.size() < limit) where.push_back(s);
}

std::string describe(const char* name, float x, float got, float want) {
  char buf[200];
  std::snprintf(buf, sizeof buf, "%s(%a) [0x%08x] = %a [0x%08x], correctly rounded %a [0x%08x]",
                name, static_cast<double>(x), std::bit_cast<u32>(x), static_cast<double>(got),
                std::bit_cast<u32>(got), static_cast<double>(want), std::bit_cast<u32>(want));
  return buf;
}

std::string describe2(float y, float x, float got, float want) {
  char buf[240];
  std::snprintf(buf, sizeof buf,
                "atan2(%a, %a) [0x%08x, 0x%08x] = %a [0x%08x], correctly rounded %a [0x%08x]",
                static_cast<double>(y), static_cast<double>(x), std::bit_cast<u32>(y),
                std::bit_cast<u32>(x), static_cast<double>(got), std::bit_cast<u32>(got),
                static_cast<double>(want), std::bit_cast<u32>(want));
  return buf;
}

// Runs body(i) for i in [0, count) on the threads, in chunks.
template <typename Body>
void parallel_for(u64 count, unsigned threads, Body body) {
  constexpr u64 kChunk = u64{1} << 20;
  std::atomic<u64> next{0};
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      for (;;) {
        const u64 start = next.fetch_add(kChunk);
        if (start >= count) return;
        const u64 end = std::min(count, start + kChunk);
        for (u64 i = start; i < end; ++i) body(i);
      }
    });
  }
  for (std::thread& t : pool) t.join();
}

void check_one(const Function& f, float x, Float1 c_name, Float1 glibc, const Options& o,
               Counts& c) {
  c.inputs.fetch_add(1, std::memory_order_relaxed);
  float want;
  if (reference1(f.reference, x, want) == Ref::Undecided) {
    c.undecided.fetch_add(1);
    note(c, c.failures, o.list,
         std::string("undecided: ") + describe(f.name, x, f.public_fn(x), want));
    return;
  }
  const float got = f.public_fn(x);
  if (!same(got, want)) {
    c.wrong.fetch_add(1);
    note(c, c.failures, o.list, describe(f.name, x, got, want));
  }
  const Fast fast = f.fast(x);
  if (!fast.certain) {
    c.fast_uncertain.fetch_add(1, std::memory_order_relaxed);
  } else if (!same(fast.value, want)) {
    c.fast_certain_wrong.fetch_add(1);
    note(c, c.failures, o.list, std::string("fast path: ") + describe(f.name, x, fast.value, want));
  }
  // The accurate path on every input where the fast one is uncertain, and on one in 16 others
  // (it costs ten times more); --all-accurate on every input.
  if (!fast.certain || o.all_accurate || (std::bit_cast<u32>(x) * 2654435761u) >> 28 == 0) {
    const float acc = f.accurate(x);
    if (!same(acc, want)) {
      c.accurate_wrong.fetch_add(1);
      note(c, c.failures, o.list, std::string("accurate path: ") + describe(f.name, x, acc, want));
    }
  }
  if (c_name != nullptr && !same(c_name(x), got)) c.c_name_mismatch.fetch_add(1);
  if (std::strcmp(f.name, "sin") == 0 || std::strcmp(f.name, "cos") == 0) {
    float s, co;
    p2d::sincos(x, s, co);
    if (!same(std::strcmp(f.name, "sin") == 0 ? s : co, got)) c.sincos_mismatch.fetch_add(1);
  }
  if (glibc != nullptr) {
    const float g = glibc(x);
    if (!same(g, want)) {
      c.glibc_wrong.fetch_add(1, std::memory_order_relaxed);
      note(c, c.glibc_failures, o.list, std::string("glibc ") + describe(f.c_name, x, g, want));
    }
  }
}

void check_pair(float y, float x, Float2 c_name, Float2 glibc, const Options& o, Counts& c) {
  c.inputs.fetch_add(1, std::memory_order_relaxed);
  float want;
  if (reference_atan2(y, x, want) == Ref::Undecided) {
    c.undecided.fetch_add(1);
    note(c, c.failures, o.list,
         std::string("undecided: ") + describe2(y, x, p2d::atan2(y, x), want));
    return;
  }
  const float got = p2d::atan2(y, x);
  if (!same(got, want)) {
    c.wrong.fetch_add(1);
    note(c, c.failures, o.list, describe2(y, x, got, want));
  }
  const Fast fast = p2d::float_math_detail::atan2_fast(y, x);
  if (!fast.certain) {
    c.fast_uncertain.fetch_add(1, std::memory_order_relaxed);
  } else if (!same(fast.value, want)) {
    c.fast_certain_wrong.fetch_add(1);
    note(c, c.failures, o.list, std::string("fast path: ") + describe2(y, x, fast.value, want));
  }
  // The accurate path on every uncertain input and on one in 64 others (it costs ten times more).
  if (!fast.certain || (std::bit_cast<u32>(y) ^ std::bit_cast<u32>(x) * 2654435761u) % 64 == 0) {
    const float acc = p2d::float_math_detail::atan2_accurate(y, x);
    if (!same(acc, want)) {
      c.accurate_wrong.fetch_add(1);
      note(c, c.failures, o.list, std::string("accurate path: ") + describe2(y, x, acc, want));
    }
  }
  if (c_name != nullptr && !same(c_name(y, x), got)) c.c_name_mismatch.fetch_add(1);
  if (glibc != nullptr) {
    const float g = glibc(y, x);
    if (!same(g, want)) {
      c.glibc_wrong.fetch_add(1, std::memory_order_relaxed);
      note(c, c.glibc_failures, o.list, std::string("glibc ") + describe2(y, x, g, want));
    }
  }
}

// 64-bit mixing for the random pairs (splitmix64).
u64 mix(u64 z) {
  z += 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

bool report(const char* name, const char* what, Counts& c, double seconds, bool glibc) {
  std::printf(
      "%-6s %s: %llu inputs, %llu not correctly rounded; fast path uncertain on %llu (accurate "
      "path taken), certain and wrong on %llu; accurate path wrong on %llu; reference undecided "
      "on %llu; sincos differing %llu; C name differing %llu",
      name, what, static_cast<unsigned long long>(c.inputs.load()),
      static_cast<unsigned long long>(c.wrong.load()),
      static_cast<unsigned long long>(c.fast_uncertain.load()),
      static_cast<unsigned long long>(c.fast_certain_wrong.load()),
      static_cast<unsigned long long>(c.accurate_wrong.load()),
      static_cast<unsigned long long>(c.undecided.load()),
      static_cast<unsigned long long>(c.sincos_mismatch.load()),
      static_cast<unsigned long long>(c.c_name_mismatch.load()));
  if (glibc) {
    std::printf("; glibc not correctly rounded on %llu",
                static_cast<unsigned long long>(c.glibc_wrong.load()));
  }
  std::printf(" (%.0f s)\n", seconds);
  for (const std::string& s : c.failures) std::printf("    %s\n", s.c_str());
  for (const std::string& s : c.glibc_failures) std::printf("    %s\n", s.c_str());
  std::fflush(stdout);
  return c.wrong == 0 && c.fast_certain_wrong == 0 && c.accurate_wrong == 0 && c.undecided == 0 &&
         c.sincos_mismatch == 0 && c.c_name_mismatch == 0;
}

bool wanted(const Options& o, const char* name) {
  return o.only.empty() || std::find(o.only.begin(), o.only.end(), name) != o.only.end();
}

// [SECTION] main

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--threads") {
      o.threads = static_cast<unsigned>(std::max(1L, std::strtol(value().c_str(), nullptr, 10)));
    } else if (a == "--only") {
      std::string list = value();
      for (std::size_t p = 0; p != std::string::npos;) {
        const std::size_t comma = list.find(',', p);
        o.only.push_back(list.substr(p, comma == std::string::npos ? comma : comma - p));
        p = comma == std::string::npos ? comma : comma + 1;
      }
    } else if (a == "--pairs") {
      o.pairs = std::strtoull(value().c_str(), nullptr, 10);
    } else if (a == "--glibc") {
      o.glibc = true;
    } else if (a == "--all-accurate") {
      o.all_accurate = true;
    } else if (a == "--list") {
      o.list = std::strtoull(value().c_str(), nullptr, 10);
    } else if (a == "--step") {
      o.step = std::max(1ull, std::strtoull(value().c_str(), nullptr, 10));
    } else {
      std::fprintf(stderr,
                   "usage: float_math_check [--threads N] [--only sin,cos,tan,asin,acos,atan,exp,"
                   "atan2] [--pairs N] [--glibc] [--list N] [--step N] [--all-accurate]\n");
      return 2;
    }
  }
  if (o.glibc && libm() == nullptr) {
    std::fprintf(stderr, "cannot open libm.so.6: %s\n", dlerror());
    return 2;
  }
  bool ok = true;
  using Clock = std::chrono::steady_clock;
  for (const Function& f : kFunctions) {
    if (!wanted(o, f.name)) continue;
    Counts c;
    const auto c_name = reinterpret_cast<Float1>(program_symbol(f.c_name));
    const auto glibc = o.glibc ? reinterpret_cast<Float1>(dlsym(libm(), f.c_name)) : nullptr;
    const auto t0 = Clock::now();
    parallel_for((u64{1} << 32) / o.step, o.threads, [&](u64 i) {
      check_one(f, std::bit_cast<float>(static_cast<u32>(i * o.step)), c_name, glibc, o, c);
    });
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    ok = report(f.name, "every float", c, s, o.glibc) && ok;
  }
  if (wanted(o, "atan2")) {
    const auto c_name = reinterpret_cast<Float2>(program_symbol("atan2f"));
    const auto glibc = o.glibc ? reinterpret_cast<Float2>(dlsym(libm(), "atan2f")) : nullptr;
    // Whole lines: every y against a few x, and every x against a few y.
    // x = 1 is atan's line, checked above.
    const std::pair<float, bool> lines[] = {{-1.0f, true}, {3.0f, true},        {1e-30f, true},
                                            {1.0f, false}, {-0x1.8p-3f, false}, {1e-30f, false}};
    for (const auto& [fixed, fixed_is_x] : lines) {
      {
        Counts c;
        const auto t0 = Clock::now();
        parallel_for((u64{1} << 32) / o.step, o.threads, [&](u64 i) {
          const float v = std::bit_cast<float>(static_cast<u32>(i * o.step));
          if (fixed_is_x) {
            check_pair(v, fixed, c_name, glibc, o, c);
          } else {
            check_pair(fixed, v, c_name, glibc, o, c);
          }
        });
        char what[64];
        std::snprintf(what, sizeof what, "%s = %a, every %s", fixed_is_x ? "x" : "y",
                      static_cast<double>(fixed), fixed_is_x ? "y" : "x");
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        ok = report("atan2", what, c, s, o.glibc) && ok;
      }
    }
    // Random pairs whose exponents differ by at most 40 (the others give 0, +-pi/2 or +-pi at
    // once), any signs.
    Counts c;
    const auto t0 = Clock::now();
    parallel_for(o.pairs, o.threads, [&](u64 i) {
      const u64 r = mix(i);
      const u32 y = static_cast<u32>(r);
      const int ey = static_cast<int>((y >> 23) & 0xFF);
      const int ex = std::clamp(ey + static_cast<int>((r >> 32) % 81) - 40, 0, 254);
      const u32 x = (static_cast<u32>(mix(r)) & 0x807FFFFFu) | (static_cast<u32>(ex) << 23);
      check_pair(std::bit_cast<float>(y), std::bit_cast<float>(x), c_name, glibc, o, c);
    });
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    ok = report("atan2", "random pairs", c, s, o.glibc) && ok;
  }
  std::printf("%s\n", ok ? "every input checked is correctly rounded" : "FAILURES");
  return ok ? 0 : 1;
}
