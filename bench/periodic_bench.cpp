// The periodic-orbit finder at the golden curve's breakup, K = 0.9716354:
// both symmetric orbits of the approximants F(n)/F(n+1), from K = 0 by
// continuation, with their residues, and 6181/10000 for the longest period
// the finder takes; and the sweeps of a manifold drawing.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "engine/manifolds.h"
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

// Sweeps of the manifolds of the hyperbolic fixed point at K = 1.5 on a
// 1000 x 1000 plot of the torus, by one worker and by two: the samples each
// sweep steps, counted as items.
void BM_ManifoldSweeps(benchmark::State& state) {
    const PeriodicOrbitSearch search = findPeriodicOrbits(1.5, 0, 1);
    ManifoldJob job;
    job.k = 1.5;
    job.frame.clientWidth = job.frame.clientHeight = 1000;
    job.frame.jMax = job.frame.thetaMax = TWO_PI;
    job.frame.jScale = job.frame.thetaScale = 1000 / TWO_PI;
    job.plotJ = PlotJ::Wrapped;
    job.orbit = *hyperbolicOrbit(search);
    const std::atomic<bool> never{false};
    ManifoldSweep added;
    int64_t sweeps = 0;
    for (auto _ : state) {
        ManifoldTracer tracer(job);
        for (int n = 0; n < 100; ++n) tracer.sweep(static_cast<int>(state.range(0)), never, &added);
        sweeps += 100;
    }
    state.SetItemsProcessed(sweeps * 4 * MANIFOLD_SAMPLES);
}
BENCHMARK(BM_ManifoldSweeps)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
