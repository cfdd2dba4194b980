// References for the correctly rounded sine and cosine, computed without the
// engine: MPFR at 200 bits, and a cheap certificate from the C library's
// 80-bit sinl and cosl. Shared by the tests and tools/check_exact_sine.
#pragma once

#include <mpfr.h>

#include <cmath>
#include <limits>

// The double nearest to sin x or cos x, from MPFR at 200 bits: no double's
// sine or cosine comes within 2^-150 (relatively) of a midpoint between two
// doubles, so rounding the 200-bit value to a double gives the nearest one.
inline double nearestSinOrCos(double x, bool cosine) {
    mpfr_t arg, value;
    mpfr_init2(arg, 53);
    mpfr_init2(value, 200);
    mpfr_set_d(arg, x, MPFR_RNDN);
    if (cosine)
        mpfr_cos(value, arg, MPFR_RNDN);
    else
        mpfr_sin(value, arg, MPFR_RNDN);
    const double result = mpfr_get_d(value, MPFR_RNDN);
    mpfr_clear(arg);
    mpfr_clear(value);
    return result;
}

// Whether `result` is certainly the double nearest to sin x or cos x by the
// C library's long double sinl or cosl: they are accurate to a few units of
// 2^-64, so a margin of 2^-58 relative is generous, and if the whole interval
// rounds to `result`, so does the true value. False where it cannot tell, and
// wherever long double has no more digits than double.
inline bool certifiedByLongDouble(double x, bool cosine, double result) {
    if constexpr (std::numeric_limits<long double>::digits < 64) return false;
    const long double v = cosine ? cosl(x) : sinl(x);
    const long double margin = std::fabs(v) * 0x1p-58L;
    return static_cast<double>(v - margin) == result && static_cast<double>(v + margin) == result;
}
