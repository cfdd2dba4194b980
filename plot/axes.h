// The frame box with its ticks and labels, and the inverted zoom rectangle.
// Both are drawn on the window only, never into the backing bitmap.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/os2def.h"
#include "plot/frame.h"
#include "plot/layout.h"

// Draws the frame box, the ticks along the left (theta) and bottom (J) edges
// and a label at every major tick. The attributes of hps are the same
// afterwards as before.
void drawAxes(HPS hps, const PlotFrame& frame);
// Draws the frame box and the ticks alone: the parts of the axes that lie in
// the plot area's clip, where orbit pels can cover them.
void drawFrameAndTicks(HPS hps, const PlotFrame& frame);

// A pel of the axes inside the plot area's clip, as the page position of its
// centre, with the colour index the axes give it.
struct AxisPel {
    POINTL at;
    LONG color;
};
// Every such pel: the left and bottom frame lines and the ticks, found by
// drawing them on `blank`, a blank surface of the client's size in page
// units, which is erased again afterwards.
std::vector<AxisPel> axisPelsInClip(HPS blank, const PlotFrame& frame);
// Draws text with its baseline's left end at (x, y).
void drawTextAt(HPS hps, const char* text, int32_t x, int32_t y);
// Ticks from (x, y) rightward or upward; the current position ends at (x, y).
void drawHorizontalTick(HPS hps, int32_t x, int32_t y, int32_t length);
void drawVerticalTick(HPS hps, int32_t x, int32_t y, int32_t length);
// Outlines the rectangle with opposite corners corner1 and corner2 in inverting
// mix, which stays set: drawing it again erases it.
void drawZoomBox(HPS hps, POINTL corner1, POINTL corner2);

enum class TickClass { Minor, Medium, Major };

struct TickMark {
    double value;
    TickClass tickClass;
    const char* label;  // labelled major ticks only, valid during the visit; otherwise null
    int32_t major;      // a major tick's place counted from the first major tick, which is 0
};

// Which major ticks of a row carry a label: those whose place, counted from
// the first major tick, is a multiple of stride from first to last, written
// with the given significant digits.
struct LabelRule {
    int32_t digits = DEFAULT_LABEL_DIGITS;
    int32_t stride = 1;
    int32_t first = INT32_MIN;
    int32_t last = INT32_MAX;
};
// The rules the layout chose for the J and theta rows.
LabelRule jLabelRule(const PlotFrame& frame);
LabelRule thetaLabelRule(const PlotFrame& frame);

// The text of the label at value on a row with minor step s: "0" near zero,
// so that rounding residue and negative zero never show.
void formatTickLabel(double value, double minorStep, char (&text)[LABEL_CAPACITY],
                     int digits = DEFAULT_LABEL_DIGITS);

// Walks one row of ticks: every minor step (a tenth of majorStep) from the
// lowest point of that grid through firstTick that is not below min, while
// the value stays below max. Every tenth tick counted from firstTick is major,
// and labelled as the rule says, every fifth in between medium.
template <typename Visit>
void walkTickRow(double min, double max, double firstTick, double majorStep, Visit visit, const LabelRule& rule = {}) {
    const double s = majorStep / 10.0;
    const int32_t q = truncateToPage(std::floor((firstTick - min) / s));
    char text[LABEL_CAPACITY];
    double v = firstTick - q * s;
    for (int64_t i = 0; v < max; ++i) {
        const int64_t k = i - q;
        if (k % 10 == 0) {
            const int64_t major = k / 10;
            const bool labelled = major % rule.stride == 0 && major >= rule.first && major <= rule.last;
            if (labelled) formatTickLabel(v, s, text, rule.digits);
            visit(TickMark{v, TickClass::Major, labelled ? text : nullptr, static_cast<int32_t>(major)});
        } else {
            visit(TickMark{v, k % 5 == 0 ? TickClass::Medium : TickClass::Minor, nullptr, 0});
        }
        // After a deep zoom the minor step can be too small to move the value;
        // the row ends there instead of drawing the same tick forever. While
        // the step does move the value, each addition moves it by at least
        // half the step, so a row has at most about twice its nominal ticks.
        const double next = v + s;
        if (!(next > v)) break;
        v = next;
    }
}

// The significant digits for the labels of a row: the six of "%lg" when they
// tell every two neighbouring labels apart, otherwise the fewest that do.
int tickLabelDigits(double min, double max, double firstTick, double majorStep);
