// The map's step for chunks of orbits in vector lanes, for Highway modules
// that do something with every round's points as they are stepped: include
// this after "hwy/highway.h" (and after foreach_target.h), then call
// StepChunks in lanes::HWY_NAMESPACE. Every lane's step is bit for bit
// stepStandardMap's.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/orbit.h"

// Per-target include guard, as in exact_sine-inl.h.
#if defined(DEZORIR_ENGINE_LANES_STEP_CHUNKS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef DEZORIR_ENGINE_LANES_STEP_CHUNKS_INL_H_
#undef DEZORIR_ENGINE_LANES_STEP_CHUNKS_INL_H_
#else
#define DEZORIR_ENGINE_LANES_STEP_CHUNKS_INL_H_
#endif

#include "hwy/highway.h"
#include "engine/lanes/exact_sine-inl.h"

namespace lanes {
// Adds the steps a lane left to stepStandardMap to laneScalarStepCount().
void countScalarSteps(uint64_t steps);
}  // namespace lanes

HWY_BEFORE_NAMESPACE();
namespace lanes {
namespace HWY_NAMESPACE {

using D = hn::ScalableTag<double>;
using V = hn::Vec<D>;


// Orbits stepped together, in scratch on the stack: enough vectors that
// their latencies overlap, few enough to stay in the first-level cache.
constexpr size_t CHUNK = 256;

// Each part of a step is one short loop over the chunk's vectors: the
// sines, then the rest. A whole step in one loop would be a chain of
// dependent operations longer than the processor looks ahead, so the steps
// of different vectors would hardly overlap.
//
// The sine of every lane's angle, with all bits set in `proven` where it is
// exactSin's value.
HWY_INLINE void Sines(D d, size_t padded, const double* theta, double* sin, double* proven) {
    const size_t n = hn::Lanes(d);
    for (size_t i = 0; i < padded; i += n) {
        V s;
        const hn::Mask<D> ok = SinLanes(d, hn::Load(d, theta + i), s);
        hn::Store(s, d, sin + i);
        hn::Store(hn::VecFromMask(d, ok), d, proven + i);
    }
}

// The rest of the step for every lane: J' = J + K sin theta, theta' = (theta
// + J') mod 2 pi. The remainder is |s| - q 2 pi with q = floor(|s| / 2 pi)
// estimated by a product; q 2 pi is formed exactly as p + e and |s| - p is
// exact by Sterbenz's lemma (p is within a factor of two of |s|, or zero),
// so the remainder is the exact one, fmod's, whenever the estimate of q was
// right, which the remainder's range shows. The lanes whose sine or
// remainder is not proven take the scalar step.
HWY_INLINE void Rest(D d, double kScalar, size_t padded, double* j, double* theta, const double* sin,
                     const double* proven) {
    const size_t n = hn::Lanes(d);
    const V k = hn::Set(d, kScalar);
    const V twoPi = hn::Set(d, TWO_PI);
    const V inverse = hn::Set(d, 1.0 / TWO_PI);
    for (size_t i = 0; i < padded; i += n) {
        const V jv = hn::Load(d, j + i);
        const V tv = hn::Load(d, theta + i);
        const V jn = hn::Add(jv, hn::Mul(k, hn::Load(d, sin + i)));
        const V s = hn::Add(tv, jn);
        const V a = hn::Abs(s);
        const V q = hn::Floor(hn::Mul(a, inverse));
        const V p = hn::Mul(q, twoPi);
        const V e = detail::ProductError(d, q, twoPi, p);
        const V r = hn::Sub(hn::Sub(a, p), e);
        const hn::Mask<D> ok = hn::And(hn::MaskFromVec(hn::Load(d, proven + i)),
                                       hn::And(hn::Ge(r, hn::Zero(d)), hn::Lt(r, twoPi)));
        // fmod's remainder has the sign of s, a zero's included.
        const V remainder = detail::WithSignOf(d, r, s);
        hn::Store(jn, d, j + i);
        hn::Store(hn::IfThenElse(hn::Lt(remainder, hn::Zero(d)), hn::Add(remainder, twoPi), remainder), d,
                  theta + i);
        if (!hn::AllTrue(d, ok)) [[unlikely]] {
            alignas(64) double oldJ[MAX_DOUBLE_LANES];
            alignas(64) double oldTheta[MAX_DOUBLE_LANES];
            hn::Store(jv, d, oldJ);
            hn::Store(tv, d, oldTheta);
            const size_t scalar = ForEachLaneNotIn(d, ok, [&](size_t l) {
                const OrbitPoint next = stepStandardMap({oldJ[l], oldTheta[l]}, kScalar);
                j[i + l] = next.j;
                theta[i + l] = next.theta;
            });
            countScalarSteps(scalar);
        }
    }
}

// Steps `count` orbits, orbit i at (j[i], theta[i]), `rounds` times each,
// chunk by chunk, each chunk all its rounds; j and theta end as the points
// after the last step. Before each round of a chunk, beforeRound(r, begin,
// size, chunkJ, chunkTheta) sees the chunk's points, orbit begin + i at
// index i, with room for a whole vector past the last.
// A round of a vector costs the latency of the whole step, some 50 ns, while
// scalar steps of independent orbits overlap at some 10 ns each: a chunk that
// fills less than three quarters of a vector is stepped one orbit after
// another, and beforeStep(r, i, j, theta) sees orbit i's point before each
// of its steps.
template <class BeforeRound, class BeforeStep>
HWY_INLINE void StepChunks(double k, size_t count, int rounds, double* j, double* theta, BeforeRound beforeRound,
                           BeforeStep beforeStep) {
    const D d;
    const size_t n = hn::Lanes(d);
    const size_t fewest = n > 1 ? (3 * n + 3) / 4 : 0;
    alignas(64) double chunkJ[CHUNK + MAX_DOUBLE_LANES];
    alignas(64) double chunkTheta[CHUNK + MAX_DOUBLE_LANES];
    alignas(64) double sin[CHUNK + MAX_DOUBLE_LANES];
    alignas(64) double proven[CHUNK + MAX_DOUBLE_LANES];
    for (size_t begin = 0; begin < count; begin += CHUNK) {
        const size_t size = std::min(CHUNK, count - begin);
        if (size < fewest) {
            for (int r = 0; r < rounds; ++r) {
                for (size_t i = begin; i < begin + size; ++i) {
                    beforeStep(r, i, j[i], theta[i]);
                    const OrbitPoint next = stepStandardMap({j[i], theta[i]}, k);
                    j[i] = next.j;
                    theta[i] = next.theta;
                }
            }
            continue;
        }
        // The vector past the last orbit is filled with orbits at rest at (0, 0).
        const size_t padded = (size + n - 1) / n * n;
        std::copy_n(j + begin, size, chunkJ);
        std::copy_n(theta + begin, size, chunkTheta);
        std::fill(chunkJ + size, chunkJ + padded, 0.0);
        std::fill(chunkTheta + size, chunkTheta + padded, 0.0);
        for (int r = 0; r < rounds; ++r) {
            beforeRound(r, begin, size, static_cast<const double*>(chunkJ), static_cast<const double*>(chunkTheta));
            Sines(d, padded, chunkTheta, sin, proven);
            Rest(d, k, padded, chunkJ, chunkTheta, sin, proven);
        }
        std::copy_n(chunkJ, size, j + begin);
        std::copy_n(chunkTheta, size, theta + begin);
    }
}

}  // namespace HWY_NAMESPACE
}  // namespace lanes
HWY_AFTER_NAMESPACE();

#endif  // DEZORIR_ENGINE_LANES_STEP_CHUNKS_INL_H_
