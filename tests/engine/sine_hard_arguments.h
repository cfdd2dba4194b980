// Arguments of the sine and cosine that tests of every implementation share.
#pragma once

#include <cfloat>
#include <cmath>
#include <vector>

// Arguments hard to round (their sine or cosine lies very close to a midpoint
// between doubles), the doubles nearest to the zeros and extremes, the edges
// of the evaluation's regions, and the extremes of the double range.
inline std::vector<double> hardSineArguments() {
    std::vector<double> v = {
        0x1.598bae9e632f6p-7, 0x1.1c63df63d59d0p-2, 0x1.d98c4c612718dp-1, 0x1.6f9e4512d4488p+2,
        0x1.3c064bcd719fep+2, 0x1.940c877fb7dacp-7, 0x1.23f40dccdef72p+0, 0x1.addf3b9722265p+0,
        0x1.e7f617e06814dp+1,
        // Tiny arguments, where sin x rounds to x and cos x to 1.
        0x1p-1074, 0x1p-1022, 1e-300, 0x1p-27, 0x1p-26, 0x1.fffffffffffffp-27,
        // Edges of the regions around the zeros (2^-6 wide) and of the table (2 pi + 2^-6).
        0x1p-6, 0x1.0000000000001p-6, 0x1.fffffffffffffp-7, 0x1.921fb54442d18p+1 - 0x1p-6,
        0x1.921fb54442d18p+1 + 0x1p-6, 0x1.921fb54442d18p+0 + 0x1p-6, 0x1.921fb54442d18p+0 - 0x1p-6,
        0x1.921fb54442d18p+2 + 0x1p-6, 0x1.9a1fb54442d18p+2,
        // The double closest to a multiple of pi/2 below 2^20 (2^-60.5 away from 29 pi/2),
        // the end of the reduction's range, and beyond.
        0x1.6c6cbc45dc8dep+5, 0x1p20, 0x1.0000000000001p20, 0x1.fffffffffffffp19, 1e22, 0x1p1023, DBL_MAX};
    // The doubles nearest to pi/2, pi, 3 pi/2 and 2 pi, with their neighbours.
    for (double c : {0x1.921fb54442d18p+0, 0x1.921fb54442d18p+1, 0x1.2d97c7f3321d2p+2, 0x1.921fb54442d18p+2}) {
        v.push_back(c);
        v.push_back(std::nextafter(c, 0.0));
        v.push_back(std::nextafter(c, 10.0));
    }
    return v;
}
