// The manifolds drawn onto presentation spaces, and in the background of the
// main window.
#include <algorithm>
#include <thread>

#include "engine/manifolds.h"
#include "platform/doscalls.h"
#include "platform/pmgpi.h"
#include "platform/pmwin.h"
#include "plot/bitmap.h"

namespace {

// Stack size given to the drawing thread that startManifolds creates.
constexpr ULONG COORDINATOR_STACK_SIZE = 65536;

}  // namespace

// Runs the tracer's sweeps and plots each sweep's new stable and unstable points on whichever of
// the two presentation spaces is non-null. It stops when the tracer's sweep returns false or the
// progress callback returns false, and returns the number of sweeps done.
uint64_t drawManifolds(const ManifoldJob& job, HPS first, HPS second, int workers, uint64_t sweeps,
                       const std::atomic<bool>& stop, bool (*progress)(void*, uint64_t), void* context,
                       std::atomic<uint64_t>* shown) {
    ManifoldTracer tracer(job);
    ManifoldSweep added;
    // With sweeps 0 the loop runs up to MANIFOLD_MAX_SWEEPS and also ends once the tracer has
    // settled; with sweeps 5 it runs exactly 5 sweeps unless stopped, and settling is ignored.
    const uint64_t wanted = sweeps == 0 ? MANIFOLD_MAX_SWEEPS : std::min(sweeps, MANIFOLD_MAX_SWEEPS);
    while (tracer.sweeps() < wanted && !(sweeps == 0 && tracer.settled())) {
        if (!tracer.sweep(workers, stop, &added)) break;
        // Plotting and the update of `shown` share one critical section, so a reader never sees a
        // sweep counted before its points are drawn.
        DosEnterCritSec();
        for (HPS hps : {first, second}) {
            if (!hps) continue;
            GpiSetColor(hps, job.stableColor);
            for (const PagePoint& page : added.stable) {
                const POINTL point{page.x, page.y};
                GpiSetPel(hps, &point);
            }
            GpiSetColor(hps, job.unstableColor);
            for (const PagePoint& page : added.unstable) {
                const POINTL point{page.x, page.y};
                GpiSetPel(hps, &point);
            }
        }
        if (shown) shown->store(tracer.sweeps());
        DosExitCritSec();
        if (progress && !progress(context, tracer.sweeps())) break;
    }
    return tracer.sweeps();
}

namespace {

// Runs on its own thread. It sets HIMETRIC units and the plot clip on the window and the backing
// bitmap, draws until stopped or settled, then undoes the clip and releases the window's space.
void manifoldThread(void* argument) {
    ManifoldControl& control = *static_cast<ManifoldControl*>(argument);
    DosEnterCritSec();
    HPS window = WinGetPS(control.clientWindow);
    HPS bitmap = control.backingBitmap && control.backingBitmap->valid ? control.backingBitmap->hps : NULLHANDLE;
    const SIZEL pageSize{0, 0};
    for (HPS hps : {window, bitmap}) {
        if (!hps) continue;
        GpiSetPS(hps, &pageSize, PU_HIMETRIC);
        setPlotClip(hps, control.job.frame);
    }
    DosExitCritSec();
    // hardware_concurrency may report 0, so at least one worker is used.
    const int workers = std::max<int>(1, static_cast<int>(std::thread::hardware_concurrency()));
    drawManifolds(control.job, window, bitmap, workers, 0, control.stop, nullptr, nullptr, &control.sweeps);
    DosEnterCritSec();
    if (bitmap) resetPlotClip(bitmap);
    resetPlotClip(window);
    WinReleasePS(window);
    // Only a run that was not stopped sets `ended` and posts the done message; a stopped one is
    // joined by stopManifolds instead.
    const bool byItself = !control.stop.load();
    if (byItself) control.ended.store(true);
    DosExitCritSec();
    if (byItself) WinPostMsg(control.clientWindow, WM_MANIFOLDSDONE, MPVOID, MPVOID);
}

}  // namespace

// Any running thread is stopped first, so at most one thread uses `control`; `running` becomes
// TRUE only if the thread was created.
void startManifolds(ManifoldControl& control, ManifoldJob job) {
    stopManifolds(control);
    control.job = std::move(job);
    control.stop.store(false);
    control.sweeps.store(0);
    control.ended.store(false);
    if (DosCreateThread(&control.thread, manifoldThread, &control, CREATE_READY, COORDINATOR_STACK_SIZE) ==
        NO_ERROR)
        control.running = TRUE;
}

void stopManifolds(ManifoldControl& control) {
    if (!control.running) return;
    control.stop.store(true);
    DosWaitThread(&control.thread, DCWW_WAIT);
    control.thread = 0;
    control.running = FALSE;
}

// Joins the thread only once it has set `ended`, which it does just before it finishes; otherwise
// returns FALSE and leaves it running.
BOOL finishManifolds(ManifoldControl& control) {
    if (!control.running || !control.ended.load()) return FALSE;
    DosWaitThread(&control.thread, DCWW_WAIT);
    control.thread = 0;
    control.running = FALSE;
    return TRUE;
}
