// The periodic-orbit finder at the golden curve's breakup, K = 0.9716354:
// both symmetric orbits of the approximants F(n)/F(n+1), from K = 0 by
// continuation, with their residues, and 6181/10000 for the longest period
// the finder takes.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "engine/periodic_orbits.h"

namespace {

void BM_FindPeriodicOrbits(benchmark::State& state) {
    const int64_t p = state.range(0);
    const int64_t q = state.range(1);
    for (auto _ : state) {
        PeriodicOrbitSearch search = findPeriodicOrbits(0.9716354, p, q);
        if (!search.found) state.SkipWithError(search.reason.c_str());
        benchmark::DoNotOptimize(search);
    }
}
BENCHMARK(BM_FindPeriodicOrbits)
    ->Args({8, 13})
    ->Args({144, 233})
    ->Args({233, 377})
    ->Args({610, 987})
    ->Args({1597, 2584})
    ->Args({4181, 6765})
    ->Args({6181, 10000})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
