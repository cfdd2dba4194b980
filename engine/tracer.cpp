#include "engine/tracer.h"

#include <chrono>

#include "engine/orbit.h"
#include "engine/vector_state.h"
#include "platform/pmgpi.h"
#include "platform/pmwin.h"
#include "plot/bitmap.h"

namespace {

// The pels of a batch of iterates are written inside one critical section:
// entering it for every pel pair would cost about as much as the map itself,
// while a batch of this size holds it for only a few microseconds, so the GUI
// thread never waits noticeably for its repaint.
constexpr int ITERATES_PER_SECTION = 256;

// The pel writing of one run: the direct pel writers of the window and the
// bitmap (each sets the pel GpiSetPel would set, without a call per pel) and
// the count of iterates written in the current stay in the critical section.
// The window surface enters the section at the first pel of a batch and the
// bitmap surface leaves it after the last, so both pels of an iterate are
// always written inside the same section.
struct PelBatch {
    HPS window;
    HPS bitmap;
    PELWRITER windowWriter;
    PELWRITER bitmapWriter;
    // The two writers put every page position on the same pel, so each
    // iterate is placed once; this is the usual case.
    bool agree = false;
    PELPLACE place{};
    bool placed = false;
    int iterates = 0;
    // Those of the batch that fell inside the clip.
    int inView = 0;
    // The run's iterates up to the last batch, and where they are published.
    uint64_t drawn = 0;
    uint64_t drawnInView = 0;
    std::atomic<uint64_t>* published = nullptr;
    std::atomic<uint64_t>* publishedInView = nullptr;

    void enter() {
        DosEnterCritSec();
        // A resize replaces a surface under its writer; a new writer keeps
        // the pels going where GpiSetPel would put them. One the layer no
        // longer gives writes nothing.
        if (!GpiPelWriterValid(windowWriter)) requery(window, windowWriter);
        if (!GpiPelWriterValid(bitmapWriter)) requery(bitmap, bitmapWriter);
        agree = GpiPelWritersAgree(windowWriter, bitmapWriter);
    }
    void leave() {
        GpiFlushPelWriter(windowWriter);
        GpiFlushPelWriter(bitmapWriter);
        publish();
        DosExitCritSec();
        iterates = 0;
    }
    void publish() {
        drawn += static_cast<uint64_t>(iterates);
        drawnInView += static_cast<uint64_t>(inView);
        inView = 0;
        published->store(drawn, std::memory_order_relaxed);
        // After the count of all iterates, so that a reader who loads this
        // first never sees more in view than drawn.
        publishedInView->store(drawnInView, std::memory_order_release);
    }
    static void requery(HPS hps, PELWRITER& writer) {
        PELWRITER fresh;
        writer = GpiQueryPelWriter(hps, &fresh) ? fresh : PELWRITER{};
    }
};

struct WindowPels {
    PelBatch& batch;
    void setPel(PagePoint p) {
        if (batch.iterates == 0) batch.enter();
        batch.placed = GpiPlacePel(batch.windowWriter, p.x, p.y, &batch.place);
        if (batch.placed) GpiSetPlacedPel(batch.windowWriter, batch.place);
        batch.inView += batch.placed;
    }
};

struct BitmapPels {
    PelBatch& batch;
    void setPel(PagePoint p) {
        if (!batch.agree) {
            GpiWritePel(batch.bitmapWriter, p.x, p.y);
        } else if (batch.placed) {
            GpiSetPlacedPel(batch.bitmapWriter, batch.place);
        }
        if (++batch.iterates == ITERATES_PER_SECTION) batch.leave();
    }
};

// Where the layer gives no writer, every pel goes through GpiSetPel, with the
// same batching of the critical section. The plot area in page units then
// tells which iterates are in view: the clip is that area in device pels.
struct CalledWindowPels {
    HPS hps;
    PelBatch& batch;
    const PlotFrame& frame;
    void setPel(PagePoint p) {
        if (batch.iterates == 0) DosEnterCritSec();
        const POINTL point{p.x, p.y};
        GpiSetPel(hps, &point);
        batch.inView += p.x >= frame.leftMargin && p.x < frame.clientWidth - frame.leftMargin &&
                        p.y >= frame.bottomMargin && p.y < frame.clientHeight - frame.bottomMargin;
    }
};

struct CalledBitmapPels {
    HPS hps;
    PelBatch& batch;
    void setPel(PagePoint p) {
        const POINTL point{p.x, p.y};
        GpiSetPel(hps, &point);
        if (++batch.iterates == ITERATES_PER_SECTION) {
            batch.publish();
            batch.iterates = 0;
            DosExitCritSec();
        }
    }
};

// The orbit loop for the run's sine and plotting of J, chosen once per run.
template <class WindowSurface, class BitmapSurface, class StopTest>
OrbitPoint traceRun(const TracerControl& control, OrbitPoint from, WindowSurface& window, BitmapSurface& bitmap,
                    StopTest& stop) {
    const PlotFrame& frame = *control.plotFrame;
    const bool system = control.sine == MapSine::System;
    if (control.plotJ == PlotJ::Wrapped)
        return system ? traceOrbit<MapSine::System, PlotJ::Wrapped>(from, control, frame, window, bitmap, stop)
                      : traceOrbit<MapSine::Exact, PlotJ::Wrapped>(from, control, frame, window, bitmap, stop);
    return system ? traceOrbit<MapSine::System>(from, control, frame, window, bitmap, stop)
                  : traceOrbit<MapSine::Exact>(from, control, frame, window, bitmap, stop);
}

// One run, from the orbit point until the next post of the start semaphore;
// the reached point is stored before the acknowledgement.
void runOrbit(TracerControl& control) {
    const OrbitPoint from = *control.orbitPoint;

    // The window's presentation space, page units, clips and colour are set
    // once per run.
    DosEnterCritSec();
    HPS window = WinGetPS(control.clientWindow);
    HPS bitmap = control.backingBitmap->hps;
    const SIZEL pageSize{0, 0};
    GpiSetPS(window, &pageSize, PU_HIMETRIC);
    GpiSetPS(bitmap, &pageSize, PU_HIMETRIC);
    setPlotClip(window, *control.plotFrame);
    setPlotClip(bitmap, *control.plotFrame);
    const LONG color = control.runColor;
    GpiSetColor(window, color);
    GpiSetColor(bitmap, color);
    // The writers are queried into copies so that the batch's own address is
    // never handed out: the compiler may then keep it in registers.
    PELWRITER windowWriter{}, bitmapWriter{};
    const bool direct = GpiQueryPelWriter(window, &windowWriter) && GpiQueryPelWriter(bitmap, &bitmapWriter);
    PelBatch batch{window, bitmap, windowWriter, bitmapWriter};
    batch.published = &control.iterates;
    batch.publishedInView = &control.inView;
    DosExitCritSec();

    // The stop test only looks at the start semaphore's count; it never waits.
    HEV startSemaphore = control.startSemaphore;
    auto stopRequested = [startSemaphore] {
        ULONG count = 0;
        DosQueryEventSem(startSemaphore, &count);
        return count != 0;
    };
    cleanVectorState();
    OrbitPoint reached;
    if (direct) {
        WindowPels windowPels{batch};
        BitmapPels bitmapPels{batch};
        reached = traceRun(control, from, windowPels, bitmapPels, stopRequested);
        if (batch.iterates != 0) batch.leave();
    } else {
        CalledWindowPels windowPels{window, batch, *control.plotFrame};
        CalledBitmapPels bitmapPels{bitmap, batch};
        reached = traceRun(control, from, windowPels, bitmapPels, stopRequested);
        if (batch.iterates != 0) {
            batch.publish();
            DosExitCritSec();
        }
    }

    // Clear the stop request, give back the clips and the presentation space,
    // store where the orbit got to and acknowledge, all in one section so that
    // the main thread sees the run end as one change.
    DosEnterCritSec();
    ULONG count;
    DosResetEventSem(control.startSemaphore, &count);
    resetPlotClip(bitmap);
    resetPlotClip(window);
    WinReleasePS(window);
    *control.orbitPoint = reached;
    DosPostEventSem(control.ackSemaphore);
    DosExitCritSec();
}

}  // namespace

void tracerThread(void* argument) {
    TracerControl& control = *static_cast<TracerControl*>(argument);
    for (;;) {
        DosWaitEventSem(control.startSemaphore, SEM_INDEFINITE_WAIT);
        DosEnterCritSec();
        ULONG count;
        DosResetEventSem(control.startSemaphore, &count);
        // The run's colour is fixed, and its count starts from nothing, before
        // the start is acknowledged: whoever started it may read the count at
        // once.
        control.runColor = control.colorIndex.load(std::memory_order_relaxed);
        control.iterates.store(0, std::memory_order_relaxed);
        control.inView.store(0, std::memory_order_relaxed);
        control.runStartSeconds.store(
            std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(),
            std::memory_order_relaxed);
        DosPostEventSem(control.ackSemaphore);
        DosExitCritSec();
        if (control.quit.load()) {
            DosPostEventSem(control.ackSemaphore);
            return;
        }
        runOrbit(control);
    }
}

void startTracer(TracerControl& control) {
    if (control.running) return;
    DosPostEventSem(control.startSemaphore);
    DosWaitEventSem(control.ackSemaphore, SEM_INDEFINITE_WAIT);
    DosEnterCritSec();
    control.running = TRUE;
    ULONG count;
    DosResetEventSem(control.ackSemaphore, &count);
    DosExitCritSec();
}

void stopTracer(TracerControl& control) {
    if (!control.running) return;
    DosPostEventSem(control.startSemaphore);
    DosWaitEventSem(control.ackSemaphore, SEM_INDEFINITE_WAIT);
    DosEnterCritSec();
    ULONG count;
    DosResetEventSem(control.ackSemaphore, &count);
    control.running = FALSE;
    DosExitCritSec();
}

void shutdownTracer(TracerControl& control) {
    if (control.running) stopTracer(control);
    control.quit.store(TRUE);
    startTracer(control);
    // The semaphores must outlive the thread's last post, so wait for its end.
    if (control.thread != 0) DosWaitThread(&control.thread, DCWW_WAIT);
    control.thread = 0;
    control.running = FALSE;
}
