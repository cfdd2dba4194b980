// Labels at every depth: each row's labels read differently and in order,
// from a width of 1e-3 down to the narrowest range doubles resolve, and
// stand apart inside the frame in readable type.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "plot/axes.h"
#include "plot/layout.h"
#include "platform/pmgpi.h"
#include "platform/testing.h"
#include "plot/resolution.h"
#include "surfaces.h"

namespace {

std::vector<std::string> labelsOfRow(double min, double max, double first, double step, int digits, int stride = 1) {
    std::vector<std::string> labels;
    walkTickRow(
        min, max, first, step, [&](const TickMark& t) { if (t.label) labels.emplace_back(t.label); },
        LabelRule{.digits = digits, .stride = stride});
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

// A label as drawAxes writes it: its text box in page units.
struct DrawnLabel {
    std::string text;
    int32_t left, bottom, right, top;
};

struct DrawnRows {
    std::vector<DrawnLabel> j, theta;
    int32_t blank;  // the width of a blank in the label type
};

// The labels drawAxes draws, measured with the frame's label type. J labels
// are the ones on the J row's baseline, a quarter of the bottom margin up.
DrawnRows drawnLabels(HPS hps, const PlotFrame& f) {
    TestRecordStrings(true);
    drawAxes(hps, f);
    const std::vector<TestDrawnString> strings = TestDrawnStrings();
    TestRecordStrings(false);
    createLabelFont(hps, f.labelFontSize, LABEL_FONT_ID);
    DrawnRows rows;
    for (const TestDrawnString& s : strings) {
        POINTL box[TXTBOX_COUNT]{};
        GpiQueryTextBox(hps, static_cast<LONG>(s.text.size()), s.text.c_str(), TXTBOX_COUNT, box);
        const DrawnLabel label{s.text, s.at.x + box[TXTBOX_BOTTOMLEFT].x, s.at.y + box[TXTBOX_BOTTOMLEFT].y,
                               s.at.x + box[TXTBOX_TOPRIGHT].x, s.at.y + box[TXTBOX_TOPRIGHT].y};
        (s.at.y == f.bottomMargin / 4 ? rows.j : rows.theta).push_back(label);
    }
    rows.blank = textWidth(hps, " ");
    GpiDeleteSetId(hps, LABEL_FONT_ID);
    return rows;
}

bool overlap(const DrawnLabel& a, const DrawnLabel& b) {
    return a.left < b.right && b.left < a.right && a.bottom < b.top && b.bottom < a.top;
}

// No two labels touch, none reaches past the frame's far end, and no J label
// runs into a theta label.
void expectLabelsApart(const PlotFrame& f, const DrawnRows& rows, const std::string& where) {
    const int32_t frameRight = f.clientWidth - f.leftMargin, frameTop = f.clientHeight - f.bottomMargin;
    for (size_t i = 0; i < rows.j.size(); ++i) {
        const DrawnLabel& l = rows.j[i];
        EXPECT_GE(l.left, 0) << where << ": " << l.text;
        EXPECT_LE(l.right, frameRight) << where << ": " << l.text << " passes the frame";
        // More than a blank apart, or they read as one number.
        if (i > 0) {
            EXPECT_GE(l.left - rows.j[i - 1].right, rows.blank * 3 / 2)
                << where << ": " << rows.j[i - 1].text << " touches " << l.text;
        }
        for (const DrawnLabel& t : rows.theta)
            EXPECT_FALSE(overlap(l, t)) << where << ": " << l.text << " runs into " << t.text;
    }
    for (size_t i = 0; i < rows.theta.size(); ++i) {
        const DrawnLabel& l = rows.theta[i];
        EXPECT_GE(l.left, 0) << where << ": " << l.text;
        EXPECT_LE(l.top, frameTop) << where << ": " << l.text << " passes the frame";
        if (i > 0) {
            EXPECT_GE(l.bottom, rows.theta[i - 1].top)
                << where << ": " << rows.theta[i - 1].text << " touches " << l.text;
        }
    }
}

// Views a tenfold zoom apart from the full square down to the floor, around
// the middle and near each end, with six, nine and nineteen labels a row.
template <typename Check>
void forEachDepth(SIZEL size, Check check) {
    for (const double centre : {0.3, 3.13302766837712, 6.0}) {
        for (const double leading : {TWO_PI, 1.9, 0.95}) {
            for (double width = leading;; width /= 10) {
                const double lo = std::clamp(centre - width / 2, 0.0, TWO_PI - width), hi = lo + width;
                if (!rangeResolvable(lo, hi, size.cx) || !rangeResolvable(lo, hi, size.cy)) break;
                char where[96];
                std::snprintf(where, sizeof where, "%ld x %ld, J and theta from %.17g to %.17g",
                              static_cast<long>(size.cx), static_cast<long>(size.cy), lo, hi);
                check(ViewRanges{lo, lo, hi, hi}, std::string(where));
            }
        }
    }
}

TEST(LabelSpacing, LabelsNeitherTouchNorPassTheFrameAtEveryDepth) {
    for (const SIZEL size : {SIZEL{640, 480}, SIZEL{1920, 1080}}) {
        MemorySurface surface{size.cx, size.cy};
        forEachDepth(size, [&](const ViewRanges& view, const std::string& where) {
            const PlotFrame f = surface.layout(view);
            // The labels are thinned before the type shrinks: in the large
            // window that alone makes room, and the type keeps the full size
            // of the default character box. Each row keeps two labels.
            if (size.cx == 1920) {
                EXPECT_EQ(f.labelFontSize, 400) << where;
            } else {
                EXPECT_GE(f.labelFontSize, READABLE_LABEL_SIZE) << where;
            }
            const DrawnRows rows = drawnLabels(surface.hps(), f);
            EXPECT_GE(rows.j.size(), 2u) << where;
            EXPECT_GE(rows.theta.size(), 2u) << where;
            expectLabelsApart(f, rows, where);
        });
    }
}

// A small window cannot hold two long labels a row in full-size type: the
// type shrinks, but not below the readable size, and a row keeps what fits.
TEST(LabelSpacing, SmallWindowsShrinkTheTypeNoFurtherThanReadable) {
    for (const SIZEL size : {SIZEL{240, 150}, SIZEL{360, 240}}) {
        MemorySurface surface{size.cx, size.cy};
        bool shrunk = false;
        forEachDepth(size, [&](const ViewRanges& view, const std::string& where) {
            const PlotFrame f = surface.layout(view);
            if (view.jMin == 0.0 && view.jMax == TWO_PI) return;  // the full square keeps its one fit
            EXPECT_GE(f.labelFontSize, READABLE_LABEL_SIZE) << where;
            shrunk = shrunk || f.labelFontSize < 400;
            const DrawnRows rows = drawnLabels(surface.hps(), f);
            EXPECT_FALSE(rows.j.empty() && rows.theta.empty()) << where;
            expectLabelsApart(f, rows, where);
        });
        EXPECT_TRUE(shrunk) << size.cx;
    }
}

}  // namespace
