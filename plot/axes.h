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
    const char* label;  // major ticks only, valid during the visit; otherwise null
};

// The text of the label at value on a row with minor step s: "0" near zero,
// so that rounding residue and negative zero never show.
void formatTickLabel(double value, double minorStep, char (&text)[LABEL_CAPACITY],
                     int digits = DEFAULT_LABEL_DIGITS);

// Walks one row of ticks: every minor step (a tenth of majorStep) from the
// lowest point of that grid through firstTick that is not below min, while
// the value stays below max. Every tenth tick counted from firstTick is major
// and labelled, every fifth in between medium.
// Labels have the given significant digits and stand at every stride-th
// major tick only (the others are left without one).
template <typename Visit>
void walkTickRow(double min, double max, double firstTick, double majorStep, Visit visit,
                 int digits = DEFAULT_LABEL_DIGITS, int stride = 1) {
    const double s = majorStep / 10.0;
    const int32_t q = truncateToPage(std::floor((firstTick - min) / s));
    char text[LABEL_CAPACITY];
    double v = firstTick - q * s;
    for (int64_t i = 0; v < max; ++i) {
        const int64_t k = i - q;
        if (k % 10 == 0) {
            const bool labelled = k % (10 * int64_t{stride}) == 0;
            if (labelled) formatTickLabel(v, s, text, digits);
            visit(TickMark{v, TickClass::Major, labelled ? text : nullptr});
        } else {
            visit(TickMark{v, k % 5 == 0 ? TickClass::Medium : TickClass::Minor, nullptr});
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
