// What the benchmark programs' files share: the counting allocator's total (physics_bench.cpp
// defines the malloc family that counts) and its report per unit of work.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

namespace p2d::bench {

// Heap allocations of the process so far (-1 per unit where the allocator cannot count them).
std::uint64_t allocations();
// Reports `allocs`: the allocations made while `state`'s loop ran, per `units` of work in one
// iteration.
void report_allocations(benchmark::State& state, std::uint64_t before, std::uint64_t after,
                        double units = 1);
// The benchmarks of game_bench.cpp.
void register_game_benchmarks();

}  // namespace p2d::bench
