// p2d's float text against the standard library's (docs/benchmarks.md, docs/float-text.md):
//   FloatText/Write/KIND/Ours vs .../Std   float_to_chars against std::to_chars
//   FloatText/Read/KIND/Ours vs .../Std    float_from_chars against std::from_chars, over the
//                                          texts that writing gave
// KIND: Float and Double (random bits of every exponent), TraceFloat (what a trace holds:
// positions within +-50, colours in [0, 1]), Time (a double frame count / 60), FloatAsDouble
// (float texts read as doubles, as scene files are written). 4,096 numbers an iteration; the
// figures are per number. Both sides are checked once to give the same texts and values.
#include "platform/core/float_text.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Times the writing and reading of numbers as text, the project's functions beside the standard
// library's, over the same numbers. The generators fill vectors of kCount numbers from fixed seeds
// or a plain formula, and values() keeps them for the whole run. write and read take a vector by
// type and kind, compare both libraries' results ahead of the timed loop, then time the one that
// kOurs picks. main binds these templates to names and kinds. A mismatch ends the benchmark with
// an error in place of a figure.
constexpr int kCount = 4096;

// B must be as wide as T, since the memcpy takes sizeof(T) bytes from it. For float the cast keeps
// the low 32 bits of each draw.
template <class T, class B>
std::vector<T> random_bits(std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<T> v;
  while (v.size() < kCount) {
    const B bits = static_cast<B>(rng());
    T x;
    std::memcpy(&x, &bits, sizeof x);
    // Infinities and NaNs are dropped and drawn again, so the loop runs until kCount finite
    // numbers are in.
    if (std::isfinite(x)) v.push_back(x);
  }
  return v;
}

std::vector<float> trace_floats() {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<float> position(-50, 50), colour(0, 1);
  std::vector<float> v;
  // Of every four numbers three are positions and the last a colour: i = 0, 1, 2 draw from the
  // wide range, i = 3 from [0, 1).
  for (int i = 0; i < kCount; ++i) v.push_back(i % 4 == 3 ? colour(rng) : position(rng));
  return v;
}

std::vector<double> times() {
  std::vector<double> v;
  // Runs from 0 to 4095 / 60, about 68.25 seconds; most of these have no short decimal form.
  for (int i = 0; i < kCount; ++i) v.push_back(i * (1.0 / 60.0));
  return v;
}

// The unnamed pointer is never read: its type alone picks the overload, so templates can pass a
// null T*. A kind other than 0 gives the trace numbers.
const std::vector<float>& values(float*, int kind) {
  static const std::vector<float> random = random_bits<float, std::uint32_t>(1);
  static const std::vector<float> trace = trace_floats();
  return kind == 0 ? random : trace;
}

const std::vector<double>& values(double*, int kind) {
  static const std::vector<double> random = random_bits<double, std::uint64_t>(2);
  static const std::vector<double> time = times();
  return kind == 0 ? random : time;
}

template <class T>
std::vector<std::string> texts_of(const std::vector<T>& v) {
  std::vector<std::string> out;
  for (const T x : v) out.push_back(p2d::float_text(x));
  return out;
}

template <class T>
bool same_text(const std::vector<T>& v) {
  char a[64], b[64];
  for (const T x : v) {
    const auto ra = p2d::float_to_chars(a, a + sizeof a, x);
    const auto rb = std::to_chars(b, b + sizeof b, x);
    // to_chars writes no terminating zero, so each text is cut at its returned end pointer.
    if (std::string(a, ra.ptr) != std::string(b, rb.ptr)) return false;
  }
  return true;
}

template <class T, bool kOurs>
void write(benchmark::State& state, int kind) {
  const std::vector<T>& v = values(static_cast<T*>(nullptr), kind);
  // Comes before the timed loop, so its cost stays out of the figure.
  if (!same_text(v)) {
    state.SkipWithError("the texts differ from std::to_chars");
    return;
  }
  char buf[64];
  for (auto _ : state) {
    for (const T x : v) {
      char* end;
      if constexpr (kOurs) {
        end = p2d::float_to_chars(buf, buf + sizeof buf, x).ptr;
      } else {
        end = std::to_chars(buf, buf + sizeof buf, x).ptr;
      }
      benchmark::DoNotOptimize(end);
      // Makes the compiler treat buf as read, so the stored characters can't be optimised away.
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

// Reads the texts of the values of type From as numbers of type To.
template <class From, class To, bool kOurs>
void read(benchmark::State& state, int kind) {
  // Both readers get the texts our writer made, so their inputs are identical.
  const std::vector<std::string> texts = texts_of(values(static_cast<From*>(nullptr), kind));
  for (const std::string& t : texts) {
    // std::from_chars leaves its target alone on failure, so both start from a known zero.
    To a = 0, b = 0;
    p2d::float_from_chars(t.data(), t.data() + t.size(), a);
    std::from_chars(t.data(), t.data() + t.size(), b);
    // Compares bits rather than values, so 0 and -0 count as different.
    if (std::memcmp(&a, &b, sizeof a) != 0) {
      state.SkipWithError("the values differ from std::from_chars");
      return;
    }
  }
  for (auto _ : state) {
    for (const std::string& t : texts) {
      To x;
      if constexpr (kOurs) {
        p2d::float_from_chars(t.data(), t.data() + t.size(), x);
      } else {
        std::from_chars(t.data(), t.data() + t.size(), x);
      }
      benchmark::DoNotOptimize(x);
    }
  }
  // Counts numbers, not passes over the vector, which makes the reported rate one per number.
  state.SetItemsProcessed(state.iterations() * kCount);
}

}  // namespace

int main(int argc, char** argv) {
  using benchmark::RegisterBenchmark;
  // The last argument is the kind handed to values(): 0 for random bits, 1 for trace floats or,
  // with double, times.
  RegisterBenchmark("FloatText/Write/Float/Ours", write<float, true>, 0);
  RegisterBenchmark("FloatText/Write/Float/Std", write<float, false>, 0);
  RegisterBenchmark("FloatText/Write/TraceFloat/Ours", write<float, true>, 1);
  RegisterBenchmark("FloatText/Write/TraceFloat/Std", write<float, false>, 1);
  RegisterBenchmark("FloatText/Write/Double/Ours", write<double, true>, 0);
  RegisterBenchmark("FloatText/Write/Double/Std", write<double, false>, 0);
  RegisterBenchmark("FloatText/Write/Time/Ours", write<double, true>, 1);
  RegisterBenchmark("FloatText/Write/Time/Std", write<double, false>, 1);
  RegisterBenchmark("FloatText/Read/Float/Ours", read<float, float, true>, 0);
  RegisterBenchmark("FloatText/Read/Float/Std", read<float, float, false>, 0);
  RegisterBenchmark("FloatText/Read/TraceFloat/Ours", read<float, float, true>, 1);
  RegisterBenchmark("FloatText/Read/TraceFloat/Std", read<float, float, false>, 1);
  // Float texts parsed as double: "0.1" must give the double nearest 0.1, not the float 0.1
  // widened.
  RegisterBenchmark("FloatText/Read/FloatAsDouble/Ours", read<float, double, true>, 1);
  RegisterBenchmark("FloatText/Read/FloatAsDouble/Std", read<float, double, false>, 1);
  RegisterBenchmark("FloatText/Read/Double/Ours", read<double, double, true>, 0);
  RegisterBenchmark("FloatText/Read/Double/Std", read<double, double, false>, 0);
  RegisterBenchmark("FloatText/Read/Time/Ours", read<double, double, true>, 1);
  RegisterBenchmark("FloatText/Read/Time/Std", read<double, double, false>, 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
