// The portrait dialog: the grid of seeds over the view, the iterates of each
// orbit and how the orbits are coloured, for a whole phase portrait at once.
#pragma once

#include <cstdint>
#include <vector>

#include "dialogs/ranges.h"
#include "engine/portrait.h"
#include "platform/pmwin.h"

// Control ids of dialog template 900.
enum : USHORT {
    IDD_PORTRAIT_COLUMNS = 901,
    IDD_PORTRAIT_ROWS = 902,
    IDD_PORTRAIT_ITERATES = 903,
    IDD_PORTRAIT_CURRENT = 904,
    IDD_PORTRAIT_PALETTE = 905,
    IDD_PORTRAIT_COLUMNSLABEL = 906,
    IDD_PORTRAIT_ROWSLABEL = 907,
    IDD_PORTRAIT_ITERATESLABEL = 908,
    IDD_PORTRAIT_COLORING = 909,
    IDD_PORTRAIT_OK = 910,
    IDD_PORTRAIT_CANCEL = 911,
    IDD_PORTRAIT_HELP = 912,
};

// Dialog procedure; the creation parameter is the caller's PortraitSettings*,
// shown at first and written only at an OK whose fields all hold whole numbers
// within their bounds. Enter in a field is OK.
MRESULT PortraitDlgProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);

// Reads text as a whole number within [lower, upper]: blanks around it, an
// optional sign and decimal digits, nothing else. A number beyond the bounds
// (a negative one, or one too long for 64 bits) is OutOfRange.
RangeText parseWholeText(const char* text, uint64_t lower, uint64_t upper, uint64_t* value);

// A field of whole numbers: its name in messages and the numbers it takes.
struct WholeField {
    USHORT id;
    const char* name;
    uint64_t lower;
    uint64_t upper;
    const char* bounds;  // the bounds as a person reads them
};
// Gives a field the number fields' filter; Enter sends the dialog WM_USER
// once, when pressed.
void subclassWholeField(HWND field);
// Reads a field; a refusal says which field and what it takes, in a message
// box, and puts the focus back on the field so that the person can mend it.
bool readWholeField(HWND dialog, const WholeField& field, uint64_t* value);

// The colours of a portrait's seeds in turn: the current colour alone, or the
// palette of the colour dialog without white, which on the white plot would
// only erase the orbits it crosses.
std::vector<LONG> portraitColors(const PortraitSettings& settings, LONG currentColor);
