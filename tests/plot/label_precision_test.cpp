// Labels at every depth: each row's labels read differently and in order,
// from a width of 1e-3 down to the narrowest range doubles resolve.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "plot/axes.h"
#include "plot/layout.h"
#include "platform/pmgpi.h"
#include "plot/resolution.h"
#include "surfaces.h"

namespace {

std::vector<std::string> labelsOfRow(double min, double max, double first, double step, int digits, int stride = 1) {
    std::vector<std::string> labels;
    walkTickRow(
        min, max, first, step, [&](const TickMark& t) { if (t.label) labels.emplace_back(t.label); }, digits,
        stride);
    return labels;
}

// The widest label of a row with a blank after it, in the frame's type.
int32_t widestWithBlank(HPS hps, const PlotFrame& f, const std::vector<std::string>& labels) {
    createLabelFont(hps, f.labelFontSize, LABEL_FONT_ID);
    int32_t widest = 0;
    for (const std::string& label : labels) widest = std::max(widest, textWidth(hps, (label + " ").c_str()));
    GpiDeleteSetId(hps, LABEL_FONT_ID);
    return widest;
}

void expectDistinctAndRising(const std::vector<std::string>& labels, const std::string& where) {
    ASSERT_GE(labels.size(), 2u) << where;
    for (size_t i = 1; i < labels.size(); ++i)
        EXPECT_LT(std::strtod(labels[i - 1].c_str(), nullptr), std::strtod(labels[i].c_str(), nullptr))
            << where << ": " << labels[i - 1] << " then " << labels[i];
}

TEST(LabelPrecision, RowsReadDistinctAndInOrderDownToTheFloor) {
    MemorySurface surface{800, 600};
    for (const double centre : {0.3, 6.0}) {
        for (double width = 1e-3; rangeResolvable(centre, centre + width, 800); width /= 10) {
            const double lo = centre, hi = centre + width;
            const std::string where = std::to_string(centre) + " + " + std::to_string(width);
            const PlotFrame f = surface.layout(ViewRanges{lo, lo, hi, hi});
            const auto jLabels = labelsOfRow(lo, hi, f.jFirstTick, f.jTickStep, f.jLabelDigits, f.jLabelStride);
            expectDistinctAndRising(jLabels, "J at " + where);
            // Neighbouring J labels do not run together.
            EXPECT_LE(widestWithBlank(surface.hps(), f, jLabels), f.jScale * f.jTickStep * f.jLabelStride)
                << "J at " << where;
            expectDistinctAndRising(labelsOfRow(lo, hi, f.thetaFirstTick, f.thetaTickStep, f.thetaLabelDigits),
                                    "theta at " + where);
        }
    }
}

TEST(LabelPrecision, SixDigitsWhereTheyTellTheLabelsApart) {
    MemorySurface surface{800, 600};
    struct Case {
        ViewRanges ranges;
        int jDigits, thetaDigits;
    } cases[] = {
        {ViewRanges{0.0, 0.0, TWO_PI, TWO_PI}, 6, 6},
        {ViewRanges{1.0, 2.0, 1.5, 2.001}, 6, 6},
        {ViewRanges{3.51228, 4.14204, 3.51229, 4.1420401}, 7, 9},
    };
    for (const Case& c : cases) {
        const PlotFrame f = surface.layout(c.ranges);
        EXPECT_EQ(f.jLabelDigits, c.jDigits) << c.ranges.jMin;
        EXPECT_EQ(f.thetaLabelDigits, c.thetaDigits) << c.ranges.thetaMin;
    }
}

}  // namespace
