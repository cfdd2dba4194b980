#include "dialogs/startorbit.h"

#include <cstring>

#include "dialogs/ranges.h"
#include "plot/world.h"

namespace {

// The dialog is modal, so one caller serves it.
OrbitPoint* caller = nullptr;
// What the fields showed at first. A field left as it was gives the offered
// value as it is: the point where the last orbit stopped, from which it goes
// on, may lie beyond 0 to 2 pi.
char shownJ[RANGE_TEXT_CAPACITY];
char shownTheta[RANGE_TEXT_CAPACITY];

void showValue(HWND dialog, USHORT id, double value, char (&shown)[RANGE_TEXT_CAPACITY]) {
    formatRangeValue(value, shown);
    WinSetDlgItemText(dialog, id, shown);
}

bool unchanged(HWND dialog, USHORT id) {
    char text[RANGE_TEXT_CAPACITY];
    WinQueryDlgItemText(dialog, id, sizeof text, text);
    return std::strcmp(text, id == IDD_START_J ? shownJ : shownTheta) == 0;
}

// A field's value: the offered one where it is unchanged, else one typed
// within [0, 2 pi], as the ranges dialog checks it.
bool fieldValue(HWND dialog, USHORT id, double offered, double* value) {
    if (unchanged(dialog, id)) {
        *value = offered;
        return true;
    }
    return CheckRangeField(dialog, id, 0.0, TWO_PI, value);
}

void initialize(HWND dialog, OrbitPoint* point) {
    caller = point;
    for (USHORT id : {IDD_START_J, IDD_START_THETA}) subclassNumberField(WinWindowFromID(dialog, id));
    showValue(dialog, IDD_START_J, point->j, shownJ);
    showValue(dialog, IDD_START_THETA, point->theta, shownTheta);
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(dialog, IDD_START_J));
}

void accept(HWND dialog) {
    OrbitPoint typed;
    if (!fieldValue(dialog, IDD_START_J, caller->j, &typed.j) ||
        !fieldValue(dialog, IDD_START_THETA, caller->theta, &typed.theta))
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
        const USHORT id = SHORT1FROMMP(mp1);
        double scratch = 0.0;
        if (!unchanged(dialog, id)) CheckRangeField(dialog, id, 0.0, TWO_PI, &scratch);
        return MRFROMLONG(1);
    }
    default:
        return WinDefDlgProc(dialog, msg, mp1, mp2);
    }
}
