#include "dialogs/ranges.h"

#include <cstdio>

#include "dialogs/help.h"
#include "plot/resolution.h"
#include "plot/world.h"

namespace {

constexpr double LOWER_LIMIT = 0.0;
constexpr double UPPER_LIMIT = TWO_PI;
// A field is read up to 99 characters.
constexpr LONG READ_BUFFER = 100;

// The dialog is modal, so one set of state serves it.
struct RangesDialogState {
    ViewRanges* caller = nullptr;
    ViewRanges working;
};
RangesDialogState state;

// Every entry field has the same class procedure, so the one the first
// subclassing returns serves all the fields the key filter is put on.
PFNWP entryFieldProc = nullptr;

void showError(HWND dialog, const char* text, const char* caption) {
    WinMessageBox(HWND_DESKTOP, dialog, text, caption, 0, MB_OK | MB_ERROR | MB_MOVEABLE);
}

void setField(HWND dialog, ULONG id, double value) {
    char text[RANGE_TEXT_CAPACITY];
    formatRangeValue(value, text);
    WinSetDlgItemText(dialog, id, text);
}

void initialize(HWND dialog, ViewRanges* caller) {
    state.caller = caller;
    state.working = *caller;
    for (ULONG id : {IDD_RANGES_JMIN, IDD_RANGES_JMAX, IDD_RANGES_THETAMIN, IDD_RANGES_THETAMAX})
        subclassNumberField(WinWindowFromID(dialog, id));
    setField(dialog, IDD_RANGES_JMIN, state.working.jMin);
    setField(dialog, IDD_RANGES_JMAX, state.working.jMax);
    setField(dialog, IDD_RANGES_THETAMIN, state.working.thetaMin);
    setField(dialog, IDD_RANGES_THETAMAX, state.working.thetaMax);
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(dialog, IDD_RANGES_JMIN));
}

void acceptRanges(HWND dialog) {
    ViewRanges& w = state.working;
    if (!CheckRangeField(dialog, IDD_RANGES_JMIN, LOWER_LIMIT, UPPER_LIMIT, &w.jMin) ||
        !CheckRangeField(dialog, IDD_RANGES_JMAX, LOWER_LIMIT, UPPER_LIMIT, &w.jMax) ||
        !CheckRangeField(dialog, IDD_RANGES_THETAMIN, LOWER_LIMIT, UPPER_LIMIT, &w.thetaMin) ||
        !CheckRangeField(dialog, IDD_RANGES_THETAMAX, LOWER_LIMIT, UPPER_LIMIT, &w.thetaMax))
        return;
    if (!(w.jMin < w.jMax) || !(w.thetaMin < w.thetaMax)) {
        showError(dialog, "Error: Maximum value must be larger than minimum.", "PM Zorva: range");
        return;
    }
    // The window the ranges are for must be able to tell its pels apart.
    RECTL client{0, 0, 0, 0};
    WinQueryWindowRect(WinQueryWindow(dialog, QW_OWNER), &client);
    if (!rangeResolvable(w.jMin, w.jMax, client.xRight - client.xLeft) ||
        !rangeResolvable(w.thetaMin, w.thetaMax, client.yTop - client.yBottom)) {
        showError(dialog, RANGE_TOO_NARROW_TEXT, "PM Zorva: range");
        return;
    }
    *state.caller = w;
    WinDismissDlg(dialog, DID_OK);
}

}  // namespace

BOOL CheckRangeField(HWND dialog, ULONG fieldId, double lower, double upper, double* destination) {
    char text[READ_BUFFER];
    WinQueryDlgItemText(dialog, fieldId, READ_BUFFER, text);
    double value = 0.0;
    switch (parseRangeText(text, lower, upper, &value)) {
    case RangeText::NotANumber: {
        char message[READ_BUFFER + 32];
        std::snprintf(message, sizeof message, "Invalid input: %s", text);
        showError(dialog, message, "PM Zorva");
        return FALSE;
    }
    case RangeText::OutOfRange: {
        char message[96];
        std::snprintf(message, sizeof message, "Input out of range, must be between %.3f and %.3f.", lower, upper);
        showError(dialog, message, "PM Zorva");
        return FALSE;
    }
    case RangeText::Valid:
        break;
    }
    setField(dialog, fieldId, value);
    *destination = value;
    return TRUE;
}

void subclassNumberField(HWND field) {
    const PFNWP previous = WinSubclassWindow(field, RangeFieldProc);
    if (previous && previous != RangeFieldProc) entryFieldProc = previous;
}

MRESULT RangeFieldProc(HWND field, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CHAR) {
        const USHORT flags = SHORT1FROMMP(mp1);
        if (flags & KC_VIRTUALKEY) {
            switch (SHORT2FROMMP(mp2)) {
            case VK_SPACE:
                return MRFROMLONG(FALSE);
            case VK_NEWLINE:
            case VK_ENTER: {
                // Enter checks the field at once and must not reach the
                // dialog, which would press a button.
                const USHORT id = WinQueryWindowUShort(field, QWS_ID);
                WinSendMsg(WinQueryWindow(field, QW_PARENT), WM_USER, MPFROMSHORT(id), MPVOID);
                return MRFROMLONG(TRUE);
            }
            default:
                break;
            }
        } else if ((flags & KC_CHAR) && !(flags & KC_KEYUP)) {
            // The whole code counts: a character above 0xFF (Cyrillic, the
            // euro sign) may have a digit in its low byte.
            const USHORT c = SHORT1FROMMP(mp2);
            const bool numeric = (c >= '0' && c <= '9') || c == 'e' || c == 'E' || c == '.' || c == '+' || c == '-';
            if (!numeric) return MRFROMLONG(FALSE);
        }
    }
    return entryFieldProc(field, msg, mp1, mp2);
}

MRESULT RangesDlgProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG:
        initialize(dialog, static_cast<ViewRanges*>(PVOIDFROMMP(mp2)));
        return MRFROMLONG(TRUE);
    case WM_COMMAND:
        switch (SHORT1FROMMP(mp1)) {
        case IDD_RANGES_OK:
            acceptRanges(dialog);
            return MRFROMLONG(1);
        case IDD_RANGES_CANCEL:
            WinDismissDlg(dialog, 0);
            return MRFROMLONG(1);
        case IDD_RANGES_HELP:
            showHelpButtonNotice(dialog);
            return MRFROMLONG(1);
        default:
            return WinDefDlgProc(dialog, msg, mp1, mp2);
        }
    case WM_USER: {
        // Enter in a field: check and reformat it; the working ranges are
        // filled again from every field at OK.
        double scratch = 0.0;
        CheckRangeField(dialog, SHORT1FROMMP(mp1), LOWER_LIMIT, UPPER_LIMIT, &scratch);
        return MRFROMLONG(1);
    }
    default:
        return WinDefDlgProc(dialog, msg, mp1, mp2);
    }
}
