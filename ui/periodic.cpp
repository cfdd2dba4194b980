// The Periodic Orbits command of the main window: the dialog, the marks of
// the orbits found, and their manifolds drawn in the background, each of
// which enters the picture record as a periodic line.
#include <algorithm>

#include "dialogs/periodic.h"
#include "engine/periodic_drawing.h"
#include "platform/doscalls.h"
#include "platform/pmgpi.h"
#include "plot/bitmap.h"
#include "resources/ids.h"
#include "ui/viewer.h"

namespace {

// The colours the manifolds were last drawn in, offered next time.
LONG unstableColor = CLR_RED;
LONG stableColor = CLR_BLUE;

// Marks a search's orbits on the window and its bitmap in the current colour
// and puts them in the record.
void markOrbits(void* context, const PeriodicOrbitSearch& search, int64_t p, int64_t q) {
    const HWND client = static_cast<HWND>(context);
    if (viewer.picture.periodic.size() >= PICTURE_MAX_PERIODIC) {
        WinMessageBox(HWND_DESKTOP, client, "The picture holds 1000 periodic orbit types already; these are not marked.",
                      MAIN_TITLE, 0, MB_OK | MB_INFORMATION | MB_MOVEABLE);
        return;
    }
    const LONG color = viewer.tracer.colorIndex.load();
    HPS window = WinGetPS(client);
    const SIZEL pageSize{0, 0};
    DosEnterCritSec();
    for (HPS hps : {window, viewer.backing.valid ? viewer.backing.hps : HPS(NULLHANDLE)}) {
        if (!hps) continue;
        GpiSetPS(hps, &pageSize, PU_HIMETRIC);
        setPlotClip(hps, viewer.plotFrame);
        for (const PeriodicOrbit& orbit : search.orbits)
            drawPeriodicMarks(hps, viewer.plotFrame, viewer.picture.ranges, viewer.picture.plotJ, orbit, color);
        resetPlotClip(hps);
    }
    PeriodicDrawing line;
    line.p = p;
    line.q = q;
    line.colorIndex = color;
    line.afterRuns = viewer.picture.runs.size();
    viewer.picture.periodic.push_back(line);
    DosExitCritSec();
    WinReleasePS(window);
}

}  // namespace

void showPeriodicOrbits(HWND client) {
    // As a click does: whatever runs stops, so that the marks come after
    // every orbit drawn so far, in the record as on the window.
    if (runInProgress()) stopRun(client);
    if (viewer.dragActive) {
        refusalBeep();
        return;
    }
    removeZoomBox(client);
    PeriodicRequest request;
    request.k = viewer.tracer.k.load();
    request.p = viewer.periodicP;
    request.q = viewer.periodicQ;
    request.unstableColor = unstableColor;
    request.stableColor = stableColor;
    request.found = markOrbits;
    request.context = client;
    const ULONG result = WinDlgBox(HWND_DESKTOP, client, PeriodicDlgProc, NULLHANDLE, DLG_PERIODIC, &request);
    viewer.periodicP = request.p;
    viewer.periodicQ = request.q;
    unstableColor = request.unstableColor;
    stableColor = request.stableColor;
    const PeriodicOrbit* orbit = hyperbolicOrbit(request.search);
    if (result != DID_OK || !orbit) return;
    if (viewer.picture.periodic.size() >= PICTURE_MAX_PERIODIC) return;
    ManifoldJob job{viewer.picture.k,  viewer.picture.ranges, viewer.plotFrame,
                    PelScale{},        viewer.picture.plotJ,  *orbit,
                    unstableColor,     stableColor};
    if (viewer.backing.valid) job.scale = pelScaleOf(viewer.backing.hps);
    PeriodicDrawing line;
    line.kind = PeriodicDrawing::Kind::Manifolds;
    line.p = request.p;
    line.q = request.q;
    line.colorIndex = unstableColor;
    line.stableColorIndex = stableColor;
    line.afterRuns = viewer.picture.runs.size();
    viewer.picture.periodic.push_back(line);
    enableMenuItem(client, IDM_STOP);
    startManifolds(viewer.manifolds, std::move(job));
}

void stopManifoldRun() {
    if (!viewer.manifolds.running) return;
    stopManifolds(viewer.manifolds);
    countManifolds(viewer.picture);
}

void countManifolds(PictureRecord& record) {
    // The manifolds' line is the record's last periodic line; the sweeps
    // drawn whole are what it replays, and a drawing stopped before its first
    // sweep leaves nothing.
    auto& lines = record.periodic;
    if (lines.empty() || lines.back().kind != PeriodicDrawing::Kind::Manifolds) return;
    lines.back().sweeps = viewer.manifolds.sweeps.load();
    if (lines.back().sweeps == 0) lines.pop_back();
}

void onManifoldsDone(HWND client) {
    if (!finishManifolds(viewer.manifolds)) return;
    countManifolds(viewer.picture);
    if (!viewer.zoomBoxShown) redrawFrameAndTicks(client);
    if (!runInProgress()) disableMenuItem(client, IDM_STOP);
}
