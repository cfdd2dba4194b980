// The Orbit Info dialog: the numbers of the picture's last orbit (its start,
// end point, iterates, rotation number, Lyapunov exponent, J range and
// whether it looks regular or chaotic), counted over its iterates up to a
// number the person may change, with a Copy button for the text.
#pragma once

#include <cstdint>
#include <string>

#include "engine/orbit_numbers.h"
#include "engine/picture.h"
#include "platform/pmwin.h"

// Control ids of dialog template 1100.
enum : USHORT {
    IDD_ORBITINFO_START = 1101,
    IDD_ORBITINFO_END = 1102,
    IDD_ORBITINFO_ITERATES = 1103,
    IDD_ORBITINFO_COUNTED = 1104,
    IDD_ORBITINFO_ROTATION = 1105,
    IDD_ORBITINFO_LYAPUNOV = 1106,
    IDD_ORBITINFO_JRANGE = 1107,
    IDD_ORBITINFO_REGIME = 1108,
    IDD_ORBITINFO_LIMIT = 1109,
    IDD_ORBITINFO_RECOMPUTE = 1110,
    IDD_ORBITINFO_COPY = 1111,
    IDD_ORBITINFO_CLOSE = 1112,
    IDD_ORBITINFO_HELP = 1113,
    // The labels, in the order of the values above, then the limit's.
    IDD_ORBITINFO_LABEL_FIRST = 1121,
    IDD_ORBITINFO_LIMITLABEL = 1129,
};

// The iterates counted at first, and the most the field takes.
inline constexpr uint64_t ORBITINFO_DEFAULT_LIMIT = 1'000'000;
inline constexpr uint64_t ORBITINFO_MAX_LIMIT = 10'000'000'000;

struct OrbitInfoRequest {
    OrbitRun run;  // the orbit as the picture record holds it
    double k = 0.0;
    MapSine sine = MapSine::Exact;
    // In: the iterates to count at most; out: the last number counted with,
    // which the caller offers next time.
    uint64_t limit = ORBITINFO_DEFAULT_LIMIT;
};

// Dialog procedure; the creation parameter is the caller's OrbitInfoRequest*.
// The numbers are counted at the start and at Recompute (or Enter in the
// limit field), with a progress dialog with Cancel for a long count; Copy
// puts orbitInfoText on the clipboard; Close or Esc ends it.
MRESULT OrbitInfoDlgProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);

// The dialog's values, one text per line of the dialog, and all of them as
// the text Copy gives: "Name: value" lines.
struct OrbitInfoLines {
    std::string start, end, iterates, counted, rotation, lyapunov, jRange, regime;
};
OrbitInfoLines orbitInfoLines(const OrbitInfoRequest& request, const OrbitNumbers& numbers);
std::string orbitInfoText(const OrbitInfoLines& lines, double k);
