// The picture record of the main window, and Save Picture and Open Picture,
// which keep a picture in a PNG file and bring it back from one.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/color.h"
#include "dialogs/picturesize.h"
#include "dialogs/ranges.h"
#include "engine/replay.h"
#include "platform/doscalls.h"
#include "platform/pmfile.h"
#include "platform/pmgpi.h"
#include "platform/pmpng.h"
#include "platform/pmprogress.h"
#include "plot/axes.h"
#include "plot/resolution.h"
#include "plot/repaint.h"
#include "resources/ids.h"
#include "ui/viewer.h"

namespace {

// A render or a replay that lasts longer than this shows its progress.
constexpr ULONG PROGRESS_DELAY_MS = 500;

void showError(HWND client, const std::string& text, const char* caption) {
    WinMessageBox(HWND_DESKTOP, client, text.c_str(), caption, 0, MB_OK | MB_ERROR | MB_MOVEABLE);
}

// An off-screen surface the size of a picture, blank, in page units.
struct Canvas {
    BackingBitmap bitmap;
    PlotFrame frame;
    Canvas(HWND client, SIZEL size) { recreateBackingBitmap(bitmap, client, size); }
    ~Canvas() { destroyBackingBitmap(bitmap); }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
};

// Lays out a canvas for the record's ranges, as the relayout lays out the
// window, and replays its orbits; false when the person cancelled.
bool drawAnew(HWND client, Canvas& canvas, SIZEL size, const PictureRecord& record) {
    layoutSurface(canvas.bitmap.hps, size, record.ranges, canvas.frame);
    HPROGRESS progress = ProgressBegin(client, MAIN_TITLE, "Drawing the picture...", PROGRESS_DELAY_MS);
    const auto update = [progress](uint64_t n, uint64_t total) {
        return ProgressUpdate(progress, static_cast<double>(n), static_cast<double>(total)) != FALSE;
    };
    // The chaos map first, under the orbits.
    const bool done = (!record.hasChaosMap || drawPictureChaosMap(chaosJobOf(record), canvas.frame,
                                                                  canvas.bitmap.hps, NULLHANDLE, update,
                                                                  viewer.chaosCache)) &&
                      replayPicture(record, canvas.frame, canvas.bitmap.hps, NULLHANDLE, update);
    ProgressEnd(progress);
    if (!done) return false;
    resetPlotClip(canvas.bitmap.hps);
    return true;
}

// Shows a picture's pels on the window as they are, axes and all, and puts
// those of the plot area into the backing bitmap, which holds no axes: a
// repaint draws them over it, and their smoothed letters drawn twice would
// come out darker.
void showPels(HWND client, const Canvas& pels) {
    const POINTL corners[3] = {{0, 0}, {viewer.clientSize.cx, viewer.clientSize.cy}, {0, 0}};
    HPS window = WinGetPS(client);
    DosEnterCritSec();
    setPlotClip(viewer.backing.hps, viewer.plotFrame);
    GpiBitBlt(viewer.backing.hps, pels.bitmap.hps, 3, corners, ROP_SRCCOPY, BBO_OR);
    resetPlotClip(viewer.backing.hps);
    GpiBitBlt(window, pels.bitmap.hps, 3, corners, ROP_SRCCOPY, BBO_OR);
    DosExitCritSec();
    WinReleasePS(window);
}

// The name Save Picture suggests: the map and its K.
std::string suggestedName(double k) {
    char number[RANGE_TEXT_CAPACITY];
    formatExactValue(k, 2, number, sizeof number);
    return std::string("standard-map-K") + number + ".png";
}

// The picture on the window, kept while another is opened, so that Cancel
// can bring it back.
struct ShownPicture {
    PictureRecord record;
    ViewRanges ranges;
    double k;
    OrbitPoint orbitPoint;
    bool undrawn;
    SIZEL size;
    std::unique_ptr<Canvas> pels;
};

ShownPicture takeShownPicture(HWND client) {
    ShownPicture shown{viewer.picture, viewer.ranges, viewer.tracer.k.load(), viewer.orbitPoint,
                       viewer.pictureUndrawn, viewer.clientSize, std::make_unique<Canvas>(client, viewer.clientSize)};
    Canvas& canvas = *shown.pels;
    const POINTL corners[3] = {{0, 0}, {viewer.clientSize.cx, viewer.clientSize.cy}, {0, 0}};
    DosEnterCritSec();
    GpiBitBlt(canvas.bitmap.hps, viewer.backing.hps, 3, corners, ROP_SRCCOPY, BBO_OR);
    DosExitCritSec();
    canvas.frame = viewer.plotFrame;
    const SIZEL pageSize{0, 0};
    GpiSetPS(canvas.bitmap.hps, &pageSize, PU_HIMETRIC);
    drawAxes(canvas.bitmap.hps, canvas.frame);
    return shown;
}

// Shows a kept picture again: its pels where the window has kept its size
// since, else its record drawn anew.
void bringBack(HWND client, const ShownPicture& shown) {
    viewer.tracer.k.store(shown.k);
    viewer.ranges = shown.ranges;
    // The picture shown before brings back its plotting of J too.
    viewer.plotJ = shown.record.plotJ;
    checkMenuItem(client, IDM_WRAPJ, shown.record.plotJ == PlotJ::Wrapped);
    clearView(client);
    viewer.picture = shown.record;
    viewer.orbitPoint = shown.orbitPoint;
    const SIZEL size = shown.size;
    if (size.cx == viewer.clientSize.cx && size.cy == viewer.clientSize.cy) {
        showPels(client, *shown.pels);
        viewer.pictureUndrawn = shown.undrawn;
        return;
    }
    if (!pictureBlank(shown.record)) replayView(client);
}

}  // namespace

bool replayView(HWND client) {
    if (viewer.replaying) return false;
    viewer.replaying = true;
    HPROGRESS progress = ProgressBegin(client, MAIN_TITLE, "Drawing the picture...", PROGRESS_DELAY_MS);
    bool done = false, cancelled = false;
    uint64_t layout = 0;
    // A relayout meanwhile (a resize) destroys the spaces drawn on; the
    // record is drawn again from its start at the new layout.
    while (!done && !cancelled) {
        viewer.replayPending = false;
        layout = viewer.layoutCount;
        const PictureRecord record = viewer.picture;
        HPS window = WinGetPS(client);
        std::vector<OrbitPoint> reached;
        // The chaos map first, under the orbits; its values are computed
        // only when they are not known already.
        if (record.hasChaosMap &&
            !drawPictureChaosMap(chaosJobOf(record), viewer.plotFrame, window, viewer.backing.hps,
                                 [&](uint64_t n, uint64_t total) {
                                     cancelled = !ProgressUpdate(progress, static_cast<double>(n),
                                                                 static_cast<double>(total));
                                     return !cancelled && viewer.layoutCount == layout;
                                 },
                                 viewer.chaosCache)) {
            WinReleasePS(window);
            continue;
        }
        done = replayPicture(
            record, viewer.plotFrame, window, viewer.backing.hps,
            [&](uint64_t n, uint64_t total) {
                cancelled = !ProgressUpdate(progress, static_cast<double>(n), static_cast<double>(total));
                return !cancelled && viewer.layoutCount == layout;
            },
            &reached);
        if (done) {
            resetPlotClip(window);
            resetPlotClip(viewer.backing.hps);
            // Drawn again, a version-1 record's orbits have end points too.
            for (size_t i = 0; i < reached.size(); ++i) viewer.picture.runs[i].end = reached[i];
        }
        WinReleasePS(window);
    }
    ProgressEnd(progress);
    viewer.replaying = false;
    // A relayout while the dialog went away.
    if (done && viewer.layoutCount != layout) return replayView(client);
    viewer.pictureUndrawn = !done;
    // The replayed pels may cover the frame lines and ticks, as a run's do; a
    // replay cut short leaves the axes alone.
    if (done) redrawFrameAndTicks(client);
    else relayoutView(client);
    return done;
}

void startOrbit(bool continuation) {
    // A run adds to the picture with the picture's sine.
    viewer.tracer.sine = viewer.picture.sine;
    viewer.tracer.plotJ = viewer.picture.plotJ;
    startTracer(viewer.tracer);
    // The tracer's own start time: this thread may wake from the handshake
    // milliseconds after the run has begun to count.
    viewer.runStartSeconds = viewer.tracer.runStartSeconds.load(std::memory_order_relaxed);
    auto& runs = viewer.picture.runs;
    // The colour is fixed once the start is acknowledged.
    const LONG color = viewer.tracer.runColor;
    // An orbit continued after periodic orbits were marked or manifolds drawn
    // is a new run, so that its pels are replayed after theirs, as they were
    // drawn; unless it has wandered out of the ranges, where no run may start.
    const auto& periodic = viewer.picture.periodic;
    const bool periodicSince = !periodic.empty() && periodic.back().afterRuns == runs.size();
    if (continuation && !runs.empty() && runs.back().colorIndex == color &&
        !(periodicSince && insideRanges(viewer.orbitPoint, viewer.picture.ranges)))
        return;
    runs.push_back(OrbitRun{viewer.orbitPoint, color, 0});
    viewer.runInView = 0;
}

namespace {

// Stops the tracer, if it runs, and counts its run into the picture: its
// iterates, and the point it reached, where it would go on.
void stopTracerRun() {
    if (!viewer.tracer.running) return;
    stopTracer(viewer.tracer);
    auto& runs = viewer.picture.runs;
    if (runs.empty()) return;
    runs.back().iterates += viewer.tracer.iterates.load();
    viewer.runInView += viewer.tracer.inView.load();
    runs.back().end = viewer.orbitPoint;
    // A run stopped before its first pel leaves nothing to replay.
    if (runs.back().iterates == 0) runs.pop_back();
}

}  // namespace

void stopOrbit() {
    // A portrait and a chaos map end wherever an orbit would, but for a
    // focus change.
    stopPortraitRun();
    stopManifoldRun();
    stopChaosMapRun();
    stopTracerRun();
}

PictureRecord pictureAsItStands() {
    PictureRecord record = viewer.picture;
    if (viewer.portrait.running) appendPortraitRuns(record, viewer.portrait);
    if (viewer.manifolds.running) countManifolds(record);
    return record;
}

PictureRecord pictureCountedNow() {
    const bool orbitRuns = viewer.tracer.running;
    stopTracerRun();
    DosEnterCritSec();
    PictureRecord record = pictureAsItStands();
    DosExitCritSec();
    if (orbitRuns) startOrbit(true);
    return record;
}

void savePicture(HWND client) {
    PictureSize size{TRUE, viewer.clientSize.cx, viewer.clientSize.cy};
    if (WinDlgBox(HWND_DESKTOP, client, PictureSizeDlgProc, NULLHANDLE, DLG_PICTURESIZE, &size) != DID_OK) return;
    FILEDLG file;
    file.fl = FDS_SAVEAS_DIALOG | FDS_CENTER;
    file.pszTitle = "PM Zorva: save picture as";
    file.pszIType = "PNG pictures";
    file.pszPattern = "*.png";
    std::snprintf(file.szFullFile, sizeof file.szFullFile, "%s", suggestedName(viewer.tracer.k.load()).c_str());
    if (!WinFileDlg(HWND_DESKTOP, client, &file) || file.lReturn != DID_OK) return;
    // A target that cannot be written is refused before a long drawing.
    std::string error;
    if (!PngCheckTarget(file.szFullFile, &error)) {
        showError(client, "The picture was not saved. " + error, "PM Zorva: save");
        return;
    }

    // The record and the pels are taken together. The point a running orbit
    // has reached is known only once the tracer stops, so the orbit stops for
    // that moment and then goes on from it, as after a focus change; a
    // portrait goes on meanwhile.
    const SIZEL pels{size.width, size.height};
    Canvas canvas(client, pels);
    PictureRecord record;
    const bool orbitRuns = viewer.tracer.running;
    stopTracerRun();
    // A chaos map still being computed is no part of the record yet, so a
    // picture taken meanwhile is drawn anew, without it.
    if (size.asShown && !viewer.pictureUndrawn && !viewer.chaos.running) {
        const POINTL corners[3] = {{0, 0}, {pels.cx, pels.cy}, {0, 0}};
        DosEnterCritSec();
        record = pictureAsItStands();
        GpiBitBlt(canvas.bitmap.hps, viewer.backing.hps, 3, corners, ROP_SRCCOPY, BBO_OR);
        DosExitCritSec();
        if (orbitRuns) startOrbit(true);
        canvas.frame = viewer.plotFrame;
        const SIZEL pageSize{0, 0};
        GpiSetPS(canvas.bitmap.hps, &pageSize, PU_HIMETRIC);
    } else {
        DosEnterCritSec();
        record = pictureAsItStands();
        DosExitCritSec();
        if (orbitRuns) startOrbit(true);
        if (!drawAnew(client, canvas, pels, record)) return;
    }
    drawAxes(canvas.bitmap.hps, canvas.frame);
    if (!PngWriteBitmap(canvas.bitmap.hbm, file.szFullFile, PICTURE_KEYWORD, formatPicture(record), &error))
        showError(client, "The picture was not saved. " + error, "PM Zorva: save");
}

void openPicture(HWND client) {
    FILEDLG file;
    file.fl = FDS_OPEN_DIALOG | FDS_CENTER;
    file.pszTitle = "PM Zorva: open picture";
    file.pszIType = "PNG pictures";
    file.pszPattern = "*.png";
    if (!WinFileDlg(HWND_DESKTOP, client, &file) || file.lReturn != DID_OK) return;
    openPictureFile(client, file.szFullFile);
}

void openPictureFile(HWND client, const std::string& path) {
    std::string text, error;
    PictureRecord record;
    SIZEL saved{0, 0};
    if (!PngReadTextAndSize(path.c_str(), PICTURE_KEYWORD, PICTURE_MAX_TEXT, &text, &saved, &error) ||
        !parsePicture(text, ColorIndexTable, &record, &error)) {
        showError(client, std::string("The picture was not opened: ") + error, "PM Zorva: open");
        return;
    }
    // As the ranges dialog and Zoom In refuse a view the window cannot resolve.
    const SIZEL pels = viewer.clientSize;
    if (!rangeResolvable(record.ranges.jMin, record.ranges.jMax, pels.cx) ||
        !rangeResolvable(record.ranges.thetaMin, record.ranges.thetaMax, pels.cy)) {
        showError(client,
                  "The picture was not opened: a range is too narrow to plot on " + std::to_string(pels.cx) + "x" +
                      std::to_string(pels.cy) + " pels: it holds fewer distinct numbers than the plot has pels.",
                  "PM Zorva: open");
        return;
    }
    // At the size it was saved the picture is its pels: they are what the
    // record draws there, so they are shown as they are, whatever the number
    // of iterates. The pels are read before anything changes; a file whose
    // pels cannot be read is drawn from its record instead.
    std::unique_ptr<Canvas> shown;
    if (saved.cx == viewer.clientSize.cx && saved.cy == viewer.clientSize.cy && !record.hasChaosMap) {
        shown = std::make_unique<Canvas>(client, saved);
        if (!PngReadBitmap(path.c_str(), shown->bitmap.hbm, &error)) shown.reset();
    }

    // An unfinished chaos map is taken away first, so that what Cancel
    // brings back is the record's picture.
    if (viewer.chaos.running) stopRun(client);
    stopOrbit();
    endDrag();
    // What was shown before, for Cancel: its record, view and pels.
    const ShownPicture before = takeShownPicture(client);
    viewer.tracer.k.store(record.k);
    viewer.ranges = record.ranges;
    // The picture brings its plotting of J, and the next picture keeps it.
    viewer.plotJ = record.plotJ;
    checkMenuItem(client, IDM_WRAPJ, record.plotJ == PlotJ::Wrapped);
    clearView(client);
    if (shown) {
        showPels(client, *shown);
        viewer.picture = record;
        // A continued orbit goes on from where the last one stopped; a
        // version-1 record does not say where that was.
        if (!record.runs.empty() && !std::isnan(record.runs.back().end.j)) viewer.orbitPoint = record.runs.back().end;
        return;
    }
    // The orbits go to the window and its bitmap as the tracer drew them.
    viewer.picture = record;
    if (replayView(client)) {
        if (!record.runs.empty()) viewer.orbitPoint = viewer.picture.runs.back().end;
        return;
    }
    bringBack(client, before);
}
