#include "plot/axes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/pmgpi.h"
#include "plot/bitmap.h"
#include "surfaces.h"

namespace {

struct Tick {
    double value;
    TickClass tickClass;
    std::string label;
};

std::vector<Tick> tickRow(double min, double max) {
    const AxisTicks major = axisTicks(min, max);
    std::vector<Tick> ticks;
    walkTickRow(min, max, major.first, major.step, [&](const TickMark& t) {
        ticks.push_back({t.value, t.tickClass, t.label ? t.label : ""});
    });
    return ticks;
}

TEST(TickRow, DefaultViewHasSixtyThreeTicksWithMajorsLabelledZeroToSix) {
    const std::vector<Tick> ticks = tickRow(0.0, TWO_PI);
    ASSERT_EQ(ticks.size(), 63u);
    for (size_t i = 0; i < ticks.size(); ++i) {
        EXPECT_NEAR(ticks[i].value, 0.1 * double(i), 1e-12) << i;
        const TickClass expected = i % 10 == 0 ? TickClass::Major : i % 5 == 0 ? TickClass::Medium : TickClass::Minor;
        EXPECT_EQ(ticks[i].tickClass, expected) << i;
        EXPECT_EQ(ticks[i].label, i % 10 == 0 ? std::to_string(i / 10) : "") << i;
    }
}

TEST(TickRow, HalfUnitRangeStopsBelowItsMaximum) {
    // J from 1 to 1.5: minor step 0.01, 50 ticks from 1 to 1.49, none at 1.5.
    const std::vector<Tick> ticks = tickRow(1.0, 1.5);
    ASSERT_EQ(ticks.size(), 50u);
    EXPECT_EQ(ticks.front().value, 1.0);
    EXPECT_NEAR(ticks.back().value, 1.49, 1e-12);
    std::vector<std::string> labels;
    for (size_t i = 0; i < ticks.size(); ++i) {
        if (ticks[i].tickClass == TickClass::Major) labels.push_back(ticks[i].label);
        if (i % 10 == 5) {
            EXPECT_EQ(ticks[i].tickClass, TickClass::Medium) << i;
        }
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"1", "1.1", "1.2", "1.3", "1.4"}));
}

TEST(TickRow, StartsOnTheMinorGridBelowTheFirstMajorTick) {
    // The minimum itself is a tick; classes count from the first major tick.
    const std::vector<Tick> ticks = tickRow(2.5, 5.0);
    ASSERT_GE(ticks.size(), 11u);
    EXPECT_EQ(ticks[0].value, 2.5);
    EXPECT_EQ(ticks[0].tickClass, TickClass::Medium);
    EXPECT_EQ(ticks[1].tickClass, TickClass::Minor);
    EXPECT_EQ(ticks[5].tickClass, TickClass::Major);
    EXPECT_EQ(ticks[5].label, "3");
    EXPECT_EQ(ticks[10].tickClass, TickClass::Medium);
}

TEST(TickRow, ValuesAtZeroAreLabelledWithoutSign) {
    struct Case {
        double min, max;
    } cases[] = {
        {-0.0, 1.0},   // a typed negative zero
        {-0.5, TWO_PI},  // reaches zero by adding 0.1 five times
        {-0.25, 0.5},
    };
    for (const Case& c : cases) {
        bool sawZero = false;
        for (const Tick& t : tickRow(c.min, c.max)) {
            if (t.tickClass != TickClass::Major || std::fabs(t.value) > 1e-9) continue;
            EXPECT_EQ(t.label, "0") << c.min;
            sawZero = true;
        }
        EXPECT_TRUE(sawZero) << c.min;
    }
    char text[LABEL_CAPACITY];
    formatTickLabel(-0.0, 0.0, text);
    EXPECT_STREQ(text, "0");
    formatTickLabel(5e-8, 0.1, text);  // below a millionth of the step
    EXPECT_STREQ(text, "0");
    formatTickLabel(2e-7, 0.1, text);
    EXPECT_STREQ(text, "2e-07");
}

TEST(TickRow, DeepZoomsEndTheRow) {
    // 1e-13 wide: the minor step is about two spacings of doubles at 3 and
    // still moves the value. 1e-15 wide: it no longer does.
    for (double width : {1e-13, 1e-15}) {
        const std::vector<Tick> ticks = tickRow(3.0 - width / 2, 3.0 + width / 2);
        EXPECT_GE(ticks.size(), 1u) << width;
        EXPECT_LE(ticks.size(), 400u) << width;
    }
    // A zero step, as in a frame that was never laid out, draws one tick.
    size_t count = 0;
    walkTickRow(0.0, 1.0, 0.0, 0.0, [&](const TickMark&) { ++count; });
    EXPECT_EQ(count, 1u);
}

class AxesTest : public ::testing::Test {
protected:
    // Counts pels that are not background in a device rectangle [l, r) x [b, t).
    int inked(POINTL lowerLeft, POINTL upperRight) const {
        int n = 0;
        for (LONG y = lowerLeft.y; y < upperRight.y; ++y)
            for (LONG x = lowerLeft.x; x < upperRight.x; ++x) n += surface.pel({x, y}) != WHITE;
        return n;
    }

    MemorySurface surface{400, 300};
};

TEST_F(AxesTest, DrawsTheFrameBoxTicksOnTheLeftAndBottomAndLabels) {
    const PlotFrame f = surface.layout(ViewRanges{});
    drawAxes(surface.hps(), f);
    const LONG right = f.clientWidth - f.leftMargin, top = f.clientHeight - f.bottomMargin;

    // The four corners and the middle of each edge of the frame box.
    for (POINTL p : {POINTL{f.leftMargin, f.bottomMargin}, POINTL{right, top}, POINTL{f.leftMargin, top},
                     POINTL{right, f.bottomMargin}, POINTL{(f.leftMargin + right) / 2, top},
                     POINTL{right, (f.bottomMargin + top) / 2}})
        EXPECT_EQ(surface.pagePel(p.x, p.y), BLACK) << p.x << ", " << p.y;

    // The major tick at theta = 3 points right from the left edge; the right
    // edge has none. Likewise J = 3 upward from the bottom, none from the top.
    const PagePoint at3 = worldToPage(f, 3.0, 3.0);
    const LONG reach = f.majorTickLength * 3 / 4;
    EXPECT_EQ(surface.pagePel(f.leftMargin + reach, at3.y), BLACK);
    EXPECT_EQ(surface.pagePel(right - reach, at3.y), WHITE);
    EXPECT_EQ(surface.pagePel(at3.x, f.bottomMargin + reach), BLACK);
    EXPECT_EQ(surface.pagePel(at3.x, top - reach), WHITE);
    // A medium tick is shorter than a major one reaches.
    const PagePoint at35 = worldToPage(f, 3.5, 3.5);
    EXPECT_EQ(surface.pagePel(f.leftMargin + f.mediumTickLength / 2, at35.y), BLACK);
    EXPECT_EQ(surface.pagePel(f.leftMargin + reach, at35.y), WHITE);
    // The plot area is otherwise empty.
    EXPECT_EQ(surface.pagePel(at35.x, at35.y), WHITE);

    // Labels: ink left of the frame beside the theta row and below the J row.
    const POINTL origin = surface.toDevice(0, 0);
    const POINTL frameLowerLeft = surface.toDevice(f.leftMargin, f.bottomMargin);
    const POINTL frameUpperRight = surface.toDevice(right, top);
    EXPECT_GT(inked({origin.x, frameLowerLeft.y}, {frameLowerLeft.x, frameUpperRight.y}), 50);
    EXPECT_GT(inked({frameLowerLeft.x, origin.y}, {frameUpperRight.x, frameLowerLeft.y}), 50);
}

TEST_F(AxesTest, LeavesTheAttributesAsTheyWere) {
    const PlotFrame f = surface.layout(ViewRanges{});
    HPS hps = surface.hps();
    GpiSetColor(hps, CLR_RED);
    GpiSetMix(hps, FM_XOR);
    GpiSetLineType(hps, LINETYPE_DOT);
    setCharBoxSize(hps, 123);
    const POINTL position{17, 19};
    GpiMove(hps, &position);
    drawAxes(hps, f);
    EXPECT_EQ(GpiQueryColor(hps), CLR_RED);
    EXPECT_EQ(GpiQueryMix(hps), FM_XOR);
    EXPECT_EQ(GpiQueryLineType(hps), LINETYPE_DOT);
    EXPECT_EQ(queryCharBoxSize(hps), 123);
    EXPECT_EQ(GpiQueryCharSet(hps), LCID_DEFAULT);
    POINTL now{};
    GpiQueryCurrentPosition(hps, &now);
    EXPECT_EQ(now.x, 17);
    EXPECT_EQ(now.y, 19);
    // The label font is released, so the next repaint can create it again.
    EXPECT_FALSE(GpiSetCharSet(hps, LABEL_FONT_ID));
    EXPECT_EQ(createLabelFont(hps, 400, LABEL_FONT_ID), 1);
}

TEST_F(AxesTest, ZoomBoxDrawnTwiceLeavesThePictureBitForBit) {
    const PlotFrame f = surface.layout(ViewRanges{});
    HPS hps = surface.hps();
    drawAxes(hps, f);
    GpiSetColor(hps, CLR_RED);
    const PagePoint orbit = worldToPage(f, 1.0, 2.0);
    const POINTL orbitPel{orbit.x, orbit.y};
    GpiSetPel(hps, &orbitPel);
    const std::vector<ULONG> before = surface.pels();

    // From inside the plot area, across the orbit pel's row and column, to
    // beyond its upper-right corner.
    const PagePoint c1 = worldToPage(f, 1.0 - 0.3, 2.0 - 0.3);
    const POINTL corner1{c1.x, c1.y}, corner2{f.clientWidth, f.clientHeight};
    setPlotClip(hps, f);
    drawZoomBox(hps, corner1, corner2);
    resetPlotClip(hps);
    EXPECT_EQ(GpiQueryMix(hps), FM_INVERT);
    EXPECT_EQ(surface.pagePel(corner1.x, corner1.y), BLACK);  // inverted background
    EXPECT_EQ(surface.pagePel(corner1.x, f.clientHeight - f.bottomMargin / 2), WHITE);  // clipped away
    EXPECT_NE(surface.pels(), before);

    setPlotClip(hps, f);
    drawZoomBox(hps, corner1, corner2);
    resetPlotClip(hps);
    EXPECT_EQ(surface.pels(), before);
}

TEST_F(AxesTest, DeepZoomDrawsAndFinishes) {
    for (double width : {1e-13, 1e-15}) {
        const PlotFrame f = surface.layout({3.0 - width / 2, 3.0 - width / 2, 3.0 + width / 2, 3.0 + width / 2});
        drawAxes(surface.hps(), f);
        EXPECT_EQ(surface.pagePel(f.leftMargin, f.bottomMargin), BLACK) << width;
    }
}

}  // namespace
