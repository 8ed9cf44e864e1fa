// The float maths of every build (platform/core/float_math.h) against glibc's functions, which
// this program reaches in libm.so.6 with dlsym (its own sinf and the others are ours, as in every
// program of the project). Each pair is meant to be read as a ratio from one run:
//   FloatMath/Ours/F/R  vs  FloatMath/Glibc/F/R   time per call of F over 1,024 inputs of range R:
//     angle  uniform in [-4, 4] (a body's angle, a shape's corner; for asin and acos [-1, 1],
//            for exp [-10, 10])
//     spin   uniform in [-2,000, 2,000] (a body spinning for minutes: the reduction works harder)
// See docs/benchmarks.md.
#include "platform/core/float_math.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <vector>

namespace {

using Float1 = float (*)(float);
using Float2 = float (*)(float, float);

void* libm() {
  static void* handle = dlopen("libm.so.6", RTLD_NOW | RTLD_LOCAL);
  return handle;
}

// 1,024 inputs from a fixed linear congruential sequence, uniform in [-half, half].
std::vector<float> inputs(float half) {
  std::vector<float> v(1024);
  std::uint32_t s = 12345;
  for (float& x : v) {
    s = s * 1664525u + 1013904223u;
    x = (static_cast<float>(s >> 8) / 16777216.0f * 2 - 1) * half;
  }
  return v;
}

float range_of(const char* name, int range) {
  if (range == 1) return 2000;
  if (std::strcmp(name, "asinf") == 0 || std::strcmp(name, "acosf") == 0) return 1;
  if (std::strcmp(name, "expf") == 0) return 10;
  return 4;
}

void run1(benchmark::State& state, Float1 f, const char* name) {
  if (f == nullptr) {
    state.SkipWithError("libm.so.6 has no such function");
    return;
  }
  const std::vector<float> xs = inputs(range_of(name, static_cast<int>(state.range(0))));
  for (auto _ : state) {
    for (float x : xs) benchmark::DoNotOptimize(f(x));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(xs.size()));
}

void run2(benchmark::State& state, Float2 f) {
  if (f == nullptr) {
    state.SkipWithError("libm.so.6 has no atan2f");
    return;
  }
  const std::vector<float> ys = inputs(4), xs = inputs(3);
  for (auto _ : state) {
    for (std::size_t i = 0; i < xs.size(); ++i) {
      benchmark::DoNotOptimize(f(ys[i], xs[(i * 7) % xs.size()]));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(xs.size()));
}

float ours_sincos(float x) {
  float s, c;
  p2d::sincos(x, s, c);
  return s + c;
}

float glibc_sincos(float x) {
  using SinCos = void (*)(float, float*, float*);
  static const auto f = reinterpret_cast<SinCos>(dlsym(libm(), "sincosf"));
  float s, c;
  f(x, &s, &c);
  return s + c;
}

Float1 glibc1(const char* name) { return reinterpret_cast<Float1>(dlsym(libm(), name)); }

#define P2D_FLOAT_BENCH(fn, cname)                                                        \
  void BM_Ours_##fn(benchmark::State& s) {                                                \
    run1(                                                                                 \
        s, [](float x) { return p2d::fn(x); }, cname);                                    \
  }                                                                                       \
  void BM_Glibc_##fn(benchmark::State& s) { run1(s, glibc1(cname), cname); }              \
  BENCHMARK(BM_Ours_##fn)->Name("FloatMath/Ours/" #fn)->ArgName("range")->Arg(0)->Arg(1); \
  BENCHMARK(BM_Glibc_##fn)->Name("FloatMath/Glibc/" #fn)->ArgName("range")->Arg(0)->Arg(1);

P2D_FLOAT_BENCH(sin, "sinf")
P2D_FLOAT_BENCH(cos, "cosf")
P2D_FLOAT_BENCH(tan, "tanf")
P2D_FLOAT_BENCH(asin, "asinf")
P2D_FLOAT_BENCH(acos, "acosf")
P2D_FLOAT_BENCH(atan, "atanf")
P2D_FLOAT_BENCH(exp, "expf")

void BM_Ours_sincos(benchmark::State& s) { run1(s, ours_sincos, "sincosf"); }
void BM_Glibc_sincos(benchmark::State& s) { run1(s, glibc_sincos, "sincosf"); }
BENCHMARK(BM_Ours_sincos)->Name("FloatMath/Ours/sincos")->ArgName("range")->Arg(0)->Arg(1);
BENCHMARK(BM_Glibc_sincos)->Name("FloatMath/Glibc/sincos")->ArgName("range")->Arg(0)->Arg(1);

void BM_Ours_atan2(benchmark::State& s) {
  run2(s, [](float y, float x) { return p2d::atan2(y, x); });
}
void BM_Glibc_atan2(benchmark::State& s) {
  run2(s, reinterpret_cast<Float2>(dlsym(libm(), "atan2f")));
}
BENCHMARK(BM_Ours_atan2)->Name("FloatMath/Ours/atan2");
BENCHMARK(BM_Glibc_atan2)->Name("FloatMath/Glibc/atan2");

}  // namespace
