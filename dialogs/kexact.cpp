#include "dialogs/kexact.h"

#include "dialogs/ranges.h"

namespace {

// The dialog is modal, so one caller serves it.
std::atomic<double>* caller = nullptr;

void initialize(HWND dialog, std::atomic<double>* k) {
    caller = k;
    HWND field = WinWindowFromID(dialog, IDD_KEXACT_FIELD);
    subclassNumberField(field);
    char text[RANGE_TEXT_CAPACITY];
    formatRangeValue(k->load(), text);
    WinSetDlgItemText(dialog, IDD_KEXACT_FIELD, text);
    WinSetFocus(HWND_DESKTOP, field);
}

}  // namespace

MRESULT KExactDlgProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG:
        initialize(dialog, static_cast<std::atomic<double>*>(PVOIDFROMMP(mp2)));
        return MRFROMLONG(TRUE);
    case WM_COMMAND:
        switch (SHORT1FROMMP(mp1)) {
        case IDD_KEXACT_OK: {
            double k = 0.0;
            if (CheckRangeField(dialog, IDD_KEXACT_FIELD, 0.0, KEXACT_LIMIT, &k)) {
                caller->store(k);
                WinDismissDlg(dialog, DID_OK);
            }
            return MRFROMLONG(1);
        }
        case IDD_KEXACT_CANCEL:
            WinDismissDlg(dialog, 0);
            return MRFROMLONG(1);
        case IDD_KEXACT_HELP:
            // The help manager answers the button with the dialog's panel.
            return MRFROMLONG(1);
        default:
            return WinDefDlgProc(dialog, msg, mp1, mp2);
        }
    case WM_USER: {
        // Enter in the field checks and rewrites it; OK reads it again.
        double scratch = 0.0;
        CheckRangeField(dialog, SHORT1FROMMP(mp1), 0.0, KEXACT_LIMIT, &scratch);
        return MRFROMLONG(1);
    }
    default:
        return WinDefDlgProc(dialog, msg, mp1, mp2);
    }
}
