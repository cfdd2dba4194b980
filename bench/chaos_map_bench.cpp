// The chaos map's speed, in one run: start-iterates per second of the
// 1920 x 1080 map of one start per pel (1,000 iterates each, K = 0.971635, the
// full square) on every core, in vector lanes and with the scalar step,
// against the bare single-orbit loop with the C library's sine. The map's
// rate is measured on 24 of its rows spread over its height, which hold
// islands, curves and sea in the map's own proportions, and the time of the
// whole map follows from it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "bench/bench_util.h"
#include "engine/chaos_lanes.h"
#include "engine/chaos_map.h"
#include "engine/orbit.h"

namespace {

constexpr double K = 0.971635;
constexpr int WIDTH = 1920, HEIGHT = 1080, ROWS_MEASURED = 24;
constexpr uint64_t ITERATES = 1000;

// One worker per core, as the viewer takes them.
int workerCount() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

void BM_BareLoopLibrarySine(benchmark::State& state) {
    OrbitPoint p{0.05, 3.0};
    for (auto _ : state) {
        p = stepStandardMapSystemSine(p, K);
        benchmark::DoNotOptimize(p);
    }
    state.SetItemsProcessed(state.iterations());
}

template <ChaosKernel Kernel>
void BM_ChaosMapRows(benchmark::State& state) {
    const ChaosMapJob job{K, ViewRanges{0.0, 0.0, TWO_PI, TWO_PI}, ChaosMapSpec{WIDTH, HEIGHT, ITERATES}};
    const int workers = workerCount();
    for (auto _ : state) {
        std::atomic<int> next{0};
        std::atomic<bool> stop{false};
        const auto work = [&] {
            std::vector<double> values(WIDTH);
            for (int i; (i = next.fetch_add(1)) < ROWS_MEASURED;)
                chaosRow(job, i * HEIGHT / ROWS_MEASURED + HEIGHT / (2 * ROWS_MEASURED), Kernel, stop, values.data());
        };
        std::vector<std::thread> threads;
        for (int t = 1; t < workers; ++t) threads.emplace_back(work);
        work();
        for (std::thread& t : threads) t.join();
    }
    state.SetItemsProcessed(state.iterations() * int64_t{WIDTH} * ROWS_MEASURED * int64_t{ITERATES});
    state.SetLabel(Kernel == ChaosKernel::Lanes ? chaosLanesTarget() : "scalar");
}

BENCHMARK(BM_BareLoopLibrarySine);
BENCHMARK(BM_ChaosMapRows<ChaosKernel::Lanes>)->Name("BM_ChaosMapLanes")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChaosMapRows<ChaosKernel::Scalar>)
    ->Name("BM_ChaosMapScalar")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    ThroughputReporter& reporter = runBenchmarks(argc, argv);
    reporter.printRatio("BM_ChaosMapLanes", "BM_BareLoopLibrarySine");
    reporter.printRatio("BM_ChaosMapScalar", "BM_BareLoopLibrarySine");
    const auto it = reporter.itemsPerSecond.find("BM_ChaosMapLanes");
    if (it != reporter.itemsPerSecond.end() && it->second > 0)
        std::printf("the whole %d x %d map of %llu iterates a start: %.1f s on %d workers\n", WIDTH, HEIGHT,
                    static_cast<unsigned long long>(ITERATES), double(WIDTH) * HEIGHT * ITERATES / it->second,
                    workerCount());
    return 0;
}
