// The start-point dialog: the person types the point an orbit starts from,
// with every digit it needs, where a click gives the point under a pel.
#pragma once

#include "platform/pmwin.h"

// Control ids of dialog template 600.
enum : USHORT {
    IDD_START_J = 601,
    IDD_START_THETA = 602,
    IDD_START_JLABEL = 603,
    IDD_START_THETALABEL = 604,
    IDD_START_OK = 605,
    IDD_START_CANCEL = 606,
    IDD_START_HELP = 607,
};

// Dialog procedure; the creation parameter is the caller's OrbitPoint*, shown
// at first and written only at an OK whose fields both hold numbers within
// [0, 2 pi], as the ranges dialog checks them, or the value shown at first:
// a field left unchanged gives the caller's value as it was.
MRESULT StartOrbitDlgProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);
