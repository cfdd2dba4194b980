/*
 * Shows the numbers of the picture's last orbit. computeOrbitNumbers counts them over at most a
 * limit of iterates, with a progress dialog. orbitInfoLines formats the result and show puts it
 * into the dialog's fields. The counting runs once at initialisation and again at Recompute or
 * Enter, which reread the limit. The shared caller pointer and copyText connect these steps, so
 * Copy always gives the text of the last finished count.
 */
#include "dialogs/orbitinfo.h"

#include <cmath>
#include <cstdio>

#include "dialogs/portrait.h"
#include "platform/pmclipboard.h"
#include "platform/pmprogress.h"

namespace {

// The limit field takes whole numbers from 1 to ORBITINFO_MAX_LIMIT; the last text is the range
// shown to the person when input is refused.
constexpr WholeField LIMIT{IDD_ORBITINFO_LIMIT, "Count at most", 1, ORBITINFO_MAX_LIMIT, "1 to 10,000,000,000"};
// This fails the build if the limit changes while the written range in the message still says ten
// billion.
static_assert(ORBITINFO_MAX_LIMIT == 10'000'000'000, "the bounds in the message follow the limit");

// A long count shows its progress after this long.
constexpr ULONG PROGRESS_DELAY_MS = 500;

// The dialog is modal, so one caller serves it; the text Copy gives is that
// of the last count.
OrbitInfoRequest* caller = nullptr;
std::string copyText;

std::string exact(double value) {
    char text[32];
    // Seventeen significant digits are enough to read back the same double.
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

std::string whole(uint64_t n) { return std::to_string(n); }

void show(HWND dialog, const OrbitInfoLines& lines) {
    const std::pair<USHORT, const std::string*> values[] = {
        {IDD_ORBITINFO_START, &lines.start},       {IDD_ORBITINFO_END, &lines.end},
        {IDD_ORBITINFO_ITERATES, &lines.iterates}, {IDD_ORBITINFO_COUNTED, &lines.counted},
        {IDD_ORBITINFO_ROTATION, &lines.rotation}, {IDD_ORBITINFO_LYAPUNOV, &lines.lyapunov},
        {IDD_ORBITINFO_JRANGE, &lines.jRange},     {IDD_ORBITINFO_REGIME, &lines.regime},
    };
    for (const auto& [id, text] : values) WinSetDlgItemText(dialog, id, text->c_str());
    copyText = orbitInfoText(lines, caller->k);
}

struct CountProgress {
    HPROGRESS progress;
    double total;
};

// Counts the numbers over the iterates drawn, at most the limit; a Cancel of
// the progress dialog keeps what was shown.
void count(HWND dialog, uint64_t limit) {
    // Only the iterates actually drawn can be counted. For example, 3,000,000 drawn with a limit
    // of 1,000,000 counts 1,000,000, and the Counted line then reads "the first 1000000 of them".
    const uint64_t points = std::min(caller->run.iterates, limit);
    CountProgress progress{ProgressBegin(dialog, "PM Zorva: orbit info", "Counting the orbit's numbers...",
                                         PROGRESS_DELAY_MS),
                           static_cast<double>(points)};
    OrbitNumbers numbers;
    // The lambda captures nothing. The progress handle and the total reach it through the context
    // pointer, and a progress update that is not TRUE stops the count.
    const bool done = computeOrbitNumbers(
        caller->run.start, caller->k, points, caller->sine, &numbers,
        [](void* context, uint64_t n) {
            auto* p = static_cast<CountProgress*>(context);
            return ProgressUpdate(p->progress, static_cast<double>(n), p->total) == TRUE;
        },
        &progress);
    // The progress dialog is closed whether or not the count finished.
    ProgressEnd(progress.progress);
    // A cancelled count changes neither the shown numbers nor the stored limit.
    if (!done) return;
    // The limit is written back only after a finished count, so the caller offers the last one
    // that worked.
    caller->limit = limit;
    show(dialog, orbitInfoLines(*caller, numbers));
}

void initialize(HWND dialog, OrbitInfoRequest* request) {
    caller = request;
    subclassWholeField(WinWindowFromID(dialog, IDD_ORBITINFO_LIMIT));
    // The field shows the starting limit before the first count begins.
    WinSetDlgItemText(dialog, IDD_ORBITINFO_LIMIT, whole(request->limit).c_str());
    count(dialog, request->limit);
}

void recompute(HWND dialog) {
    uint64_t limit = 0;
    if (readWholeField(dialog, LIMIT, &limit)) count(dialog, limit);
}

}  // namespace

OrbitInfoLines orbitInfoLines(const OrbitInfoRequest& request, const OrbitNumbers& n) {
    const OrbitRun& run = request.run;
    OrbitInfoLines lines;
    lines.start = "J = " + exact(run.start.j) + ", theta = " + exact(run.start.theta);
    // A NaN end J marks an end point that the record does not hold.
    lines.end = std::isnan(run.end.j) ? std::string("not known (a picture of record version 1, until drawn again)")
                                      : "J = " + exact(run.end.j) + ", theta = " + exact(run.end.theta);
    lines.iterates = whole(run.iterates);
    lines.counted = n.iterates == run.iterates ? "all " + whole(n.iterates)
                                               : "the first " + whole(n.iterates) + " of them";
    // A negative rotationDecimals means that no decimal has settled.
    lines.rotation = rotationText(n) + (n.rotationDecimals >= 0 ? " (the decimals that have settled)"
                                                                 : " (no decimal has settled)");
    char lyapunov[64];
    std::snprintf(lyapunov, sizeof lyapunov, "%.6g per iterate", n.lyapunov);
    lines.lyapunov = lyapunov;
    lines.jRange = exact(n.jMin) + " to " + exact(n.jMax);
    char regime[96];
    // The exponent is compared with n.chaosThreshold: above it reads as chaotic, at or below it as
    // regular.
    std::snprintf(regime, sizeof regime, "%s (the exponent is %s %.3g)", n.chaotic ? "chaotic" : "regular",
                  n.chaotic ? "above" : "at most", n.chaosThreshold);
    lines.regime = regime;
    return lines;
}

std::string orbitInfoText(const OrbitInfoLines& lines, double k) {
    // The text for Copy has one "Name: value" line per field, led by K and ended by a newline.
    return "K: " + exact(k) + "\nStart: " + lines.start + "\nEnd point: " + lines.end +
           "\nIterates drawn: " + lines.iterates + "\nCounted: " + lines.counted +
           "\nRotation number: " + lines.rotation + "\nLyapunov exponent: " + lines.lyapunov +
           "\nJ range: " + lines.jRange + "\nRegime: " + lines.regime + "\n";
}

MRESULT OrbitInfoDlgProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG:
        initialize(dialog, static_cast<OrbitInfoRequest*>(PVOIDFROMMP(mp2)));
        return MRFROMLONG(TRUE);
    case WM_COMMAND:
        switch (SHORT1FROMMP(mp1)) {
        case IDD_ORBITINFO_RECOMPUTE:
            recompute(dialog);
            return MRFROMLONG(1);
        case IDD_ORBITINFO_COPY:
            WinSetClipboardText(copyText.c_str());
            return MRFROMLONG(1);
        case IDD_ORBITINFO_CLOSE:
        // Esc arrives as DID_CANCEL and closes the dialog like Close. Both report DID_OK, since
        // nothing here is left to undo.
        case DID_CANCEL:
            WinDismissDlg(dialog, DID_OK);
            return MRFROMLONG(1);
        case IDD_ORBITINFO_HELP:
            // The help manager answers the button with the dialog's panel.
            return MRFROMLONG(1);
        default:
            return WinDefDlgProc(dialog, msg, mp1, mp2);
        }
    // The subclassed limit field posts WM_USER on Enter; mp1 is not needed because only one field
    // sends it.
    case WM_USER:
        // Enter in the limit field.
        recompute(dialog);
        return MRFROMLONG(1);
    default:
        return WinDefDlgProc(dialog, msg, mp1, mp2);
    }
}
