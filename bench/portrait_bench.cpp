// The multi-orbit pictures in one run, each against the bare single-orbit
// loop with the C library's sine (the reference) and the bare vector loop on
// every core that draws nothing (the limit): a portrait of 16 x 16 seeds x
// 200,000 iterates at K = 0.97 over the full view, drawn in the background
// onto a real shown 1920 x 1080 window and its bitmap while the GUI thread
// pumps messages, and by drawPortrait alone onto two off-screen bitmaps; the
// replay of a 256-orbit record onto a 3840 x 2160 bitmap, by the workers in
// parallel and one run after another as it used to be drawn; and the time
// from a stop to the end of every worker.
//
// The machine's speed drifts by a tenth or more over a run (other programs,
// the host of a virtual machine), so each benchmark times the bare loops too,
// in turn with every picture it draws, and its ratios come from those
// alternated timings.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

#include "bench/bench_util.h"
#include "bench/bench_window.h"
#include "engine/lanes/step_block.h"
#include "engine/orbit.h"
#include "engine/portrait.h"
#include "engine/replay.h"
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

// The reference: one orbit stepped with the C library's sine, K read from an
// atomic as the tracer reads it.
uint64_t bareSingle(uint64_t steps) {
    cleanVectorState();
    std::atomic<double> k{K};
    OrbitPoint p{0.05, 3.0};
    for (uint64_t n = 0; n < steps; ++n) {
        p = stepStandardMapSystemSine(p, k.load(std::memory_order_relaxed));
        benchmark::DoNotOptimize(p);
    }
    return steps;
}

void BM_BareSingleOrbitLibmSine(benchmark::State& state) {
    Tally single;
    for (auto _ : state) timeInto(single, [] { return bareSingle(SINGLE_STEPS); });
    state.SetItemsProcessed(static_cast<int64_t>(single.iterates));
}
BENCHMARK(BM_BareSingleOrbitLibmSine)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The limit: the map's own sine in vector lanes, a worker's block of orbits on
// every core, with no drawing; as many iterates as the portrait's.
constexpr int VECTOR_ROUNDS = 200'000;
uint64_t bareVector() {
    const unsigned threads = static_cast<unsigned>(portraitWorkerCount());
    benchmark::DoNotOptimize(stepBlocksOnAllCores(K, threads, PORTRAIT_ORBITS_PER_WORKER, VECTOR_ROUNDS));
    return uint64_t{threads} * PORTRAIT_ORBITS_PER_WORKER * VECTOR_ROUNDS;
}

void BM_BareVectorAllCores(benchmark::State& state) {
    Tally single, vector;
    for (auto _ : state) {
        timeInto(single, [] { return bareSingle(SINGLE_STEPS); });
        const double before = vector.wall;
        timeInto(vector, bareVector);
        state.SetIterationTime(vector.wall - before);
    }
    state.SetItemsProcessed(static_cast<int64_t>(vector.iterates));
    state.counters["x_reference"] = vector.rate() / single.rate();
    state.counters["threads"] = portraitWorkerCount();
    state.counters["lanes"] = static_cast<double>(laneWidth());
}
BENCHMARK(BM_BareVectorAllCores)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

// Draws a picture with draw (which gives the iterates drawn) in every
// iteration, and the two bare loops with it, and sets the picture's ratios to
// them: on wall time, and the processor time of the whole process per
// iterate against the vector loop, which other programs on the machine
// disturb less. cores_busy is the picture's processor time over its wall
// time: below the number of cores, threads waited.
template <class Draw>
void timeAgainstBare(benchmark::State& state, Draw&& draw) {
    Tally single, vector, drawn;
    for (auto _ : state) {
        timeInto(single, [] { return bareSingle(SINGLE_STEPS); });
        timeInto(vector, bareVector);
        const double before = drawn.wall;
        timeInto(drawn, draw);
        state.SetIterationTime(drawn.wall - before);
    }
    state.SetItemsProcessed(static_cast<int64_t>(drawn.iterates));
    state.counters["x_reference"] = drawn.rate() / single.rate();
    state.counters["of_bare_vector"] = drawn.rate() / vector.rate();
    state.counters["cpu_of_bare_vector"] = vector.cpuPerIterate() / drawn.cpuPerIterate();
    state.counters["cores_busy"] = drawn.cpu / drawn.wall;
    state.counters["reference_M/s"] = single.rate() * 1e-6;
    state.counters["bare_vector_M/s"] = vector.rate() * 1e-6;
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
    timeAgainstBare(state, [&] {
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
    timeAgainstBare(state, [&] {
        PortraitProgress progress;
        drawPortrait(job, backing.hps, other.hps, portraitWorkerCount(), progress);
        return progress.iterates.load();
    });
    destroyBackingBitmap(other);
}
BENCHMARK(BM_PortraitOffScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

// A record of 256 orbits from the portrait's seeds, of lengths that differ
// as a person's orbits do, replayed onto a 3840 x 2160 bitmap as Save Picture
// at that size does: by the workers in parallel, and one run after another.
constexpr LONG REPLAY_WIDTH = 3840;
constexpr LONG REPLAY_HEIGHT = 2160;

PictureRecord replayRecord() {
    PictureRecord record{K, ViewRanges{}, portraitJob(0).runs};
    for (size_t n = 0; n < record.runs.size(); ++n) record.runs[n].iterates = 50'000 + (n * 7919) % 100'000;
    return record;
}

template <class Replay>
void timeReplay(benchmark::State& state, Replay&& replay) {
    BackingBitmap canvas;
    recreateBackingBitmap(canvas, client, SIZEL{REPLAY_WIDTH, REPLAY_HEIGHT});
    PlotFrame frame;
    layoutSurface(canvas.hps, SIZEL{REPLAY_WIDTH, REPLAY_HEIGHT}, ViewRanges{}, frame);
    const PictureRecord record = replayRecord();
    timeAgainstBare(state, [&] {
        replay(record, frame, canvas.hps);
        return pictureIterates(record);
    });
    destroyBackingBitmap(canvas);
}

void BM_ReplayParallel(benchmark::State& state) {
    timeReplay(state, [](const PictureRecord& record, const PlotFrame& frame, HPS hps) {
        replayPicture(record, frame, hps, NULLHANDLE, [](uint64_t, uint64_t) { return true; });
    });
}
BENCHMARK(BM_ReplayParallel)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

// The workers' way on one core: the vector lanes without the parallel threads.
void BM_ReplayOneWorker(benchmark::State& state) {
    timeReplay(state, [](const PictureRecord& record, const PlotFrame& frame, HPS hps) {
        replayPicture(record, frame, hps, NULLHANDLE, [](uint64_t, uint64_t) { return true; }, nullptr, 1);
    });
}
BENCHMARK(BM_ReplayOneWorker)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_ReplayInTurn(benchmark::State& state) {
    timeReplay(state, [](const PictureRecord& record, const PlotFrame& frame, HPS hps) {
        replayPictureInTurn(record, frame, hps, NULLHANDLE, [](uint64_t, uint64_t) { return true; });
    });
}
BENCHMARK(BM_ReplayInTurn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// The median, the tenth-worst and the longest of some times, in microseconds.
void setLatencyCounters(benchmark::State& state, std::vector<double>& took) {
    std::sort(took.begin(), took.end());
    state.counters["median_us"] = took[took.size() / 2] * 1e6;
    state.counters["p90_us"] = took[took.size() * 9 / 10] * 1e6;
    state.counters["longest_us"] = took.back() * 1e6;
}

// From a progress function's false (Cancel) until the replay has returned,
// every worker ended, with the workers in full swing.
void BM_CancelReplay(benchmark::State& state) {
    BackingBitmap canvas;
    recreateBackingBitmap(canvas, client, SIZEL{REPLAY_WIDTH, REPLAY_HEIGHT});
    PlotFrame frame;
    layoutSurface(canvas.hps, SIZEL{REPLAY_WIDTH, REPLAY_HEIGHT}, ViewRanges{}, frame);
    PictureRecord record = replayRecord();
    for (OrbitRun& run : record.runs) run.iterates = 1'000'000'000;
    std::vector<double> took;
    for (auto _ : state) {
        Clock::time_point cancelled;
        replayPicture(record, frame, canvas.hps, NULLHANDLE, [&](uint64_t done, uint64_t) {
            if (done < 4 * REPLAY_PROGRESS_STEP) return true;
            cancelled = Clock::now();
            return false;
        });
        took.push_back(seconds(Clock::now() - cancelled));
        state.SetIterationTime(took.back());
    }
    setLatencyCounters(state, took);
    destroyBackingBitmap(canvas);
}
BENCHMARK(BM_CancelReplay)->UseManualTime()->Iterations(30)->Unit(benchmark::kMicrosecond);

// From setting stop until every worker and the background thread have ended,
// with the portrait in full swing.
void BM_StopPortrait(benchmark::State& state) {
    PortraitControl control;
    control.clientWindow = client;
    control.backingBitmap = &backing;
    std::vector<double> took;
    for (auto _ : state) {
        startPortrait(control, portraitJob(1'000'000'000));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const Clock::time_point begin = Clock::now();
        stopPortrait(control);
        took.push_back(seconds(Clock::now() - begin));
        state.SetIterationTime(took.back());
    }
    setLatencyCounters(state, took);
}
BENCHMARK(BM_StopPortrait)->UseManualTime()->Iterations(50)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    BenchWindow window = openBenchWindow(WIDTH, HEIGHT);
    client = window.client;
    recreateBackingBitmap(backing, client, SIZEL{WIDTH, HEIGHT});
    layoutSurface(backing.hps, SIZEL{WIDTH, HEIGHT}, ViewRanges{}, plotFrame);

    ThroughputReporter& reporter = runBenchmarks(argc, argv);
    reporter.printRatio("BM_PortraitOnWindow/iterations:6/manual_time", "BM_BareSingleOrbitLibmSine/min_time:1.000/real_time");
    reporter.printRatio("BM_BareVectorAllCores/iterations:6/manual_time", "BM_BareSingleOrbitLibmSine/min_time:1.000/real_time");
    reporter.printRatio("BM_ReplayParallel/iterations:4/manual_time", "BM_ReplayInTurn/iterations:2/manual_time");
    reporter.printRatio("BM_ReplayOneWorker/iterations:4/manual_time", "BM_ReplayInTurn/iterations:2/manual_time");

    destroyBackingBitmap(backing);
    closeBenchWindow(window);
    return 0;
}
