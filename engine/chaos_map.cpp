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


}  // namespace

ChaosMapParams chaosParamsFor(const ChaosMapSettings& settings, int plotWidthPels, int plotHeightPels) {
    ChaosMapParams params;
    params.columns = settings.perPel ? std::clamp(plotWidthPels, 1, CHAOS_MAX_SIDE) : settings.columns;
    params.rows = settings.perPel ? std::clamp(plotHeightPels, 1, CHAOS_MAX_SIDE) : settings.rows;
    params.iterates = settings.iterates;
    params.indicator = settings.indicator;
    params.scaleTop = settings.scaleTop;
    return params;
}

OrbitPoint chaosCellStart(const ChaosMapParams& params, const ViewRanges& ranges, int column, int row) {
    // As the portrait's seeds: the centre of the cell.
    return {ranges.jMin + (column + 0.5) * (ranges.jMax - ranges.jMin) / params.columns,
            ranges.thetaMin + (row + 0.5) * (ranges.thetaMax - ranges.thetaMin) / params.rows};
}

ChaosGrowth chaosGrowth(OrbitPoint start, double k, uint64_t iterates, ChaosIndicator indicator) {
    ChaosTangent t = chaosTangentStart(start);
    chaosTangentSteps(t, k, iterates, indicator);
    return chaosTangentGrowth(t, indicator);
}

namespace {

// The growth's square as m * 2^k with m in [sqrt(1/2), sqrt(2)), so that
// ln |w| = (T ln 2 + ln m) / 2 with T = 2 * exponent + k a whole number: the
// two terms cannot cancel but where T is 0, and then there is one.
struct Canonical {
    int64_t twoPowers;
    double m;
};

Canonical canonical(ChaosGrowth g) {
    const uint64_t bits = std::bit_cast<uint64_t>(g.square);
    int64_t k = static_cast<int64_t>((bits >> 52) & 0x7FF) - 1023;
    double m = std::bit_cast<double>((bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull);
    if (m > 1.4142135623730951) {
        m = m * 0.5;
        ++k;
    }
    return {2 * g.exponent + k, m};
}

// The value by MPFR alone: (T ln 2 + ln m) / 2, over N for the FTLE, at 128
// bits and more until the rounding to a double is certain. T ln 2 and ln m
// may cancel to a part in 2|T| + 1 at most, which the bits left for the
// check allow for.
double mpfrValue(Canonical c, uint64_t iterates, ChaosIndicator indicator) {
    for (mpfr_prec_t bits = VALUE_BITS;; bits *= 2) {
        mpfr_t log2, logM;
        mpfr_init2(log2, bits);
        mpfr_init2(logM, bits);
        mpfr_const_log2(log2, MPFR_RNDN);
        mpfr_mul_si(log2, log2, static_cast<long>(c.twoPowers), MPFR_RNDN);
        mpfr_set_d(logM, c.m, MPFR_RNDN);
        mpfr_log(logM, logM, MPFR_RNDN);
        mpfr_add(logM, logM, log2, MPFR_RNDN);
        mpfr_div_2ui(logM, logM, 1, MPFR_RNDN);
        if (indicator == ChaosIndicator::Ftle && iterates > 0)
            mpfr_div_ui(logM, logM, static_cast<unsigned long>(iterates), MPFR_RNDN);
        const bool certain = mpfr_zero_p(logM) || mpfr_can_round(logM, bits - 40, MPFR_RNDN, MPFR_RNDZ, 54);
        const double v = mpfr_get_d(logM, MPFR_RNDN);
        mpfr_clear(log2);
        mpfr_clear(logM);
        if (certain) return v;
    }
}

// Double-double arithmetic, each step IEEE operations in a fixed order.
struct Dd {
    double hi, lo;
};

Dd twoSum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

Dd quickTwoSum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

// Dekker's exact product, without a fused multiply-add.
Dd twoProduct(double a, double b) {
    constexpr double SPLIT = 134217729.0;  // 2^27 + 1
    const double ca = SPLIT * a, cb = SPLIT * b;
    const double ah = ca - (ca - a), al = a - ah;
    const double bh = cb - (cb - b), bl = b - bh;
    const double p = a * b;
    return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

Dd add(Dd x, Dd y) {
    Dd s = twoSum(x.hi, y.hi);
    const Dd t = twoSum(x.lo, y.lo);
    s.lo = s.lo + t.hi;
    s = quickTwoSum(s.hi, s.lo);
    s.lo = s.lo + t.lo;
    return quickTwoSum(s.hi, s.lo);
}

Dd multiply(Dd x, Dd y) {
    Dd p = twoProduct(x.hi, y.hi);
    p.lo = p.lo + (x.hi * y.lo + x.lo * y.hi);
    return quickTwoSum(p.hi, p.lo);
}

Dd multiply(Dd x, double d) {
    Dd p = twoProduct(x.hi, d);
    p.lo = p.lo + x.lo * d;
    return quickTwoSum(p.hi, p.lo);
}

Dd divide(Dd x, Dd y) {
    const double q1 = x.hi / y.hi;
    Dd r = add(x, multiply(y, -q1));
    const double q2 = r.hi / y.hi;
    r = add(r, multiply(y, -q2));
    const double q3 = r.hi / y.hi;
    return add(quickTwoSum(q1, q2), Dd{q3, 0.0});
}

// 1 / (2i + 1) as double-doubles, for the series of atanh.
constexpr int SERIES_TERMS = 19;
constexpr int DOUBLE_DOUBLE_TERMS = 9;

struct SeriesCoefficients {
    Dd c[SERIES_TERMS];
    SeriesCoefficients() {
        for (int i = 0; i < SERIES_TERMS; ++i) {
            const double d = 2.0 * i + 1.0;
            const double hi = 1.0 / d;
            // 1 - hi * d exactly, then over d: the part hi leaves out.
            const Dd p = twoProduct(hi, d);
            c[i] = Dd{hi, ((1.0 - p.hi) - p.lo) / d};
        }
    }
};

// ln 2 as a double-double.
constexpr Dd LN2{0x1.62e42fefa39efp-1, 0x1.abc9e3b39803fp-56};

// The value from double-doubles, some 2^-100 of it from the truth; NaN when
// its rounding to a double is not certain.
double fastValue(Canonical c, uint64_t iterates, ChaosIndicator indicator) {
    static const SeriesCoefficients series;
    // ln m = 2 atanh t, t = (m - 1) / (m + 1), |t| <= 0.172: the series in
    // u = t^2, its small tail in doubles and the rest in double-doubles.
    const Dd t = divide(Dd{c.m - 1.0, 0.0}, twoSum(c.m, 1.0));
    const Dd u = multiply(t, t);
    double tail = series.c[SERIES_TERMS - 1].hi;
    for (int i = SERIES_TERMS - 2; i >= DOUBLE_DOUBLE_TERMS; --i) tail = series.c[i].hi + u.hi * tail;
    Dd sum{tail, 0.0};
    for (int i = DOUBLE_DOUBLE_TERMS - 1; i >= 0; --i) sum = add(series.c[i], multiply(u, sum));
    const Dd logM = multiply(multiply(t, sum), 2.0);
    const double twoPowers = static_cast<double>(c.twoPowers);
    Dd v = add(add(twoProduct(LN2.hi, twoPowers), Dd{LN2.lo * twoPowers, 0.0}), logM);
    v = Dd{v.hi * 0.5, v.lo * 0.5};
    if (indicator == ChaosIndicator::Ftle && iterates > 0) v = divide(v, Dd{static_cast<double>(iterates), 0.0});
    v = quickTwoSum(v.hi, v.lo);
    if (v.hi == 0.0) return v.hi;
    // The double nearest is v.hi unless the truth may lie beyond half the
    // gap to a neighbour: the error bound is 2^-90 of the value, far above
    // what the steps above can lose.
    const double a = std::fabs(v.hi);
    const double gap = std::min(std::nextafter(a, INFINITY) - a, a - std::nextafter(a, 0.0));
    if (std::fabs(v.lo) + a * 0x1p-90 < gap * 0.5) return v.hi;
    return std::nan("");
}

bool valueDefined(ChaosGrowth growth) {
    // A square below the normal doubles is never reached: the vector is kept
    // within 2^-32 and 2^32.
    return growth.square >= 0x1p-1022 && std::isfinite(growth.square);
}

}  // namespace

double chaosValue(ChaosGrowth growth, uint64_t iterates, ChaosIndicator indicator) {
    if (!valueDefined(growth)) return std::nan("");
    const Canonical c = canonical(growth);
    const double fast = fastValue(c, iterates, indicator);
    return std::isnan(fast) ? mpfrValue(c, iterates, indicator) : fast;
}

double chaosValueByMpfr(ChaosGrowth growth, uint64_t iterates, ChaosIndicator indicator) {
    if (!valueDefined(growth)) return std::nan("");
    return mpfrValue(canonical(growth), iterates, indicator);
}

double chaosScaleTop(const ChaosMapParams& params, const std::vector<double>& values) {
    if (params.scaleTop > 0.0) return params.scaleTop;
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
    const ChaosMapParams& params = job.params;
    std::vector<OrbitPoint> starts(static_cast<size_t>(params.columns));
    for (int c = 0; c < params.columns; ++c) starts[static_cast<size_t>(c)] = chaosCellStart(params, job.ranges, c, row);
    std::vector<ChaosGrowth> growth(starts.size());
    const bool done = kernel == ChaosKernel::Lanes
                          ? chaosGrowthLanes(starts.data(), starts.size(), job.k, params.iterates, params.indicator, stop,
                                             growth.data())
                          : chaosGrowthScalar(starts.data(), starts.size(), job.k, params.iterates, params.indicator, stop,
                                              growth.data());
    if (!done) return false;
    // The logarithms of a long row take a few milliseconds, so a stop is
    // looked for among them too.
    for (size_t c = 0; c < starts.size(); ++c) {
        if (c % 64 == 0 && stop.load(std::memory_order_relaxed)) return false;
        values[c] = chaosValue(growth[c], params.iterates, params.indicator);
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
    const ChaosMapParams& params = w.job.params;
    std::vector<double> row(static_cast<size_t>(params.columns));
    for (;;) {
        if (w.progress.stop.load(std::memory_order_relaxed)) return;
        const int r = w.nextRow.fetch_add(1, std::memory_order_relaxed);
        if (r >= params.rows) return;
        if (!chaosRow(w.job, r, w.kernel, w.progress.stop, row.data())) return;
        // Each row has its own place, and the vector is not resized meanwhile.
        std::copy(row.begin(), row.end(), w.values.begin() + static_cast<ptrdiff_t>(r) * params.columns);
        w.progress.cells.fetch_add(static_cast<uint64_t>(params.columns), std::memory_order_relaxed);
        w.progress.iterates.fetch_add(static_cast<uint64_t>(params.columns) * params.iterates, std::memory_order_relaxed);
        if (w.rowDone) w.rowDone(r);
    }
}

}  // namespace

bool computeChaosMap(const ChaosMapJob& job, int workers, ChaosMapProgress& progress, std::vector<double>* values,
                     const std::function<void(int row)>& rowDone, ChaosKernel kernel) {
    const ChaosMapParams& params = job.params;
    values->assign(static_cast<size_t>(params.columns) * static_cast<size_t>(params.rows), std::nan(""));
    progress.cells.store(0);
    progress.iterates.store(0);
    MapWork w{job, progress, *values, rowDone, kernel};
    std::vector<std::thread> threads;
    for (int i = 1; i < std::max(workers, 1); ++i) threads.emplace_back([&w] { work(w); });
    work(w);
    for (std::thread& t : threads) t.join();
    return progress.cells.load() == static_cast<uint64_t>(params.columns) * static_cast<uint64_t>(params.rows);
}
