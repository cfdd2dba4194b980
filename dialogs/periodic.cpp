/*
 * Finds the symmetric periodic orbits of rotation number p/q at the caller's K. find reads q, then
 * p, rejects p above q, and offers the reduced fraction instead of searching a non-reduced one.
 * search runs findPeriodicOrbits on a detached thread while a progress dialog is polled. A
 * finished result goes into the shown state and, when orbits were found, into the caller's request
 * and its callback. showResult lists each orbit's numbers and points, Copy uses
 * periodicOrbitsText, and the two colour buttons edit the caller's manifold colours. Draw
 * Manifolds ends the dialog with DID_OK only when a shown orbit is hyperbolic.
 */
#include "dialogs/periodic.h"

#include <atomic>
#include <charconv>
#include <chrono>
#include <numeric>
#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "dialogs/color.h"
#include "dialogs/portrait.h"
#include "platform/pmclipboard.h"
#include "platform/pmprogress.h"
#include "resources/ids.h"

namespace {

// The field itself takes 0 to PERIODIC_MAX_Q; the tighter rule, p from 0 to q, is checked in find.
constexpr WholeField P_FIELD{IDD_PERIODIC_P, "p", 0, PERIODIC_MAX_Q, "0 to q"};
constexpr WholeField Q_FIELD{IDD_PERIODIC_Q, "q", 1, PERIODIC_MAX_Q, "1 to 10,000"};
static_assert(PERIODIC_MAX_Q == 10000, "the bounds in the messages follow the largest period");
constexpr ULONG POLL_MS = 10;

// The dialog is modal: one caller at a time.
PeriodicRequest* caller = nullptr;
// anyShown guards shown, which holds the last finished search. shownP and shownQ keep its
// fraction, so Copy names it even after the fields have been edited.
PeriodicOrbitSearch shown;
bool anyShown = false;
int64_t shownP = 0, shownQ = 1;

std::string exact(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// K as the person typed it: the shortest text that reads back to the same
// double, which says exactly what K is without the seventeen digits.
std::string shortest(double v) {
    char text[32];
    // With no format given, to_chars writes the shortest text that reads back to the same double;
    // for example, 0.1 gives "0.1". The output is not null-terminated, so the string is built from
    // the written range.
    return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
}

std::string residueText(double r) {
    // An overflowing trace leaves an infinite residue; it is spelled out instead of being printed
    // through %.17g.
    if (std::isinf(r)) return r > 0 ? "+infinity (the trace overflows a double)" : "-infinity (the trace overflows a double)";
    return exact(r);
}

// The search runs on a thread of its own, which a Cancel leaves to end by
// itself; what it finds then goes nowhere.
struct Search {
    double k;
    int64_t p, q;
    PeriodicOrbitSearch result;
    std::atomic<bool> done{false};
};

bool search(HWND dialog, int64_t p, int64_t q, PeriodicOrbitSearch* out) {
    // The thread shares ownership of the job, so the job outlives this function when a Cancel
    // leaves the thread running.
    auto job = std::make_shared<Search>();
    job->k = caller->k;
    job->p = p;
    job->q = q;
    std::thread([job] {
        job->result = findPeriodicOrbits(job->k, job->p, job->q);
        job->done.store(true);
    }).detach();
    HPROGRESS progress = ProgressBegin(dialog, "PM Zorva: periodic orbits", "Finding the periodic orbits...",
                                       PERIODIC_PROGRESS_DELAY_MS);
    bool cancelled = false;
    while (!job->done.load()) {
        // The total is unknown, so no fraction is given; a false return is taken as Cancel and
        // ends the wait.
        if (!ProgressUpdate(progress, 0.0, 0.0)) {
            cancelled = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(POLL_MS));
    }
    ProgressEnd(progress);
    // After a Cancel the thread's result stays in the job and is dropped with it.
    if (cancelled) return false;
    *out = job->result;
    return true;
}

void showResult(HWND dialog) {
    const USHORT lines[2][2] = {{IDD_PERIODIC_FIRST, IDD_PERIODIC_FIRSTPOINTS},
                                {IDD_PERIODIC_SECOND, IDD_PERIODIC_SECONDPOINTS}};
    for (int i = 0; i < 2; ++i) {
        const bool have = anyShown && shown.found;
        const std::string numbers =
            !anyShown ? "" : have ? periodicNumbersLine(i, shown.orbits[i]) : i == 0 ? "None found: " + shown.reason : "";
        WinSetDlgItemText(dialog, lines[i][0], numbers.c_str());
        // The list is emptied each time so that no points of an earlier search remain.
        WinSendDlgItemMsg(dialog, lines[i][1], LM_DELETEALL, MPVOID, MPVOID);
        if (!have) continue;
        const std::vector<OrbitPoint>& points = shown.orbits[i].points;
        for (size_t n = 0; n < points.size(); ++n) {
            std::string row = periodicPointRow(n, points[n]);
            // LIT_END appends, so the rows keep the orbit's order and are numbered from 1.
            WinSendDlgItemMsg(dialog, lines[i][1], LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(row.data()));
        }
    }
}

void message(HWND dialog, const std::string& text, USHORT focus) {
    WinMessageBox(HWND_DESKTOP, dialog, text.c_str(), "PM Zorva", 0, MB_OK | MB_ERROR | MB_MOVEABLE);
    // After the box closes, the focus moves to the control the message points at.
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(dialog, focus));
}

void find(HWND dialog) {
    uint64_t p = 0, q = 0;
    // q is read before p, so an invalid q is reported first and p is not read at all.
    if (!readWholeField(dialog, Q_FIELD, &q) || !readWholeField(dialog, P_FIELD, &p)) return;
    // For example, p = 5 with q = 3 is refused, and the focus returns to p.
    if (p > q) {
        message(dialog, "Input out of range: p must be from 0 to q (" + std::to_string(q) + ").", IDD_PERIODIC_P);
        return;
    }
    // A fraction not in lowest terms names the orbits of its reduced form
    // gone round more than once; the person is told, and the fields offer it.
    const uint64_t common = std::gcd(p, q);
    if (common != 1) {
        WinSetDlgItemText(dialog, IDD_PERIODIC_P, std::to_string(p / common).c_str());
        WinSetDlgItemText(dialog, IDD_PERIODIC_Q, std::to_string(q / common).c_str());
        message(dialog,
                std::to_string(p) + "/" + std::to_string(q) + " is not in lowest terms: its symmetric orbits are those of " +
                    std::to_string(p / common) + "/" + std::to_string(q / common) +
                    ", gone round more than once. The fields now hold that fraction; press Find to find them.",
                IDD_PERIODIC_FIND);
        return;
    }
    PeriodicOrbitSearch result;
    // A cancelled search leaves the shown results and the caller's request unchanged.
    if (!search(dialog, static_cast<int64_t>(p), static_cast<int64_t>(q), &result)) return;
    shown = result;
    anyShown = true;
    shownP = static_cast<int64_t>(p);
    shownQ = static_cast<int64_t>(q);
    // The shown state is updated even when nothing was found, so the reason is displayed. The
    // caller's request changes only for found orbits.
    if (result.found) {
        caller->p = static_cast<int64_t>(p);
        caller->q = static_cast<int64_t>(q);
        caller->search = result;
        // The callback is optional; a null one is skipped.
        if (caller->found) caller->found(caller->context, result, caller->p, caller->q);
    }
    showResult(dialog);
}

// Draw Manifolds: for the orbits shown, when one of them is hyperbolic.
void drawManifolds(HWND dialog) {
    if (!anyShown || !shown.found) {
        message(dialog, "Find the orbits first: the manifolds are those of the hyperbolic one.", IDD_PERIODIC_FIND);
        return;
    }
    // Manifolds exist only for a hyperbolic orbit, so at least one of the two must be hyperbolic.
    if (!shown.orbits[0].hyperbolic && !shown.orbits[1].hyperbolic) {
        message(dialog, "Neither orbit is hyperbolic (both residues lie from 0 to 1), so neither has manifolds.",
                IDD_PERIODIC_FIND);
        return;
    }
    // DID_OK tells the caller to draw manifolds; Close and Esc return DID_CANCEL instead.
    WinDismissDlg(dialog, DID_OK);
}

void showColors(HWND dialog) {
    std::string text = "Manifolds: unstable ";
    // Only a colour found in the table adds a name, so a colour outside it leaves the name empty.
    for (int i = 0; i < COLOR_COUNT; ++i)
        if (ColorIndexTable[i] == caller->unstableColor) text += ColorNames[i];
    text += ", stable ";
    for (int i = 0; i < COLOR_COUNT; ++i)
        if (ColorIndexTable[i] == caller->stableColor) text += ColorNames[i];
    WinSetDlgItemText(dialog, IDD_PERIODIC_COLORS, text.c_str());
}

void chooseColor(HWND dialog, LONG* color) {
    // ColorDlgProc expects a std::atomic<LONG>*, so the colour is copied into one. The caller's
    // colour changes only on OK, and the text is refreshed either way.
    std::atomic<LONG> chosen{*color};
    if (WinDlgBox(HWND_DESKTOP, dialog, ColorDlgProc, NULLHANDLE, DLG_COLOR, &chosen) == DID_OK) *color = chosen.load();
    showColors(dialog);
}

void initialize(HWND dialog, PeriodicRequest* request) {
    caller = request;
    anyShown = false;
    // Results left over from an earlier opening of the dialog are cleared before they can be
    // shown.
    shown = PeriodicOrbitSearch{};
    subclassWholeField(WinWindowFromID(dialog, IDD_PERIODIC_P));
    subclassWholeField(WinWindowFromID(dialog, IDD_PERIODIC_Q));
    WinSetDlgItemText(dialog, IDD_PERIODIC_P, std::to_string(request->p).c_str());
    WinSetDlgItemText(dialog, IDD_PERIODIC_Q, std::to_string(request->q).c_str());
    WinSetDlgItemText(dialog, IDD_PERIODIC_K, ("At K = " + shortest(request->k)).c_str());
    showColors(dialog);
    showResult(dialog);
}

}  // namespace

std::string periodicNumbersLine(int index, const PeriodicOrbit& orbit) {
    return "Orbit " + std::to_string(index + 1) + ": residue " + residueText(orbit.residue) + ", " +
           (orbit.stable ? "stable" : "unstable") + ", mean J / 2 pi = " + exact(orbit.meanJOverTwoPi);
}

std::string periodicPointRow(size_t index, const OrbitPoint& point) {
    return std::to_string(index + 1) + ": (" + exact(point.j) + ", " + exact(point.theta) + ")";
}

std::string periodicOrbitsText(const PeriodicOrbitSearch& search, double k, int64_t p, int64_t q) {
    std::string text = "Periodic orbits " + std::to_string(p) + "/" + std::to_string(q) + " at K = " + shortest(k) + "\n";
    if (!search.found) return text + "None found: " + search.reason + "\n";
    for (int i = 0; i < 2; ++i) {
        const PeriodicOrbit& orbit = search.orbits[i];
        text += periodicNumbersLine(i, orbit) + "\nJ theta\n";
        // Each orbit is written as its numbers line, a "J theta" header, and then one point per
        // line.
        for (const OrbitPoint& point : orbit.points) text += exact(point.j) + " " + exact(point.theta) + "\n";
    }
    return text;
}

MRESULT PeriodicDlgProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG:
        initialize(dialog, static_cast<PeriodicRequest*>(PVOIDFROMMP(mp2)));
        return MRFROMLONG(TRUE);
    case WM_COMMAND:
        switch (SHORT1FROMMP(mp1)) {
        case IDD_PERIODIC_FIND:
            find(dialog);
            return MRFROMLONG(1);
        case IDD_PERIODIC_COPY:
            // Copy does nothing until a search has finished.
            if (anyShown) WinSetClipboardText(periodicOrbitsText(shown, caller->k, shownP, shownQ).c_str());
            return MRFROMLONG(1);
        case IDD_PERIODIC_UNSTABLECOLOR:
            chooseColor(dialog, &caller->unstableColor);
            return MRFROMLONG(1);
        case IDD_PERIODIC_STABLECOLOR:
            chooseColor(dialog, &caller->stableColor);
            return MRFROMLONG(1);
        case IDD_PERIODIC_MANIFOLDS:
            drawManifolds(dialog);
            return MRFROMLONG(1);
        case IDD_PERIODIC_CLOSE:
        case DID_CANCEL:
            WinDismissDlg(dialog, DID_CANCEL);
            return MRFROMLONG(1);
        case IDD_PERIODIC_HELP:
            return MRFROMLONG(1);
        default:
            return WinDefDlgProc(dialog, msg, mp1, mp2);
        }
    case WM_USER:
        // Enter in a field.
        find(dialog);
        return MRFROMLONG(1);
    default:
        return WinDefDlgProc(dialog, msg, mp1, mp2);
    }
}
