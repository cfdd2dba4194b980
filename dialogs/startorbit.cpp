#include "dialogs/startorbit.h"

#include "dialogs/ranges.h"
#include "plot/world.h"

namespace {

// The dialog is modal, so one caller serves it.
OrbitPoint* caller = nullptr;

void showValue(HWND dialog, USHORT id, double value) {
    char text[RANGE_TEXT_CAPACITY];
    formatRangeValue(value, text);
    WinSetDlgItemText(dialog, id, text);
}

void initialize(HWND dialog, OrbitPoint* point) {
    caller = point;
    for (USHORT id : {IDD_START_J, IDD_START_THETA}) subclassNumberField(WinWindowFromID(dialog, id));
    showValue(dialog, IDD_START_J, point->j);
    showValue(dialog, IDD_START_THETA, point->theta);
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(dialog, IDD_START_J));
}

void accept(HWND dialog) {
    OrbitPoint typed;
    if (!CheckRangeField(dialog, IDD_START_J, 0.0, TWO_PI, &typed.j) ||
        !CheckRangeField(dialog, IDD_START_THETA, 0.0, TWO_PI, &typed.theta))
        return;
    *caller = typed;
    WinDismissDlg(dialog, DID_OK);
}

}  // namespace

MRESULT StartOrbitDlgProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG:
        initialize(dialog, static_cast<OrbitPoint*>(PVOIDFROMMP(mp2)));
        return MRFROMLONG(TRUE);
    case WM_COMMAND:
        switch (SHORT1FROMMP(mp1)) {
        case IDD_START_OK:
            accept(dialog);
            return MRFROMLONG(1);
        case IDD_START_CANCEL:
            WinDismissDlg(dialog, 0);
            return MRFROMLONG(1);
        case IDD_START_HELP:
            // The help manager answers the button with the dialog's panel.
            return MRFROMLONG(1);
        default:
            return WinDefDlgProc(dialog, msg, mp1, mp2);
        }
    case WM_USER: {
        // Enter in a field checks and rewrites it; OK reads both again.
        double scratch = 0.0;
        CheckRangeField(dialog, SHORT1FROMMP(mp1), 0.0, TWO_PI, &scratch);
        return MRFROMLONG(1);
    }
    default:
        return WinDefDlgProc(dialog, msg, mp1, mp2);
    }
}
