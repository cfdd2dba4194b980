// The chaos map: a grid of starts over the view, each coloured by a chaos
// indicator computed from the tangent map along its orbit.
//
// The tangent vector w = (dJ, dtheta) starts at (1, 0) and is stepped with the
// map's Jacobian at each point, [[1, K cos theta], [1, 1 + K cos theta]]: dJ' =
// dJ + (K cos theta) dtheta, then dtheta' = dtheta + dJ'. It is renormalised
// by powers of two only, which is exact, and the powers are counted as a whole
// number, so that its growth is known exactly as (exponent, square of the
// norm); one logarithm at the end, computed in MPFR, turns it into the value.
// Every other operation is one IEEE-754 operation in a fixed order and the
// cosine is the engine's own, so a map is the same on every machine, for any
// number of workers and any vector target.
//
//   FTLE = ln(|w_N| / |w_0|) / N         (finite-time Lyapunov exponent)
//   FLI  = max over 0 <= n <= N of ln |w_n|  (fast Lyapunov indicator)
//
// with |w_0| = 1, natural logarithms, and |w_n|^2 the sum of the squares of
// the components rounded once, as IEEE doubles give it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "plot/world.h"

enum class ChaosIndicator { Ftle, Fli };

inline constexpr int CHAOS_MAX_SIDE = 4096;  // columns and rows, each
inline constexpr uint64_t CHAOS_MAX_ITERATES = 10'000'000;  // per start
inline constexpr uint64_t CHAOS_DEFAULT_ITERATES = 1'000;
inline constexpr int CHAOS_SCALE_COLOURS = 256;
// The scale's top a person may fix.
inline constexpr double CHAOS_MIN_SCALE_TOP = 0.001;
inline constexpr double CHAOS_MAX_SCALE_TOP = 1e9;

// The grid, as a picture keeps it: columns by rows of cells over the view,
// each cell's start at its centre, column 0 at the least J and row 0 at the
// least theta.
struct ChaosMapParams {
    int columns = 0;
    int rows = 0;
    uint64_t iterates = CHAOS_DEFAULT_ITERATES;
    ChaosIndicator indicator = ChaosIndicator::Ftle;
    // The value shown at the scale's top; 0 for the largest in the map.
    double scaleTop = 0.0;
    friend bool operator==(const ChaosMapParams&, const ChaosMapParams&) = default;
};

// What the dialog and the command line ask for: one start per pel of the plot
// area, or a grid of columns by rows.
struct ChaosMapSettings {
    bool perPel = true;
    int columns = 256;
    int rows = 256;
    uint64_t iterates = CHAOS_DEFAULT_ITERATES;
    ChaosIndicator indicator = ChaosIndicator::Ftle;
    double scaleTop = 0.0;  // 0: automatic
};

// The settings for a plot area of the given pels.
ChaosMapParams chaosParamsFor(const ChaosMapSettings& settings, int plotWidthPels, int plotHeightPels);

// The growth of the tangent vector: |w|^2 = square * 4^exponent, and for the
// FLI the largest |w_n|^2 met, in the same form.
struct ChaosGrowth {
    int64_t exponent = 0;
    double square = 1.0;
};

// The start of a cell.
OrbitPoint chaosCellStart(const ChaosMapParams& params, const ViewRanges& ranges, int column, int row);

// One start's growth over `iterates` steps, with the scalar step.
ChaosGrowth chaosGrowth(OrbitPoint start, double k, uint64_t iterates, ChaosIndicator indicator);

// The indicator's value from a growth: exponent ln 2 + ln(square) / 2, over
// the iterates for the FTLE, correctly rounded to a double: computed in
// double-double arithmetic with a bound on its error, and where the rounding
// is not certain from that, in MPFR with as many bits as it takes. NaN for a
// square that is not a positive normal double.
double chaosValue(ChaosGrowth growth, uint64_t iterates, ChaosIndicator indicator);
// The same value by MPFR alone, for tests.
double chaosValueByMpfr(ChaosGrowth growth, uint64_t iterates, ChaosIndicator indicator);

// The name of an indicator as the record, the command line and the status
// line spell it, and back. Inline, so that the record's reader needs none of
// the map's computation (its fuzz target builds it alone).
inline const char* chaosIndicatorName(ChaosIndicator indicator) {
    return indicator == ChaosIndicator::Fli ? "fli" : "ftle";
}
inline const char* chaosIndicatorLabel(ChaosIndicator indicator) {
    return indicator == ChaosIndicator::Fli ? "FLI" : "FTLE";
}
inline bool parseChaosIndicator(const std::string& text, ChaosIndicator* indicator) {
    if (text == "ftle")
        *indicator = ChaosIndicator::Ftle;
    else if (text == "fli")
        *indicator = ChaosIndicator::Fli;
    else
        return false;
    return true;
}

// The top of the colour scale: the one the parameters fix, or the largest value (0 when
// there is none above 0).
double chaosScaleTop(const ChaosMapParams& params, const std::vector<double>& values);
// The colour of a value on a scale from 0 to top: 0 (darkest) to 255
// (brightest), in equal steps; values outside are clamped. Arithmetic only.
int chaosColorIndex(double value, double top);
// The scale's colour as 0xRRGGBB.
uint32_t chaosScaleRgb(int index);

// A map to compute: K, the view and the grid.
struct ChaosMapJob {
    double k = 0.0;
    ViewRanges ranges;
    ChaosMapParams params;
    friend bool operator==(const ChaosMapJob& a, const ChaosMapJob& b) {
        return a.k == b.k && a.ranges.jMin == b.ranges.jMin && a.ranges.jMax == b.ranges.jMax &&
               a.ranges.thetaMin == b.ranges.thetaMin && a.ranges.thetaMax == b.ranges.thetaMax && a.params == b.params;
    }
};

struct ChaosMapProgress {
    std::atomic<bool> stop{false};  // the workers end within some microseconds
    std::atomic<uint64_t> cells{0};  // cells done
    std::atomic<uint64_t> iterates{0};  // start-iterates done, for the rate
};

// How a row of starts is computed: the scalar step, or the widest vector
// lanes the processor offers (the same values, bit for bit).
enum class ChaosKernel { Scalar, Lanes };

// Computes every cell's value into values (rows from the bottom, columns from
// the left), with `workers` threads taking rows in turn. rowDone(row) is
// called on the worker that finished the row, once its values are in. Returns
// false when progress.stop ended it; the cells not done are NaN then.
bool computeChaosMap(const ChaosMapJob& job, int workers, ChaosMapProgress& progress, std::vector<double>* values,
                     const std::function<void(int row)>& rowDone = {}, ChaosKernel kernel = ChaosKernel::Lanes);

// The starts of one row, computed into values[0 .. columns), as computeChaosMap
// computes them; false when stopped.
bool chaosRow(const ChaosMapJob& job, int row, ChaosKernel kernel, const std::atomic<bool>& stop, double* values);
