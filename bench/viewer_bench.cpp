// The viewer's tracer on its real window (shown, 1920 x 1080, the GUI thread
// pumping events meanwhile) against the bare map, with the map's own sine and
// with the C library's, in one run; the time that
// stopTracer takes; and the time from a button-1 press to the first orbit pel
// on the window surface.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "bench/bench_util.h"
#include "bench/bench_viewer_window.h"
#include "engine/orbit.h"
#include "engine/vector_state.h"
#include "platform/testing.h"
#include "resources/ids.h"
#include "ui/viewer.h"

namespace {

using Clock = std::chrono::steady_clock;

HWND client = NULLHANDLE;
constexpr OrbitPoint START{0.05, 3.0};

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

template <OrbitPoint (*Step)(OrbitPoint, double)>
void BM_BareStep(benchmark::State& state) {
    cleanVectorState();
    OrbitPoint p = START;
    const double k = viewer.tracer.k.load();
    for (auto _ : state) {
        p = Step(p, k);
        benchmark::DoNotOptimize(p);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareStep<stepStandardMap>)->Name("BM_BareStep");
// The loop as it ran before the map had its own sine: the speed to keep.
BENCHMARK(BM_BareStep<stepStandardMapSystemSine>)->Name("BM_BareStepSystemSine");

// Runs the GUI thread's message loop for a while, as the program does.
void runMessageLoopFor(std::chrono::milliseconds time) {
    std::thread timer([time] {
        std::this_thread::sleep_for(time);
        WinPostMsg(NULLHANDLE, WM_QUIT, MPVOID, MPVOID);
    });
    QMSG qmsg;
    while (WinGetMsg(WinQueryAnchorBlock(client), &qmsg, NULLHANDLE, 0, 0)) WinDispatchMsg(WinQueryAnchorBlock(client), &qmsg);
    timer.join();
}

// Runs the tracer for a fixed time while the GUI thread repaints and the
// status line follows the run, then counts the iterates it made by replaying
// the orbit to the point it stopped at. With Wrap J or without.
template <PlotJ Plot>
void BM_TracerOnWindow(benchmark::State& state) {
    int64_t iterates = 0;
    viewer.plotJ = Plot;
    for (auto _ : state) {
        WinSendMsg(client, WM_COMMAND, MPFROMSHORT(IDM_CLEAR), MPVOID);
        viewer.orbitPoint = START;
        const Clock::time_point begin = Clock::now();
        // As a click starts it, so that the status line shows the run's
        // progress from the window timer while the tracer runs.
        startOrbit(false);
        runMessageLoopFor(std::chrono::milliseconds(300));
        stopOrbit();
        state.SetIterationTime(seconds(Clock::now() - begin));

        cleanVectorState();
        OrbitPoint p = START;
        const OrbitPoint reached = viewer.orbitPoint;
        const double k = viewer.tracer.k.load();
        while (!(p.j == reached.j && p.theta == reached.theta)) {
            p = stepStandardMap(p, k);
            ++iterates;
        }
    }
    state.SetItemsProcessed(iterates);
    viewer.plotJ = PlotJ::AsIs;
}
BENCHMARK(BM_TracerOnWindow<PlotJ::AsIs>)
    ->Name("BM_TracerOnWindow")
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TracerOnWindow<PlotJ::Wrapped>)
    ->Name("BM_TracerOnWindowWrapped")
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

void BM_StopTracer(benchmark::State& state) {
    for (auto _ : state) {
        viewer.orbitPoint = START;
        startTracer(viewer.tracer);
        runMessageLoopFor(std::chrono::milliseconds(5));
        const Clock::time_point begin = Clock::now();
        stopTracer(viewer.tracer);
        state.SetIterationTime(seconds(Clock::now() - begin));
    }
}
BENCHMARK(BM_StopTracer)->UseManualTime()->Iterations(50)->Unit(benchmark::kMicrosecond);

// A blank pel inside the plot, pressed with button 1 until its orbit's first
// pel shows on the window surface.
void BM_PressToFirstPel(benchmark::State& state) {
    const LONG x = TestQueryWindowSurfaceSize(client).cx / 3;
    const LONG y = TestQueryWindowSurfaceSize(client).cy / 2;
    for (auto _ : state) {
        WinSendMsg(client, WM_COMMAND, MPFROMSHORT(IDM_CLEAR), MPVOID);
        TestPumpEvents();
        const Clock::time_point begin = Clock::now();
        TestMouse(client, TEST_PRESS, 1, x, y);
        while (TestQueryWindowPel(client, x, y) == 0xffffff) {
        }
        state.SetIterationTime(seconds(Clock::now() - begin));
        TestMouse(client, TEST_RELEASE, 1, x, y);
        stopTracer(viewer.tracer);
    }
}
BENCHMARK(BM_PressToFirstPel)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    ViewerWindow window = openViewerWindow(1920, 1080);
    if (!window.frame) return 1;
    client = window.client;

    ThroughputReporter& reporter = runBenchmarks(argc, argv);
    reporter.printRatio("BM_TracerOnWindow/iterations:5/manual_time", "BM_BareStep");
    reporter.printRatio("BM_TracerOnWindow/iterations:5/manual_time", "BM_BareStepSystemSine");
    reporter.printRatio("BM_TracerOnWindowWrapped/iterations:5/manual_time", "BM_BareStep");

    closeViewerWindow(window);
    return 0;
}
