#include "engine/chaos_lanes.h"

#include <algorithm>

namespace {

// Steps between two looks at the stop flag: some tens of microseconds.
constexpr uint64_t STEPS_PER_STOP_TEST = 4096;

}  // namespace

bool chaosGrowthScalar(const OrbitPoint* starts, size_t count, double k, uint64_t iterates, ChaosIndicator indicator,
                       const std::atomic<bool>& stop, ChaosGrowth* out) {
    for (size_t i = 0; i < count; ++i) {
        ChaosTangent t = chaosTangentStart(starts[i]);
        for (uint64_t done = 0; done < iterates;) {
            if (stop.load(std::memory_order_relaxed)) return false;
            const uint64_t n = std::min(iterates - done, STEPS_PER_STOP_TEST);
            chaosTangentSteps(t, k, n, indicator);
            done += n;
        }
        out[i] = chaosTangentGrowth(t, indicator);
    }
    return true;
}

bool chaosGrowthLanes(const OrbitPoint* starts, size_t count, double k, uint64_t iterates, ChaosIndicator indicator,
                      const std::atomic<bool>& stop, ChaosGrowth* out) {
    return chaosGrowthScalar(starts, count, k, iterates, indicator, stop, out);
}

const char* chaosLanesTarget() { return "scalar"; }
