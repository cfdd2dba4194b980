// The map's step for a block of orbits in vector lanes, built once per
// Highway target (foreach_target.h compiles this file again for each).
#include "engine/lanes/step_block.h"

#include <algorithm>
#include <atomic>

#include "engine/orbit.h"

// Defined once, though foreach_target.h reads this file for every target.
#ifndef DEZORIR_ENGINE_LANES_STEP_BLOCK_ONCE
#define DEZORIR_ENGINE_LANES_STEP_BLOCK_ONCE
namespace lanes {
namespace {
std::atomic<uint64_t> scalarSteps{0};
}  // namespace
}  // namespace lanes
#endif

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/lanes/step_block.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"
#include "engine/lanes/exact_sine-inl.h"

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
            scalarSteps.fetch_add(scalar, std::memory_order_relaxed);
        }
    }
}

// The steps of a few orbits one after another, as stepStandardMap takes them.
template <bool WithPath>
HWY_INLINE void ScalarSteps(double k, size_t begin, size_t size, size_t count, int rounds, double* j, double* theta,
                            double* pathJ, double* pathTheta) {
    for (int r = 0; r < rounds; ++r) {
        for (size_t i = begin; i < begin + size; ++i) {
            if constexpr (WithPath) {
                pathJ[static_cast<size_t>(r) * count + i] = j[i];
                pathTheta[static_cast<size_t>(r) * count + i] = theta[i];
            }
            const OrbitPoint next = stepStandardMap({j[i], theta[i]}, k);
            j[i] = next.j;
            theta[i] = next.theta;
        }
    }
}

// Steps the orbits chunk by chunk, each chunk all its rounds; the vector
// past the last orbit is filled with orbits at rest at (0, 0).
// A round of a vector costs the latency of the whole step, some 50 ns, while
// scalar steps of independent orbits overlap at some 10 ns each: a chunk that
// fills less than three quarters of a vector is stepped faster one orbit
// after another.
template <bool WithPath>
void StepBlock(double k, size_t count, int rounds, double* j, double* theta, double* pathJ, double* pathTheta) {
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
            ScalarSteps<WithPath>(k, begin, size, count, rounds, j, theta, pathJ, pathTheta);
            continue;
        }
        const size_t padded = (size + n - 1) / n * n;
        std::copy_n(j + begin, size, chunkJ);
        std::copy_n(theta + begin, size, chunkTheta);
        std::fill(chunkJ + size, chunkJ + padded, 0.0);
        std::fill(chunkTheta + size, chunkTheta + padded, 0.0);
        for (int r = 0; r < rounds; ++r) {
            if constexpr (WithPath) {
                const size_t row = static_cast<size_t>(r) * count + begin;
                std::copy_n(chunkJ, size, pathJ + row);
                std::copy_n(chunkTheta, size, pathTheta + row);
            }
            Sines(d, padded, chunkTheta, sin, proven);
            Rest(d, k, padded, chunkJ, chunkTheta, sin, proven);
        }
        std::copy_n(chunkJ, size, j + begin);
        std::copy_n(chunkTheta, size, theta + begin);
    }
}

void StepBlockWithPath(double k, size_t count, int rounds, double* j, double* theta, double* pathJ,
                       double* pathTheta) {
    StepBlock<true>(k, count, rounds, j, theta, pathJ, pathTheta);
}

void StepBlockBare(double k, size_t count, int rounds, double* j, double* theta) {
    StepBlock<false>(k, count, rounds, j, theta, nullptr, nullptr);
}

size_t Width() { return hn::Lanes(hn::ScalableTag<double>()); }

}  // namespace HWY_NAMESPACE
}  // namespace lanes
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace lanes {
HWY_EXPORT(StepBlockWithPath);
HWY_EXPORT(StepBlockBare);
HWY_EXPORT(Width);
}  // namespace lanes

// The dispatch names the function unqualified: where a build has a single
// target, it becomes that target's namespace followed by the name.
void stepOrbitBlock(double k, size_t count, int rounds, double* j, double* theta, double* pathJ, double* pathTheta) {
    using namespace lanes;
    HWY_DYNAMIC_DISPATCH(StepBlockWithPath)(k, count, rounds, j, theta, pathJ, pathTheta);
}

void stepOrbitBlockBare(double k, size_t count, int rounds, double* j, double* theta) {
    using namespace lanes;
    HWY_DYNAMIC_DISPATCH(StepBlockBare)(k, count, rounds, j, theta);
}

namespace {
// The target a test or benchmark selected, 0 for none.
std::atomic<int64_t> selectedTarget{0};
}  // namespace

std::vector<LaneTarget> laneTargets() {
    // Listed once, before anything can have been selected (the bits to select
    // come from here), so that the list is the processor's own.
    static const std::vector<LaneTarget> targets = [] {
        std::vector<LaneTarget> list;
        hwy::SetSupportedTargetsForTest(0);
        for (int64_t bits = hwy::SupportedTargets() & HWY_TARGETS; bits != 0; bits &= bits - 1) {
            const int64_t target = bits & -bits;
            list.push_back({target, hwy::TargetName(target)});
        }
        hwy::SetSupportedTargetsForTest(selectedTarget.load());
        return list;
    }();
    return targets;
}

LaneTarget laneTargetInUse() {
    // The best of the supported ones, as the dispatch chooses.
    const int64_t bits = hwy::SupportedTargets() & HWY_TARGETS;
    const int64_t target = bits & -bits;
    return {target, hwy::TargetName(target)};
}

uint64_t laneScalarStepCount() { return lanes::scalarSteps.load(std::memory_order_relaxed); }

size_t laneWidth() {
    using namespace lanes;
    return HWY_DYNAMIC_DISPATCH(Width)();
}

bool selectLaneTarget(int64_t bits) {
    // A target the dispatch has no code for would leave it nothing to call.
    const std::vector<LaneTarget>& targets = laneTargets();
    if (bits != 0 && std::none_of(targets.begin(), targets.end(), [&](const LaneTarget& t) { return t.bits == bits; }))
        return false;
    selectedTarget.store(bits);
    hwy::SetSupportedTargetsForTest(bits);
    return true;
}

#endif  // HWY_ONCE
