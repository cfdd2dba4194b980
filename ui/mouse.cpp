// The mouse: button 1 starts an orbit, button 2 drags the zoom rectangle, and
// the Zoom In, Zoom Out and Zoom Back commands change the view.
#include <cstring>

#include "platform/pmgpi.h"
#include "platform/pmstatus.h"
#include "plot/axes.h"
#include "plot/repaint.h"
#include "plot/resolution.h"
#include "resources/ids.h"
#include "ui/viewer.h"

HPS clientPageSpace(HWND client) {
    HPS ps = WinGetPS(client);
    const SIZEL pageSize{0, 0};
    GpiSetPS(ps, &pageSize, PU_HIMETRIC);
    return ps;
}

namespace {

// Mouse positions are signed 16-bit device pels.
POINTL mousePosition(MPARAM mp1) {
    return POINTL{static_cast<SHORT>(SHORT1FROMMP(mp1)), static_cast<SHORT>(SHORT2FROMMP(mp1))};
}

POINTL toPage(HPS ps, POINTL device) {
    GpiConvert(ps, CVTC_DEVICE, CVTC_PAGE, 1, &device);
    return device;
}

void drawCurrentZoomBox(HPS ps) { drawZoomBox(ps, viewer.zoomCorner1, viewer.zoomCorner2); }

// The rectangle follows the mouse: the inverted box is drawn once more to
// erase it, and again at the moved corner.
void moveZoomCorner(HWND client, MPARAM mp1) {
    HPS ps = clientPageSpace(client);
    setPlotClip(ps, viewer.plotFrame);
    drawCurrentZoomBox(ps);
    viewer.zoomCorner2 = toPage(ps, mousePosition(mp1));
    drawCurrentZoomBox(ps);
    resetPlotClip(ps);
    WinReleasePS(ps);
}

}  // namespace

bool insideRanges(const OrbitPoint& p, const ViewRanges& r) {
    // Each comparison fails for a NaN, so a NaN counts as outside.
    return p.j >= r.jMin && p.j <= r.jMax && p.theta >= r.thetaMin && p.theta <= r.thetaMax;
}

double lesserOf(double a, double b) { return a < b ? a : b; }
double greaterOf(double a, double b) { return a > b ? a : b; }
double clampToFullRange(double v) {
    const double t = greaterOf(v, 0.0);
    return TWO_PI < t ? TWO_PI : t;
}

void relayoutView(HWND client) {
    viewer.zoomBoxShown = FALSE;
    disableMenuItem(client, IDM_ZOOMIN);
    disableMenuItem(client, IDM_STOP);
    relayout(viewer.backing, client, viewer.clientSize, viewer.ranges, viewer.plotFrame);
    viewer.axisPels = axisPelsInClip(viewer.backing.hps, viewer.plotFrame);
    ++viewer.layoutCount;
    // The position shown belonged to the old view; the next move shows anew.
    blankPointer(client);
}

void clearView(HWND client) {
    relayoutView(client);
    viewer.picture = PictureRecord{viewer.tracer.k.load(), viewer.ranges, {}};
    viewer.picture.plotJ = viewer.plotJ;
    viewer.pictureUndrawn = false;
    viewer.replayPending = false;
}

void showNewView(HWND client) {
    if (!viewer.keepOrbits || (viewer.picture.runs.empty() && !viewer.picture.hasChaosMap)) {
        clearView(client);
        return;
    }
    relayoutView(client);
    viewer.picture.ranges = viewer.ranges;
    replayView(client);
}

void toggleKeepOrbits(HWND client) {
    viewer.keepOrbits = !viewer.keepOrbits;
    HWND menu = WinWindowFromID(WinQueryWindow(client, QW_PARENT), FID_MENU);
    WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(IDM_KEEPORBITS, TRUE),
               MPFROM2SHORT(MIA_CHECKED, viewer.keepOrbits ? MIA_CHECKED : 0));
}

void rememberView(HWND client, const ViewRanges& before) {
    const ViewRanges& now = viewer.ranges;
    if (before.jMin == now.jMin && before.jMax == now.jMax && before.thetaMin == now.thetaMin &&
        before.thetaMax == now.thetaMax)
        return;
    auto& history = viewer.viewHistory;
    if (history.size() == VIEW_HISTORY_DEPTH) history.erase(history.begin());
    history.push_back(before);
    enableMenuItem(client, IDM_ZOOMBACK);
}

void zoomBack(HWND client) {
    stopOrbit();
    if (viewer.dragActive) {
        refusalBeep();
        return;
    }
    auto& history = viewer.viewHistory;
    if (history.empty()) return;
    viewer.ranges = history.back();
    history.pop_back();
    if (history.empty()) disableMenuItem(client, IDM_ZOOMBACK);
    showNewView(client);
}

void endDrag() {
    if (!viewer.dragActive) return;
    viewer.dragActive = FALSE;
    WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE));
}

void removeZoomBox(HWND client) {
    if (!viewer.zoomBoxShown) return;
    viewer.zoomBoxShown = FALSE;
    disableMenuItem(client, IDM_ZOOMIN);
    HPS ps = clientPageSpace(client);
    setPlotClip(ps, viewer.plotFrame);
    drawCurrentZoomBox(ps);
    resetPlotClip(ps);
    WinReleasePS(ps);
}

void startOrbitAt(HWND client, OrbitPoint start) {
    if (runInProgress()) stopRun(client);
    removeZoomBox(client);
    // From the very point where the last orbit stopped, that orbit goes on,
    // even where it has wandered out of the view (as a chaotic one does).
    const auto& runs = viewer.picture.runs;
    const bool goesOn = !runs.empty() && std::memcmp(&runs.back().end, &start, sizeof start) == 0;
    if (goesOn || insideRanges(start, viewer.ranges)) {
        enableMenuItem(client, IDM_STOP);
        viewer.orbitPoint = start;
        startOrbit(goesOn);
    } else {
        refusalBeep();
    }
}

MRESULT onButton1Down(HWND client, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (viewer.dragActive) {
        refusalBeep();
        return MRFROMLONG(FALSE);
    }
    HPS ps = clientPageSpace(client);
    const POINTL p = toPage(ps, mousePosition(mp1));
    WinReleasePS(ps);
    startOrbitAt(client, pageToWorld(viewer.plotFrame, p.x, p.y));
    return WinDefWindowProc(client, msg, mp1, mp2);
}

MRESULT onButton2Down(HWND client, MPARAM mp1) {
    viewer.dragActive = TRUE;
    WinSetCapture(HWND_DESKTOP, client);
    WinSetPointer(HWND_DESKTOP, viewer.zoomPointer);
    stopRun(client);

    HPS ps = clientPageSpace(client);
    setPlotClip(ps, viewer.plotFrame);
    if (viewer.zoomBoxShown) drawCurrentZoomBox(ps);
    viewer.zoomBoxShown = TRUE;
    enableMenuItem(client, IDM_ZOOMIN);
    viewer.zoomCorner1 = toPage(ps, mousePosition(mp1));
    viewer.zoomCorner2 = toPage(ps, mousePosition(mp1));
    drawCurrentZoomBox(ps);
    resetPlotClip(ps);
    WinReleasePS(ps);

    HWND frame = WinQueryWindow(client, QW_PARENT);
    WinSetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER);
    WinSetFocus(HWND_DESKTOP, frame);
    return MRFROMLONG(TRUE);
}

MRESULT onMouseMove(HWND client, ULONG msg, MPARAM mp1, MPARAM mp2) {
    showPointer(client, mousePosition(mp1));
    if (!viewer.dragActive) return WinDefWindowProc(client, msg, mp1, mp2);
    WinSetPointer(HWND_DESKTOP, viewer.zoomPointer);
    moveZoomCorner(client, mp1);
    return MRFROMLONG(TRUE);
}

MRESULT onButton2Up(HWND client, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (viewer.dragActive) {
        moveZoomCorner(client, mp1);
        viewer.dragActive = FALSE;
        WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    }
    return WinDefWindowProc(client, msg, mp1, mp2);
}

void zoomOut(HWND client) {
    stopOrbit();
    if (viewer.dragActive) {
        refusalBeep();
        return;
    }
    // On the full view this changes nothing, and leaves nothing to go back to.
    const ViewRanges before = viewer.ranges;
    viewer.ranges = ViewRanges{0.0, 0.0, TWO_PI, TWO_PI};
    rememberView(client, before);
    showNewView(client);
}

void zoomIn(HWND client) {
    stopOrbit();
    disableMenuItem(client, IDM_STOP);
    disableMenuItem(client, IDM_ZOOMIN);
    viewer.zoomBoxShown = FALSE;
    // The rectangle is used as it is now; a drag still going on ends here, so
    // that its later moves draw no rectangle over the new view.
    endDrag();

    const OrbitPoint c1 = pageToWorld(viewer.plotFrame, viewer.zoomCorner1.x, viewer.zoomCorner1.y);
    const OrbitPoint c2 = pageToWorld(viewer.plotFrame, viewer.zoomCorner2.x, viewer.zoomCorner2.y);
    const ViewRanges zoomed{clampToFullRange(lesserOf(c1.j, c2.j)), clampToFullRange(lesserOf(c1.theta, c2.theta)),
                            clampToFullRange(greaterOf(c1.j, c2.j)), clampToFullRange(greaterOf(c1.theta, c2.theta))};
    // A rectangle that lies wholly beyond the full range on one axis clamps to
    // an empty range there; it is refused like a rectangle of zero size. One
    // narrower than doubles can resolve on the window's pels is refused too.
    const char* refusal = nullptr;
    if (c2.j == c1.j || c1.theta == c2.theta || zoomed.jMin == zoomed.jMax || zoomed.thetaMin == zoomed.thetaMax)
        refusal = "Error: Upper and lower bounds of the range must differ.";
    else if (!rangeResolvable(zoomed.jMin, zoomed.jMax, viewer.clientSize.cx) ||
             !rangeResolvable(zoomed.thetaMin, zoomed.thetaMax, viewer.clientSize.cy))
        refusal = RANGE_TOO_NARROW_TEXT;
    if (refusal) {
        HPS ps = clientPageSpace(client);
        setPlotClip(ps, viewer.plotFrame);
        drawCurrentZoomBox(ps);
        WinMessageBox(HWND_DESKTOP, client, refusal, MAIN_TITLE, 0, MB_OK | MB_ERROR | MB_MOVEABLE);
        resetPlotClip(ps);
        WinReleasePS(ps);
        return;
    }
    const ViewRanges before = viewer.ranges;
    viewer.ranges = zoomed;
    rememberView(client, before);
    showNewView(client);
}
