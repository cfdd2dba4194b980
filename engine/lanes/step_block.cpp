// The map's step for a block of orbits in vector lanes, built once per
// Highway target (foreach_target.h compiles this file again for each).
#include "engine/lanes/step_block.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "engine/orbit.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/lanes/step_block.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"
#include "engine/lanes/exact_sine-inl.h"

HWY_BEFORE_NAMESPACE();
namespace lanes {
namespace HWY_NAMESPACE {

template <bool WithPath>
void StepBlock(double k, size_t count, int rounds, double* j, double* theta, double* pathJ, double* pathTheta) {
    for (int r = 0; r < rounds; ++r) {
        for (size_t i = 0; i < count; ++i) {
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
