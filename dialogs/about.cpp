/*
 * Dialog procedure of the About box: it focuses OK on opening, ends with DID_OK when OK is
 * pressed, and passes every other message to WinDefDlgProc.
 */
#include "dialogs/about.h"

MRESULT AboutDlgProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG:
        WinSetFocus(HWND_DESKTOP, WinWindowFromID(dialog, IDD_ABOUT_OK));
        return MRFROMLONG(TRUE);
    case WM_COMMAND:
        if (SHORT1FROMMP(mp1) == IDD_ABOUT_OK) {
            WinDismissDlg(dialog, DID_OK);
            return MRFROMLONG(1);
        }
        return WinDefDlgProc(dialog, msg, mp1, mp2);
    default:
        return WinDefDlgProc(dialog, msg, mp1, mp2);
    }
}
