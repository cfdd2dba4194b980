// A portrait of 16 x 16 seeds x 200,000 iterates at K = 0.97 over the full
// view, drawn in the background onto a real shown 1920 x 1080 window and its
// bitmap while the GUI thread pumps messages, and by drawPortrait alone onto
// two off-screen bitmaps, against the bare single-orbit loop and against the
// bare loop with the portrait's interleaving and threads that draws nothing;
// and the time stopPortrait takes.
//
// The machine's speed drifts by a tenth or more over a run (other programs,
// the host of a virtual machine), so each portrait benchmark times the two
// bare loops too, in turn with every portrait it draws, and its ratios come
// from those alternated timings.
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

// Iterates, wall time and processor time of some runs of one loop.
struct Tally {
    double iterates = 0.0;
    double wall = 0.0;
    double cpu = 0.0;

    double rate() const { return wall > 0 ? iterates / wall : 0.0; }
    double cpuPerIterate() const { return iterates > 0 ? cpu / iterates : 0.0; }
};

// Runs f, which gives the iterates it did, and adds it to the tally.
template <class F>
void timeInto(Tally& tally, F&& f) {
    const Clock::time_point begin = Clock::now();
    const double cpuBegin = processSeconds();
    const uint64_t iterates = f();
    tally.wall += seconds(Clock::now() - begin);
    tally.cpu += processSeconds() - cpuBegin;
    tally.iterates += static_cast<double>(iterates);
}

// Steps of the bare single orbit timed at a time: some tenths of a second.
constexpr uint64_t SINGLE_STEPS = 10'000'000;

// The bare loop: one orbit, K read from an atomic as the tracer reads it.
uint64_t bareSingle(uint64_t steps) {
    cleanVectorState();
    std::atomic<double> k{K};
    OrbitPoint p{0.05, 3.0};
    for (uint64_t n = 0; n < steps; ++n) {
        p = stepStandardMap(p, k.load(std::memory_order_relaxed));
        benchmark::DoNotOptimize(p);
    }
    return steps;
}

void BM_BareSingleOrbit(benchmark::State& state) {
    Tally single;
    for (auto _ : state) timeInto(single, [] { return bareSingle(SINGLE_STEPS); });
    state.SetItemsProcessed(static_cast<int64_t>(single.iterates));
}
BENCHMARK(BM_BareSingleOrbit)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);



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

// The bare interleaved loop over the seeds of the portrait; its iterates.
uint64_t bareInterleaved(const PortraitJob& portrait) {
    BareJob job{&portrait.runs};
    // The calling thread is one of them, as in drawPortrait.
    std::vector<TID> tids(portraitWorkerCount() - 1);
    for (TID& tid : tids) DosCreateThread(&tid, bareWorker, &job, CREATE_READY, 65536);
    bareWorker(&job);
    for (TID& tid : tids) DosWaitThread(&tid, DCWW_WAIT);
    benchmark::DoNotOptimize(job.sum.load());
    uint64_t iterates = 0;
    for (const OrbitRun& run : portrait.runs) iterates += run.iterates;
    return iterates;
}

void BM_BareInterleaved(benchmark::State& state) {
    const PortraitJob portrait = portraitJob(ITERATES);
    Tally bare;
    for (auto _ : state) timeInto(bare, [&] { return bareInterleaved(portrait); });
    state.SetItemsProcessed(static_cast<int64_t>(bare.iterates));
    state.counters["threads"] = portraitWorkerCount();
}
BENCHMARK(BM_BareInterleaved)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);


// Draws a portrait with draw (which gives the iterates drawn) in every
// iteration, and the two bare loops with it, and sets the portrait's ratios to
// them: on wall time, and the processor time of the whole process per
// iterate, which other programs on the machine disturb less.
template <class Draw>
void timePortraitAgainstBare(benchmark::State& state, Draw&& draw) {
    const PortraitJob portrait = portraitJob(ITERATES);
    Tally single, interleaved, drawn;
    for (auto _ : state) {
        timeInto(single, [] { return bareSingle(SINGLE_STEPS); });
        timeInto(interleaved, [&] { return bareInterleaved(portrait); });
        const double before = drawn.wall;
        timeInto(drawn, draw);
        state.SetIterationTime(drawn.wall - before);
    }
    state.SetItemsProcessed(static_cast<int64_t>(drawn.iterates));
    state.counters["x_bare_single"] = drawn.rate() / single.rate();
    state.counters["of_bare_interleaved"] = drawn.rate() / interleaved.rate();
    state.counters["cpu_of_bare_interleaved"] = interleaved.cpuPerIterate() / drawn.cpuPerIterate();
    state.counters["bare_single_M/s"] = single.rate() * 1e-6;
    state.counters["bare_interleaved_M/s"] = interleaved.rate() * 1e-6;
}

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
    timePortraitAgainstBare(state, [&] {
        startPortrait(control, portraitJob(ITERATES));
        runUntilPortraitDone(control);
        return control.progress.iterates.load();
    });
}
BENCHMARK(BM_PortraitOnWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

// The engine alone: drawPortrait onto two off-screen bitmaps of the window's
// size, with nothing else to do on the machine.
void BM_PortraitOffScreen(benchmark::State& state) {
    BackingBitmap other;
    recreateBackingBitmap(other, client, SIZEL{WIDTH, HEIGHT});
    const PortraitJob job = portraitJob(ITERATES);
    timePortraitAgainstBare(state, [&] {
        PortraitProgress progress;
        drawPortrait(job, backing.hps, other.hps, portraitWorkerCount(), progress);
        return progress.iterates.load();
    });
    destroyBackingBitmap(other);
}
BENCHMARK(BM_PortraitOffScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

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

    runBenchmarks(argc, argv);

    destroyBackingBitmap(backing);
    closeBenchWindow(window);
    return 0;
}
