// The colour dialog: the person picks one of sixteen orbit colours.
#pragma once

#include <atomic>

#include "platform/pmwin.h"

// Control ids of dialog template 100. The group box shares its id with OK.
enum : USHORT {
    IDD_COLOR_GROUP = 122,
    IDD_COLOR_OK = 122,
    IDD_COLOR_CANCEL = 123,
    IDD_COLOR_HELP = 124,
    IDD_COLOR_FIRST = 127,  // the white button; the radio group runs to 142
    IDD_COLOR_LAST = 142,
};

inline constexpr int COLOR_COUNT = 16;
// The selectable colour indices, in the order of the radio buttons.
extern const LONG ColorIndexTable[COLOR_COUNT];
// What a person calls each of them, in the same order.
extern const char* const ColorNames[COLOR_COUNT];
// The radio buttons, 127 to 142; entry i belongs to ColorIndexTable[i].
extern const USHORT ColorButtonIds[COLOR_COUNT];

// Dialog procedure; the creation parameter is the tracer's std::atomic<LONG>*
// colour index, which is read at initialisation and written only at OK.
MRESULT ColorDlgProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);
