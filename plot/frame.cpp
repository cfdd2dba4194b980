#include "plot/frame.h"

OrbitPoint pageToWorld(const PlotFrame& frame, int32_t x, int32_t y) {
    // The differences are formed in 64 bits: for any pair of 32-bit inputs they
    // are the exact values that 32-bit arithmetic gives whenever it does not overflow.
    const int64_t dx = int64_t{x} - frame.leftMargin;
    const int64_t dy = int64_t{y} - frame.bottomMargin;
    return {static_cast<double>(dx) / frame.jScale + frame.jMin,
            static_cast<double>(dy) / frame.thetaScale + frame.thetaMin};
}
