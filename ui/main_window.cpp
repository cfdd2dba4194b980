// The main window procedure: creation and destruction, size, paint and focus,
// and the help manager's questions.
#include "dialogs/help.h"
#include "platform/doscalls.h"
#include "platform/pmgpi.h"
#include "plot/axes.h"
#include "plot/repaint.h"
#include "resources/ids.h"
#include "ui/viewer.h"

ViewerState viewer;

namespace {

constexpr USHORT KEYS_HELP_PANEL = 400;

// Orbit pels may cover the left and bottom frame lines and the ticks, which
// lie in the plot area's clip; while an orbit runs the covered ones are set
// again this often, so that the axes are never damaged on screen for long.
constexpr ULONG AXES_TIMER = 1;
constexpr ULONG AXES_TIMER_MS = 100;

MRESULT onCreate(HWND client) {
    // A window created again in the same process starts from the defaults too.
    viewer.backing.valid = FALSE;
    viewer.zoomBoxShown = FALSE;
    viewer.dragActive = FALSE;
    viewer.zoomPointer = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, ID_ZOOMPOINTER);
    viewer.ranges.thetaMin = 0.0;
    viewer.ranges.jMin = 0.0;
    viewer.ranges.thetaMax = TWO_PI;
    viewer.ranges.jMax = TWO_PI;
    viewer.plotFrame = PlotFrame{};
    viewer.orbitPoint = OrbitPoint{};
    viewer.clientSize = SIZEL{0, 0};
    viewer.zoomCorner1 = viewer.zoomCorner2 = POINTL{0, 0};
    viewer.plotJ = PlotJ::AsIs;
    viewer.picture = PictureRecord{DEFAULT_K, viewer.ranges, {}};
    viewer.layoutCount = 0;
    viewer.viewHistory.clear();
    viewer.pictureUndrawn = viewer.replaying = viewer.replayPending = viewer.keepOrbits = false;

    TracerControl& tracer = viewer.tracer;
    tracer.k.store(DEFAULT_K);
    tracer.colorIndex.store(DEFAULT_COLOR_INDEX);
    tracer.running = FALSE;
    tracer.quit.store(FALSE);
    tracer.backingBitmap = &viewer.backing;
    tracer.plotFrame = &viewer.plotFrame;
    tracer.orbitPoint = &viewer.orbitPoint;
    tracer.clientWindow = client;
    viewer.portrait.clientWindow = client;
    viewer.portrait.backingBitmap = &viewer.backing;
    viewer.portraitSettings = PortraitSettings{};
    viewer.manifolds.clientWindow = client;
    viewer.manifolds.backingBitmap = &viewer.backing;
    viewer.chaos.clientWindow = client;
    viewer.chaos.backingBitmap = &viewer.backing;
    viewer.chaosSettings = ChaosMapSettings{};
    viewer.chaosCache = ChaosMapCache{};

    DosCreateEventSem(nullptr, &tracer.startSemaphore, 0, FALSE);
    DosCreateEventSem(nullptr, &tracer.ackSemaphore, 0, FALSE);
    ULONG count;
    DosResetEventSem(tracer.startSemaphore, &count);
    DosResetEventSem(tracer.ackSemaphore, &count);

    // Without its thread every start request would wait for ever: tell the
    // person and let the creation fail, so that the program ends cleanly.
    tracer.thread = 0;
    if (DosCreateThread(&tracer.thread, tracerThread, &tracer, CREATE_READY, TRACER_STACK_SIZE) != NO_ERROR) {
        tracer.thread = 0;
        WinMessageBox(HWND_DESKTOP, client, "Error: the orbit tracer could not be started.", MAIN_TITLE, 0,
                      MB_OK | MB_ERROR | MB_MOVEABLE);
        return MRFROMLONG(TRUE);
    }

    viewer.helpInstance = InitializeHelp(client);
    // Before the frame is first shown, so that the first layout leaves room.
    createStatusLine(client);
    WinStartTimer(WinQueryAnchorBlock(client), client, AXES_TIMER, AXES_TIMER_MS);
    disableMenuItem(client, IDM_STOP);
    disableMenuItem(client, IDM_ZOOMIN);
    disableMenuItem(client, IDM_ZOOMBACK);
    checkMenuItem(client, IDM_WRAPJ, false);
    refreshStatus(client);
    return MRFROMLONG(FALSE);
}

void onDestroy(HWND client) {
    WinStopTimer(WinQueryAnchorBlock(client), client, AXES_TIMER);
    WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    WinDestroyPointer(viewer.zoomPointer);
    viewer.zoomPointer = NULLHANDLE;
    DestroyHelp(viewer.helpInstance);
    viewer.helpInstance = NULLHANDLE;
    stopPortrait(viewer.portrait);
    stopManifolds(viewer.manifolds);
    stopChaosMap(viewer.chaos);
    if (viewer.tracer.thread != 0) shutdownTracer(viewer.tracer);
    destroyBackingBitmap(viewer.backing);
    DosCloseEventSem(viewer.tracer.startSemaphore);
    DosCloseEventSem(viewer.tracer.ackSemaphore);
    viewer.tracer.startSemaphore = viewer.tracer.ackSemaphore = NULLHANDLE;
}

MRESULT onSize(HWND client, MPARAM mp2) {
    stopOrbit();
    endDrag();
    viewer.clientSize = SIZEL{SHORT1FROMMP(mp2), SHORT2FROMMP(mp2)};
    // The picture is drawn again at the new size rather than lost. During a
    // replay this relayout makes that replay start again at the new size.
    relayoutView(client);
    viewer.pictureUndrawn = !pictureBlank(viewer.picture);
    if (viewer.pictureUndrawn && !viewer.replayPending) {
        viewer.replayPending = true;
        WinPostMsg(client, WM_REPLAYPICTURE, MPVOID, MPVOID);
    }
    return MRFROMLONG(TRUE);
}

void onReplayPicture(HWND client) {
    if (!viewer.replayPending) return;
    // Whatever began on the blank plot meanwhile enters the record first.
    stopRun(client);
    replayView(client);
}

MRESULT onPaint(HWND client) {
    RECTL update;
    HPS ps = WinBeginPaint(client, NULLHANDLE, &update);
    paintPlot(ps, viewer.backing, viewer.clientSize, viewer.plotFrame, viewer.zoomBoxShown, viewer.zoomCorner1,
              viewer.zoomCorner2);
    WinEndPaint(ps);
    return MRFROMLONG(TRUE);
}

MRESULT onSetFocus(HWND client, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // The run continues from where it was, with a new presentation space.
    if (viewer.tracer.running) {
        stopOrbit();
        startOrbit(true);
    }
    return WinDefWindowProc(client, msg, mp1, mp2);
}

MRESULT onTimer(HWND client, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (SHORT1FROMMP(mp1) != AXES_TIMER) return WinDefWindowProc(client, msg, mp1, mp2);
    // The inverted zoom rectangle never coexists with a run; were it shown,
    // lines drawn over it would spoil its erasure.
    if (runInProgress() && !viewer.zoomBoxShown) repairAxes(client);
    refreshStatus(client);
    return MRFROMLONG(0);
}

MRESULT onHelpError() {
    WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Warning: the on-line help system has encountered an error.", MAIN_TITLE,
                  0, MB_OK | MB_ICONEXCLAMATION);
    return MRFROMLONG(0);
}

}  // namespace

MRESULT MainWindowProc(HWND client, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_CREATE:
        return onCreate(client);
    case WM_DESTROY:
        onDestroy(client);
        return MRFROMLONG(0);
    case WM_SIZE:
        return onSize(client, mp2);
    case WM_SETFOCUS:
        return onSetFocus(client, msg, mp1, mp2);
    case WM_COMMAND: {
        const MRESULT handled = onCommand(client, SHORT1FROMMP(mp1));
        refreshStatus(client);
        return handled ? handled : WinDefWindowProc(client, msg, mp1, mp2);
    }
    case WM_PAINT:
        return onPaint(client);
    case WM_TIMER:
        return onTimer(client, msg, mp1, mp2);
    case WM_MOUSEMOVE:
        return onMouseMove(client, msg, mp1, mp2);
    case WM_BUTTON1DOWN: {
        const MRESULT result = onButton1Down(client, msg, mp1, mp2);
        refreshStatus(client);
        return result;
    }
    case WM_BUTTON2DOWN:
        return onButton2Down(client, mp1);
    case WM_BUTTON2UP:
        return onButton2Up(client, msg, mp1, mp2);
    case WM_REPLAYPICTURE:
        onReplayPicture(client);
        refreshStatus(client);
        return MRFROMLONG(0);
    case WM_MANIFOLDSDONE:
        onManifoldsDone(client);
        refreshStatus(client);
        return MRFROMLONG(0);
    case WM_PORTRAITDONE:
        onPortraitDone(client);
        refreshStatus(client);
        return MRFROMLONG(0);
    case WM_CHAOSMAPDONE:
        onChaosMapDone(client);
        refreshStatus(client);
        return MRFROMLONG(0);
    case HM_ERROR:
        return onHelpError();
    case HM_QUERY_KEYS_HELP:
        return MRFROMSHORT(KEYS_HELP_PANEL);
    default:
        return WinDefWindowProc(client, msg, mp1, mp2);
    }
}

void enableMenuItem(HWND client, USHORT id) {
    HWND menu = WinWindowFromID(WinQueryWindow(client, QW_PARENT), FID_MENU);
    WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(id, TRUE), MPFROM2SHORT(MIA_DISABLED, 0));
}

void checkMenuItem(HWND client, USHORT id, bool checked) {
    HWND menu = WinWindowFromID(WinQueryWindow(client, QW_PARENT), FID_MENU);
    WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(id, TRUE), MPFROM2SHORT(MIA_CHECKED, checked ? MIA_CHECKED : 0));
}

void toggleWrapJ(HWND client) {
    stopOrbit();
    // A drag that was going on ends with the picture it was drawn on.
    endDrag();
    viewer.plotJ = viewer.plotJ == PlotJ::Wrapped ? PlotJ::AsIs : PlotJ::Wrapped;
    checkMenuItem(client, IDM_WRAPJ, viewer.plotJ == PlotJ::Wrapped);
    clearView(client);
}

void disableMenuItem(HWND client, USHORT id) {
    HWND menu = WinWindowFromID(WinQueryWindow(client, QW_PARENT), FID_MENU);
    WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(id, TRUE), MPFROM2SHORT(MIA_DISABLED, MIA_DISABLED));
}

void redrawFrameAndTicks(HWND client) {
    HPS ps = WinGetPS(client);
    const SIZEL pageSize{0, 0};
    GpiSetPS(ps, &pageSize, PU_HIMETRIC);
    // The tracer may be drawing into the same window.
    DosEnterCritSec();
    drawFrameAndTicks(ps, viewer.plotFrame);
    DosExitCritSec();
    WinReleasePS(ps);
}

void repairAxes(HWND client) {
    HPS ps = WinGetPS(client);
    const SIZEL pageSize{0, 0};
    GpiSetPS(ps, &pageSize, PU_HIMETRIC);
    // Only the pels that differ are set, so the screen copies only those;
    // redrawing the whole frame box would copy the whole plot every time.
    DosEnterCritSec();
    for (const AxisPel& p : viewer.axisPels) {
        if (GpiQueryPel(ps, &p.at) == p.color) continue;
        GpiSetColor(ps, p.color);
        GpiSetPel(ps, &p.at);
    }
    DosExitCritSec();
    WinReleasePS(ps);
}

void stopRun(HWND client) {
    if (runInProgress()) {
        const bool chaosMap = viewer.chaos.running;
        stopOrbit();
        if (chaosMap) {
            // A map cut short is no part of the picture: the plot shows the
            // record again, without it.
            relayoutView(client);
            if (!pictureBlank(viewer.picture)) replayView(client);
        } else if (!viewer.zoomBoxShown) {
            redrawFrameAndTicks(client);
        }
    }
    disableMenuItem(client, IDM_STOP);
}

void refusalBeep() { DosBeep(REFUSAL_BEEP_HZ, REFUSAL_BEEP_MS); }
