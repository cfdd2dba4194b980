/*
 * Draws chaos-map values onto presentation spaces through their pel writers, either all at once
 * after a foreground computation or row by row from a background thread. computeChaosCache runs
 * computeChaosMap on its own thread while the caller polls progress every 50 ms and may set the
 * stop flag; drawPictureChaosMap then paints cells and legend into one or two spaces.
 * startChaosMap launches coordinatorThread, whose workers hand each finished row to drawRow, and
 * painting on either path happens between DosEnterCritSec and DosExitCritSec. stopChaosMap or
 * finishChaosMap joins that thread before the control is used again.
 */
#include "engine/chaos_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/portrait.h"
#include "platform/doscalls.h"
#include "platform/pmgpi.h"
#include "platform/pmwin.h"
#include "plot/axes.h"
#include "plot/bitmap.h"
#include "plot/layout.h"

namespace {

// The colour of a cell as the surfaces hold it: opaque RGB.
uint32_t cellRgb(double value, double top) { return 0xFF000000u | chaosScaleRgb(chaosColorIndex(value, top)); }

}  // namespace

// The size comes from the writer's clip rectangle, clamped at 0 so that an empty or inverted clip
// gives 0 rather than a negative size.
bool chaosPlotAreaPels(HPS clipped, int* width, int* height) {
    PELWRITER w{};
    if (!GpiQueryPelWriter(clipped, &w)) return false;
    *width = std::max(0, static_cast<int>(w.clipRight - w.clipLeft));
    *height = std::max(0, static_cast<int>(w.clipTop - w.clipBottom));
    return true;
}

void drawChaosCells(HPS clipped, const ChaosMapParams& params, const std::vector<double>& values, double top,
                    int rowFrom, int rowTo) {
    PELWRITER w{};
    if (!GpiQueryPelWriter(clipped, &w) || !w.pels) return;
    const int64_t width = w.clipRight - w.clipLeft, height = w.clipTop - w.clipBottom;
    if (width <= 0 || height <= 0 || params.columns <= 0 || params.rows <= 0) return;
    // A vector of any other size than columns * rows draws nothing.
    if (values.size() != static_cast<size_t>(params.columns) * static_cast<size_t>(params.rows)) return;
    std::vector<int> columnOf(static_cast<size_t>(width));
    // Pel x belongs to cell x * columns / width, rounded down: with width 400 and 100 columns,
    // pels 0 to 3 fall in cell 0 and pel 4 in cell 1.
    for (int64_t x = 0; x < width; ++x) columnOf[static_cast<size_t>(x)] = static_cast<int>(x * params.columns / width);
    for (int64_t y = 0; y < height; ++y) {
        const int row = static_cast<int>(y * params.rows / height);
        // Only the requested rows are written, so drawing one finished row leaves the pels of the
        // others untouched.
        if (row < rowFrom || row >= rowTo) continue;
        const double* cells = values.data() + static_cast<size_t>(row) * static_cast<size_t>(params.columns);
        // y counts up from the clip's bottom while image rows count down from the top: with height
        // 600 and clipBottom 10, y 0 is image row 589.
        const LONG imageRow = w.height - 1 - (w.clipBottom + static_cast<LONG>(y));
        uint32_t* line = w.pels + imageRow * w.stride + w.clipLeft;
        for (int64_t x = 0; x < width; ++x) {
            const double v = cells[columnOf[static_cast<size_t>(x)]];
            // NaN marks a cell not yet computed; its pels keep what they held.
            if (!std::isnan(v)) line[x] = cellRgb(v, top);
        }
        // The writer's set rectangle is widened to cover every row written before the flush.
        w.setTop = std::min(w.setTop, imageRow);
        w.setBottom = std::max(w.setBottom, imageRow);
    }
    w.setLeft = std::min(w.setLeft, w.clipLeft);
    w.setRight = std::max(w.setRight, w.clipRight - 1);
    GpiFlushPelWriter(w);
}

std::string chaosNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", value);
    return text;
}

void drawChaosLegend(HPS hps, const PlotFrame& f, ChaosIndicator indicator, double top) {
    // One line in the margin above the plot, ending at its right edge: the
    // indicator's name and 0, the bar from dark to bright, and the top.
    GpiSavePS(hps);
    createLabelFont(hps, f.labelFontSize, LABEL_FONT_ID);
    GpiSetColor(hps, CLR_DEFAULT);
    const std::string low = std::string(chaosIndicatorLabel(indicator)) + "  0";
    const std::string high = chaosNumber(top);
    // The gap is kept at least 1 so the bar always has a width of at least two pels.
    const int32_t gap = std::max(f.averageCharWidth, 1);
    // The plot's right edge is taken as the client width less leftMargin.
    const int32_t right = f.clientWidth - f.leftMargin;
    const int32_t plotWidth = right - f.leftMargin;
    const int32_t barRight = right - textWidth(hps, high.c_str()) - gap;
    // The bar is 30% of the plot's width, but at least two gaps: a plot 500 wide gives a bar of
    // 150.
    const int32_t barLeft = barRight - std::max(plotWidth * 3 / 10, 2 * gap);
    const int32_t marginBottom = f.clientHeight - f.bottomMargin;
    // The margin above the plot is as tall as bottomMargin; with clientHeight 400, bottomMargin 40
    // and an ascent of 10, marginBottom is 360 and the baseline 375, centring the lower-case
    // letters.
    const int32_t baseline = marginBottom + (f.bottomMargin - f.lowerCaseAscent) / 2;
    drawTextAt(hps, low.c_str(), barLeft - gap - textWidth(hps, low.c_str()), baseline);
    drawTextAt(hps, high.c_str(), barRight + gap, baseline);
    GpiDeleteSetId(hps, LABEL_FONT_ID);
    GpiRestorePS(hps, -1);
    // The bar, a colour per device column, as tall as the lower-case letters.
    POINTL corners[2] = {{barLeft, baseline}, {barRight, baseline + std::max(f.lowerCaseAscent, 1)}};
    // The bar is filled through the pel writer, which works in device pels, so its corners are
    // converted from page units.
    GpiConvert(hps, CVTC_PAGE, CVTC_DEVICE, 2, corners);
    PELWRITER w{};
    if (!GpiQueryPelWriter(hps, &w) || !w.pels || corners[1].x <= corners[0].x) return;
    // left and end are clamped to the image, but width is not, so each pel's colour index still
    // counts from the bar's true left edge.
    const LONG left = std::max<LONG>(corners[0].x, 0), width = corners[1].x - corners[0].x;
    const LONG end = std::min<LONG>(corners[1].x, static_cast<LONG>(w.stride));
    const LONG low0 = std::max<LONG>(corners[0].y, 0), high0 = std::min<LONG>(corners[1].y, w.height);
    for (LONG y = low0; y < high0; ++y) {
        const LONG imageRow = w.height - 1 - y;
        for (LONG x = left; x < end; ++x) {
            // The first pel gets index 0 and the last one an index just below CHAOS_SCALE_COLOURS.
            const int index = static_cast<int>(int64_t{x - corners[0].x} * CHAOS_SCALE_COLOURS / width);
            w.pels[imageRow * w.stride + x] = 0xFF000000u | chaosScaleRgb(index);
        }
        w.setTop = std::min(w.setTop, imageRow);
        w.setBottom = std::max(w.setBottom, imageRow);
    }
    w.setLeft = std::min(w.setLeft, left);
    w.setRight = std::max(w.setRight, end - 1);
    GpiFlushPelWriter(w);
}

namespace {

void clipToPlot(HPS hps, const PlotFrame& frame) {
    const SIZEL pageSize{0, 0};
    GpiSetPS(hps, &pageSize, PU_HIMETRIC);
    setPlotClip(hps, frame);
}

uint64_t jobIterates(const ChaosMapJob& job) {
    // Computed in 64 bits: 1000 by 1000 cells at 10000 iterates is 10^10.
    return static_cast<uint64_t>(job.params.columns) * static_cast<uint64_t>(job.params.rows) * job.params.iterates;
}

// How often a computation in the foreground asks its progress function.
constexpr std::chrono::milliseconds PROGRESS_INTERVAL{50};

}  // namespace

bool computeChaosCache(const ChaosMapJob& job, const std::function<bool(uint64_t, uint64_t)>& progress,
                       ChaosMapCache& cache) {
    // An equal job reuses the values; otherwise the cache is marked invalid first, so a stopped
    // computation leaves it invalid.
    if (cache.valid && cache.job == job) return true;
    cache.valid = false;
    ChaosMapProgress running;
    std::vector<double> values;
    bool whole = false, finished = false;
    std::mutex mutex;
    std::condition_variable ended;
    std::thread computing([&] {
        const bool done = computeChaosMap(job, portraitWorkerCount(), running, &values);
        // finished is set under the mutex so that the waiting predicate sees it together with
        // whole.
        const std::lock_guard lock(mutex);
        whole = done;
        finished = true;
        ended.notify_one();
    });
    const uint64_t total = jobIterates(job);
    for (;;) {
        std::unique_lock lock(mutex);
        // Waits at most PROGRESS_INTERVAL; the loop ends only once the computing thread has
        // finished.
        if (ended.wait_for(lock, PROGRESS_INTERVAL, [&] { return finished; })) break;
        lock.unlock();
        // progress runs without the lock; its false sets stop, the workers return, and the next
        // wait sees finished.
        if (progress && !progress(running.iterates.load(std::memory_order_relaxed), total)) running.stop.store(true);
    }
    computing.join();
    if (!whole) return false;
    cache.job = job;
    cache.values = std::move(values);
    // A fixed scaleTop is used as given; otherwise the largest value.
    cache.top = chaosScaleTop(job.params, cache.values);
    cache.valid = true;
    return true;
}

bool drawPictureChaosMap(const ChaosMapJob& job, const PlotFrame& frame, HPS first, HPS second,
                         const std::function<bool(uint64_t, uint64_t)>& progress, ChaosMapCache& cache) {
    if (!computeChaosCache(job, progress, cache)) return false;
    DosEnterCritSec();
    // A null space is skipped, so the bitmap may be absent.
    for (HPS hps : {first, second}) {
        if (!hps) continue;
        clipToPlot(hps, frame);
        drawChaosCells(hps, job.params, cache.values, cache.top, 0, job.params.rows);
        resetPlotClip(hps);
        // The legend lies in the margin, outside the plot clip, so the clip is reset before it.
        drawChaosLegend(hps, frame, job.params.indicator, cache.top);
    }
    DosExitCritSec();
    return true;
}

namespace {

// What the background thread and its workers share while a map is drawn.
struct Drawing {
    ChaosMapControl& control;
    HPS window = NULLHANDLE;
    HPS bitmap = NULLHANDLE;
    double top = 0.0;  // the largest value so far, when the top is automatic
};

void drawRow(Drawing& d, int row) {
    const ChaosMapParams& params = d.control.job.params;
    DosEnterCritSec();
    // With an automatic top, the running maximum only grows and earlier rows are not repainted:
    // rows drawn while it was 0.5 keep that scale after a row raises it to 0.8. NaN cells fail the
    // comparison and leave it unchanged.
    if (params.scaleTop > 0.0) {
        d.top = params.scaleTop;
    } else {
        const double* v = d.control.values.data() + static_cast<size_t>(row) * static_cast<size_t>(params.columns);
        for (int c = 0; c < params.columns; ++c) d.top = v[c] > d.top ? v[c] : d.top;
    }
    for (HPS hps : {d.window, d.bitmap})
        if (hps) drawChaosCells(hps, params, d.control.values, d.top, row, row + 1);
    DosExitCritSec();
}

void coordinatorThread(void* argument) {
    ChaosMapControl& control = *static_cast<ChaosMapControl*>(argument);
    Drawing d{control};
    DosEnterCritSec();
    d.window = WinGetPS(control.clientWindow);
    // The bitmap is drawn into only when it exists and is valid.
    d.bitmap = control.backingBitmap && control.backingBitmap->valid ? control.backingBitmap->hps : NULLHANDLE;
    clipToPlot(d.window, control.frame);
    if (d.bitmap) clipToPlot(d.bitmap, control.frame);
    DosExitCritSec();
    // drawRow is called from the worker threads as each finishes a row.
    computeChaosMap(control.job, portraitWorkerCount(), control.progress, &control.values,
                    [&d](int row) { drawRow(d, row); });
    DosEnterCritSec();
    if (d.bitmap) resetPlotClip(d.bitmap);
    resetPlotClip(d.window);
    WinReleasePS(d.window);
    // An unset stop flag means the map ran to its end; ended is set inside the critical section
    // and the message posted after it.
    const bool byItself = !control.progress.stop.load();
    if (byItself) control.ended.store(true);
    DosExitCritSec();
    if (byItself) WinPostMsg(control.clientWindow, WM_CHAOSMAPDONE, MPVOID, MPVOID);
}

constexpr ULONG COORDINATOR_STACK_SIZE = 65536;

}  // namespace

void startChaosMap(ChaosMapControl& control, const ChaosMapJob& job, const PlotFrame& frame) {
    // The old thread is joined first, so it no longer writes values or the control when they are
    // replaced.
    stopChaosMap(control);
    control.job = job;
    control.frame = frame;
    control.progress.stop.store(false);
    control.progress.cells.store(0);
    control.progress.iterates.store(0);
    DosEnterCritSec();
    // NaN marks every cell as not computed, so drawing skips it until its row is done.
    control.values.assign(static_cast<size_t>(job.params.columns) * static_cast<size_t>(job.params.rows), std::nan(""));
    DosExitCritSec();
    control.ended.store(false);
    // running is set only when the thread was created; otherwise the control stays idle and no
    // message comes.
    if (DosCreateThread(&control.thread, coordinatorThread, &control, CREATE_READY, COORDINATOR_STACK_SIZE) ==
        NO_ERROR)
        control.running = TRUE;
}

void stopChaosMap(ChaosMapControl& control) {
    if (!control.running) return;
    control.progress.stop.store(true);
    // Blocks until the coordinator returns, which is after computeChaosMap has joined its workers.
    DosWaitThread(&control.thread, DCWW_WAIT);
    control.thread = 0;
    control.running = FALSE;
}

BOOL finishChaosMap(ChaosMapControl& control) {
    // A stop never sets ended and a start clears it, so a stale WM_CHAOSMAPDONE gives FALSE here.
    if (!control.running || !control.ended.load()) return FALSE;
    DosWaitThread(&control.thread, DCWW_WAIT);
    control.thread = 0;
    control.running = FALSE;
    return TRUE;
}
