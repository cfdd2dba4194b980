// The map's own sine and cosine, correctly rounded: for every double x the
// double nearest to sin x and to cos x. Unlike the C library's, they give the
// same bits on every processor, compiler and C library, so an orbit depends on
// its start, K and the number of iterates alone. docs/exact-sine.md gives the
// method, its constants and its error bound.
#pragma once

#include <cstdint>

// sin x rounded to nearest; sin(-0) = -0; NaN and the infinities give NaN.
double exactSin(double x);

// cos x rounded to nearest; NaN and the infinities give NaN.
double exactCos(double x);

// How many calls, in every thread since the start, left the fast path for the
// multiple-precision one (arguments beyond 2^20, and the few whose fast result
// is too close to a rounding boundary to be proven). For tests and tools.
uint64_t exactSineSlowPathCount();
