// A portrait of 16 x 16 seeds x 200,000 iterates at K = 0.97 over the full
// view, drawn in the background onto a real shown 1920 x 1080 window and its
// bitmap while the GUI thread pumps messages, and by drawPortrait alone onto
// two off-screen bitmaps, against the bare single-orbit loop and against the
// bare loop with the portrait's interleaving and threads that draws nothing,
// in one run; and the time stopPortrait takes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

#include "bench/bench_util.h"
#include "bench/bench_window.h"
#include "engine/orbit.h"
#include "engine/portrait.h"
#include "engine/vector_state.h"
#include "platform/doscalls.h"
#include "platform/pmgpi.h"
#include "plot/bitmap.h"
#include "plot/repaint.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr LONG WIDTH = 1920;
constexpr LONG HEIGHT = 1080;
constexpr int SIDE = 16;
constexpr uint64_t ITERATES = 200'000;
constexpr double K = 0.97;
constexpr LONG PALETTE[] = {CLR_BLUE,      CLR_RED,      CLR_PINK,     CLR_GREEN,   CLR_CYAN,
                            CLR_YELLOW,    CLR_DARKGRAY, CLR_DARKBLUE, CLR_DARKRED, CLR_DARKPINK,
                            CLR_DARKGREEN, CLR_DARKCYAN, CLR_BROWN};

HWND client = NULLHANDLE;
BackingBitmap backing;
PlotFrame plotFrame;

// The bare loops' throughputs and the processor time the interleaved one
// takes per iterate (all threads together), for the portraits' ratios.
double bareSingleRate = 0.0;
double bareInterleavedRate = 0.0;
double bareInterleavedCpu = 0.0;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The processor time of the whole process, every thread together.
double processSeconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

PortraitJob portraitJob(uint64_t iterates) {
    const PortraitSettings settings{SIDE, SIDE, iterates, true};
    return PortraitJob{K, plotFrame, portraitSeeds(settings, ViewRanges{}, PALETTE)};
}

// Sets a portrait benchmark's ratios from its throughput and processor time.
void setRatios(benchmark::State& state, double rate, double cpuPerIterate) {
    state.counters["x_bare_single"] = bareSingleRate > 0 ? rate / bareSingleRate : 0.0;
    state.counters["of_bare_interleaved"] = bareInterleavedRate > 0 ? rate / bareInterleavedRate : 0.0;
    // The same against processor time rather than wall time, which other
    // programs on the machine disturb less.
    state.counters["cpu_of_bare_interleaved"] = cpuPerIterate > 0 ? bareInterleavedCpu / cpuPerIterate : 0.0;
}

void BM_BareSingleOrbit(benchmark::State& state) {
    cleanVectorState();
    std::atomic<double> k{K};
    OrbitPoint p{0.05, 3.0};
    const Clock::time_point begin = Clock::now();
    for (auto _ : state) {
        p = stepStandardMap(p, k.load(std::memory_order_relaxed));
        benchmark::DoNotOptimize(p);
    }
    bareSingleRate = static_cast<double>(state.iterations()) / seconds(Clock::now() - begin);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareSingleOrbit);

// The portrait's work without its drawing: the same seeds on as many threads,
// each taking them in groups of as many orbits as a worker steps in turn.
// Every seed has the same iterates, so a group ends together.
struct BareJob {
    const std::vector<OrbitRun>* runs;
    std::atomic<size_t> next{0};
    std::atomic<double> sum{0.0};
};

// As the portrait's workers step: all orbits in turn, in rounds as long as
// the shortest orbit left allows, so that the inner loop has a fixed count.
template <int N>
void stepRounds(double (&j)[N], double (&theta)[N], uint64_t rounds) {
    for (uint64_t r = 0; r < rounds; ++r) {
        for (int i = 0; i < N; ++i) {
            const OrbitPoint next = stepStandardMap({j[i], theta[i]}, K);
            j[i] = next.j;
            theta[i] = next.theta;
        }
    }
}

void bareWorker(void* argument) {
    BareJob& job = *static_cast<BareJob*>(argument);
    cleanVectorState();
    constexpr int N = PORTRAIT_ORBITS_PER_WORKER;
    double j[N], theta[N], sum = 0.0;
    uint64_t left[N];
    for (;;) {
        // A last group of fewer seeds is stepped one orbit at a time.
        const size_t first = job.next.fetch_add(N, std::memory_order_relaxed);
        if (first >= job.runs->size()) break;
        const size_t count = std::min<size_t>(N, job.runs->size() - first);
        for (size_t i = 0; i < count; ++i) {
            const OrbitRun& r = (*job.runs)[first + i];
            OrbitPoint p = r.start;
            if (count < N) {
                for (uint64_t n = 0; n < r.iterates; ++n) p = stepStandardMap(p, K);
                sum += p.j;
                continue;
            }
            j[i] = p.j;
            theta[i] = p.theta;
            left[i] = r.iterates;
        }
        if (count < N) continue;
        stepRounds(j, theta, *std::min_element(left, left + N));
        for (int i = 0; i < N; ++i) sum += j[i] + theta[i];
    }
    job.sum.fetch_add(sum);
}

void BM_BareInterleaved(benchmark::State& state) {
    const PortraitJob portrait = portraitJob(ITERATES);
    const int threads = portraitWorkerCount();
    const Clock::time_point begin = Clock::now();
    const double cpuBegin = processSeconds();
    for (auto _ : state) {
        BareJob job{&portrait.runs};
        // The calling thread is one of them, as in drawPortrait.
        std::vector<TID> tids(threads - 1);
        for (TID& tid : tids) DosCreateThread(&tid, bareWorker, &job, CREATE_READY, 65536);
        bareWorker(&job);
        for (TID& tid : tids) DosWaitThread(&tid, DCWW_WAIT);
        benchmark::DoNotOptimize(job.sum.load());
    }
    const int64_t iterates = state.iterations() * int64_t{SIDE * SIDE} * int64_t{ITERATES};
    bareInterleavedRate = static_cast<double>(iterates) / seconds(Clock::now() - begin);
    bareInterleavedCpu = (processSeconds() - cpuBegin) / static_cast<double>(iterates);
    state.SetItemsProcessed(iterates);
    state.counters["threads"] = threads;
}
BENCHMARK(BM_BareInterleaved)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Waits in the GUI thread's message loop for the portrait's end message.
void runUntilPortraitDone(PortraitControl& control) {
    const HAB hab = WinQueryAnchorBlock(client);
    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) {
        const bool done = qmsg.msg == WM_PORTRAITDONE;
        WinDispatchMsg(hab, &qmsg);
        if (done && finishPortrait(control)) return;
    }
}

// In the background onto the shown window and its bitmap, the GUI thread
// pumping messages (and so pushing the window's new pels to the screen).
void BM_PortraitOnWindow(benchmark::State& state) {
    PortraitControl control;
    control.clientWindow = client;
    control.backingBitmap = &backing;
    uint64_t iterates = 0;
    Clock::duration drawing{};
    double cpu = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        GpiErase(backing.hps);
        PortraitJob job = portraitJob(ITERATES);
        state.ResumeTiming();
        const Clock::time_point begin = Clock::now();
        const double cpuBegin = processSeconds();
        startPortrait(control, std::move(job));
        runUntilPortraitDone(control);
        drawing += Clock::now() - begin;
        cpu += processSeconds() - cpuBegin;
        iterates += control.progress.iterates.load();
    }
    state.SetItemsProcessed(static_cast<int64_t>(iterates));
    setRatios(state, static_cast<double>(iterates) / seconds(drawing), cpu / static_cast<double>(iterates));
}
BENCHMARK(BM_PortraitOnWindow)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The engine alone: drawPortrait onto two off-screen bitmaps of the window's
// size, with nothing else to do on the machine.
void BM_PortraitOffScreen(benchmark::State& state) {
    BackingBitmap other;
    recreateBackingBitmap(other, client, SIZEL{WIDTH, HEIGHT});
    uint64_t iterates = 0;
    Clock::duration drawing{};
    double cpu = 0.0;
    for (auto _ : state) {
        const PortraitJob job = portraitJob(ITERATES);
        PortraitProgress progress;
        const Clock::time_point begin = Clock::now();
        const double cpuBegin = processSeconds();
        drawPortrait(job, backing.hps, other.hps, portraitWorkerCount(), progress);
        drawing += Clock::now() - begin;
        cpu += processSeconds() - cpuBegin;
        iterates += progress.iterates.load();
    }
    state.SetItemsProcessed(static_cast<int64_t>(iterates));
    setRatios(state, static_cast<double>(iterates) / seconds(drawing), cpu / static_cast<double>(iterates));
    destroyBackingBitmap(other);
}
BENCHMARK(BM_PortraitOffScreen)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

// From setting stop until every worker and the background thread have ended,
// with the portrait in full swing.
void BM_StopPortrait(benchmark::State& state) {
    PortraitControl control;
    control.clientWindow = client;
    control.backingBitmap = &backing;
    double longest = 0.0;
    for (auto _ : state) {
        startPortrait(control, portraitJob(1'000'000'000));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const Clock::time_point begin = Clock::now();
        stopPortrait(control);
        const double took = seconds(Clock::now() - begin);
        state.SetIterationTime(took);
        longest = std::max(longest, took);
    }
    state.counters["longest_us"] = longest * 1e6;
}
BENCHMARK(BM_StopPortrait)->UseManualTime()->Iterations(50)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    BenchWindow window = openBenchWindow(WIDTH, HEIGHT);
    client = window.client;
    recreateBackingBitmap(backing, client, SIZEL{WIDTH, HEIGHT});
    layoutSurface(backing.hps, SIZEL{WIDTH, HEIGHT}, ViewRanges{}, plotFrame);

    ThroughputReporter& reporter = runBenchmarks(argc, argv);
    reporter.printRatio("BM_PortraitOnWindow/min_time:3.000/real_time", "BM_BareSingleOrbit");
    reporter.printRatio("BM_PortraitOnWindow/min_time:3.000/real_time", "BM_BareInterleaved/min_time:2.000/real_time");
    reporter.printRatio("BM_PortraitOffScreen/min_time:3.000/real_time", "BM_BareInterleaved/min_time:2.000/real_time");

    destroyBackingBitmap(backing);
    closeBenchWindow(window);
    return 0;
}
