// The plot frame: the one record that ties the plotted (J, theta) window to page
// positions (0.01 mm, origin bottom-left, y up), and its two mappings.
#pragma once

#include <cstdint>

#if defined(__x86_64__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include "plot/world.h"

struct PlotFrame {
    int32_t clientWidth = 0;
    int32_t clientHeight = 0;
    double jMin = 0.0;
    double jMax = 0.0;
    double thetaMin = 0.0;
    double thetaMax = 0.0;
    double jFirstTick = 0.0;
    double thetaFirstTick = 0.0;
    double jTickStep = 0.0;
    double thetaTickStep = 0.0;
    int32_t leftMargin = 0;
    int32_t bottomMargin = 0;
    double jScale = 0.0;
    double thetaScale = 0.0;
    int32_t majorTickLength = 0;
    int32_t mediumTickLength = 0;
    int32_t minorTickLength = 0;
    uint16_t labelFontSize = 0;
    int32_t lowerCaseAscent = 0;
    int32_t averageCharWidth = 0;
    // Significant digits of each row's labels: six, as "%lg" writes them,
    // unless six would show two neighbouring labels alike.
    int32_t jLabelDigits = 6;
    int32_t thetaLabelDigits = 6;
    // Where labels would crowd or reach past the frame, they stand only at
    // every stride-th major tick (counted from the first major tick, which
    // is 0), and only from the first to the last of those that fit.
    int32_t jLabelStride = 1;
    int32_t thetaLabelStride = 1;
    int32_t jLabelFirst = INT32_MIN;
    int32_t jLabelLast = INT32_MAX;
    int32_t thetaLabelFirst = INT32_MIN;
    int32_t thetaLabelLast = INT32_MAX;
};

struct PagePoint {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const PagePoint&, const PagePoint&) = default;
};

// Truncates toward zero. A value that does not fit 32 bits (huge, infinite or
// NaN) becomes the nearest end of the range, NaN the lower one: such a point
// lies far outside every plot area, so the clip keeps it invisible.
inline int32_t truncateToPage(double v) {
#if defined(__x86_64__) || defined(_M_X64)
    // The tracer maps every iterate, so this is one conversion and integer
    // tests: the processor truncates anything below 2^63 in magnitude and
    // gives INT64_MIN for the rest and for NaN, which the sign then sorts out.
    const int64_t t = _mm_cvttsd_si64(_mm_set_sd(v));
    if (t >= INT32_MIN && t <= INT32_MAX) return static_cast<int32_t>(t);
#else
    if (v > -2147483649.0 && v < 2147483648.0) return static_cast<int32_t>(v);
#endif
    return v > 0.0 ? INT32_MAX : INT32_MIN;
}

// Subtract the minimum, multiply by the scale, add the margin, in that order.
inline PagePoint worldToPage(const PlotFrame& frame, double j, double theta) {
    return {truncateToPage((j - frame.jMin) * frame.jScale + static_cast<double>(frame.leftMargin)),
            truncateToPage((theta - frame.thetaMin) * frame.thetaScale +
                           static_cast<double>(frame.bottomMargin))};
}

OrbitPoint pageToWorld(const PlotFrame& frame, int32_t x, int32_t y);
