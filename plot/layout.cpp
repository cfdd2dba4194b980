#include "plot/layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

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

// A label of a row as it would be drawn: its major tick's place and the
// stretch of the row it covers, in page units (J labels across, theta labels
// up). A plot too small to have a scale can put labels at the ends of the
// 32-bit range, hence the wider type.
struct PlacedLabel {
    int32_t major;
    int64_t low;
    int64_t high;
};

// Every label of a row at the type and scale the frame has now; the label
// font is selected on hps.
std::vector<PlacedLabel> placeJLabels(HPS hps, const PlotFrame& f) {
    std::vector<PlacedLabel> placed;
    walkTickRow(
        f.jMin, f.jMax, f.jFirstTick, f.jTickStep,
        [&](const TickMark& t) {
            if (!t.label) return;
            const int64_t x = worldToPage(f, t.value, f.thetaMin).x, w = textWidth(hps, t.label);
            placed.push_back(PlacedLabel{t.major, x - w / 2, x - w / 2 + w});
        },
        LabelRule{.digits = f.jLabelDigits});
    return placed;
}

std::vector<PlacedLabel> placeThetaLabels(HPS hps, const PlotFrame& f) {
    const FONTMETRICS metrics = fontMetrics(hps);
    std::vector<PlacedLabel> placed;
    walkTickRow(
        f.thetaMin, f.thetaMax, f.thetaFirstTick, f.thetaTickStep,
        [&](const TickMark& t) {
            if (!t.label) return;
            const int64_t baseline = int64_t{worldToPage(f, f.jMin, t.value).y} - f.lowerCaseAscent / 2;
            placed.push_back(PlacedLabel{t.major, baseline - metrics.lMaxDescender, baseline + metrics.lMaxAscender});
        },
        LabelRule{.digits = f.thetaLabelDigits});
    return placed;
}

// Where the labels of a row may lie, and the clear space between two.
struct RowBounds {
    int64_t low;
    int64_t high;
    int64_t gap;
};

struct RowChoice {
    LabelRule rule;
    int32_t count = 0;
};

// The labels at every stride-th major tick: those from the first to the last
// that lie within the bounds, if all in between do too and none comes
// closer to the next than the gap.
bool strideFits(const std::vector<PlacedLabel>& row, int32_t stride, const RowBounds& bounds, RowChoice& choice) {
    choice.rule.stride = stride;
    choice.rule.first = INT32_MAX;
    choice.rule.last = INT32_MIN;
    choice.count = 0;
    const PlacedLabel* previous = nullptr;
    bool beyond = false;  // a label past the high bound was passed over
    for (const PlacedLabel& label : row) {
        if (label.major % stride != 0) continue;
        const bool inside = label.low >= bounds.low && label.high <= bounds.high;
        if (!inside) {
            if (choice.count > 0) beyond = true;
            continue;
        }
        if (beyond || (previous && label.low - previous->high < bounds.gap)) return false;
        if (choice.count == 0) choice.rule.first = label.major;
        choice.rule.last = label.major;
        ++choice.count;
        previous = &label;
    }
    return true;
}

// The smallest stride of 1, 2, 5, 10, 20, 50 ... whose labels fit and number
// at least `fewest` (or all there are, when the row has fewer); without one,
// a row of no labels.
bool chooseStride(const std::vector<PlacedLabel>& row, const RowBounds& bounds, int32_t fewest, RowChoice& choice) {
    const int32_t wanted = std::min(fewest, static_cast<int32_t>(row.size()));
    for (int64_t decade = 1; decade <= static_cast<int64_t>(row.size()) * 10; decade *= 10)
        for (const int64_t factor : {1, 2, 5}) {
            const int64_t stride = decade * factor;
            if (strideFits(row, static_cast<int32_t>(stride), bounds, choice) && choice.count >= wanted) return true;
        }
    choice.rule.first = INT32_MAX;
    choice.rule.last = INT32_MIN;
    choice.count = 0;
    return false;
}

// Two labels side by side read as one number when no more than a blank
// parts them; half as much again sets them apart.
int32_t labelGap(HPS hps) { return textWidth(hps, " ") * 3 / 2; }

RowBounds jBounds(HPS hps, const PlotFrame& f, const std::vector<PlacedLabel>& theta, const RowChoice& thetaChoice,
                  int64_t jRowTop) {
    // J labels keep right of the theta labels' column only where the lowest
    // theta label comes down beside the J row; otherwise they may reach
    // under it as far as the window's edge.
    int64_t lowestTheta = INT64_MAX;
    for (const PlacedLabel& label : theta)
        if (label.major % thetaChoice.rule.stride == 0 && label.major >= thetaChoice.rule.first &&
            label.major <= thetaChoice.rule.last)
            lowestTheta = std::min(lowestTheta, label.low);
    const int64_t low = lowestTheta < jRowTop ? int64_t{f.leftMargin} - f.averageCharWidth : 0;
    return RowBounds{low, int64_t{f.clientWidth} - f.leftMargin, labelGap(hps)};
}

RowBounds thetaBounds(const PlotFrame& f) {
    return RowBounds{INT64_MIN, int64_t{f.clientHeight} - f.bottomMargin, 0};
}

// The top of the J labels' text boxes.
int64_t jRowTop(HPS hps, const PlotFrame& f) { return f.bottomMargin / 4 + int64_t{fontMetrics(hps).lMaxAscender}; }

void applyChoices(PlotFrame& f, const RowChoice& j, const RowChoice& theta) {
    f.jLabelStride = j.rule.stride;
    f.jLabelFirst = j.rule.first;
    f.jLabelLast = j.rule.last;
    f.thetaLabelStride = theta.rule.stride;
    f.thetaLabelFirst = theta.rule.first;
    f.thetaLabelLast = theta.rule.last;
}

// Whether every label of both rows stands as laid out, none touching another
// or reaching past the frame.
bool everyLabelFits(HPS hps, const PlotFrame& f) {
    const std::vector<PlacedLabel> j = placeJLabels(hps, f), theta = placeThetaLabels(hps, f);
    RowChoice thetaChoice, jChoice;
    if (!strideFits(theta, 1, thetaBounds(f), thetaChoice) || thetaChoice.count != static_cast<int32_t>(theta.size()))
        return false;
    return strideFits(j, 1, jBounds(hps, f, theta, thetaChoice, jRowTop(hps, f)), jChoice) &&
           jChoice.count == static_cast<int32_t>(j.size());
}

// Deep in a zoom, labels are long and many, and the one shrink of the type
// can leave them tiny and still crowded. Then the type starts again from its
// full size and the labels are thinned first: they stand at every second,
// fifth, tenth ... major tick, as long as two stay on each row, and a label
// that would reach past the frame's far end (or, on the J row, into the
// theta labels) is left out. Only where that is not enough is the type made
// smaller, down to the readable size; there each row keeps what fits, one
// label or, failing that, none.
void fitLabels(HPS hps, PlotFrame& f, const AxisTicks& jTicks, const AxisTicks& thetaTicks, uint16_t fullSize) {
    const uint16_t smallest = std::min(fullSize, READABLE_LABEL_SIZE);
    for (uint16_t size = fullSize;; size = std::max<uint16_t>(smallest, static_cast<uint16_t>(size * 9 / 10))) {
        f.labelFontSize = size;
        setCharBoxSize(hps, size);
        measureMargins(hps, f, jTicks, thetaTicks);
        const std::vector<PlacedLabel> j = placeJLabels(hps, f), theta = placeThetaLabels(hps, f);
        const int64_t top = jRowTop(hps, f);
        RowChoice jChoice, thetaChoice;
        const bool thetaFits = chooseStride(theta, thetaBounds(f), 2, thetaChoice);
        const bool jFits = thetaFits && chooseStride(j, jBounds(hps, f, theta, thetaChoice, top), 2, jChoice);
        if (jFits) {
            applyChoices(f, jChoice, thetaChoice);
            return;
        }
        if (size == smallest) {
            for (int32_t fewest : {2, 1, 0})
                if (chooseStride(theta, thetaBounds(f), fewest, thetaChoice)) break;
            for (int32_t fewest : {2, 1, 0})
                if (chooseStride(j, jBounds(hps, f, theta, thetaChoice, top), fewest, jChoice)) break;
            applyChoices(f, jChoice, thetaChoice);
            return;
        }
    }
}

bool isFullSquare(const PlotFrame& f) {
    return f.jMin == 0.0 && f.jMax == TWO_PI && f.thetaMin == 0.0 && f.thetaMax == TWO_PI;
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

    const uint16_t startSize = queryCharBoxSize(hps);
    uint16_t size = startSize;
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
    frame.jLabelStride = frame.thetaLabelStride = 1;
    frame.jLabelFirst = frame.thetaLabelFirst = INT32_MIN;
    frame.jLabelLast = frame.thetaLabelLast = INT32_MAX;
    // The full square keeps a label at every major tick and the type fitted
    // once, at every size of window; other views keep them where they stand
    // apart, inside the frame, in readable type.
    const bool readable = frame.labelFontSize >= std::min(startSize, READABLE_LABEL_SIZE);
    if (!isFullSquare(frame) && !(readable && everyLabelFits(hps, frame)))
        fitLabels(hps, frame, jTicks, thetaTicks, startSize);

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
