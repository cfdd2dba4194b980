#include "cli/render.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/progress.h"
#include "dialogs/color.h"
#include "engine/periodic_drawing.h"
#include "engine/chaos_draw.h"
#include "engine/replay.h"
#include "platform/pmgpi.h"
#include "platform/pmpng.h"
#include "platform/pmwin.h"
#include "plot/axes.h"
#include "plot/bitmap.h"
#include "plot/repaint.h"

namespace {

int refuse(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    return EXIT_BAD_ARGUMENTS;
}

// The command's marks and manifolds, after everything else; the manifolds
// until they settle, their sweeps then going into the record.
void drawPeriodic(BackingBitmap& canvas, RenderPlan& plan, const PlotFrame& frame) {
    const SIZEL pageSize{0, 0};
    GpiSetPS(canvas.hps, &pageSize, PU_HIMETRIC);
    setPlotClip(canvas.hps, frame);
    const std::atomic<bool> never{false};
    for (size_t i = plan.periodicFirst; i < plan.record.periodic.size(); ++i) {
        PeriodicDrawing& line = plan.record.periodic[i];
        drawPeriodicLine(plan.record, line, frame, canvas.hps, NULLHANDLE, never, nullptr, nullptr, &line.sweeps);
    }
    resetPlotClip(canvas.hps);
}

// Lays the bitmap out as the window would be at its size, and draws the
// orbits as the tracer drew them, then the portrait, then the axes on top, as
// Save Picture draws a picture anew. Each run's end point goes into the plan's
// record.
void drawPicture(BackingBitmap& canvas, RenderPlan& plan, RenderProgress& progress) {
    PlotFrame frame;
    PictureRecord& record = plan.record;
    layoutSurface(canvas.hps, plan.size, record.ranges, frame);
    if (record.hasChaosMap) {
        ChaosMapCache cache;
        drawPictureChaosMap(
            ChaosMapJob{record.k, record.ranges, record.chaosMap}, frame, canvas.hps, NULLHANDLE,
            [&progress](uint64_t done, uint64_t) {
                progress.mapped.store(done);
                return true;
            },
            cache);
        progress.mapped.store(chaosMapIterates(record));
    }
    PictureRecord orbits{record.k, record.ranges, {}, record.sine, record.plotJ};
    orbits.runs.assign(record.runs.begin(), record.runs.begin() + long(plan.portraitFirst));
    orbits.periodic.assign(record.periodic.begin(), record.periodic.begin() + long(plan.periodicFirst));
    std::vector<OrbitPoint> reached;
    replayPicture(
        orbits, frame, canvas.hps, NULLHANDLE,
        [&progress](uint64_t done, uint64_t) {
            progress.replayed.store(done);
            return true;
        },
        &reached);
    for (size_t i = 0; i < reached.size(); ++i) record.runs[i].end = reached[i];
    progress.replayed.store(pictureIterates(orbits));
    resetPlotClip(canvas.hps);
    if (plan.portraitFirst < record.runs.size()) {
        PortraitJob job{record.k, frame, {}, record.sine, record.plotJ};
        job.runs.assign(record.runs.begin() + long(plan.portraitFirst), record.runs.end());
        drawPortrait(job, canvas.hps, NULLHANDLE, portraitWorkerCount(), progress.portrait);
        const std::vector<OrbitPoint>& ends = progress.portrait.reached;
        for (size_t i = 0; i < ends.size(); ++i) record.runs[plan.portraitFirst + i].end = ends[i];
        resetPlotClip(canvas.hps);
    }
    drawPeriodic(canvas, plan, frame);
    drawAxes(canvas.hps, frame);
}

}  // namespace

int renderCommand(const CommandLine& command) {
    std::string error;
    PictureRecord from;
    SIZEL fromSize{0, 0};
    if (!command.from.empty()) {
        std::string text;
        if (!PngReadTextAndSize(command.from.c_str(), PICTURE_KEYWORD, PICTURE_MAX_TEXT, &text, &fromSize, &error))
            return refuse("dezorir: --from: " + error);
        if (!parsePicture(text, ColorIndexTable, &from, &error))
            return refuse("dezorir: --from " + command.from + ": " + error);
    }
    RenderPlan plan;
    if (!planRender(command, command.from.empty() ? nullptr : &from, fromSize, &plan, &error)) return refuse(error);
    // Asked before the drawing, which can take long, and asked again by the write.
    if (!PngCheckTarget(command.output.c_str(), &error)) return refuse("dezorir: " + error);

    // No window is made, so no display is needed: a dead or missing one must
    // not stop the render.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    BackingBitmap canvas;
    recreateBackingBitmap(canvas, NULLHANDLE, plan.size);
    if (plan.chaosGiven) {
        // The map's grid, for one start per pel, is the plot area's pels at
        // this size; a --from picture's map gives way to it.
        PlotFrame frame;
        layoutSurface(canvas.hps, plan.size, plan.record.ranges, frame);
        setPlotClip(canvas.hps, frame);
        int width = 0, height = 0;
        chaosPlotAreaPels(canvas.hps, &width, &height);
        resetPlotClip(canvas.hps);
        plan.record.hasChaosMap = true;
        plan.record.chaosMap = chaosParamsFor(plan.chaos, width, height);
    }
    bool written = false;
    {
        RenderProgress progress(pictureIterates(plan.record) + chaosMapIterates(plan.record), command.quiet);
        drawPicture(canvas, plan, progress);
        written = PngWriteBitmap(canvas.hbm, command.output.c_str(), PICTURE_KEYWORD, formatPicture(plan.record),
                                 &error);
    }
    destroyBackingBitmap(canvas);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return written ? 0 : refuse("dezorir: " + error);
}
