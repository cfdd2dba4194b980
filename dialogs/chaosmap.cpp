/*
 * Runs the modal dialog that edits a ChaosMapSettings. WM_INITDLG receives the settings through
 * mp2, keeps them in caller, and fills the fields and radio buttons. OK, or Enter in a field (sent
 * as WM_USER), calls accept. accept reads and checks the fields, writes to caller only when every
 * one passes, and then dismisses with DID_OK. Cancel dismisses with 0 and leaves the settings
 * untouched.
 */
#include "dialogs/chaosmap.h"

#include <cstdio>

#include "dialogs/portrait.h"
#include "dialogs/ranges.h"

namespace {

// Each field carries its bounds and the text its messages quote. The static_assert below stops the
// build if the engine's limits change while these texts stay the same.
constexpr WholeField COLUMNS{IDD_CHAOS_COLUMNS, "Columns", 1, CHAOS_MAX_SIDE, "1 to 4096"};
constexpr WholeField ROWS{IDD_CHAOS_ROWS, "Rows", 1, CHAOS_MAX_SIDE, "1 to 4096"};
constexpr WholeField ITERATES{IDD_CHAOS_ITERATES, "Iterates per start", 1, CHAOS_MAX_ITERATES, "1 to 10,000,000"};
static_assert(CHAOS_MAX_SIDE == 4096 && CHAOS_MAX_ITERATES == 10'000'000,
              "the bounds in the messages follow the engine's limits");
constexpr const char* TOP_BOUNDS = "0.001 to 1,000,000,000";

constexpr LONG READ_BUFFER = 100;

// The dialog is modal, so one caller serves it.
ChaosMapSettings* caller = nullptr;

void showNumber(HWND dialog, USHORT id, uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(value));
    WinSetDlgItemText(dialog, id, text);
}

bool checked(HWND dialog, USHORT id) {
    return SHORT1FROMMR(WinSendDlgItemMsg(dialog, id, BM_QUERYCHECK, MPVOID, MPVOID)) != 0;
}

void check(HWND dialog, USHORT id) { WinSendDlgItemMsg(dialog, id, BM_SETCHECK, MPFROMSHORT(1), MPVOID); }

void initialize(HWND dialog, ChaosMapSettings* settings) {
    caller = settings;
    for (USHORT id : {IDD_CHAOS_COLUMNS, IDD_CHAOS_ROWS, IDD_CHAOS_ITERATES})
        subclassWholeField(WinWindowFromID(dialog, id));
    subclassNumberField(WinWindowFromID(dialog, IDD_CHAOS_TOP));
    showNumber(dialog, IDD_CHAOS_COLUMNS, static_cast<uint64_t>(settings->columns));
    showNumber(dialog, IDD_CHAOS_ROWS, static_cast<uint64_t>(settings->rows));
    showNumber(dialog, IDD_CHAOS_ITERATES, settings->iterates);
    // A scaleTop of 0 means the top is chosen automatically. The field then shows 1.000, so
    // switching to a fixed top starts from 1.
    if (settings->scaleTop > 0.0) {
        char text[RANGE_TEXT_CAPACITY];
        formatRangeValue(settings->scaleTop, text);
        WinSetDlgItemText(dialog, IDD_CHAOS_TOP, text);
    } else {
        WinSetDlgItemText(dialog, IDD_CHAOS_TOP, "1.000");
    }
    check(dialog, settings->perPel ? IDD_CHAOS_PERPEL : IDD_CHAOS_GRID);
    check(dialog, settings->indicator == ChaosIndicator::Fli ? IDD_CHAOS_FLI : IDD_CHAOS_FTLE);
    check(dialog, settings->scaleTop > 0.0 ? IDD_CHAOS_FIXEDTOP : IDD_CHAOS_AUTOTOP);
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(dialog, IDD_CHAOS_ITERATES));
}

// The scale's top, as the number fields of the other dialogs are read.
bool readTop(HWND dialog, double* top) {
    char text[READ_BUFFER];
    WinQueryDlgItemText(dialog, IDD_CHAOS_TOP, READ_BUFFER, text);
    // The message has 128 more characters than the text read back, so the quoted input fits with
    // the sentence around it.
    char message[READ_BUFFER + 128];
    // Each failure shows a box, puts the focus back on Scale top and returns false, which keeps
    // the dialog open.
    switch (parseRangeText(text, CHAOS_MIN_SCALE_TOP, CHAOS_MAX_SCALE_TOP, top)) {
    case RangeText::Valid:
        return true;
    case RangeText::NotANumber:
        std::snprintf(message, sizeof message, "Invalid input for Scale top: \"%s\". Type a number from %s.", text,
                      TOP_BOUNDS);
        break;
    case RangeText::OutOfRange:
        std::snprintf(message, sizeof message, "Input out of range: Scale top must be from %s.", TOP_BOUNDS);
        break;
    }
    WinMessageBox(HWND_DESKTOP, dialog, message, "PM Zorva", 0, MB_OK | MB_ERROR | MB_MOVEABLE);
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(dialog, IDD_CHAOS_TOP));
    return false;
}

void accept(HWND dialog) {
    const bool perPel = checked(dialog, IDD_CHAOS_PERPEL);
    const bool fixedTop = checked(dialog, IDD_CHAOS_FIXEDTOP);
    // Columns and rows start from the caller's values, so a per-pel map, whose grid fields are not
    // read, keeps them unchanged.
    uint64_t columns = static_cast<uint64_t>(caller->columns), rows = static_cast<uint64_t>(caller->rows);
    uint64_t iterates = 0;
    double top = 0.0;
    // The first field that fails ends accept with nothing written to caller, so the settings
    // change either all at once or not at all.
    if (!perPel && (!readWholeField(dialog, COLUMNS, &columns) || !readWholeField(dialog, ROWS, &rows))) return;
    if (!readWholeField(dialog, ITERATES, &iterates)) return;
    if (fixedTop && !readTop(dialog, &top)) return;
    caller->perPel = perPel;
    // Columns and rows came either from the caller's ints or from fields bounded by
    // CHAOS_MAX_SIDE, so converting back to int keeps their values.
    caller->columns = static_cast<int>(columns);
    caller->rows = static_cast<int>(rows);
    caller->iterates = iterates;
    caller->indicator = checked(dialog, IDD_CHAOS_FLI) ? ChaosIndicator::Fli : ChaosIndicator::Ftle;
    // 0 is stored for an automatic top, the value that initialize reads as the Auto choice.
    caller->scaleTop = fixedTop ? top : 0.0;
    WinDismissDlg(dialog, DID_OK);
}

}  // namespace

MRESULT ChaosMapDlgProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG:
        initialize(dialog, static_cast<ChaosMapSettings*>(PVOIDFROMMP(mp2)));
        return MRFROMLONG(TRUE);
    case WM_COMMAND:
        switch (SHORT1FROMMP(mp1)) {
        case IDD_CHAOS_OK:
            accept(dialog);
            return MRFROMLONG(1);
        case IDD_CHAOS_CANCEL:
            WinDismissDlg(dialog, 0);
            return MRFROMLONG(1);
        case IDD_CHAOS_HELP:
            // The help manager answers the button with the dialog's panel.
            return MRFROMLONG(1);
        default:
            return WinDefDlgProc(dialog, msg, mp1, mp2);
        }
    case WM_USER:
        // Enter in a field: the fields are checked as OK checks them.
        accept(dialog);
        return MRFROMLONG(1);
    default:
        return WinDefDlgProc(dialog, msg, mp1, mp2);
    }
}
