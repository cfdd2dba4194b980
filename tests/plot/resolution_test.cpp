/*
 * Checks doublesBetween, which counts the doubles in a closed range, and rangeResolvable, which
 * accepts a range only when it holds at least one distinct double for each pel and passes the
 * bound checks the cases list.
 */
#include "plot/resolution.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

namespace {

TEST(Resolution, CountsTheDoublesOfARangeBothEndsIncluded) {
    EXPECT_EQ(doublesBetween(1.0, 1.0), 1u);
    EXPECT_EQ(doublesBetween(1.0, std::nextafter(1.0, 2.0)), 2u);
    // Negative and positive zero count as one double.
    EXPECT_EQ(doublesBetween(-0.0, 0.0), 1u);
    // From 1 to 2 every step is 2^-52.
    EXPECT_EQ(doublesBetween(1.0, 2.0), (uint64_t{1} << 52) + 1);
    // Zero, the 2^52 − 1 positive subnormals and DBL_MIN itself make 2^52 + 1.
    EXPECT_EQ(doublesBetween(0.0, DBL_MIN), (uint64_t{1} << 52) + 1);
}

TEST(Resolution, ARangeNeedsADistinctDoublePerPelAndNormalBounds) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // up799 lies 799 steps of 2^-52 above one, so [one, up799] holds 800 doubles and [one, up800]
    // holds 801.
    const double one = 1.0, up799 = one + 799 * DBL_EPSILON, up800 = one + 800 * DBL_EPSILON;
    struct Case {
        double min, max;
        int64_t pels;
        bool resolvable;
    } cases[] = {
        {0.0, 6.283185307179586, 1920, true},
        {one, up799, 800, true},    // 800 doubles for 800 pels
        {one, up799, 801, false},
        {one, up800, 801, true},
        {0.0, 5e-324, 1, false},    // a subnormal bound
        {0.0, 1e-310, 1, false},
        {1e-310, 1.0, 1, false},
        {0.0, DBL_MIN, 800, true},  // the smallest normal bound is fine
        {2.0, 2.0, 1, false},       // empty
        {3.0, 2.0, 1, false},       // inverted
        {nan, 1.0, 1, false},
        {0.0, inf, 1, false},
        {-1.0, 1.0, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rangeResolvable(c.min, c.max, c.pels), c.resolvable) << c.min << ".." << c.max << " on " << c.pels;
}

}  // namespace
