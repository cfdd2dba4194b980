#include "plot/layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "platform/pmgpi.h"
#include "surfaces.h"

namespace {

TEST(AxisTicks, StepFirstTickAndLabelCountFollowTheLeadingValue) {
    struct Case {
        double min, max;
        double step, first;
        int32_t labels;
    } cases[] = {
        {0.0, TWO_PI, 1.0, 0.0, 7},   // leading value 6.28
        {0.0, 3.0, 1.0, 0.0, 4},      // 3: above 2, one decade
        {0.0, 1.0, 0.1, 0.0, 11},     // 1: not above 2, a decade lower
        {0.0, 1.5, 0.1, 0.0, 16},
        {2.0, 3.5, 0.1, 2.0, 16},
        {0.0, 0.15, 0.01, 0.0, 16},
        {1.0, 1.5, 0.1, 1.0, 6},      // the count includes the maximum 1.5
        {0.25, 0.4, 0.01, 0.25, 16},
        {2.34, 4.15, 0.1, 2.4, 18},   // first tick is the next multiple up
    };
    for (const Case& c : cases) {
        const AxisTicks t = axisTicks(c.min, c.max);
        EXPECT_DOUBLE_EQ(t.step, c.step) << c.min << ".." << c.max;
        EXPECT_NEAR(t.first, c.first, 1e-12) << c.min << ".." << c.max;
        EXPECT_EQ(t.labelCount, c.labels) << c.min << ".." << c.max;
    }
}

TEST(LabelSize, ShrinksToTheTighterAxisAndNeverDividesByZero) {
    EXPECT_FALSE(labelsOverflow(1000, 1000, 1000, 1000));
    EXPECT_TRUE(labelsOverflow(1000, 1000, 1001, 0));
    EXPECT_TRUE(labelsOverflow(1000, 1000, 0, 1001));
    // A negative client extent compares as a huge unsigned one.
    EXPECT_FALSE(labelsOverflow(-1, -1, 5000, 5000));

    struct Case {
        uint16_t size;
        int32_t width, height;
        uint32_t neededWidth, neededHeight;
        uint16_t expected;
    } cases[] = {
        {400, 1000, 1000, 2000, 1000, 200},  // the width limits
        {400, 1000, 1000, 1000, 4000, 100},  // the height limits
        {400, 1000, 999, 3000, 2997, 133},   // both 133.33: truncated
        {400, 1000, 500, 0, 1000, 200},      // no J label measured
        {400, 1000, 500, 4000, 0, 100},      // a face without baseline extent
        {400, 10, 10, 4873, 2700, 0},        // a tiny client shrinks to nothing
        {400, 0, 0, 0, 0, 400},              // nothing to fit against
    };
    for (const Case& c : cases)
        EXPECT_EQ(shrunkLabelSize(c.size, c.width, c.height, c.neededWidth, c.neededHeight), c.expected)
            << c.neededWidth << " x " << c.neededHeight;
}

TEST(Labels, AreWrittenWithSixSignificantDigits) {
    struct Case {
        double v;
        bool blank;
        const char* text;
    } cases[] = {
        {0.0, false, "0"},        {1.0, false, "1"},
        {0.9999999999999999, false, "1"},  // rounding residue of repeated addition
        {1.4000000000000004, false, "1.4"}, {6.0, true, "6 "},
        {3.00000000000001, false, "3"},     {1e-5, false, "1e-05"},
        {-2.5, false, "-2.5"},
    };
    char text[LABEL_CAPACITY];
    for (const Case& c : cases) {
        formatLabel(c.v, c.blank, text);
        EXPECT_STREQ(text, c.text) << c.v;
    }
}

class LayoutTest : public ::testing::Test {
protected:
    // The widest J label at the given size, with or without the trailing blank.
    static int32_t widestJLabel(HPS hps, uint16_t size, double first, double step, double max, bool blank) {
        createLabelFont(hps, size, LABEL_FONT_ID);
        int32_t widest = 0;
        char text[LABEL_CAPACITY];
        for (double v = first; v < max; v += step) {
            formatLabel(v, blank, text);
            widest = std::max(widest, textWidth(hps, text));
        }
        GpiDeleteSetId(hps, LABEL_FONT_ID);
        return widest;
    }
    static int32_t baselineExtent(HPS hps, uint16_t size) {
        createLabelFont(hps, size, LABEL_FONT_ID);
        FONTMETRICS m{};
        GpiQueryFontMetrics(hps, sizeof m, &m);
        GpiDeleteSetId(hps, LABEL_FONT_ID);
        return m.lMaxBaselineExt;
    }

    MemorySurface surface{800, 600};
};

TEST_F(LayoutTest, DefaultViewKeepsTheDefaultSizeAndMakesRoomForTheLabels) {
    const PlotFrame f = surface.layout(ViewRanges{});
    const POINTL extent = surface.pageExtent();
    EXPECT_EQ(f.clientWidth, extent.x);
    EXPECT_EQ(f.clientHeight, extent.y);
    EXPECT_EQ(f.jTickStep, 1.0);
    EXPECT_EQ(f.thetaTickStep, 1.0);
    EXPECT_EQ(f.jFirstTick, 0.0);
    EXPECT_EQ(f.thetaFirstTick, 0.0);
    EXPECT_EQ(f.labelFontSize, 400);  // the default character box fits 800 x 600 pels

    // The margins come from the labels as drawn, without the blank.
    HPS hps = surface.hps();
    createLabelFont(hps, 400, LABEL_FONT_ID);
    FONTMETRICS m{};
    GpiQueryFontMetrics(hps, sizeof m, &m);
    int32_t widest = 0, tallest = 0;
    for (const char* label : {"0", "1", "2", "3", "4", "5", "6"}) {
        widest = std::max(widest, textWidth(hps, label));
        tallest = std::max(tallest, textHeight(hps, label));
    }
    GpiDeleteSetId(hps, LABEL_FONT_ID);
    EXPECT_EQ(f.lowerCaseAscent, m.lLowerCaseAscent);
    EXPECT_EQ(f.averageCharWidth, m.lAveCharWidth);
    EXPECT_EQ(f.leftMargin, 2 * m.lAveCharWidth + widest);
    EXPECT_EQ(f.bottomMargin, 5 * tallest / 4);
    EXPECT_DOUBLE_EQ(f.jScale, (f.clientWidth - 2 * f.leftMargin) / TWO_PI);
    EXPECT_DOUBLE_EQ(f.thetaScale, (f.clientHeight - 2 * f.bottomMargin) / TWO_PI);
    EXPECT_EQ(f.majorTickLength, 4 * f.lowerCaseAscent / 5);
    EXPECT_EQ(f.mediumTickLength, f.lowerCaseAscent / 2);
    EXPECT_EQ(f.minorTickLength, f.lowerCaseAscent / 4);
    EXPECT_GT(f.minorTickLength, 0);

    // The label font is released, and its character box stays.
    EXPECT_FALSE(GpiSetCharSet(hps, LABEL_FONT_ID));
    EXPECT_EQ(queryCharBoxSize(hps), 400);
}

TEST_F(LayoutTest, EmptyOrInvertedRangeStoresOnlySizeAndRanges) {
    const PlotFrame before = surface.layout(ViewRanges{});
    const ViewRanges bad[] = {{1.0, 0.0, 1.0, TWO_PI}, {0.0, 2.0, TWO_PI, 1.0}, {3.0, 3.0, 2.0, 2.0}};
    for (const ViewRanges& r : bad) {
        const SIZEL pageSize{0, 0};
        GpiSetPS(surface.hps(), &pageSize, PU_HIMETRIC);
        setCharBoxSize(surface.hps(), 123);
        PlotFrame f = before;
        layoutPlot(surface.hps(), 777, 555, r.jMin, r.jMax, r.thetaMin, r.thetaMax, f);
        EXPECT_EQ(f.clientWidth, 777);
        EXPECT_EQ(f.clientHeight, 555);
        EXPECT_EQ(f.jMin, r.jMin);
        EXPECT_EQ(f.jMax, r.jMax);
        EXPECT_EQ(f.thetaMin, r.thetaMin);
        EXPECT_EQ(f.thetaMax, r.thetaMax);
        EXPECT_EQ(f.jFirstTick, before.jFirstTick);
        EXPECT_EQ(f.thetaFirstTick, before.thetaFirstTick);
        EXPECT_EQ(f.jTickStep, before.jTickStep);
        EXPECT_EQ(f.thetaTickStep, before.thetaTickStep);
        EXPECT_EQ(f.leftMargin, before.leftMargin);
        EXPECT_EQ(f.bottomMargin, before.bottomMargin);
        EXPECT_EQ(f.jScale, before.jScale);
        EXPECT_EQ(f.thetaScale, before.thetaScale);
        EXPECT_EQ(f.majorTickLength, before.majorTickLength);
        EXPECT_EQ(f.mediumTickLength, before.mediumTickLength);
        EXPECT_EQ(f.minorTickLength, before.minorTickLength);
        EXPECT_EQ(f.labelFontSize, before.labelFontSize);
        EXPECT_EQ(f.lowerCaseAscent, before.lowerCaseAscent);
        EXPECT_EQ(f.averageCharWidth, before.averageCharWidth);
        // No font was made: the character box is untouched.
        EXPECT_EQ(queryCharBoxSize(surface.hps()), 123);
    }
}

TEST_F(LayoutTest, FitEstimatesTheJRowWithBlanksAndCountsTheMaximumLabel) {
    // J from 1 to 1.5: six labels are counted (1.5 included), five measured.
    // A width between the estimate with blanks and the one without shrinks
    // the font only if the blanks are counted; at eight label widths with
    // blanks less one page unit it shrinks only if 1.5 is counted too.
    HPS hps = surface.hps();
    const SIZEL pageSize{0, 0};
    GpiSetPS(hps, &pageSize, PU_HIMETRIC);
    const int32_t withBlank = widestJLabel(hps, 400, 1.0, 0.1, 1.5, true);
    const int32_t without = widestJLabel(hps, 400, 1.0, 0.1, 1.5, false);
    ASSERT_GT(withBlank, without);
    const int32_t width = 8 * withBlank - 1;
    ASSERT_GT(width, 8 * without);
    ASSERT_LT(7 * withBlank, width);

    GpiSetPS(hps, &pageSize, PU_HIMETRIC);
    PlotFrame f;
    layoutPlot(hps, width, 100000, 1.0, 1.5, 0.0, TWO_PI, f);
    EXPECT_EQ(f.labelFontSize, static_cast<uint16_t>(400u * uint32_t(width) / uint32_t(8 * withBlank)));
    EXPECT_EQ(queryCharBoxSize(hps), f.labelFontSize);
}

TEST_F(LayoutTest, FitCountsFourLinesBeyondTheThetaLabels) {
    // Seven theta labels plus four need 11 baseline extents; one page unit
    // less shrinks the font by the ratio, once.
    HPS hps = surface.hps();
    const SIZEL pageSize{0, 0};
    GpiSetPS(hps, &pageSize, PU_HIMETRIC);
    const int32_t needed = 11 * baselineExtent(hps, 400);
    for (int32_t height : {needed, needed - 1}) {
        GpiSetPS(hps, &pageSize, PU_HIMETRIC);
        PlotFrame f;
        layoutPlot(hps, 100000, height, 0.0, TWO_PI, 0.0, TWO_PI, f);
        EXPECT_EQ(f.labelFontSize, height == needed ? 400 : 400u * uint32_t(height) / uint32_t(needed)) << height;
    }
}

TEST_F(LayoutTest, DeepZoomsFinish) {
    // At 1e-13 around 3 the steps still move the value; at 1e-15 (two
    // spacings of doubles) the label step no longer does.
    for (double width : {1e-13, 1e-15}) {
        const PlotFrame f = surface.layout({3.0 - width / 2, 3.0 - width / 2, 3.0 + width / 2, 3.0 + width / 2});
        EXPECT_GT(f.jTickStep, 0.0) << width;
        EXPECT_LE(f.jTickStep, f.jMax - f.jMin) << width;
        EXPECT_GT(f.jScale, 0.0) << width;
        EXPECT_GT(f.leftMargin, 0) << width;
        EXPECT_GT(f.bottomMargin, 0) << width;
    }
}

TEST_F(LayoutTest, TinyClientsShrinkTheFontAndStillLayOut) {
    for (SIZEL pels : {SIZEL{40, 30}, SIZEL{1, 1}}) {
        MemorySurface tiny(pels.cx, pels.cy);
        const PlotFrame f = tiny.layout(ViewRanges{});
        EXPECT_LT(f.labelFontSize, 400) << pels.cx;
        EXPECT_EQ(f.jTickStep, 1.0) << pels.cx;
    }
}

}  // namespace
