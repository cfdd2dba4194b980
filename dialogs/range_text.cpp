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

void formatExactValue(double value, int decimals, char* text, size_t capacity) {
    // The fixed decimals where they say exactly what is stored; otherwise the
    // shortest text that reads back to the same double, so that a field
    // nobody edits never changes the value it shows.
    std::snprintf(text, capacity, "%.*f", decimals, value);
    for (int digits = 1; digits <= 17; ++digits) {
        double read = 0.0;
        if (std::sscanf(text, "%lg", &read) == 1 && read == value) return;
        std::snprintf(text, capacity, "%.*lg", digits, value);
    }
}

void formatRangeValue(double value, char (&text)[RANGE_TEXT_CAPACITY]) {
    formatExactValue(value, 3, text, RANGE_TEXT_CAPACITY);
}
