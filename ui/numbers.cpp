// Orbit Info and Export Orbit: the numbers and the points of the picture's
// last orbit.
#include <cstdio>
#include <string>

#include "dialogs/orbitinfo.h"
#include "dialogs/ranges.h"
#include "engine/orbit_export.h"
#include "platform/pmfile.h"
#include "platform/pmfilewrite.h"
#include "platform/pmprogress.h"
#include "resources/ids.h"
#include "ui/viewer.h"

namespace {

// An export that lasts longer than this shows its progress.
constexpr ULONG PROGRESS_DELAY_MS = 500;

// What the Orbit Info dialog counted over last time, offered again.
uint64_t orbitInfoLimit = ORBITINFO_DEFAULT_LIMIT;

// The picture's last orbit, a running one counted up to now; false, after
// telling the person, when the picture has none.
bool lastOrbit(HWND client, PictureRecord* record) {
    *record = pictureCountedNow();
    if (!record->runs.empty()) return true;
    WinMessageBox(HWND_DESKTOP, client, "The picture holds no orbit yet. Click a point of the plot to draw one.",
                  MAIN_TITLE, 0, MB_OK | MB_INFORMATION | MB_MOVEABLE);
    return false;
}

struct ExportState {
    HFILEWRITE file = nullptr;
    HPROGRESS progress = nullptr;
    double total = 0.0;
    std::string error;
};

// The name Export Orbit suggests: the map, its K and the orbit's start.
std::string suggestedName(double k, OrbitPoint start) {
    char kText[RANGE_TEXT_CAPACITY], j[RANGE_TEXT_CAPACITY], theta[RANGE_TEXT_CAPACITY];
    formatExactValue(k, 2, kText, sizeof kText);
    formatExactValue(start.j, 3, j, sizeof j);
    formatExactValue(start.theta, 3, theta, sizeof theta);
    return std::string("orbit-K") + kText + "-J" + j + "-theta" + theta + ".csv";
}

}  // namespace

void showOrbitInfo(HWND client) {
    PictureRecord record;
    if (!lastOrbit(client, &record)) return;
    OrbitInfoRequest request{record.runs.back(), record.k, record.sine, orbitInfoLimit};
    WinDlgBox(HWND_DESKTOP, client, OrbitInfoDlgProc, NULLHANDLE, DLG_ORBITINFO, &request);
    orbitInfoLimit = request.limit;
}

void exportOrbit(HWND client) {
    PictureRecord record;
    if (!lastOrbit(client, &record)) return;
    const OrbitRun run = record.runs.back();
    FILEDLG dialog;
    dialog.fl = FDS_SAVEAS_DIALOG | FDS_CENTER;
    dialog.pszTitle = "PM Zorva: export orbit as";
    dialog.pszIType = "CSV files";
    dialog.pszPattern = "*.csv";
    std::snprintf(dialog.szFullFile, sizeof dialog.szFullFile, "%s", suggestedName(record.k, run.start).c_str());
    if (!WinFileDlg(HWND_DESKTOP, client, &dialog) || dialog.lReturn != DID_OK) return;

    ExportState state;
    state.file = FileWriteBegin(dialog.szFullFile, &state.error);
    if (!state.file) {
        WinMessageBox(HWND_DESKTOP, client, ("The orbit was not exported. " + state.error).c_str(),
                      "PM Zorva: export", 0, MB_OK | MB_ERROR | MB_MOVEABLE);
        return;
    }
    state.progress = ProgressBegin(client, "PM Zorva: export", "Writing the orbit's points...", PROGRESS_DELAY_MS);
    state.total = static_cast<double>(run.iterates);
    OrbitCsvSink sink;
    sink.context = &state;
    sink.write = [](void* c, const char* data, size_t size) {
        auto* s = static_cast<ExportState*>(c);
        return FileWriteData(s->file, data, size, &s->error) == TRUE;
    };
    sink.progress = [](void* c, uint64_t done) {
        auto* s = static_cast<ExportState*>(c);
        return ProgressUpdate(s->progress, static_cast<double>(done), s->total) == TRUE;
    };
    // Every point drawn, with the sine the picture is drawn with.
    const bool written = writeOrbitCsv(run.start, record.k, run.iterates, record.sine, sink);
    ProgressEnd(state.progress);
    // A cancel leaves the file as it was; a failed write says why.
    if (!written) {
        FileWriteDiscard(state.file);
        if (state.error.empty()) return;
    } else if (FileWriteCommit(state.file, &state.error)) {
        return;
    }
    WinMessageBox(HWND_DESKTOP, client, ("The orbit was not exported. " + state.error).c_str(), "PM Zorva: export", 0,
                  MB_OK | MB_ERROR | MB_MOVEABLE);
}
