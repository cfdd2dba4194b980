// The plot layout: tick steps, first ticks, the fitted label font, margins,
// scales and tick lengths of the plot frame, and the font and text helpers
// that the layout and the axes share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/os2def.h"
#include "plot/frame.h"

// The local identifier of the label font; released again before layoutPlot
// and drawAxes return.
inline constexpr LONG LABEL_FONT_ID = 1;

// Fills every field of frame from a surface extent in page units and the four
// ranges, measuring the labels with the fonts of hps. An empty or inverted
// range stores only the size and the ranges.
void layoutPlot(HPS hps, int32_t clientWidth, int32_t clientHeight, double jMin, double jMax, double thetaMin,
                double thetaMax, PlotFrame& frame);

// The major ticks of one axis.
struct AxisTicks {
    double step = 0.0;   // a power of ten
    double first = 0.0;  // the smallest multiple of step not below the minimum
    int32_t labelCount = 0;  // counts the maximum too when it is a tick
};
// For a range max - min > 0: more than 2 and fewer than 10 steps when the
// range's leading digit value exceeds 2, otherwise 10 to 20 steps.
AxisTicks axisTicks(double min, double max);

// The one shrink of the label size when the needed extents exceed the client:
// the larger size at which both fit, as far as unsigned 32-bit arithmetic on
// page units can tell. An extent of 0 sets no limit.
bool labelsOverflow(int32_t clientWidth, int32_t clientHeight, uint32_t neededWidth, uint32_t neededHeight);
uint16_t shrunkLabelSize(uint16_t size, int32_t clientWidth, int32_t clientHeight, uint32_t neededWidth,
                         uint32_t neededHeight);

// The smallest label size the layout shrinks to where labels would crowd:
// eight points (2.82 mm), about the smallest type that reads easily on a
// screen.
inline constexpr uint16_t READABLE_LABEL_SIZE = 282;

// A tick label: "%lg" of the value, with a blank after it when asked; with
// more significant digits than the six of "%lg" when a row needs them. With
// seventeen any two doubles read differently.
inline constexpr size_t LABEL_CAPACITY = 32;
inline constexpr int DEFAULT_LABEL_DIGITS = 6;
inline constexpr int MAX_LABEL_DIGITS = 17;
void formatLabel(double value, bool trailingBlank, char (&text)[LABEL_CAPACITY], int digits = DEFAULT_LABEL_DIGITS);

// The width of the current character box, in whole page units.
uint16_t queryCharBoxSize(HPS hps);
// Extents of the text box of a whole string, in page units.
int32_t textWidth(HPS hps, const char* text);
int32_t textHeight(HPS hps, const char* text);
// Creates the label face under id and selects it with a square character box
// of side size; 0 when the face has no exact match, and id is free again.
int createLabelFont(HPS hps, uint16_t size, LONG id);
void setCharBoxSize(HPS hps, uint16_t size);
