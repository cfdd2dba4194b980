/*
 * Runs the phase-portrait settings dialog and supplies the whole-number field handling it relies
 * on. Each field gets the shared decimal key filter plus a layer that drops Enter's release, so a
 * pressed Enter sends WM_USER, which here runs the same accept as OK. accept reads the fields in
 * turn through readWholeField, whose parser decides validity and whose message names the failing
 * field; only when all three pass are the caller's settings written and the dialog ended.
 */
#include "dialogs/portrait.h"

#include <cctype>
#include <cstdio>

#include "dialogs/color.h"
#include "platform/pmgpi.h"

namespace {

constexpr WholeField COLUMNS{IDD_PORTRAIT_COLUMNS, "Columns", 1, PORTRAIT_MAX_SIDE, "1 to 256"};
constexpr WholeField ROWS{IDD_PORTRAIT_ROWS, "Rows", 1, PORTRAIT_MAX_SIDE, "1 to 256"};
constexpr WholeField ITERATES{IDD_PORTRAIT_ITERATES, "Iterates per orbit", 1, PORTRAIT_MAX_ITERATES,
                              "1 to 1,000,000,000"};
static_assert(PORTRAIT_MAX_SIDE == 256 && PORTRAIT_MAX_ITERATES == 1'000'000'000,
              "the bounds in the messages follow the engine's limits");

// A field is read up to 99 characters, as the ranges dialog reads one.
constexpr LONG READ_BUFFER = 100;

// The dialog is modal, so one caller serves it.
PortraitSettings* caller = nullptr;

void showNumber(HWND dialog, USHORT id, uint64_t value) {
    char text[24];
    // 24 characters hold the 20 digits of the largest uint64_t and the terminator.
    std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(value));
    WinSetDlgItemText(dialog, id, text);
}

void initialize(HWND dialog, PortraitSettings* settings) {
    caller = settings;
    for (USHORT id : {IDD_PORTRAIT_COLUMNS, IDD_PORTRAIT_ROWS, IDD_PORTRAIT_ITERATES}) {
        subclassWholeField(WinWindowFromID(dialog, id));
    }
    showNumber(dialog, IDD_PORTRAIT_COLUMNS, static_cast<uint64_t>(settings->columns));
    showNumber(dialog, IDD_PORTRAIT_ROWS, static_cast<uint64_t>(settings->rows));
    showNumber(dialog, IDD_PORTRAIT_ITERATES, settings->iterates);
    WinSendDlgItemMsg(dialog, settings->palette ? IDD_PORTRAIT_PALETTE : IDD_PORTRAIT_CURRENT, BM_SETCHECK,
                      MPFROMSHORT(1), MPVOID);
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(dialog, IDD_PORTRAIT_COLUMNS));
}

void accept(HWND dialog) {
    uint64_t columns = 0, rows = 0, iterates = 0;
    // Reading stops at the first refused field, which already shows a message and has the focus;
    // nothing is written until all three pass.
    if (!readWholeField(dialog, COLUMNS, &columns) || !readWholeField(dialog, ROWS, &rows) ||
        !readWholeField(dialog, ITERATES, &iterates))
        return;
    // The casts cannot truncate: columns and rows have been held to at most PORTRAIT_MAX_SIDE.
    caller->columns = static_cast<int>(columns);
    caller->rows = static_cast<int>(rows);
    caller->iterates = iterates;
    caller->palette = SHORT1FROMMR(WinSendDlgItemMsg(dialog, IDD_PORTRAIT_PALETTE, BM_QUERYCHECK, MPVOID, MPVOID)) != 0;
    WinDismissDlg(dialog, DID_OK);
}

// The number fields' filter, but Enter counts only when pressed: its
// release, wherever the press went, must not check the fields a second time.
MRESULT WholeFieldProc(HWND field, ULONG msg, MPARAM mp1, MPARAM mp2) {
    const USHORT flags = SHORT1FROMMP(mp1);
    const USHORT key = SHORT2FROMMP(mp2);
    // RangeFieldProc sends WM_USER for any virtual Enter, so without this the release would send a
    // second one and run accept again.
    if (msg == WM_CHAR && (flags & KC_KEYUP) && (flags & KC_VIRTUALKEY) && (key == VK_NEWLINE || key == VK_ENTER))
        return MRFROMLONG(TRUE);
    return RangeFieldProc(field, msg, mp1, mp2);
}

}  // namespace

void subclassWholeField(HWND field) {
    // The number filter goes on first so that it records the entry field's class procedure that
    // RangeFieldProc forwards to; WholeFieldProc then sits above it and calls RangeFieldProc
    // directly, so what this subclassing returns is not needed.
    subclassNumberField(field);
    WinSubclassWindow(field, WholeFieldProc);
}

bool readWholeField(HWND dialog, const WholeField& field, uint64_t* value) {
    char text[READ_BUFFER];
    WinQueryDlgItemText(dialog, field.id, READ_BUFFER, text);
    // Room for up to 99 echoed characters plus the message's own words; snprintf truncates
    // anything longer.
    char message[READ_BUFFER + 128];
    switch (parseWholeText(text, field.lower, field.upper, value)) {
    case RangeText::Valid:
        return true;
    case RangeText::NotANumber:
        std::snprintf(message, sizeof message, "Invalid input for %s: \"%s\". Type a whole number from %s.",
                      field.name, text, field.bounds);
        break;
    case RangeText::OutOfRange:
        std::snprintf(message, sizeof message, "Input out of range: %s must be from %s.", field.name, field.bounds);
        break;
    }
    WinMessageBox(HWND_DESKTOP, dialog, message, "PM Zorva", 0, MB_OK | MB_ERROR | MB_MOVEABLE);
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(dialog, field.id));
    return false;
}

RangeText parseWholeText(const char* text, uint64_t lower, uint64_t upper, uint64_t* value) {
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const char* p = text;
    while (blank(*p)) ++p;
    // With bounds 1 to 256: " +42 " is Valid 42, "1e3" is NotANumber at the 'e', "300", "-5" and
    // "-0" are OutOfRange, while "-0" with a lower bound of 0 reads as 0.
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    if (!digit(*p)) return RangeText::NotANumber;
    // Past the upper bound the digits are still read, to tell "1e3" from a
    // long number, but the value no longer grows (bounds stay far below 2^64).
    uint64_t read = 0;
    bool beyond = false;
    for (; digit(*p); ++p) {
        if (beyond) continue;
        read = read * 10 + static_cast<uint64_t>(*p - '0');
        // read is at most upper before each step, so read * 10 + 9 cannot wrap for bounds this far
        // below 2^64.
        beyond = read > upper;
    }
    while (blank(*p)) ++p;
    if (*p != '\0') return RangeText::NotANumber;
    if (beyond || read < lower || (negative && read != 0)) return RangeText::OutOfRange;
    *value = read;
    return RangeText::Valid;
}

std::vector<LONG> portraitColors(const PortraitSettings& settings, LONG currentColor) {
    if (!settings.palette) return {currentColor};
    std::vector<LONG> colors;
    // The list keeps ColorIndexTable's order, with every CLR_WHITE entry left out.
    for (LONG color : ColorIndexTable)
        if (color != CLR_WHITE) colors.push_back(color);
    return colors;
}

MRESULT PortraitDlgProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG:
        initialize(dialog, static_cast<PortraitSettings*>(PVOIDFROMMP(mp2)));
        return MRFROMLONG(TRUE);
    case WM_COMMAND:
        switch (SHORT1FROMMP(mp1)) {
        case IDD_PORTRAIT_OK:
            accept(dialog);
            return MRFROMLONG(1);
        case IDD_PORTRAIT_CANCEL:
            WinDismissDlg(dialog, 0);
            return MRFROMLONG(1);
        case IDD_PORTRAIT_HELP:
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
