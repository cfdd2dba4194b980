// The chaos map's kernel: a start's orbit and its tangent vector, stepped
// with the scalar step or in vector lanes. Both give the same bits.
#pragma once

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "engine/chaos_map.h"
#include "engine/exact_sine.h"
#include "engine/orbit.h"

// A start on its way: the point, the tangent vector scaled by 2^-exponent,
// and for the FLI the largest square of its norm met, at the same scale.
struct ChaosTangent {
    double j = 0.0, theta = 0.0;
    double dj = 1.0, dtheta = 0.0;
    int64_t exponent = 0;
    double largest = 1.0;
};

// The tangent vector is brought back by a power of two once its larger
// component leaves [2^-RENORM_BITS, 2^RENORM_BITS): far from overflow and
// underflow, and seldom enough to cost nothing.
inline constexpr int CHAOS_RENORM_BITS = 32;
inline constexpr double CHAOS_RENORM_HIGH = 4294967296.0;       // 2^32
inline constexpr double CHAOS_RENORM_LOW = 1.0 / 4294967296.0;  // 2^-32

inline ChaosTangent chaosTangentStart(OrbitPoint p) { return ChaosTangent{p.j, p.theta, 1.0, 0.0, 0, 1.0}; }

// The power of two of a positive normal double, and 2^e as a double: both
// from the bits, exactly.
inline int chaosBinaryExponent(double m) {
    return static_cast<int>((std::bit_cast<uint64_t>(m) >> 52) & 0x7FF) - 1023;
}
inline double chaosPowerOfTwo(int e) { return std::bit_cast<double>(static_cast<uint64_t>(1023 + e) << 52); }

// Scales the tangent vector by a power of two when it has left the band.
inline void chaosRenormalise(ChaosTangent& t) {
    const double a = t.dj < 0.0 ? -t.dj : t.dj, b = t.dtheta < 0.0 ? -t.dtheta : t.dtheta;
    const double m = a > b ? a : b;
    if (m < CHAOS_RENORM_HIGH && m >= CHAOS_RENORM_LOW) return;
    const int e = chaosBinaryExponent(m);
    const double scale = chaosPowerOfTwo(-e);
    t.dj = t.dj * scale;
    t.dtheta = t.dtheta * scale;
    t.largest = t.largest * scale * scale;
    t.exponent += e;
}

// One step: the tangent vector with the Jacobian at the present point, then
// the point with the map's step, then the renormalisation and, for the FLI,
// the largest square.
template <ChaosIndicator Indicator>
inline void chaosTangentStep(ChaosTangent& t, double k) {
    const double slope = k * exactCos(t.theta);
    t.dj = t.dj + slope * t.dtheta;
    t.dtheta = t.dtheta + t.dj;
    const OrbitPoint next = stepStandardMap({t.j, t.theta}, k);
    t.j = next.j;
    t.theta = next.theta;
    chaosRenormalise(t);
    if constexpr (Indicator == ChaosIndicator::Fli) {
        const double square = t.dj * t.dj + t.dtheta * t.dtheta;
        t.largest = square > t.largest ? square : t.largest;
    }
}

inline void chaosTangentSteps(ChaosTangent& t, double k, uint64_t n, ChaosIndicator indicator) {
    if (indicator == ChaosIndicator::Fli)
        for (uint64_t i = 0; i < n; ++i) chaosTangentStep<ChaosIndicator::Fli>(t, k);
    else
        for (uint64_t i = 0; i < n; ++i) chaosTangentStep<ChaosIndicator::Ftle>(t, k);
}

inline ChaosGrowth chaosTangentGrowth(const ChaosTangent& t, ChaosIndicator indicator) {
    if (indicator == ChaosIndicator::Fli) return {t.exponent, t.largest};
    return {t.exponent, t.dj * t.dj + t.dtheta * t.dtheta};
}

// The growth of `count` starts over `iterates` steps each; false when stop
// was set (it is looked at every few thousand steps).
bool chaosGrowthScalar(const OrbitPoint* starts, size_t count, double k, uint64_t iterates, ChaosIndicator indicator,
                       const std::atomic<bool>& stop, ChaosGrowth* out);
bool chaosGrowthLanes(const OrbitPoint* starts, size_t count, double k, uint64_t iterates, ChaosIndicator indicator,
                      const std::atomic<bool>& stop, ChaosGrowth* out);

// The vector target the lanes run on, by Highway's name ("AVX3", "AVX2",
// "SSE4", "EMU128" ...).
const char* chaosLanesTarget();
