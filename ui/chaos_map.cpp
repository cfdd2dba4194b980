// The Chaos Map command of the main window: every start of a grid over the
// view coloured by its chaos indicator, computed in the background by the
// engine's workers, and how such a map enters the picture.
#include <cmath>
#include <cstdio>
#include <string>

#include "dialogs/chaosmap.h"
#include "platform/pmgpi.h"
#include "plot/bitmap.h"
#include "resources/ids.h"
#include "ui/viewer.h"

ChaosMapJob chaosJobOf(const PictureRecord& record) {
    return ChaosMapJob{record.k, record.ranges, record.chaosMap};
}

void stopChaosMapRun() { stopChaosMap(viewer.chaos); }

void makeChaosMap(HWND client) {
    if (WinDlgBox(HWND_DESKTOP, client, ChaosMapDlgProc, NULLHANDLE, DLG_CHAOSMAP, &viewer.chaosSettings) != DID_OK)
        return;
    if (!clearForBackgroundRun(client)) return;
    // One start per pel takes the plot area's pels as they are now.
    int width = 0, height = 0;
    HPS ps = clientPageSpace(client);
    setPlotClip(ps, viewer.plotFrame);
    chaosPlotAreaPels(ps, &width, &height);
    resetPlotClip(ps);
    WinReleasePS(ps);
    // The map belongs to the picture's K and view; a map already in the
    // picture gives way to the new one.
    viewer.picture.hasChaosMap = false;
    const ChaosMapJob job{viewer.picture.k, viewer.picture.ranges,
                          chaosParamsFor(viewer.chaosSettings, width, height)};
    enableMenuItem(client, IDM_STOP);
    viewer.chaosStartSeconds = steadySeconds();
    startChaosMap(viewer.chaos, job, viewer.plotFrame);
}

void onChaosMapDone(HWND client) {
    // The end of a map that was stopped meanwhile, or of one that a new map
    // replaced, changes nothing.
    if (!finishChaosMap(viewer.chaos)) return;
    disableMenuItem(client, IDM_STOP);
    ChaosMapCache& cache = viewer.chaosCache;
    cache.job = viewer.chaos.job;
    cache.values = viewer.chaos.values;
    cache.top = chaosScaleTop(cache.job.params, cache.values);
    cache.valid = true;
    viewer.picture.hasChaosMap = true;
    viewer.picture.chaosMap = cache.job.params;
    // Drawn again whole on its final scale, with the scale beside it, and the
    // orbits of the picture over it.
    replayView(client);
}

std::string chaosReadout(OrbitPoint p) {
    const ChaosMapCache& cache = viewer.chaosCache;
    if (!viewer.picture.hasChaosMap || !cache.valid || !(cache.job == chaosJobOf(viewer.picture))) return {};
    const ChaosMapParams& params = cache.job.params;
    const ViewRanges& r = cache.job.ranges;
    const auto cell = [](double v, double min, double max, int count) {
        const int i = static_cast<int>((v - min) / (max - min) * count);
        return i < 0 ? 0 : i >= count ? count - 1 : i;
    };
    const int column = cell(p.j, r.jMin, r.jMax, params.columns);
    const int row = cell(p.theta, r.thetaMin, r.thetaMax, params.rows);
    const double v = cache.values[static_cast<size_t>(row) * static_cast<size_t>(params.columns) + column];
    return std::string(chaosIndicatorLabel(params.indicator)) + " " + chaosNumber(v);
}

std::vector<std::string> chaosMapForms(int columns, int rows, uint64_t cells, uint64_t total,
                                       double iteratesPerSecond) {
    const auto [grid, share, rate] = gridProgressTexts("Chaos map", columns, rows, cells, total, iteratesPerSecond);
    const std::string counts = groupedDigits(cells) + " of " + groupedDigits(total) + " starts";
    return {grid + counts + " (" + share + "), " + rate, grid + share + ", " + rate, "Map " + share + ", " + rate,
            share};
}
