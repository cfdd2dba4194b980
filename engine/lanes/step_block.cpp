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
void countScalarSteps(uint64_t steps) { scalarSteps.fetch_add(steps, std::memory_order_relaxed); }
}  // namespace lanes
#endif

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/lanes/step_block.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"
#include "engine/lanes/step_chunks-inl.h"

HWY_BEFORE_NAMESPACE();
namespace lanes {
namespace HWY_NAMESPACE {

// Steps the block, the path copied from each round's points.
template <bool WithPath>
void StepBlock(double k, size_t count, int rounds, double* j, double* theta, double* pathJ, double* pathTheta) {
    StepChunks(
        k, count, rounds, j, theta,
        [&](int r, size_t begin, size_t size, const double* chunkJ, const double* chunkTheta) {
            if constexpr (WithPath) {
                const size_t row = static_cast<size_t>(r) * count + begin;
                std::copy_n(chunkJ, size, pathJ + row);
                std::copy_n(chunkTheta, size, pathTheta + row);
            }
        },
        [&](int r, size_t i, double pointJ, double pointTheta) {
            if constexpr (WithPath) {
                pathJ[static_cast<size_t>(r) * count + i] = pointJ;
                pathTheta[static_cast<size_t>(r) * count + i] = pointTheta;
            }
        });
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
