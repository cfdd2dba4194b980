// The ranges dialog's reading of a field, kept apart from the dialog so that it
// builds and is tried without the window layer.
#include <cmath>
#include <cstdio>

#include "dialogs/ranges.h"

RangeText parseRangeText(const char* text, double lower, double upper, double* value) {
    double read = 0.0;
    if (std::sscanf(text, "%lg", &read) != 1) return RangeText::NotANumber;
    // A pasted "nan" passes both comparisons, so only finite values count as
    // inside the limits.
    if (!std::isfinite(read) || read < lower || read > upper) return RangeText::OutOfRange;
    // "-0" would otherwise show as -0.000 in the field and as a "-0" axis label.
    if (read == 0.0) read = 0.0;
    *value = read;
    return RangeText::Valid;
}
