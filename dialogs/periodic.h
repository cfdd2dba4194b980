// The Periodic Orbits dialog: a rotation number p/q, the two symmetric
// orbits of that type at the current K with their residues, stability, mean
// J and points, marked on the plot, and the manifolds of the hyperbolic one.
#pragma once

#include <cstdint>
#include <string>

#include "engine/periodic_orbits.h"
#include "platform/pmwin.h"

// Control ids of dialog template 1400.
enum : USHORT {
    IDD_PERIODIC_P = 1401,
    IDD_PERIODIC_Q = 1402,
    IDD_PERIODIC_FIND = 1403,
    IDD_PERIODIC_K = 1404,
    IDD_PERIODIC_FIRST = 1405,   // the first orbit's numbers
    IDD_PERIODIC_FIRSTPOINTS = 1406,  // its points, a list box
    IDD_PERIODIC_SECOND = 1407,  // the second orbit's
    IDD_PERIODIC_SECONDPOINTS = 1408,
    IDD_PERIODIC_UNSTABLECOLOR = 1409,
    IDD_PERIODIC_STABLECOLOR = 1410,
    IDD_PERIODIC_MANIFOLDS = 1411,
    IDD_PERIODIC_COPY = 1412,
    IDD_PERIODIC_CLOSE = 1413,
    IDD_PERIODIC_HELP = 1414,
    IDD_PERIODIC_PLABEL = 1415,
    IDD_PERIODIC_QLABEL = 1416,
    IDD_PERIODIC_COLORS = 1417,
};

// A search that lasts longer than this shows its progress, with Cancel.
inline constexpr ULONG PERIODIC_PROGRESS_DELAY_MS = 300;

struct PeriodicRequest {
    double k = 0.0;
    // In: the type offered; out: the last one found.
    int64_t p = 1;
    int64_t q = 1;
    // The manifolds' colours, offered and chosen.
    LONG unstableColor = 0;
    LONG stableColor = 0;
    // Called on each search found, with the dialog still up, so that the
    // caller marks the orbits on the plot.
    void (*found)(void* context, const PeriodicOrbitSearch& search, int64_t p, int64_t q) = nullptr;
    void* context = nullptr;
    // Out: Draw Manifolds ended the dialog (DID_OK) for the orbits last found.
    PeriodicOrbitSearch search;
};

// Dialog procedure; the creation parameter is the caller's PeriodicRequest*.
// Find (or Enter in a field) reads p and q and searches; a fraction not in
// lowest terms is refused with its reduced form put in the fields. Copy puts
// periodicOrbitsText on the clipboard; Draw Manifolds, enabled when one of
// the orbits is hyperbolic, ends the dialog with DID_OK; Close or Esc with
// DID_CANCEL.
MRESULT PeriodicDlgProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);

// What the dialog shows of one orbit: its numbers above its list, and a row
// of the list for each point, "n: (J, theta)" with n from 1 and %.17g.
std::string periodicNumbersLine(int index, const PeriodicOrbit& orbit);
std::string periodicPointRow(size_t index, const OrbitPoint& point);
// All of it as text, every point with %.17g.
std::string periodicOrbitsText(const PeriodicOrbitSearch& search, double k, int64_t p, int64_t q);
