// Drawing a chaos map: its cells into the plot area of a presentation space,
// and its colour scale with numbers in the margin above the plot.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "engine/chaos_map.h"
#include "platform/doscalls.h"
#include "platform/os2def.h"
#include "plot/frame.h"

// The plot area of a space whose plot clip is set, in device pels; false
// where the space gives no pel writer.
bool chaosPlotAreaPels(HPS clipped, int* width, int* height);

// Sets the pels of the cells of rows [rowFrom, rowTo) whose values are known,
// on a space whose plot clip is set: each pel of the plot area takes the
// colour of the cell it falls in, the cells dividing the area's pels evenly,
// so that a grid of one cell per pel sets every pel from its own start.
void drawChaosCells(HPS clipped, const ChaosMapParams& params, const std::vector<double>& values, double top,
                    int rowFrom, int rowTo);

// The scale in the margin above the plot, ending at its right edge: the
// indicator's name and 0, a bar from the darkest colour to the brightest, and
// the top's number. hps in page units, without a clip.
void drawChaosLegend(HPS hps, const PlotFrame& frame, ChaosIndicator indicator, double top);

// A value as the scale and the status line write it: three significant
// digits, "%.3g".
std::string chaosNumber(double value);

// A map's values, kept with the job they belong to, so that a picture drawn
// again at another size or after a resize does not compute them again.
struct ChaosMapCache {
    bool valid = false;
    ChaosMapJob job;
    std::vector<double> values;
    double top = 0.0;  // the scale's top for these values
};

// The chaos map of a picture onto one presentation space or two (a window and
// its bitmap): its values computed on every core unless the cache holds
// them, then its cells in the plot area and its scale in the margin.
// progress(done, total) is asked on the calling thread about twenty times a
// second while the values are computed (in start-iterates); when it says
// false the computation stops, nothing is drawn and the result is false.
// The spaces are left in page units without a clip.
bool drawPictureChaosMap(const ChaosMapJob& job, const PlotFrame& frame, HPS first, HPS second,
                         const std::function<bool(uint64_t done, uint64_t total)>& progress, ChaosMapCache& cache);

// Computes the cache's values for a job on every core, as drawPictureChaosMap
// does; false when progress stopped it (the cache is then not valid).
bool computeChaosCache(const ChaosMapJob& job, const std::function<bool(uint64_t, uint64_t)>& progress,
                       ChaosMapCache& cache);

// The map in the background of the main window: a thread that computes it
// on every core, drawing each row onto the client window and its backing
// bitmap as it is done (on the scale of the values so far, when the top is
// automatic), and posts WM_CHAOSMAPDONE to the client when it ends by itself.
inline constexpr ULONG WM_CHAOSMAPDONE = 0x1000 + 0x330;  // WM_USER + 0x330

struct BackingBitmap;

struct ChaosMapControl {
    HWND clientWindow = NULLHANDLE;
    BackingBitmap* backingBitmap = nullptr;
    BOOL running = FALSE;  // as far as the main thread knows
    ChaosMapJob job;
    PlotFrame frame;
    ChaosMapProgress progress;
    std::vector<double> values;
    TID thread = 0;
    std::atomic<bool> ended{false};
};

// Starts the job in the background; stops one in progress first.
void startChaosMap(ChaosMapControl& control, const ChaosMapJob& job, const PlotFrame& frame);
// Stops the map in progress and waits until every worker has ended.
void stopChaosMap(ChaosMapControl& control);
// After WM_CHAOSMAPDONE: waits for the thread's end and marks the control
// idle; TRUE then, FALSE for a message of a map stopped or replaced since.
BOOL finishChaosMap(ChaosMapControl& control);
