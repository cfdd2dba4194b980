// How finely doubles resolve a plotted range: a view narrower than the
// spacing of doubles at its place would show several pels with one value.
#pragma once

#include <cstdint>

// The number of doubles from min to max, both included, for finite
// non-negative bounds with min <= max.
uint64_t doublesBetween(double min, double max);

// Whether a range of a view can be shown on `pels` pels: finite bounds in
// order, neither of them subnormal, and at least as many distinct doubles
// from one to the other as there are pels.
bool rangeResolvable(double min, double max, int64_t pels);

// The refusal of such a range, by Zoom In and by the ranges dialog.
inline constexpr const char* RANGE_TOO_NARROW_TEXT =
    "Error: The range is too narrow to plot: it holds fewer distinct numbers than the plot has pels.";
