/*
 * Counts the doubles in a range from the gap between their bit patterns, and uses that count to
 * check a view range against the plot's pel count.
 */
#include "plot/resolution.h"

#include <bit>
#include <cmath>

uint64_t doublesBetween(double min, double max) {
    // Non-negative doubles are ordered as their bit patterns are; -0 counts
    // as +0.
    const auto bits = [](double v) { return std::bit_cast<uint64_t>(v == 0.0 ? 0.0 : v); };
    // When min equals max the count is 1; for 1.0 and the next double above it, the count is 2.
    return bits(max) - bits(min) + 1;
}

bool rangeResolvable(double min, double max, int64_t pels) {
    if (!std::isfinite(min) || !std::isfinite(max) || !(min < max) || min < 0.0) return false;
    if (std::fpclassify(min) == FP_SUBNORMAL || std::fpclassify(max) == FP_SUBNORMAL) return false;
    return pels <= 0 || doublesBetween(min, max) >= static_cast<uint64_t>(pels);
}
