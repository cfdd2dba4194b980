// The orbit loop into two in-memory pel sinks against the bare map, in one run.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "bench/bench_util.h"
#include "engine/orbit.h"

namespace {

constexpr int WIDTH = 1920;
constexpr int HEIGHT = 1080;
// Page units (0.01 mm) per pel at 96 dots per inch.
constexpr double PAGE_PER_PEL = 2540.0 / 96.0;

// A 32-bit image that takes page positions, as a window or bitmap surface does.
struct PelSink {
    std::vector<uint32_t> pels = std::vector<uint32_t>(size_t{WIDTH} * HEIGHT);
    uint32_t color = 0xff0000ff;

    void setPel(PagePoint p) {
        const int x = static_cast<int>(p.x / PAGE_PER_PEL);
        const int y = static_cast<int>(p.y / PAGE_PER_PEL);
        if (unsigned(x) < unsigned(WIDTH) && unsigned(y) < unsigned(HEIGHT))
            pels[size_t(HEIGHT - 1 - y) * WIDTH + size_t(x)] = color;
    }
};

// The default view on a 1920 x 1080 client with margins of a typical layout.
PlotFrame defaultFrame() {
    PlotFrame f;
    f.clientWidth = static_cast<int32_t>(WIDTH * PAGE_PER_PEL);
    f.clientHeight = static_cast<int32_t>(HEIGHT * PAGE_PER_PEL);
    f.jMax = TWO_PI;
    f.thetaMax = TWO_PI;
    f.leftMargin = 1100;
    f.bottomMargin = 900;
    f.jScale = (f.clientWidth - 2 * f.leftMargin) / TWO_PI;
    f.thetaScale = (f.clientHeight - 2 * f.bottomMargin) / TWO_PI;
    return f;
}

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
    const PlotFrame frame = defaultFrame();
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
