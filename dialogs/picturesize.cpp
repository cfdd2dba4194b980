/*
 * Asks whether Save Picture keeps the picture as the window shows it or draws it anew at a typed
 * width and height. WM_INITDLG stores the caller's PictureSize, labels the As shown button with
 * the client size and proposes doubled sides. OK reads the sides through the ranges dialog's
 * checks and writes the caller's struct whole only when every needed field passes.
 */
#include "dialogs/picturesize.h"

#include <cstdio>

#include "dialogs/ranges.h"

namespace {

// The dialog is modal, so one caller serves it.
PictureSize* caller = nullptr;

void showNumber(HWND dialog, USHORT id, LONG value) {
    char text[16];
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(value));
    WinSetDlgItemText(dialog, id, text);
}

void initialize(HWND dialog, PictureSize* size) {
    caller = size;
    char text[64];
    std::snprintf(text, sizeof text, "As shown: %ld x %ld pels", static_cast<long>(size->width),
                  static_cast<long>(size->height));
    WinSetDlgItemText(dialog, IDD_PICTURESIZE_SHOWN, text);
    WinSendDlgItemMsg(dialog, IDD_PICTURESIZE_SHOWN, BM_SETCHECK, MPFROMSHORT(1), MPVOID);
    for (USHORT id : {IDD_PICTURESIZE_WIDTH, IDD_PICTURESIZE_HEIGHT}) subclassNumberField(WinWindowFromID(dialog, id));
    // Another size starts from twice the window's, a common wish for print.
    showNumber(dialog, IDD_PICTURESIZE_WIDTH, size->width * 2 <= PICTURE_MAX_SIDE ? size->width * 2 : size->width);
    // Each side doubles only while the double stays within PICTURE_MAX_SIDE: a 600 x 5000 client
    // proposes 1200 wide but keeps 5000 high, since 10000 exceeds 8192.
    showNumber(dialog, IDD_PICTURESIZE_HEIGHT, size->height * 2 <= PICTURE_MAX_SIDE ? size->height * 2 : size->height);
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(dialog, IDD_PICTURESIZE_SHOWN));
}

// A side read as the ranges dialog reads a field, then held to whole pels.
bool readSide(HWND dialog, USHORT id, LONG* side) {
    double value = 0.0;
    if (!CheckRangeField(dialog, id, 1.0, PICTURE_MAX_SIDE, &value)) return false;
    // CheckRangeField has already accepted and rewritten the field; a value survives the round
    // trip through LONG only if whole, so 12.5 comes back as 12 and is refused.
    if (value != static_cast<double>(static_cast<LONG>(value))) {
        WinMessageBox(HWND_DESKTOP, dialog, "The width and the height must be whole numbers of pels.", "PM Zorva", 0,
                      MB_OK | MB_ERROR | MB_MOVEABLE);
        return false;
    }
    *side = static_cast<LONG>(value);
    return true;
}

void accept(HWND dialog) {
    const bool shown = SHORT1FROMMR(WinSendDlgItemMsg(dialog, IDD_PICTURESIZE_SHOWN, BM_QUERYCHECK, MPVOID, MPVOID));
    // Starting from the caller's copy keeps the client sides when As shown is chosen; a bad width
    // stops before the height is read, and *caller stays untouched on any refusal.
    PictureSize chosen = *caller;
    chosen.asShown = shown ? TRUE : FALSE;
    if (!shown && (!readSide(dialog, IDD_PICTURESIZE_WIDTH, &chosen.width) ||
                   !readSide(dialog, IDD_PICTURESIZE_HEIGHT, &chosen.height)))
        return;
    *caller = chosen;
    WinDismissDlg(dialog, DID_OK);
}

}  // namespace

MRESULT PictureSizeDlgProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG:
        initialize(dialog, static_cast<PictureSize*>(PVOIDFROMMP(mp2)));
        return MRFROMLONG(TRUE);
    case WM_COMMAND:
        switch (SHORT1FROMMP(mp1)) {
        case IDD_PICTURESIZE_OK:
            accept(dialog);
            return MRFROMLONG(1);
        case IDD_PICTURESIZE_CANCEL:
            WinDismissDlg(dialog, 0);
            return MRFROMLONG(1);
        case IDD_PICTURESIZE_HELP:
            // The help manager answers the button with the dialog's panel.
            return MRFROMLONG(1);
        default:
            return WinDefDlgProc(dialog, msg, mp1, mp2);
        }
    case WM_USER: {
        // Enter in a size field: typing there means another size.
        WinSendDlgItemMsg(dialog, IDD_PICTURESIZE_OTHER, BM_SETCHECK, MPFROMSHORT(1), MPVOID);
        double scratch = 0.0;
        // Only checks and reformats the field; the value is dropped, and accept reads both sides
        // again at OK.
        CheckRangeField(dialog, SHORT1FROMMP(mp1), 1.0, PICTURE_MAX_SIDE, &scratch);
        return MRFROMLONG(1);
    }
    default:
        return WinDefDlgProc(dialog, msg, mp1, mp2);
    }
}
