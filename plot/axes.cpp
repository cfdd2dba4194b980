#include "plot/axes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/pmgpi.h"
#include "plot/bitmap.h"

void formatTickLabel(double value, double minorStep, char (&text)[LABEL_CAPACITY], int digits) {
    // The exact zero test covers a row whose step is so small that the
    // tolerance itself is zero; a negative zero must still read "0".
    if (value == 0.0 || std::fabs(value) < minorStep * 0.000001) {
        std::snprintf(text, LABEL_CAPACITY, "0");
        return;
    }
    formatLabel(value, false, text, digits);
}

LabelRule jLabelRule(const PlotFrame& f) {
    return LabelRule{f.jLabelDigits, f.jLabelStride, f.jLabelFirst, f.jLabelLast};
}

LabelRule thetaLabelRule(const PlotFrame& f) {
    return LabelRule{f.thetaLabelDigits, f.thetaLabelStride, f.thetaLabelFirst, f.thetaLabelLast};
}

int tickLabelDigits(double min, double max, double firstTick, double majorStep) {
    std::vector<std::pair<double, double>> labelled;  // value and minor step
    walkTickRow(min, max, firstTick, majorStep, [&](const TickMark& t) {
        if (t.label) labelled.emplace_back(t.value, majorStep / 10.0);
    });
    for (int digits = DEFAULT_LABEL_DIGITS; digits < MAX_LABEL_DIGITS; ++digits) {
        bool distinct = true;
        char previous[LABEL_CAPACITY] = "", text[LABEL_CAPACITY];
        for (size_t i = 0; i < labelled.size() && distinct; ++i) {
            formatTickLabel(labelled[i].first, labelled[i].second, text, digits);
            distinct = i == 0 || std::strcmp(previous, text) != 0;
            std::memcpy(previous, text, sizeof text);
        }
        if (distinct) return digits;
    }
    return MAX_LABEL_DIGITS;
}

void drawTextAt(HPS hps, const char* text, int32_t x, int32_t y) {
    const POINTL at{x, y};
    GpiCharStringAt(hps, &at, static_cast<LONG>(std::strlen(text)), text);
}

void drawHorizontalTick(HPS hps, int32_t x, int32_t y, int32_t length) {
    const POINTL from{x, y};
    const POINTL to{x + length, y};
    GpiMove(hps, &from);
    GpiLine(hps, &to);
    GpiMove(hps, &from);
}

void drawVerticalTick(HPS hps, int32_t x, int32_t y, int32_t length) {
    const POINTL from{x, y};
    const POINTL to{x, y + length};
    GpiMove(hps, &from);
    GpiLine(hps, &to);
    GpiMove(hps, &from);
}

namespace {

// The frame box and the ticks, with the labels where asked for. Lines are
// overpainted whatever mix the presentation space had.
void drawFrameBox(HPS hps, const PlotFrame& f, bool labels) {
    const LONG saved = GpiSavePS(hps);
    if (labels) createLabelFont(hps, f.labelFontSize, LABEL_FONT_ID);

    GpiSetColor(hps, CLR_DEFAULT);
    GpiSetMix(hps, FM_OVERPAINT);
    GpiSetLineType(hps, LINETYPE_SOLID);
    const POINTL lowerLeft{f.leftMargin, f.bottomMargin};
    const POINTL upperRight{f.clientWidth - f.leftMargin, f.clientHeight - f.bottomMargin};
    GpiMove(hps, &lowerLeft);
    GpiBox(hps, DRO_OUTLINE, &upperRight, 0, 0);

    const auto lengthOf = [&f](TickClass c) {
        return c == TickClass::Major ? f.majorTickLength
               : c == TickClass::Medium ? f.mediumTickLength
                                        : f.minorTickLength;
    };

    // Theta labels end one average character width left of the frame, their
    // baseline half a lower-case ascent below the tick.
    walkTickRow(
        f.thetaMin, f.thetaMax, f.thetaFirstTick, f.thetaTickStep,
        [&](const TickMark& t) {
            const int32_t y = worldToPage(f, f.jMin, t.value).y;
            drawHorizontalTick(hps, f.leftMargin, y, lengthOf(t.tickClass));
            if (!labels || !t.label) return;
            const int32_t w = textWidth(hps, t.label);
            drawTextAt(hps, t.label, f.leftMargin - w - f.averageCharWidth, y - f.lowerCaseAscent / 2);
        },
        thetaLabelRule(f));

    // J labels are centred under their ticks, their baseline a quarter of the
    // bottom margin above the window's bottom edge.
    walkTickRow(
        f.jMin, f.jMax, f.jFirstTick, f.jTickStep,
        [&](const TickMark& t) {
            const int32_t x = worldToPage(f, t.value, f.thetaMin).x;
            drawVerticalTick(hps, x, f.bottomMargin, lengthOf(t.tickClass));
            if (!labels || !t.label) return;
            const int32_t w = textWidth(hps, t.label);
            drawTextAt(hps, t.label, x - w / 2, f.bottomMargin / 4);
        },
        jLabelRule(f));

    if (labels) GpiDeleteSetId(hps, LABEL_FONT_ID);
    GpiRestorePS(hps, saved);
}

}  // namespace

void drawAxes(HPS hps, const PlotFrame& f) { drawFrameBox(hps, f, true); }

void drawFrameAndTicks(HPS hps, const PlotFrame& f) { drawFrameBox(hps, f, false); }

std::vector<AxisPel> axisPelsInClip(HPS blank, const PlotFrame& f) {
    setPlotClip(blank, f);
    drawFrameAndTicks(blank, f);
    resetPlotClip(blank);
    // Only strips along the left and bottom edges, as deep as the longest
    // tick, can hold them.
    POINTL corners[3] = {{f.leftMargin, f.bottomMargin},
                         {f.clientWidth - f.leftMargin, f.clientHeight - f.bottomMargin},
                         {f.leftMargin + f.majorTickLength, f.bottomMargin + f.majorTickLength}};
    GpiConvert(blank, CVTC_PAGE, CVTC_DEVICE, 3, corners);
    const LONG left = corners[0].x, bottom = corners[0].y, right = corners[1].x, top = corners[1].y;
    const LONG stripRight = std::min(corners[2].x + 1, right), stripTop = std::min(corners[2].y + 1, top);
    // The middle of the plot area is blank.
    POINTL middle{(f.clientWidth) / 2, (f.clientHeight) / 2};
    const LONG background = GpiQueryPel(blank, &middle);
    std::vector<AxisPel> pels;
    const auto look = [&](LONG x, LONG y) {
        POINTL at{x, y};
        GpiConvert(blank, CVTC_DEVICE, CVTC_PAGE, 1, &at);
        const LONG color = GpiQueryPel(blank, &at);
        if (color != background && color != CLR_ERROR) pels.push_back(AxisPel{at, color});
    };
    for (LONG y = bottom; y < top; ++y)
        for (LONG x = left; x < stripRight; ++x) look(x, y);
    for (LONG y = bottom; y < stripTop; ++y)
        for (LONG x = stripRight; x < right; ++x) look(x, y);
    GpiErase(blank);
    return pels;
}

void drawZoomBox(HPS hps, POINTL corner1, POINTL corner2) {
    GpiSetMix(hps, FM_INVERT);
    GpiMove(hps, &corner1);
    GpiBox(hps, DRO_OUTLINE, &corner2, 0, 0);
}
