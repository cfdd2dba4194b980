#include "dialogs/kfactor.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "dialogs/help.h"
#include "dialogs/ranges.h"

namespace {

// The dialog is modal, so one set of state serves it.
struct KFactorDialogState {
    std::atomic<double>* caller = nullptr;
    // The K shown in the text.
    double working = 0.0;
    // The arm's position: the only source of the K written at OK.
    USHORT position = 0;
    // Placing the arm at initialisation reports a change like any move; the
    // text must keep the received K and the position the one computed from
    // it (which may lie beyond the slider's end), so that report is ignored.
    bool initializing = false;
    // The text has been made wider for a long K.
    bool widened = false;
};
KFactorDialogState state;

// Tick marks in pels: long at every whole K, medium at the halves, short at
// the other tenths.
USHORT tickSize(USHORT tick) {
    if (tick % 100 == 0) return 11;
    if (tick % 50 == 0) return 7;
    return 4;
}

// The template sizes the text for "K = 0.0000".
constexpr size_t TEXT_ROOM = 10;

// Two decimals, or as many digits as a K typed exactly needs; the text is
// widened for those, within the group box, so that no digit is cut off.
void showK(HWND dialog, double k) {
    char number[RANGE_TEXT_CAPACITY], text[RANGE_TEXT_CAPACITY + 8];
    formatExactValue(k, 2, number, sizeof number);
    std::snprintf(text, sizeof text, "K = %s", number);
    const size_t length = std::strlen(text);
    HWND control = WinWindowFromID(dialog, IDD_KFACTOR_TEXT);
    RECTL box{0, 0, 0, 0};
    if (length > TEXT_ROOM && !state.widened && WinQueryWindowRect(control, &box)) {
        const LONG width = static_cast<LONG>((box.xRight - box.xLeft) * length / TEXT_ROOM);
        WinSetWindowPos(control, NULLHANDLE, 0, 0, width, box.yTop - box.yBottom, SWP_SIZE);
        state.widened = true;
    }
    WinSetDlgItemText(dialog, IDD_KFACTOR_TEXT, text);
}

void initialize(HWND dialog, std::atomic<double>* caller) {
    state.caller = caller;
    state.widened = false;
    state.working = caller->load();
    state.position = KFactorPosition(state.working);
    showK(dialog, state.working);
    for (USHORT tick = 0; tick < KFACTOR_POSITIONS; tick += 10)
        WinSendDlgItemMsg(dialog, IDD_KFACTOR_SLIDER, SLM_SETTICKSIZE, MPFROM2SHORT(tick, tickSize(tick)), MPVOID);
    const char* const scaleTexts[] = {"0.0", "1.0", "2.0", "3.0"};
    for (USHORT i = 0; i < 4; ++i)
        WinSendDlgItemMsg(dialog, IDD_KFACTOR_SLIDER, SLM_SETSCALETEXT, MPFROMSHORT(i * 100),
                          MPFROMP(const_cast<char*>(scaleTexts[i])));
    state.initializing = true;
    WinSendDlgItemMsg(dialog, IDD_KFACTOR_SLIDER, SLM_SETSLIDERINFO,
                      MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE), MPFROMSHORT(state.position));
    state.initializing = false;
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(dialog, IDD_KFACTOR_SLIDER));
}

void armMoved(HWND dialog) {
    const MRESULT info = WinSendDlgItemMsg(dialog, IDD_KFACTOR_SLIDER, SLM_QUERYSLIDERINFO,
                                           MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE), MPVOID);
    state.position = SHORT1FROMMR(info);
    state.working = KFactorOfPosition(state.position);
    showK(dialog, state.working);
}

}  // namespace

USHORT KFactorPosition(double k) { return static_cast<USHORT>(static_cast<int>(std::floor(k * 100.0 + 0.5))); }

double KFactorOfPosition(USHORT position) { return static_cast<SHORT>(position) / 100.0; }

MRESULT KFactorDlgProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG:
        initialize(dialog, static_cast<std::atomic<double>*>(PVOIDFROMMP(mp2)));
        return MRFROMLONG(TRUE);
    case WM_CONTROL:
        // The text follows the arm only once it comes to rest, not while it
        // is dragged.
        if (SHORT1FROMMP(mp1) == IDD_KFACTOR_SLIDER && SHORT2FROMMP(mp1) == SLN_CHANGE) {
            if (!state.initializing) armMoved(dialog);
            return MRFROMLONG(TRUE);
        }
        return MRFROMLONG(FALSE);
    case WM_COMMAND:
        switch (SHORT1FROMMP(mp1)) {
        case IDD_KFACTOR_OK:
            state.working = KFactorOfPosition(state.position);
            state.caller->store(state.working);
            WinDismissDlg(dialog, DID_OK);
            return MRFROMLONG(1);
        case IDD_KFACTOR_CANCEL:
            WinDismissDlg(dialog, 0);
            return MRFROMLONG(1);
        case IDD_KFACTOR_HELP:
            showHelpButtonNotice(dialog);
            return MRFROMLONG(0);
        default:
            return WinDefDlgProc(dialog, msg, mp1, mp2);
        }
    default:
        return WinDefDlgProc(dialog, msg, mp1, mp2);
    }
}
