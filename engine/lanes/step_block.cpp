// The map's step for a block of orbits in vector lanes, built once per
// Highway target (foreach_target.h compiles this file again for each).
#include "engine/lanes/step_block.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "engine/orbit.h"

// Defined once, though foreach_target.h reads this file for every target.
#ifndef DEZORIR_ENGINE_LANES_STEP_BLOCK_ONCE
#define DEZORIR_ENGINE_LANES_STEP_BLOCK_ONCE
namespace lanes {
std::atomic<uint64_t> scalarSteps{0};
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

// One step of every lane: J' = J + K sin theta, theta' = (theta + J') mod
// 2 pi. The remainder is |s| - q 2 pi with q = floor(|s| / 2 pi) estimated
// by a product; q 2 pi is formed exactly as p + e, |s| - p is exact by
// Sterbenz's lemma (p is within a factor of two of |s|, or zero), so the
// remainder is the exact one, as fmod's, whenever the estimate of q was
// right, which the remainder's range shows. The returned mask marks those
// lanes whose sine was proven too.
HWY_INLINE hn::Mask<D> StepLanes(D d, V k, V j, V theta, V& jOut, V& thetaOut) {
    V sin;
    const hn::Mask<D> sinProven = SinLanes(d, theta, sin);
    jOut = hn::Add(j, hn::Mul(k, sin));
    const V s = hn::Add(theta, jOut);
    const V a = hn::Abs(s);
    const V twoPi = hn::Set(d, TWO_PI);
    const V q = hn::Floor(hn::Mul(a, hn::Set(d, 1.0 / TWO_PI)));
    const V p = hn::Mul(q, twoPi);
    const V e = detail::ProductError(d, q, twoPi, p);
    const V r = hn::Sub(hn::Sub(a, p), e);
    const hn::Mask<D> exact = hn::And(hn::Ge(r, hn::Zero(d)), hn::Lt(r, twoPi));
    // fmod's remainder has the sign of s, a zero included.
    const V remainder = detail::WithSignOf(d, r, s);
    thetaOut = hn::IfThenElse(hn::Lt(remainder, hn::Zero(d)), hn::Add(remainder, twoPi), remainder);
    return hn::And(sinProven, exact);
}

// Steps the lanes of j and theta in place (their path first where wanted),
// with the scalar step for the lanes the vector one could not prove.
template <bool WithPath>
HWY_INLINE void StepVector(D d, V k, double kScalar, double* j, double* theta, double* pathJ, double* pathTheta) {
    const V jv = hn::LoadU(d, j);
    const V tv = hn::LoadU(d, theta);
    if constexpr (WithPath) {
        hn::StoreU(jv, d, pathJ);
        hn::StoreU(tv, d, pathTheta);
    }
    V jn, tn;
    const hn::Mask<D> ok = StepLanes(d, k, jv, tv, jn, tn);
    if (hn::AllTrue(d, ok)) [[likely]] {
        hn::StoreU(jn, d, j);
        hn::StoreU(tn, d, theta);
        return;
    }
    alignas(64) double oldJ[MAX_DOUBLE_LANES];
    alignas(64) double oldTheta[MAX_DOUBLE_LANES];
    uint8_t bits[(MAX_DOUBLE_LANES + 7) / 8] = {};
    hn::Store(jv, d, oldJ);
    hn::Store(tv, d, oldTheta);
    hn::StoreMaskBits(d, ok, bits);
    hn::StoreU(jn, d, j);
    hn::StoreU(tn, d, theta);
    const size_t n = hn::Lanes(d);
    scalarSteps.fetch_add(n - hn::CountTrue(d, ok), std::memory_order_relaxed);
    for (size_t i = 0; i < n; ++i) {
        if ((bits[i / 8] >> (i % 8)) & 1) continue;
        const OrbitPoint next = stepStandardMap({oldJ[i], oldTheta[i]}, kScalar);
        j[i] = next.j;
        theta[i] = next.theta;
    }
}

// Each round steps every vector of the block once, so that consecutive
// steps are independent and their latencies overlap; the tail of fewer
// orbits than a vector goes through a full vector's worth of scratch.
template <bool WithPath>
void StepBlock(double kScalar, size_t count, int rounds, double* j, double* theta, double* pathJ,
               double* pathTheta) {
    const D d;
    const V k = hn::Set(d, kScalar);
    const size_t n = hn::Lanes(d);
    const size_t whole = count - count % n;
    const size_t tail = count - whole;
    alignas(64) double tailJ[MAX_DOUBLE_LANES] = {};
    alignas(64) double tailTheta[MAX_DOUBLE_LANES] = {};
    alignas(64) double tailPathJ[MAX_DOUBLE_LANES];
    alignas(64) double tailPathTheta[MAX_DOUBLE_LANES];
    std::copy_n(j + whole, tail, tailJ);
    std::copy_n(theta + whole, tail, tailTheta);
    for (int r = 0; r < rounds; ++r) {
        const size_t row = static_cast<size_t>(r) * count;
        for (size_t i = 0; i < whole; i += n)
            StepVector<WithPath>(d, k, kScalar, j + i, theta + i, WithPath ? pathJ + row + i : nullptr,
                                 WithPath ? pathTheta + row + i : nullptr);
        if (tail != 0) {
            StepVector<WithPath>(d, k, kScalar, tailJ, tailTheta, tailPathJ, tailPathTheta);
            if constexpr (WithPath) {
                std::copy_n(tailPathJ, tail, pathJ + row + whole);
                std::copy_n(tailPathTheta, tail, pathTheta + row + whole);
            }
        }
    }
    std::copy_n(tailJ, tail, j + whole);
    std::copy_n(tailTheta, tail, theta + whole);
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

void stepOrbitBlock(double k, size_t count, int rounds, double* j, double* theta, double* pathJ, double* pathTheta) {
    HWY_DYNAMIC_DISPATCH(lanes::StepBlockWithPath)(k, count, rounds, j, theta, pathJ, pathTheta);
}

void stepOrbitBlockBare(double k, size_t count, int rounds, double* j, double* theta) {
    HWY_DYNAMIC_DISPATCH(lanes::StepBlockBare)(k, count, rounds, j, theta);
}

namespace {
// The target a test or benchmark selected, 0 for none.
std::atomic<int64_t> selectedTarget{0};
}  // namespace

std::vector<LaneTarget> laneTargets() {
    std::vector<LaneTarget> targets;
    // The processor's own list, not the one selected; the selection stays.
    hwy::SetSupportedTargetsForTest(0);
    for (int64_t bits = hwy::SupportedTargets() & HWY_TARGETS; bits != 0; bits &= bits - 1) {
        const int64_t target = bits & -bits;
        targets.push_back({target, hwy::TargetName(target)});
    }
    hwy::SetSupportedTargetsForTest(selectedTarget.load());
    return targets;
}

LaneTarget laneTargetInUse() {
    // The best of the supported ones, as the dispatch chooses.
    const int64_t bits = hwy::SupportedTargets() & HWY_TARGETS;
    const int64_t target = bits & -bits;
    return {target, hwy::TargetName(target)};
}

uint64_t laneScalarStepCount() { return lanes::scalarSteps.load(std::memory_order_relaxed); }

size_t laneWidth() { return HWY_DYNAMIC_DISPATCH(lanes::Width)(); }

void selectLaneTarget(int64_t bits) {
    selectedTarget.store(bits);
    hwy::SetSupportedTargetsForTest(bits);
}

double stepBlocksOnAllCores(double k, unsigned threads, size_t orbitsPerThread, int rounds) {
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<double> sums(threads, 0.0);
    std::vector<std::thread> workers;
    workers.reserve(threads);
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            // Starts spread over the chaotic sea at K near 1, different per thread.
            std::vector<double> j(orbitsPerThread), theta(orbitsPerThread);
            for (size_t i = 0; i < orbitsPerThread; ++i) {
                j[i] = 0.1 + 0.01 * static_cast<double>(t * orbitsPerThread + i);
                theta[i] = 0.1 + 0.003 * static_cast<double>(i);
            }
            stepOrbitBlockBare(k, orbitsPerThread, rounds, j.data(), theta.data());
            double sum = 0.0;
            for (double v : j) sum += v;
            sums[t] = sum;
        });
    }
    for (std::thread& w : workers) w.join();
    double total = 0.0;
    for (double s : sums) total += s;
    return total;
}
#endif  // HWY_ONCE
