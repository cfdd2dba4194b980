// The About box (Product Information).
#pragma once

#include "platform/pmwin.h"

// Control ids of dialog template 800.
enum : USHORT {
    IDD_ABOUT_TITLE = 801,
    IDD_ABOUT_NOTICE1 = 802,
    IDD_ABOUT_NOTICE2 = 803,
    IDD_ABOUT_NOTICE3 = 804,
    IDD_ABOUT_NOTICE4 = 805,
    IDD_ABOUT_ICON = 806,
    IDD_ABOUT_OK = 807,
};

// Dialog procedure; OK ends the dialog with DID_OK.
MRESULT AboutDlgProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);
