// The chaos map's speed, in one run: start-iterates per second of the
// 1920 x 1080 map of one start per pel (1,000 iterates each, K = 0.971635, the
// full square) on every core, in vector lanes and with the scalar step,
// against the bare single-orbit loop with the C library's sine. The map's
// rate is measured on 24 of its rows spread over its height, which hold
// islands, curves and sea in the map's own proportions, and the time of the
// whole map follows from it.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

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

// Processor time of the whole process, every thread's, in seconds.
double processSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// Start-iterates per second of processor time of the lanes' map: on a machine
// that others share, the rate its cores would give it alone.
double lanesPerProcessorSecond = 0.0;

template <ChaosKernel Kernel>
void BM_ChaosMapRows(benchmark::State& state) {
    const double processorBefore = processSeconds();
    const ChaosMapJob job{K, ViewRanges{0.0, 0.0, TWO_PI, TWO_PI}, ChaosMapParams{WIDTH, HEIGHT, ITERATES}};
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
    const double items = double(state.iterations()) * WIDTH * ROWS_MEASURED * double(ITERATES);
    state.SetItemsProcessed(static_cast<int64_t>(items));
    const double processor = processSeconds() - processorBefore;
    state.counters["cores_had"] = benchmark::Counter(processor, benchmark::Counter::kIsRate);
    if (Kernel == ChaosKernel::Lanes && processor > 0.0) lanesPerProcessorSecond = items / processor;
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
    reporter.printRatio("BM_ChaosMapLanes/real_time", "BM_BareLoopLibrarySine");
    reporter.printRatio("BM_ChaosMapScalar/real_time", "BM_BareLoopLibrarySine");
    const auto it = reporter.itemsPerSecond.find("BM_ChaosMapLanes/real_time");
    if (it != reporter.itemsPerSecond.end() && it->second > 0)
        std::printf("the whole %d x %d map of %llu iterates a start: %.1f s on %d workers\n", WIDTH, HEIGHT,
                    static_cast<unsigned long long>(ITERATES), double(WIDTH) * HEIGHT * ITERATES / it->second,
                    workerCount());
    if (lanesPerProcessorSecond > 0.0) {
        std::printf("lanes: %.1f M start-iterates per second of processor time; with %d idle cores the whole map "
                    "would take %.1f s, %.1f times the bare loop\n",
                    lanesPerProcessorSecond / 1e6, workerCount(),
                    double(WIDTH) * HEIGHT * ITERATES / (lanesPerProcessorSecond * workerCount()),
                    lanesPerProcessorSecond * workerCount() /
                        reporter.itemsPerSecond.at("BM_BareLoopLibrarySine"));
    }
    return 0;
}
