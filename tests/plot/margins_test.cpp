// The margins when the labels of the two axes differ: the left margin makes
// room for the theta labels beside the plot, the bottom margin for the J
// labels below it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "platform/pmgpi.h"
#include "plot/layout.h"
#include "surfaces.h"

namespace {

struct LabelExtents {
    int32_t widest = 0;
    int32_t tallest = 0;
};

// The labels of one axis as the layout writes them, measured with the
// label font at the given size.
LabelExtents measureLabels(HPS hps, uint16_t size, double first, double step, double max) {
    createLabelFont(hps, size, LABEL_FONT_ID);
    LabelExtents e;
    char text[LABEL_CAPACITY];
    for (double v = first; v < max; v += step) {
        formatLabel(v, false, text);
        e.widest = std::max(e.widest, textWidth(hps, text));
        e.tallest = std::max(e.tallest, textHeight(hps, text));
    }
    GpiDeleteSetId(hps, LABEL_FONT_ID);
    return e;
}

TEST(Margins, FollowTheThetaLabelsBesideAndTheJLabelsBelow) {
    const struct Case {
        const char* name;
        ViewRanges ranges;
    } cases[] = {
        {"long J labels", ViewRanges{0.0, 0.0, 0.001, 6.0}},      // 0.0001 ... 0.0009 against 0 ... 5
        {"long theta labels", ViewRanges{0.0, 0.0, 6.0, 0.001}},  // the other way round
    };
    for (const Case& c : cases) {
        MemorySurface surface(800, 600);
        const PlotFrame f = surface.layout(c.ranges);
        const LabelExtents j = measureLabels(surface.hps(), f.labelFontSize, f.jFirstTick, f.jTickStep, f.jMax);
        const LabelExtents theta =
            measureLabels(surface.hps(), f.labelFontSize, f.thetaFirstTick, f.thetaTickStep, f.thetaMax);
        ASSERT_GT(std::abs(j.widest - theta.widest), f.averageCharWidth) << c.name << ": the labels differ";

        EXPECT_EQ(f.leftMargin, 2 * f.averageCharWidth + theta.widest) << c.name;
        EXPECT_EQ(f.bottomMargin, 5 * j.tallest / 4) << c.name;
        EXPECT_DOUBLE_EQ(f.jScale, (f.clientWidth - 2 * f.leftMargin) / (f.jMax - f.jMin)) << c.name;
        EXPECT_DOUBLE_EQ(f.thetaScale, (f.clientHeight - 2 * f.bottomMargin) / (f.thetaMax - f.thetaMin)) << c.name;
    }
}

}  // namespace
