// The Portrait command of the main window: orbits from a grid of seeds over
// the view, drawn in the background by the engine's workers, and how such a
// portrait ends and enters the picture record.
#include <string>

#include "dialogs/portrait.h"
#include "resources/ids.h"
#include "ui/viewer.h"

bool runInProgress() {
    return viewer.tracer.running || viewer.portrait.running || viewer.manifolds.running || viewer.chaos.running;
}

void appendPortraitRuns(PictureRecord& record, const PortraitControl& control) {
    const std::vector<OrbitRun>& runs = control.job.runs;
    const std::vector<uint64_t>& drawn = control.progress.drawn;
    const std::vector<OrbitPoint>& reached = control.progress.reached;
    for (size_t i = 0; i < runs.size() && i < drawn.size() && i < reached.size(); ++i)
        if (drawn[i] > 0) record.runs.push_back(OrbitRun{runs[i].start, runs[i].colorIndex, drawn[i], reached[i]});
}

void stopPortraitRun() {
    if (!viewer.portrait.running) return;
    stopPortrait(viewer.portrait);
    appendPortraitRuns(viewer.picture, viewer.portrait);
}

bool clearForBackgroundRun(HWND client) {
    // As a click does: whatever runs stops, and the rectangle goes.
    if (runInProgress()) stopRun(client);
    // The dialog has ended any drag as its release would; were one still
    // going on, the command is refused as Clear Screen refuses it.
    if (viewer.dragActive) {
        refusalBeep();
        return false;
    }
    removeZoomBox(client);
    return true;
}

void makePortrait(HWND client) {
    if (WinDlgBox(HWND_DESKTOP, client, PortraitDlgProc, NULLHANDLE, DLG_PORTRAIT, &viewer.portraitSettings) !=
        DID_OK)
        return;
    // A picture with more orbits than a record holds could be saved but never
    // opened again, so such a portrait is not begun.
    const size_t seeds = size_t(viewer.portraitSettings.columns) * size_t(viewer.portraitSettings.rows);
    if (viewer.picture.runs.size() + seeds > PICTURE_MAX_RUNS) {
        const std::string text = "This portrait would bring the picture to " +
                                 groupedDigits(viewer.picture.runs.size() + seeds) +
                                 " orbits, and a picture holds at most " + groupedDigits(PICTURE_MAX_RUNS) +
                                 ". Clear the screen first, or choose a smaller grid.";
        WinMessageBox(HWND_DESKTOP, client, text.c_str(), "PM Zorva: portrait", 0, MB_OK | MB_ERROR | MB_MOVEABLE);
        return;
    }
    if (!clearForBackgroundRun(client)) return;
    const std::vector<LONG> colors = portraitColors(viewer.portraitSettings, viewer.tracer.colorIndex.load());
    PortraitJob job;
    job.k = viewer.tracer.k.load();
    job.frame = viewer.plotFrame;
    job.runs = portraitSeeds(viewer.portraitSettings, viewer.ranges, colors);
    job.sine = viewer.picture.sine;
    job.plotJ = viewer.picture.plotJ;
    enableMenuItem(client, IDM_STOP);
    viewer.portraitStartSeconds = steadySeconds();
    startPortrait(viewer.portrait, std::move(job));
}

void onPortraitDone(HWND client) {
    // The end of a portrait that was stopped meanwhile, or of one that a new
    // portrait replaced, changes nothing.
    if (!finishPortrait(viewer.portrait)) return;
    appendPortraitRuns(viewer.picture, viewer.portrait);
    // Its pels may cover the frame lines and ticks, as a stopped run's do.
    if (!viewer.zoomBoxShown) redrawFrameAndTicks(client);
    disableMenuItem(client, IDM_STOP);
}
