#include "plot/layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/doscalls.h"
#include "platform/pmgpi.h"
#include "plot/axes.h"

namespace {

// The labels of one axis, first, first + step, ... while below max. After a
// deep zoom the step can be too small to change the value; the walk then
// stops, since every further label would repeat the last one. While the
// step does move the value, each addition moves it by at least half the
// step, so a walk covers at most about twice the nominal twenty labels.
template <typename Visit>
void forEachLabel(double first, double step, double max, int digits, bool trailingBlank, Visit visit) {
    char text[LABEL_CAPACITY];
    for (double v = first; v < max;) {
        formatLabel(v, trailingBlank, text, digits);
        visit(text);
        const double next = v + step;
        if (!(next > v)) break;
        v = next;
    }
}

// The widest (or tallest) label, compared as unsigned 32-bit values.
template <typename Measure>
uint32_t largestLabel(HPS hps, const AxisTicks& ticks, double max, int digits, bool trailingBlank, Measure measure) {
    uint32_t largest = 0;
    forEachLabel(ticks.first, ticks.step, max, digits, trailingBlank,
                 [&](const char* text) { largest = std::max(largest, static_cast<uint32_t>(measure(hps, text))); });
    return largest;
}

FONTMETRICS fontMetrics(HPS hps) {
    FONTMETRICS metrics{};
    GpiQueryFontMetrics(hps, sizeof metrics, &metrics);
    return metrics;
}

// A signed 32-bit result of wrapping 32-bit arithmetic, without the undefined
// behaviour of signed overflow.
int32_t wrap32(uint32_t v) { return static_cast<int32_t>(v); }

// Steps of the layout that follow from the label font as it is now: the
// margins, the scales and the tick lengths.
void measureMargins(HPS hps, PlotFrame& frame, const AxisTicks& jTicks, const AxisTicks& thetaTicks) {
    const int32_t clientWidth = frame.clientWidth, clientHeight = frame.clientHeight;
    const double dJ = frame.jMax - frame.jMin, dT = frame.thetaMax - frame.thetaMin;
    const uint32_t tallestJ = largestLabel(hps, jTicks, frame.jMax, frame.jLabelDigits, false, textHeight);
    const uint32_t widestTheta = largestLabel(hps, thetaTicks, frame.thetaMax, frame.thetaLabelDigits, false, textWidth);
    const FONTMETRICS metrics = fontMetrics(hps);
    frame.lowerCaseAscent = metrics.lLowerCaseAscent;
    frame.averageCharWidth = metrics.lAveCharWidth;

    frame.leftMargin = wrap32(2u * static_cast<uint32_t>(frame.averageCharWidth) + widestTheta);
    frame.bottomMargin = wrap32(5u * tallestJ / 4u);
    // Nothing keeps the margins inside the client: a tiny client gets a zero
    // or negative scale, and its plot area is empty.
    const int32_t plotWidth = wrap32(static_cast<uint32_t>(clientWidth) - 2u * static_cast<uint32_t>(frame.leftMargin));
    const int32_t plotHeight =
        wrap32(static_cast<uint32_t>(clientHeight) - 2u * static_cast<uint32_t>(frame.bottomMargin));
    frame.jScale = static_cast<double>(plotWidth) / dJ;
    frame.thetaScale = static_cast<double>(plotHeight) / dT;

    frame.majorTickLength = (4 * frame.lowerCaseAscent) / 5;
    frame.mediumTickLength = frame.lowerCaseAscent / 2;
    frame.minorTickLength = frame.lowerCaseAscent / 4;
}

// Long J labels (many digits deep in a zoom) can run together although the
// row fits the client as a whole. Then, as long as two labels stay, only
// every second or fifth major tick is labelled, and only where that is not
// enough the type is made smaller, until the widest label with a blank after
// it fits between two labelled ticks.
void spaceJLabels(HPS hps, PlotFrame& frame, const AxisTicks& jTicks, const AxisTicks& thetaTicks) {
    frame.jLabelStride = 1;
    int32_t labels = 0;
    forEachLabel(jTicks.first, jTicks.step, frame.jMax, frame.jLabelDigits, true, [&](const char*) { ++labels; });
    const auto widest = [&] {
        return static_cast<double>(largestLabel(hps, jTicks, frame.jMax, frame.jLabelDigits, true, textWidth));
    };
    const auto room = [&] { return frame.jScale * jTicks.step * frame.jLabelStride; };
    if (!(room() > 0.0) || widest() <= room()) return;
    for (const int32_t stride : {2, 5}) {
        if ((labels + stride - 1) / stride < 2) break;
        frame.jLabelStride = stride;
        if (widest() <= room()) return;
    }
    for (int attempt = 0; attempt < 3 && widest() > room() && frame.labelFontSize > 1; ++attempt) {
        const double fitted = std::floor(frame.labelFontSize * room() / widest());
        frame.labelFontSize = static_cast<uint16_t>(std::clamp(fitted, 1.0, frame.labelFontSize - 1.0));
        setCharBoxSize(hps, frame.labelFontSize);
        measureMargins(hps, frame, jTicks, thetaTicks);
    }
}

}  // namespace

AxisTicks axisTicks(double min, double max) {
    AxisTicks ticks;
    const double range = max - min;
    const double l = std::log10(range);
    const double leading = std::pow(10.0, l - std::floor(l));
    ticks.step = leading > 2.0 ? std::pow(10.0, std::floor(l)) : std::pow(10.0, std::floor(l - 1.0));
    ticks.first = std::ceil(min / ticks.step) * ticks.step;
    ticks.labelCount = truncateToPage(std::floor((max - ticks.first) / ticks.step) + 1.0);
    return ticks;
}

bool labelsOverflow(int32_t clientWidth, int32_t clientHeight, uint32_t neededWidth, uint32_t neededHeight) {
    return neededHeight > static_cast<uint32_t>(clientHeight) || neededWidth > static_cast<uint32_t>(clientWidth);
}

uint16_t shrunkLabelSize(uint16_t size, int32_t clientWidth, int32_t clientHeight, uint32_t neededWidth,
                         uint32_t neededHeight) {
    // A needed extent of 0 (no J label measured, or a face without a baseline
    // extent) cannot have caused the overflow, so it limits nothing.
    const uint32_t unlimited = UINT32_MAX;
    const uint32_t s = size;
    const uint32_t a = neededWidth ? s * static_cast<uint32_t>(clientWidth) / neededWidth : unlimited;
    const uint32_t b = neededHeight ? s * static_cast<uint32_t>(clientHeight) / neededHeight : unlimited;
    if (a == unlimited && b == unlimited) return size;
    return static_cast<uint16_t>(b < a ? b : a);
}

void formatLabel(double value, bool trailingBlank, char (&text)[LABEL_CAPACITY], int digits) {
    if (digits == DEFAULT_LABEL_DIGITS) {
        std::snprintf(text, LABEL_CAPACITY, trailingBlank ? "%lg " : "%lg", value);
        return;
    }
    std::snprintf(text, LABEL_CAPACITY, trailingBlank ? "%.*lg " : "%.*lg", digits, value);
}

void layoutPlot(HPS hps, int32_t clientWidth, int32_t clientHeight, double jMin, double jMax, double thetaMin,
                double thetaMax, PlotFrame& frame) {
    frame.clientWidth = clientWidth;
    frame.clientHeight = clientHeight;
    frame.jMin = jMin;
    frame.jMax = jMax;
    frame.thetaMin = thetaMin;
    frame.thetaMax = thetaMax;
    const double dJ = jMax - jMin;
    const double dT = thetaMax - thetaMin;
    if (dJ <= 0.0 || dT <= 0.0) return;

    const AxisTicks jTicks = axisTicks(jMin, jMax);
    const AxisTicks thetaTicks = axisTicks(thetaMin, thetaMax);
    frame.jTickStep = jTicks.step;
    frame.thetaTickStep = thetaTicks.step;
    frame.jFirstTick = jTicks.first;
    frame.thetaFirstTick = thetaTicks.first;
    frame.jLabelDigits = tickLabelDigits(jMin, jMax, jTicks.first, jTicks.step);
    frame.thetaLabelDigits = tickLabelDigits(thetaMin, thetaMax, thetaTicks.first, thetaTicks.step);

    uint16_t size = queryCharBoxSize(hps);
    frame.labelFontSize = size;
    createLabelFont(hps, size, LABEL_FONT_ID);

    // The row of J labels is estimated with a blank after each label.
    const uint32_t widestJ = largestLabel(hps, jTicks, jMax, frame.jLabelDigits, true, textWidth);
    const uint32_t baselineExtent = static_cast<uint32_t>(fontMetrics(hps).lMaxBaselineExt);
    const uint32_t neededHeight = (static_cast<uint32_t>(thetaTicks.labelCount) + 4u) * baselineExtent;
    const uint32_t neededWidth = (static_cast<uint32_t>(jTicks.labelCount) + 2u) * widestJ;
    // Shrunk once at most; the fit is not tested again.
    if (labelsOverflow(clientWidth, clientHeight, neededWidth, neededHeight)) {
        size = shrunkLabelSize(size, clientWidth, clientHeight, neededWidth, neededHeight);
        frame.labelFontSize = size;
        setCharBoxSize(hps, size);
    }

    measureMargins(hps, frame, jTicks, thetaTicks);
    spaceJLabels(hps, frame, jTicks, thetaTicks);

    GpiDeleteSetId(hps, LABEL_FONT_ID);
}

uint16_t queryCharBoxSize(HPS hps) {
    SIZEF box{0, 0};
    DosEnterCritSec();
    GpiQueryCharBox(hps, &box);
    DosExitCritSec();
    return static_cast<uint16_t>(box.cx / 65536);
}

int32_t textWidth(HPS hps, const char* text) {
    POINTL box[TXTBOX_COUNT]{};
    GpiQueryTextBox(hps, static_cast<LONG>(std::strlen(text)), text, TXTBOX_COUNT, box);
    return box[TXTBOX_TOPRIGHT].x - box[TXTBOX_TOPLEFT].x;
}

int32_t textHeight(HPS hps, const char* text) {
    POINTL box[TXTBOX_COUNT]{};
    GpiQueryTextBox(hps, static_cast<LONG>(std::strlen(text)), text, TXTBOX_COUNT, box);
    return box[TXTBOX_TOPLEFT].y - box[TXTBOX_BOTTOMLEFT].y;
}

int createLabelFont(HPS hps, uint16_t size, LONG id) {
    FATTRS attrs{};
    attrs.usRecordLength = sizeof attrs;
    attrs.fsSelection = 0;
    attrs.lMatch = 0;
    std::strncpy(attrs.szFacename, "Times New Roman Bold", FACESIZE - 1);
    attrs.idRegistry = 0;
    attrs.usCodePage = 850;
    attrs.lMaxBaselineExt = 12;
    attrs.lAveCharWidth = 12;
    attrs.fsType = 0;
    attrs.fsFontUse = FATTR_FONTUSE_OUTLINE | FATTR_FONTUSE_TRANSFORMABLE;
    if (GpiCreateLogFont(hps, nullptr, id, &attrs) != FONT_MATCH) {
        GpiDeleteSetId(hps, id);
        return 0;
    }
    DosEnterCritSec();
    GpiSetCharSet(hps, id);
    DosExitCritSec();
    setCharBoxSize(hps, size);
    return 1;
}

void setCharBoxSize(HPS hps, uint16_t size) {
    const FIXED side = static_cast<FIXED>(static_cast<uint32_t>(size) * 65536u);
    const SIZEF box{side, side};
    DosEnterCritSec();
    GpiSetCharBox(hps, &box);
    DosExitCritSec();
}
