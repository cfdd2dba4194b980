/*
 * Runs the modal dialog in which a person picks one of sixteen orbit colours. The three tables are
 * parallel: entry i of ColorIndexTable, ColorNames and ColorButtonIds all describe the same
 * colour. initialize reads the caller's atomic colour and checks the matching radio button. accept
 * turns the checked button's place in the group back into a colour index and stores it. The caller
 * pointer is kept in shared state between those two calls.
 */
#include "dialogs/color.h"

#include "dialogs/help.h"
#include "platform/pmgpi.h"

const LONG ColorIndexTable[COLOR_COUNT] = {
    CLR_WHITE,    CLR_BLACK,    CLR_BLUE,     CLR_RED,     CLR_PINK,     CLR_GREEN,     CLR_CYAN,     CLR_YELLOW,
    CLR_PALEGRAY, CLR_DARKGRAY, CLR_DARKBLUE, CLR_DARKRED, CLR_DARKPINK, CLR_DARKGREEN, CLR_DARKCYAN, CLR_BROWN,
};

const char* const ColorNames[COLOR_COUNT] = {
    "white", "black",     "blue",     "red",       "pink",       "green",      "cyan",      "yellow",
    "pale grey", "dark grey", "dark blue", "dark red", "dark pink", "dark green", "dark cyan", "brown",
};

const USHORT ColorButtonIds[COLOR_COUNT] = {
    127, 128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141, 142,
};

namespace {

// The dialog is modal, so one set of state serves it.
struct ColorDialogState {
    std::atomic<LONG>* caller = nullptr;
    USHORT checkedAtStart = IDD_COLOR_FIRST;
};
ColorDialogState state;

void initialize(HWND dialog, std::atomic<LONG>* caller) {
    state.caller = caller;
    const LONG current = caller->load();
    // A colour outside the table (the background, neutral) opens on white.
    state.checkedAtStart = IDD_COLOR_FIRST;
    for (int i = 0; i < COLOR_COUNT; ++i)
        if (ColorIndexTable[i] == current) state.checkedAtStart = ColorButtonIds[i];
    WinSendDlgItemMsg(dialog, state.checkedAtStart, BM_SETCHECK, MPFROMSHORT(1), MPVOID);
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(dialog, state.checkedAtStart));
}

void accept(HWND dialog) {
    // BM_QUERYCHECKINDEX gives the checked button's zero-based place in the radio group. That
    // place equals the table index because buttons 127 to 142 follow the table order.
    const LONG index = static_cast<LONG>(
        LONGFROMMR(WinSendDlgItemMsg(dialog, IDD_COLOR_FIRST, BM_QUERYCHECKINDEX, MPVOID, MPVOID)));
    // One button is always checked; should none be, nothing is written and
    // the dialog does not report OK.
    if (index < 0 || index >= COLOR_COUNT) {
        WinDismissDlg(dialog, 0);
        return;
    }
    state.caller->store(ColorIndexTable[index]);
    WinDismissDlg(dialog, DID_OK);
}

}  // namespace

MRESULT ColorDlgProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG:
        initialize(dialog, static_cast<std::atomic<LONG>*>(PVOIDFROMMP(mp2)));
        // In PM, TRUE from WM_INITDLG says the procedure has set the focus itself, so the checked
        // button keeps it.
        return MRFROMLONG(TRUE);
    case WM_COMMAND:
        switch (SHORT1FROMMP(mp1)) {
        case IDD_COLOR_OK:
            accept(dialog);
            return MRFROMLONG(1);
        case IDD_COLOR_CANCEL:
            WinDismissDlg(dialog, 0);
            return MRFROMLONG(1);
        case IDD_COLOR_HELP:
            showHelpButtonNotice(dialog);
            return MRFROMLONG(0);
        default:
            return WinDefDlgProc(dialog, msg, mp1, mp2);
        }
    default:
        return WinDefDlgProc(dialog, msg, mp1, mp2);
    }
}
