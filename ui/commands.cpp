// The commands of the menu bar and the accelerators.
#include "dialogs/about.h"
#include "dialogs/color.h"
#include "dialogs/kexact.h"
#include "dialogs/kfactor.h"
#include "dialogs/ranges.h"
#include "dialogs/startorbit.h"
#include "plot/repaint.h"
#include "resources/ids.h"
#include "ui/viewer.h"

namespace {

// The orbit is stopped even when a drag refuses the clear, so a refused clear still ends the run.
void clearScreen(HWND client) {
    stopOrbit();
    if (viewer.dragActive) {
        refusalBeep();
        return;
    }
    clearView(client);
}

// Releasing capture keeps an ongoing drag from holding the mouse; the posted WM_QUIT ends the
// WinGetMsg loop.
void exitProgram(HWND client) {
    WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    WinPostMsg(client, WM_QUIT, MPVOID, MPVOID);
}

void chooseColor(HWND client) {
    // A running orbit keeps its colour; the new one applies from the next run.
    const ULONG result = WinDlgBox(HWND_DESKTOP, client, ColorDlgProc, NULLHANDLE, DLG_COLOR, &viewer.tracer.colorIndex);
    if (result == DID_OK && viewer.tracer.running) stopRun(client);
}

// Set K and Set K Exactly: after OK the view starts again with the new K.
void setK(HWND client, PFNWP dialogProc, ULONG dialogId) {
    // The dialog edits viewer.tracer.k in place, so on Cancel nothing below runs.
    const ULONG result = WinDlgBox(HWND_DESKTOP, client, dialogProc, NULLHANDLE, dialogId, &viewer.tracer.k);
    if (result != DID_OK) return;
    stopOrbit();
    // A drag that was going on ends with the view it was drawn on.
    endDrag();
    clearView(client);
}

// The start point typed exactly; OK starts the orbit as a click there would.
void startTypedOrbit(HWND client) {
    // The dialog works on a copy, so Cancel leaves viewer.orbitPoint unchanged.
    OrbitPoint typed = viewer.orbitPoint;
    if (WinDlgBox(HWND_DESKTOP, client, StartOrbitDlgProc, NULLHANDLE, DLG_STARTORBIT, &typed) != DID_OK) return;
    startOrbitAt(client, typed);
}

void setRanges(HWND client) {
    // A drag in progress refuses the dialog with a beep.
    if (viewer.dragActive) {
        refusalBeep();
        return;
    }
    // The dialog edits viewer.ranges in place, so the old view is kept here to hand to
    // rememberView after OK.
    const ViewRanges before = viewer.ranges;
    if (WinDlgBox(HWND_DESKTOP, client, RangesDlgProc, NULLHANDLE, DLG_RANGES, &viewer.ranges) != DID_OK) return;
    stopOrbit();
    rememberView(client, before);
    showNewView(client);
}

}  // namespace

// Every command listed returns TRUE; any other returns null, so the caller can pass it on.
MRESULT onCommand(HWND client, USHORT command) {
    switch (command) {
    case IDM_STOP:
        stopRun(client);
        return MRFROMLONG(TRUE);
    case IDM_CLEAR:
        clearScreen(client);
        return MRFROMLONG(TRUE);
    case IDM_EXIT:
        exitProgram(client);
        return MRFROMLONG(TRUE);
    case IDM_COLORS:
        chooseColor(client);
        return MRFROMLONG(TRUE);
    case IDM_SETK:
        setK(client, KFactorDlgProc, DLG_KFACTOR);
        return MRFROMLONG(TRUE);
    case IDM_SETKEXACT:
        setK(client, KExactDlgProc, DLG_KEXACT);
        return MRFROMLONG(TRUE);
    case IDM_PORTRAIT:
        makePortrait(client);
        return MRFROMLONG(TRUE);
    case IDM_CHAOSMAP:
        makeChaosMap(client);
        return MRFROMLONG(TRUE);
    case IDM_WRAPJ:
        toggleWrapJ(client);
        return MRFROMLONG(TRUE);
    case IDM_KEEPORBITS:
        toggleKeepOrbits(client);
        return MRFROMLONG(TRUE);
    case IDM_SAVEPICTURE:
        savePicture(client);
        return MRFROMLONG(TRUE);
    case IDM_OPENPICTURE:
        openPicture(client);
        return MRFROMLONG(TRUE);
    case IDM_STARTORBIT:
        startTypedOrbit(client);
        return MRFROMLONG(TRUE);
    case IDM_ORBITINFO:
        showOrbitInfo(client);
        return MRFROMLONG(TRUE);
    case IDM_PERIODIC:
        showPeriodicOrbits(client);
        return MRFROMLONG(TRUE);
    case IDM_EXPORTORBIT:
        exportOrbit(client);
        return MRFROMLONG(TRUE);
    case IDM_SETRANGES:
        setRanges(client);
        return MRFROMLONG(TRUE);
    case IDM_ZOOMIN:
        zoomIn(client);
        return MRFROMLONG(TRUE);
    case IDM_ZOOMOUT:
        zoomOut(client);
        return MRFROMLONG(TRUE);
    case IDM_ZOOMBACK:
        zoomBack(client);
        return MRFROMLONG(TRUE);
    case IDM_HELPUSAGE:
        // Help is shown only if a help instance exists.
        if (viewer.helpInstance) WinSendMsg(viewer.helpInstance, HM_DISPLAY_HELP, MPVOID, MPVOID);
        return MRFROMLONG(TRUE);
    case IDM_PRODUCTINFO:
        WinDlgBox(HWND_DESKTOP, client, AboutDlgProc, NULLHANDLE, DLG_ABOUT, nullptr);
        return MRFROMLONG(TRUE);
    default:
        return nullptr;
    }
}
