// The portrait in the background of the main window: a thread that draws it
// onto the client window and its backing bitmap, and its start, stop and end.
#include "engine/portrait.h"
#include "platform/doscalls.h"
#include "platform/pmgpi.h"
#include "platform/pmwin.h"
#include "plot/bitmap.h"

namespace {

constexpr ULONG COORDINATOR_STACK_SIZE = 65536;

void coordinatorThread(void* argument) {
    PortraitControl& control = *static_cast<PortraitControl*>(argument);
    DosEnterCritSec();
    HPS window = WinGetPS(control.clientWindow);
    HPS bitmap = control.backingBitmap && control.backingBitmap->valid ? control.backingBitmap->hps : NULLHANDLE;
    DosExitCritSec();
    drawPortrait(control.job, window, bitmap, portraitWorkerCount(), control.progress);
    DosEnterCritSec();
    if (bitmap) resetPlotClip(bitmap);
    resetPlotClip(window);
    WinReleasePS(window);
    const bool byItself = !control.progress.stop.load();
    if (byItself) control.ended.store(true);
    DosExitCritSec();
    if (byItself) WinPostMsg(control.clientWindow, WM_PORTRAITDONE, MPVOID, MPVOID);
}

}  // namespace

void startPortrait(PortraitControl& control, PortraitJob job) {
    stopPortrait(control);
    control.job = std::move(job);
    control.progress.stop.store(false);
    control.progress.iterates.store(0);
    DosEnterCritSec();
    control.progress.drawn.assign(control.job.runs.size(), 0);
    control.progress.reached.clear();
    for (const OrbitRun& run : control.job.runs) control.progress.reached.push_back(run.start);
    DosExitCritSec();
    control.ended.store(false);
    if (DosCreateThread(&control.thread, coordinatorThread, &control, CREATE_READY, COORDINATOR_STACK_SIZE) == NO_ERROR)
        control.running = TRUE;
}

void stopPortrait(PortraitControl& control) {
    if (!control.running) return;
    control.progress.stop.store(true);
    DosWaitThread(&control.thread, DCWW_WAIT);
    control.thread = 0;
    control.running = FALSE;
}

BOOL finishPortrait(PortraitControl& control) {
    // A message of a portrait that was stopped, or of an earlier one while a
    // later one still draws, changes nothing.
    if (!control.running || !control.ended.load()) return FALSE;
    DosWaitThread(&control.thread, DCWW_WAIT);
    control.thread = 0;
    control.running = FALSE;
    return TRUE;
}
