/*
 * Tests the two-way mapping between world coordinates (J across, theta up) and page units that a
 * PlotFrame's margins and scales define. worldToPage is checked for truncation toward zero and for
 * saturating out-of-range, infinite and NaN inputs at the int32 limits; pageToWorld is checked
 * against it at the margin corner, the far edges and across a sampled row.
 */
#include "plot/frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

PlotFrame mappingFrame() {
    PlotFrame f;
    f.leftMargin = 1000;
    f.bottomMargin = 800;
    f.jScale = 2000;
    f.thetaScale = 1500;
    return f;
}

// The cases imply x = 1000 + 2000 * j; for example -0.50025 gives -1000.5 + 1000 = -0.5, which
// truncates to 0 rather than -1.
TEST(WorldToPage, MapsAndTruncatesTowardZero) {
    const PlotFrame f = mappingFrame();
    struct Case {
        double j;
        int32_t x;
    } cases[] = {
        {1.0, 3000},
        {0.99995, 2999},    // 2999.9
        {-0.50025, 0},      // -0.5
        {-0.6, -200},
        {-0.60035, -200},   // -200.7
        {0.0, 1000},
    };
    for (const Case& c : cases) EXPECT_EQ(worldToPage(f, c.j, 0.0).x, c.x) << c.j;
    // y follows the same rule: 800 + 1500 * 1.0 = 2300.
    EXPECT_EQ(worldToPage(f, 1.0, 1.0), (PagePoint{3000, 2300}));
}

// A scale of 1 makes the page value equal the input, so each case lands on or beyond the int32
// limits; NaN is expected to give INT32_MIN.
TEST(WorldToPage, ValuesBeyondThirtyTwoBitsLandFarOutside) {
    PlotFrame f;
    f.jScale = 1.0;
    f.thetaScale = 1.0;
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double v;
        int32_t expected;
    } cases[] = {
        {2147483647.9, INT32_MAX},
        {-2147483648.9, INT32_MIN},
        {2147483648.0, INT32_MAX},
        {-2147483649.0, INT32_MIN},
        {1e300, INT32_MAX},
        {-1e300, INT32_MIN},
        {inf, INT32_MAX},
        {-inf, INT32_MIN},
        {std::nan(""), INT32_MIN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(worldToPage(f, c.v, 0.0).x, c.expected) << c.v;
        EXPECT_EQ(worldToPage(f, 0.0, c.v).y, c.expected) << c.v;
    }
}

// A frame as the layout leaves it: 1 to 1.5 in J, 0 to 2 pi in theta.
PlotFrame laidOutFrame() {
    PlotFrame f;
    f.clientWidth = 21167;
    f.clientHeight = 15875;
    f.jMin = 1.0;
    f.jMax = 1.5;
    f.thetaMin = 0.0;
    f.thetaMax = TWO_PI;
    f.leftMargin = 1234;
    f.bottomMargin = 987;
    // The scales stretch the range between the two equal margins, so jMax maps to clientWidth -
    // leftMargin before truncation.
    f.jScale = (f.clientWidth - 2 * f.leftMargin) / (f.jMax - f.jMin);
    f.thetaScale = (f.clientHeight - 2 * f.bottomMargin) / (f.thetaMax - f.thetaMin);
    return f;
}

TEST(PageToWorld, MarginCornerMapsBackToTheMinima) {
    const PlotFrame f = laidOutFrame();
    const OrbitPoint w = pageToWorld(f, f.leftMargin, f.bottomMargin);
    EXPECT_EQ(w.j, f.jMin);
    EXPECT_EQ(w.theta, f.thetaMin);
}

TEST(WorldToPage, MaximaLandOnTheFarEdgesUpToTruncation) {
    const PlotFrame f = laidOutFrame();
    const PagePoint p = worldToPage(f, f.jMax, f.thetaMax);
    EXPECT_GE(p.x, f.clientWidth - f.leftMargin - 1);
    EXPECT_LE(p.x, f.clientWidth - f.leftMargin);
    EXPECT_GE(p.y, f.clientHeight - f.bottomMargin - 1);
    EXPECT_LE(p.y, f.clientHeight - f.bottomMargin);
}

TEST(PageToWorld, RoundTripStaysWithinOnePageUnit) {
    const PlotFrame f = laidOutFrame();
    // A stride of 97 samples the row across the whole frame width.
    for (int32_t x = f.leftMargin; x < f.clientWidth - f.leftMargin; x += 97) {
        const OrbitPoint w = pageToWorld(f, x, f.bottomMargin + 5);
        const PagePoint back = worldToPage(f, w.j, w.theta);
        EXPECT_LE(std::abs(back.x - x), 1) << x;
        EXPECT_LE(std::abs(back.y - (f.bottomMargin + 5)), 1) << x;
    }
}

TEST(PageToWorld, ExtremePositionsGiveFiniteValues) {
    const PlotFrame f = laidOutFrame();
    // Both extremes lie far outside the margins, yet the results must stay finite.
    for (int32_t v : {INT32_MIN, INT32_MAX}) {
        const OrbitPoint w = pageToWorld(f, v, v);
        EXPECT_TRUE(std::isfinite(w.j));
        EXPECT_TRUE(std::isfinite(w.theta));
    }
}

}  // namespace
