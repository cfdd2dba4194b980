// The chaos map dialog: the grid of starts, the iterates per start, the
// indicator and the top of the colour scale.
#pragma once

#include "engine/chaos_map.h"
#include "platform/pmwin.h"

// Control ids of dialog template 1300.
enum : USHORT {
    IDD_CHAOS_PERPEL = 1301,
    IDD_CHAOS_GRID = 1302,
    IDD_CHAOS_COLUMNS = 1303,
    IDD_CHAOS_ROWS = 1304,
    IDD_CHAOS_ITERATES = 1305,
    IDD_CHAOS_FTLE = 1306,
    IDD_CHAOS_FLI = 1307,
    IDD_CHAOS_AUTOTOP = 1308,
    IDD_CHAOS_FIXEDTOP = 1309,
    IDD_CHAOS_TOP = 1310,
    IDD_CHAOS_OK = 1311,
    IDD_CHAOS_CANCEL = 1312,
    IDD_CHAOS_HELP = 1313,
    IDD_CHAOS_GRIDBOX = 1314,
    IDD_CHAOS_ROWSLABEL = 1315,
    IDD_CHAOS_ITERATESLABEL = 1316,
    IDD_CHAOS_INDICATORBOX = 1317,
    IDD_CHAOS_SCALEBOX = 1318,
};

// Dialog procedure; the creation parameter is the caller's ChaosMapSettings*,
// shown at first and written only at an OK whose fields all hold numbers
// within their bounds (the columns and rows only when the grid is chosen,
// the top only when it is fixed). Enter in a field is OK.
MRESULT ChaosMapDlgProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);
