// Replaying a picture record into an off-screen 3840 x 2160 surface, as Save
// Picture does at another size, against the bare map, in one run.
#include <benchmark/benchmark.h>

#include <atomic>

#include "bench/bench_util.h"
#include "bench/bench_window.h"
#include "engine/orbit.h"
#include "engine/replay.h"
#include "engine/vector_state.h"
#include "platform/pmgpi.h"
#include "plot/repaint.h"

namespace {

constexpr LONG WIDTH = 3840;
constexpr LONG HEIGHT = 2160;
// A start in the chaotic layer around the hyperbolic point, so pels spread.
constexpr OrbitPoint START{0.05, 3.0};
constexpr uint64_t ITERATES = 1 << 22;

HWND client = NULLHANDLE;

void BM_BareStep(benchmark::State& state) {
    // Qt's start-up leaves the vector unit in a state that slows every
    // scalar double operation; the replay cleans it too.
    cleanVectorState();
    std::atomic<double> k{0.85};
    OrbitPoint p = START;
    for (auto _ : state) {
        p = stepStandardMap(p, k.load(std::memory_order_relaxed));
        benchmark::DoNotOptimize(p);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareStep);

void BM_ReplayOffScreen(benchmark::State& state) {
    BackingBitmap canvas;
    recreateBackingBitmap(canvas, client, SIZEL{WIDTH, HEIGHT});
    PlotFrame frame;
    layoutSurface(canvas.hps, SIZEL{WIDTH, HEIGHT}, ViewRanges{}, frame);
    PictureRecord record{0.85, ViewRanges{}, {OrbitRun{START, CLR_BLUE, ITERATES}}};
    for (auto _ : state) {
        replayPicture(record, frame, canvas.hps, NULLHANDLE, [](uint64_t, uint64_t) { return true; });
    }
    state.SetItemsProcessed(state.iterations() * ITERATES);
    destroyBackingBitmap(canvas);
}
BENCHMARK(BM_ReplayOffScreen)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    BenchWindow window = openBenchWindow(640, 480);
    client = window.client;
    ThroughputReporter& reporter = runBenchmarks(argc, argv);
    reporter.printRatio("BM_ReplayOffScreen", "BM_BareStep");
    closeBenchWindow(window);
    return 0;
}
