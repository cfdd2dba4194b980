// The K-factor dialog: the person sets K, the kick strength, with a slider.
#pragma once

#include <atomic>

#include "platform/pmwin.h"

// Control ids of dialog template 300.
enum : USHORT {
    IDD_KFACTOR_OK = 301,
    IDD_KFACTOR_CANCEL = 302,
    IDD_KFACTOR_HELP = 303,
    IDD_KFACTOR_SLIDER = 304,
    IDD_KFACTOR_TEXT = 305,
    IDD_KFACTOR_GROUP = 306,
};

// The slider has 301 positions; position p stands for K = p / 100.
inline constexpr USHORT KFACTOR_POSITIONS = 301;

// The position that shows K: the nearest hundredth, halves going up.
USHORT KFactorPosition(double k);
// The K of a slider position.
double KFactorOfPosition(USHORT position);

// Dialog procedure; the creation parameter is the tracer's
// std::atomic<double>* K, which is read at initialisation and written only at
// OK, so a running tracer sees either the old or the new K.
MRESULT KFactorDlgProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);
