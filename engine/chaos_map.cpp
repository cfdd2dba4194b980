#include "engine/chaos_map.h"

#include <mpfr.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <thread>

#include "engine/chaos_lanes.h"
#include "engine/chaos_scale_table.h"
#include "engine/exact_sine.h"
#include "engine/orbit.h"
#include "engine/vector_state.h"

namespace {

// Arithmetic of the value's last step: enough bits that the one rounding to a
// double at the end is all that counts.
constexpr mpfr_prec_t VALUE_BITS = 128;

struct ValueScratch {
    mpfr_t log2, logSquare;
    ValueScratch() {
        mpfr_init2(log2, VALUE_BITS);
        mpfr_init2(logSquare, VALUE_BITS);
    }
    ~ValueScratch() {
        mpfr_clear(log2);
        mpfr_clear(logSquare);
    }
    ValueScratch(const ValueScratch&) = delete;
    ValueScratch& operator=(const ValueScratch&) = delete;
};

}  // namespace

ChaosMapSpec chaosSpecFor(const ChaosMapSettings& settings, int plotWidthPels, int plotHeightPels) {
    ChaosMapSpec spec;
    spec.columns = settings.perPel ? std::clamp(plotWidthPels, 1, CHAOS_MAX_SIDE) : settings.columns;
    spec.rows = settings.perPel ? std::clamp(plotHeightPels, 1, CHAOS_MAX_SIDE) : settings.rows;
    spec.iterates = settings.iterates;
    spec.indicator = settings.indicator;
    spec.scaleTop = settings.scaleTop;
    return spec;
}

OrbitPoint chaosCellStart(const ChaosMapSpec& spec, const ViewRanges& ranges, int column, int row) {
    // As the portrait's seeds: the centre of the cell.
    return {ranges.jMin + (column + 0.5) * (ranges.jMax - ranges.jMin) / spec.columns,
            ranges.thetaMin + (row + 0.5) * (ranges.thetaMax - ranges.thetaMin) / spec.rows};
}

ChaosGrowth chaosGrowth(OrbitPoint start, double k, uint64_t iterates, ChaosIndicator indicator) {
    ChaosTangent t = chaosTangentStart(start);
    chaosTangentSteps(t, k, iterates, indicator);
    return chaosTangentGrowth(t, indicator);
}

double chaosValue(ChaosGrowth growth, uint64_t iterates, ChaosIndicator indicator) {
    thread_local ValueScratch s;
    if (!(growth.square > 0.0) || !std::isfinite(growth.square)) return std::nan("");
    mpfr_const_log2(s.log2, MPFR_RNDN);
    mpfr_mul_si(s.log2, s.log2, static_cast<long>(growth.exponent), MPFR_RNDN);
    mpfr_set_d(s.logSquare, growth.square, MPFR_RNDN);
    mpfr_log(s.logSquare, s.logSquare, MPFR_RNDN);
    mpfr_div_2ui(s.logSquare, s.logSquare, 1, MPFR_RNDN);
    mpfr_add(s.logSquare, s.logSquare, s.log2, MPFR_RNDN);
    if (indicator == ChaosIndicator::Ftle && iterates > 0)
        mpfr_div_ui(s.logSquare, s.logSquare, static_cast<unsigned long>(iterates), MPFR_RNDN);
    return mpfr_get_d(s.logSquare, MPFR_RNDN);
}

const char* chaosIndicatorName(ChaosIndicator indicator) { return indicator == ChaosIndicator::Fli ? "fli" : "ftle"; }
const char* chaosIndicatorLabel(ChaosIndicator indicator) { return indicator == ChaosIndicator::Fli ? "FLI" : "FTLE"; }

bool parseChaosIndicator(const std::string& text, ChaosIndicator* indicator) {
    if (text == "ftle") *indicator = ChaosIndicator::Ftle;
    else if (text == "fli") *indicator = ChaosIndicator::Fli;
    else return false;
    return true;
}

double chaosScaleTop(const ChaosMapSpec& spec, const std::vector<double>& values) {
    if (spec.scaleTop > 0.0) return spec.scaleTop;
    double top = 0.0;
    for (double v : values)
        if (v > top) top = v;
    return top;
}

int chaosColorIndex(double value, double top) {
    // NaN, and everything at or below 0, is the darkest; the top and above
    // the brightest.
    if (!(value > 0.0) || !(top > 0.0)) return 0;
    if (value >= top) return CHAOS_SCALE_COLOURS - 1;
    const double scaled = value / top * CHAOS_SCALE_COLOURS;
    return std::min(static_cast<int>(scaled), CHAOS_SCALE_COLOURS - 1);
}

uint32_t chaosScaleRgb(int index) { return CHAOS_SCALE[std::clamp(index, 0, CHAOS_SCALE_COLOURS - 1)]; }

bool chaosRow(const ChaosMapJob& job, int row, ChaosKernel kernel, const std::atomic<bool>& stop, double* values) {
    const ChaosMapSpec& spec = job.spec;
    std::vector<OrbitPoint> starts(static_cast<size_t>(spec.columns));
    for (int c = 0; c < spec.columns; ++c) starts[static_cast<size_t>(c)] = chaosCellStart(spec, job.ranges, c, row);
    std::vector<ChaosGrowth> growth(starts.size());
    const bool done = kernel == ChaosKernel::Lanes
                          ? chaosGrowthLanes(starts.data(), starts.size(), job.k, spec.iterates, spec.indicator, stop,
                                             growth.data())
                          : chaosGrowthScalar(starts.data(), starts.size(), job.k, spec.iterates, spec.indicator, stop,
                                              growth.data());
    if (!done) return false;
    // The logarithms of a long row take a few milliseconds, so a stop is
    // looked for among them too.
    for (size_t c = 0; c < starts.size(); ++c) {
        if (c % 64 == 0 && stop.load(std::memory_order_relaxed)) return false;
        values[c] = chaosValue(growth[c], spec.iterates, spec.indicator);
    }
    return true;
}

namespace {

struct MapWork {
    const ChaosMapJob& job;
    ChaosMapProgress& progress;
    std::vector<double>& values;
    const std::function<void(int)>& rowDone;
    ChaosKernel kernel;
    std::atomic<int> nextRow{0};
};

void work(MapWork& w) {
    cleanVectorState();
    const ChaosMapSpec& spec = w.job.spec;
    std::vector<double> row(static_cast<size_t>(spec.columns));
    for (;;) {
        if (w.progress.stop.load(std::memory_order_relaxed)) return;
        const int r = w.nextRow.fetch_add(1, std::memory_order_relaxed);
        if (r >= spec.rows) return;
        if (!chaosRow(w.job, r, w.kernel, w.progress.stop, row.data())) return;
        // Each row has its own place, and the vector is not resized meanwhile.
        std::copy(row.begin(), row.end(), w.values.begin() + static_cast<ptrdiff_t>(r) * spec.columns);
        w.progress.cells.fetch_add(static_cast<uint64_t>(spec.columns), std::memory_order_relaxed);
        w.progress.iterates.fetch_add(static_cast<uint64_t>(spec.columns) * spec.iterates, std::memory_order_relaxed);
        if (w.rowDone) w.rowDone(r);
    }
}

}  // namespace

bool computeChaosMap(const ChaosMapJob& job, int workers, ChaosMapProgress& progress, std::vector<double>* values,
                     const std::function<void(int row)>& rowDone, ChaosKernel kernel) {
    const ChaosMapSpec& spec = job.spec;
    values->assign(static_cast<size_t>(spec.columns) * static_cast<size_t>(spec.rows), std::nan(""));
    progress.cells.store(0);
    progress.iterates.store(0);
    MapWork w{job, progress, *values, rowDone, kernel};
    std::vector<std::thread> threads;
    for (int i = 1; i < std::max(workers, 1); ++i) threads.emplace_back([&w] { work(w); });
    work(w);
    for (std::thread& t : threads) t.join();
    return progress.cells.load() == static_cast<uint64_t>(spec.columns) * static_cast<uint64_t>(spec.rows);
}
