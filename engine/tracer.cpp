#include "engine/tracer.h"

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

// Batches of iterates go through these two surfaces. The window surface
// enters the critical section at the first pel of a batch; the bitmap surface
// leaves it after the last, so both pels of an iterate are always written
// inside the same section. Each sets its pel with a direct pel writer when the
// layer gives one (the same pel GpiSetPel would set, without a call per pel),
// or with GpiSetPel.
struct WindowPels {
    HPS hps;
    const PELWRITER* writer;
    int& inSection;
    void setPel(PagePoint p) {
        if (inSection == 0) DosEnterCritSec();
        if (writer) {
            GpiWritePel(*writer, p.x, p.y);
        } else {
            const POINTL point{p.x, p.y};
            GpiSetPel(hps, &point);
        }
    }
};

struct BitmapPels {
    HPS hps;
    const PELWRITER* writer;
    int& inSection;
    void setPel(PagePoint p) {
        if (writer) {
            GpiWritePel(*writer, p.x, p.y);
        } else {
            const POINTL point{p.x, p.y};
            GpiSetPel(hps, &point);
        }
        if (++inSection == ITERATES_PER_SECTION) {
            inSection = 0;
            DosExitCritSec();
        }
    }
};

// One run, from the orbit point until the next post of the start semaphore;
// the reached point is stored before the acknowledgement.
void runOrbit(TracerControl& control) {
    const OrbitPoint from = *control.orbitPoint;

    // Steps 8 to 11: the window's presentation space, page units, clips and
    // colour, set once per run.
    DosEnterCritSec();
    HPS window = WinGetPS(control.clientWindow);
    HPS bitmap = control.backingBitmap->hps;
    const SIZEL pageSize{0, 0};
    GpiSetPS(window, &pageSize, PU_HIMETRIC);
    GpiSetPS(bitmap, &pageSize, PU_HIMETRIC);
    setPlotClip(window, *control.plotFrame);
    setPlotClip(bitmap, *control.plotFrame);
    const LONG color = control.colorIndex.load(std::memory_order_relaxed);
    GpiSetColor(window, color);
    GpiSetColor(bitmap, color);
    PELWRITER windowWriter, bitmapWriter;
    const bool direct = GpiQueryPelWriter(window, &windowWriter) && GpiQueryPelWriter(bitmap, &bitmapWriter);
    DosExitCritSec();

    // The stop test only looks at the start semaphore's count; it never waits.
    HEV startSemaphore = control.startSemaphore;
    auto stopRequested = [startSemaphore] {
        ULONG count = 0;
        DosQueryEventSem(startSemaphore, &count);
        return count != 0;
    };
    int inSection = 0;
    WindowPels windowPels{window, direct ? &windowWriter : nullptr, inSection};
    BitmapPels bitmapPels{bitmap, direct ? &bitmapWriter : nullptr, inSection};
    cleanVectorState();
    const OrbitPoint reached = traceOrbit(from, control, *control.plotFrame, windowPels, bitmapPels, stopRequested);
    if (inSection != 0) DosExitCritSec();

    // Steps 13 to 19.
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
