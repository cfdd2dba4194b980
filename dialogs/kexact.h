// The exact-K dialog: the person types K with every digit it needs, where the
// slider of the K-factor dialog gives hundredths only.
#pragma once

#include <atomic>

#include "platform/pmwin.h"

// Control ids of dialog template 500.
enum : USHORT {
    IDD_KEXACT_FIELD = 501,
    IDD_KEXACT_LABEL = 502,
    IDD_KEXACT_OK = 503,
    IDD_KEXACT_CANCEL = 504,
    IDD_KEXACT_HELP = 505,
};

// The largest K it takes; the smallest is 0.
inline constexpr double KEXACT_LIMIT = 10.0;

// Dialog procedure; the creation parameter is the tracer's
// std::atomic<double>* K, read at initialisation and written only at an OK
// whose field holds a number from 0 to KEXACT_LIMIT.
MRESULT KExactDlgProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);
