// The orbit loop into two in-memory pel sinks against the bare map, in one run.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "bench/bench_util.h"
#include "engine/orbit.h"

namespace {

struct Control {
    std::atomic<double> k{0.85};
};

// A start in the chaotic layer around the hyperbolic point, so pels spread.
constexpr OrbitPoint START{0.05, 3.0};

void BM_BareStep(benchmark::State& state) {
    Control control;
    OrbitPoint p = START;
    for (auto _ : state) {
        p = stepStandardMap(p, control.k.load(std::memory_order_relaxed));
        benchmark::DoNotOptimize(p);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareStep);

void BM_TraceIntoSinks(benchmark::State& state) {
    Control control;
    const PlotFrame frame = benchDefaultFrame();
    PelSink window, bitmap;
    OrbitPoint p = START;
    constexpr int64_t BATCH = 1 << 16;
    for (auto _ : state) {
        int64_t left = BATCH;
        p = traceOrbit(p, control, frame, window, bitmap, [&] { return left-- == 0; });
    }
    benchmark::DoNotOptimize(window.pels.data());
    benchmark::DoNotOptimize(bitmap.pels.data());
    state.SetItemsProcessed(state.iterations() * BATCH);
}
BENCHMARK(BM_TraceIntoSinks);

}  // namespace

int main(int argc, char** argv) {
    ThroughputReporter& reporter = runBenchmarks(argc, argv);
    reporter.printRatio("BM_TraceIntoSinks", "BM_BareStep");
    return 0;
}
