// Orbit pels through the graphics layer (a window surface and a memory bitmap,
// drawn from a second thread, the critical section taken per pel pair) against
// two plain in-memory pel sinks, in one run.
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/bench_util.h"
#include "bench/bench_window.h"
#include "engine/orbit.h"
#include "engine/vector_state.h"
#include "platform/doscalls.h"
#include "platform/pmgpi.h"
#include "platform/pmwin.h"
#include "platform/testing.h"

namespace {

// The orbit starts here for each benchmark, and p carries the end of one batch into the next, so
// later batches continue the orbit instead of restarting it.
constexpr OrbitPoint START{0.05, 3.0};
// Steps per runBatch: 65,536. After 10 timed iterations, SetItemsProcessed reports 655,360 items.
constexpr int64_t BATCH = 1 << 16;

struct Control {
    // The map's K, passed by reference to traceOrbit from the worker thread.
    std::atomic<double> k{0.85};
};

// The window's presentation space enters the critical section and the
// bitmap's leaves it, so that each pel pair is drawn inside one section.
struct EnteringSurface {
    HPS hps;
    // This enters the critical section and does not leave it. The section is released only by a
    // LeavingSurface::setPel that follows.
    void setPel(PagePoint p) {
        DosEnterCritSec();
        const POINTL point{p.x, p.y};
        GpiSetPel(hps, &point);
    }
};
struct LeavingSurface {
    HPS hps;
    void setPel(PagePoint p) {
        const POINTL point{p.x, p.y};
        GpiSetPel(hps, &point);
        DosExitCritSec();
    }
};

// Runs batches on a thread of its own, as the tracer does.
class Worker {
public:
    // thread_ is declared last, so the thread starts only after batch_, the mutex, the condition
    // variables and both flags are built. Members are initialised in declaration order, not
    // initialiser-list order.
    explicit Worker(std::function<void()> batch) : batch_(std::move(batch)), thread_([this] { run(); }) {}
    // quit_ is set under the lock so the worker cannot miss it between testing its predicate and
    // waiting.
    ~Worker() {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    // Blocks the caller until the worker clears pending_, so only one batch is ever in flight.
    void runBatch() {
        std::unique_lock lock(mutex_);
        pending_ = true;
        wake_.notify_all();
        done_.wait(lock, [this] { return !pending_; });
    }

private:
    void run() {
        // Runs on the worker thread before any batch, the thread that calls traceOrbit.
        cleanVectorState();
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return pending_ || quit_; });
            // quit_ is tested before pending_, so the destructor ends the loop even if a batch was
            // requested.
            if (quit_) return;
            // The mutex is released during the batch so runBatch can wait on done_ and the
            // destructor can lock.
            lock.unlock();
            batch_();
            lock.lock();
            pending_ = false;
            done_.notify_all();
        }
    }
    std::function<void()> batch_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    bool pending_ = false;
    bool quit_ = false;
    std::thread thread_;
};

// Set by main before runBenchmarks, so every benchmark sees the open window's client.
HWND client = NULLHANDLE;

void BM_InMemorySinks(benchmark::State& state) {
    Control control;
    const PlotFrame frame = benchDefaultFrame();
    PelSink window, bitmap;
    OrbitPoint p = START;
    Worker worker([&] {
        // The stop predicate returns false while left counts down and true on its 65,537th call.
        // With left = 2 it returns false, false, true.
        int64_t left = BATCH;
        p = traceOrbit(p, control, frame, window, bitmap, [&] { return left-- == 0; });
    });
    for (auto _ : state) worker.runBatch();
    state.SetItemsProcessed(state.iterations() * BATCH);
}
BENCHMARK(BM_InMemorySinks)->UseRealTime();

void tracePels(benchmark::State& state, bool pumpGui) {
    Control control;
    const PlotFrame frame = benchDefaultFrame();
    const SIZEL pageSize{0, 0};
    HPS windowPs = WinGetPS(client);
    GpiSetPS(windowPs, &pageSize, PU_HIMETRIC);
    HDC dc = DevOpenDC(WinQueryAnchorBlock(client), OD_MEMORY, "*", 0, nullptr, NULLHANDLE);
    // GPIA_ASSOC ties this presentation space to the memory DC, so the bitmap selected into it
    // receives the pels.
    HPS bitmapPs = GpiCreatePS(WinQueryAnchorBlock(client), dc, &pageSize, PU_HIMETRIC | GPIT_MICRO | GPIA_ASSOC);
    BITMAPINFOHEADER2 header{};
    header.cbFix = sizeof header;
    header.cx = BENCH_WIDTH;
    header.cy = BENCH_HEIGHT;
    header.cPlanes = 1;
    header.cBitCount = 32;
    HBITMAP hbm = GpiCreateBitmap(bitmapPs, &header, 0, nullptr, nullptr);
    GpiSetBitmap(bitmapPs, hbm);
    GpiSetColor(windowPs, CLR_BLUE);
    GpiSetColor(bitmapPs, CLR_BLUE);

    EnteringSurface window{windowPs};
    LeavingSurface bitmap{bitmapPs};
    OrbitPoint p = START;
    // Set by the benchmark thread before each batch and cleared by the worker when traceOrbit
    // returns. It tells the pump loop when to stop.
    std::atomic<bool> busy{false};
    Worker worker([&] {
        int64_t left = BATCH;
        p = traceOrbit(p, control, frame, window, bitmap, [&] { return left-- == 0; });
        busy.store(false);
    });
    for (auto _ : state) {
        if (!pumpGui) {
            worker.runBatch();
            continue;
        }
        // The GUI thread keeps copying the window surface to the screen meanwhile.
        busy.store(true);
        // runBatch blocks, so it runs on a helper thread, leaving this thread free to pump GUI
        // events during the batch.
        std::thread batch([&] { worker.runBatch(); });
        while (busy.load()) TestPumpEvents();
        batch.join();
    }
    state.SetItemsProcessed(state.iterations() * BATCH);

    // The bitmap is deselected before it is deleted, and the remaining objects are released in
    // reverse order of creation.
    GpiSetBitmap(bitmapPs, NULLHANDLE);
    GpiDeleteBitmap(hbm);
    GpiDestroyPS(bitmapPs);
    DevCloseDC(dc);
    WinReleasePS(windowPs);
}

void BM_WindowAndBitmapSurfaces(benchmark::State& state) { tracePels(state, false); }
BENCHMARK(BM_WindowAndBitmapSurfaces)->UseRealTime();

void BM_WindowAndBitmapSurfacesWhileGuiRepaints(benchmark::State& state) { tracePels(state, true); }
BENCHMARK(BM_WindowAndBitmapSurfacesWhileGuiRepaints)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    BenchWindow window = openBenchWindow(BENCH_WIDTH, BENCH_HEIGHT);
    client = window.client;

    ThroughputReporter& reporter = runBenchmarks(argc, argv);
    reporter.printRatio("BM_WindowAndBitmapSurfaces/real_time", "BM_InMemorySinks/real_time");
    reporter.printRatio("BM_WindowAndBitmapSurfacesWhileGuiRepaints/real_time", "BM_InMemorySinks/real_time");

    closeBenchWindow(window);
    return 0;
}
