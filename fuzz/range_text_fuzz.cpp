// Any bytes as the text of a range field. What the check accepts must be a
// finite number within the dialog's limits, and the same number strtod reads
// from that text; what it refuses must leave the caller's value alone.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dialogs/ranges.h"
#include "plot/world.h"

namespace {

// An invariant that fails stops the fuzzer with the input that broke it.
void require(bool holds, const char* what, const std::string& text) {
    if (holds) return;
    std::fprintf(stderr, "range text \"%s\": %s\n", text.c_str(), what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The field hands over a C string, so a NUL byte ends the text here too.
    const std::string text(reinterpret_cast<const char*>(data), size);
    constexpr double UNTOUCHED = -12345.0;
    double value = UNTOUCHED;
    const RangeText verdict = parseRangeText(text.c_str(), 0.0, TWO_PI, &value);
    switch (verdict) {
    case RangeText::Valid: {
        require(std::isfinite(value), "accepted a value that is not finite", text);
        require(value >= 0.0 && value <= TWO_PI, "accepted a value outside [0, 2 pi]", text);
        require(!std::signbit(value), "accepted -0, which would show a sign", text);
        const double read = std::strtod(text.c_str(), nullptr);
        require(value == read, "accepted a value other than the one in the text", text);
        // What the field then shows must read back as the same value.
        char shown[RANGE_TEXT_CAPACITY];
        formatRangeValue(value, shown);
        double again = UNTOUCHED;
        require(parseRangeText(shown, 0.0, TWO_PI, &again) == RangeText::Valid && again == value,
                "shows the value as a text that reads differently", text);
        break;
    }
    case RangeText::NotANumber:
    case RangeText::OutOfRange:
        require(value == UNTOUCHED, "changed the value while refusing the text", text);
        break;
    default:
        require(false, "returned no verdict", text);
    }
    return 0;
}
