// The cost of one repaint (the bitmap copied onto the client, the axes drawn
// on top) and of one relayout (a new blank bitmap and a new frame) for a
// full-HD client of a real window on the offscreen platform.
#include <benchmark/benchmark.h>

#include "bench/bench_util.h"
#include "bench/bench_window.h"
#include "platform/pmgpi.h"
#include "platform/pmwin.h"
#include "platform/testing.h"
#include "plot/frame.h"
#include "plot/repaint.h"

namespace {

constexpr LONG WIDTH = 1920;
constexpr LONG HEIGHT = 1080;

HWND client = NULLHANDLE;
BackingBitmap backing;
const SIZEL clientSize{WIDTH, HEIGHT};
ViewRanges ranges;
PlotFrame frame;

void BM_Repaint(benchmark::State& state) {
    relayout(backing, client, clientSize, ranges, frame);
    for (auto _ : state) {
        HPS ps = WinGetPS(client);
        paintPlot(ps, backing, clientSize, frame, false, POINTL{0, 0}, POINTL{0, 0});
        WinReleasePS(ps);
    }
}
BENCHMARK(BM_Repaint)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_Relayout(benchmark::State& state) {
    for (auto _ : state) relayout(backing, client, clientSize, ranges, frame);
}
BENCHMARK(BM_Relayout)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    BenchWindow window = openBenchWindow(WIDTH, HEIGHT);
    client = window.client;

    runBenchmarks(argc, argv);

    destroyBackingBitmap(backing);
    closeBenchWindow(window);
    return 0;
}
