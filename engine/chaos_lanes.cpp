#include "engine/chaos_lanes.h"

#include <algorithm>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/chaos_lanes.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"
#include "engine/lanes/exact_sine-inl.h"

HWY_BEFORE_NAMESPACE();
namespace chaos_lanes {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// Steps between two looks at the stop flag: some tens of microseconds.
constexpr uint64_t STEPS_PER_STOP_TEST = 4096;

// The starts of one vector on their way, lane for lane as ChaosTangent.
template <class D>
struct TangentLanes {
    hn::Vec<D> j, theta, dj, dtheta, largest;
    hn::Vec<hn::RebindToSigned<D>> exponent;
};

// reduceAngle of every lane, then 2 pi added to a negative remainder, as
// stepStandardMap does: the cheap cases in the lanes, the rest (|s| of two
// periods and more) with the scalar function.
template <class D>
HWY_INLINE hn::Vec<D> ReduceLanes(D d, hn::Vec<D> s) {
    const auto twoPi = hn::Set(d, TWO_PI);
    const auto fourPi = hn::Set(d, 2.0 * TWO_PI);
    const auto above = hn::Ge(s, twoPi);
    // Inside one period s itself; inside the second, s - 2 pi, exact by
    // Sterbenz's lemma; on the negative side negated, so that -2 pi gives -0.
    auto r = hn::IfThenElse(above, hn::Sub(s, twoPi), s);
    r = hn::IfThenElse(hn::Le(s, hn::Neg(twoPi)), hn::Neg(hn::Sub(hn::Neg(s), twoPi)), r);
    const auto cheap = hn::And(hn::Lt(s, fourPi), hn::Gt(s, hn::Neg(fourPi)));
    if (!hn::AllTrue(d, cheap)) r = lanes::HWY_NAMESPACE::CompleteLanes(d, cheap, s, r, reduceAngle);
    return hn::IfThenElse(hn::Lt(r, hn::Zero(d)), hn::Add(r, twoPi), r);
}

// One step of every lane, in the operations and order of chaosTangentStep.
template <bool Fli, class D>
HWY_INLINE void StepLanes(D d, TangentLanes<D>& t, hn::Vec<D> k) {
    using DI = hn::RebindToSigned<D>;
    const DI di;
    hn::Vec<D> sin, cos;
    lanes::HWY_NAMESPACE::ExactSinCos(d, t.theta, sin, cos);
    const auto slope = hn::Mul(k, cos);
    t.dj = hn::Add(t.dj, hn::Mul(slope, t.dtheta));
    t.dtheta = hn::Add(t.dtheta, t.dj);
    t.j = hn::Add(t.j, hn::Mul(k, sin));
    t.theta = ReduceLanes(d, hn::Add(t.theta, t.j));
    // The renormalisation by a power of two, in the lanes that left the band.
    const auto m = hn::Max(hn::Abs(t.dj), hn::Abs(t.dtheta));
    const auto out = hn::Or(hn::Ge(m, hn::Set(d, CHAOS_RENORM_HIGH)), hn::Lt(m, hn::Set(d, CHAOS_RENORM_LOW)));
    if (!hn::AllFalse(d, out)) {
        const auto biased = hn::And(hn::ShiftRight<52>(hn::BitCast(di, m)), hn::Set(di, 0x7FF));
        const auto e = hn::IfThenElseZero(hn::RebindMask(di, out), hn::Sub(biased, hn::Set(di, 1023)));
        const auto scale = hn::BitCast(d, hn::ShiftLeft<52>(hn::Sub(hn::Set(di, 1023), e)));
        t.dj = hn::Mul(t.dj, scale);
        t.dtheta = hn::Mul(t.dtheta, scale);
        t.largest = hn::Mul(hn::Mul(t.largest, scale), scale);
        t.exponent = hn::Add(t.exponent, e);
    }
    if constexpr (Fli) {
        const auto square = hn::Add(hn::Mul(t.dj, t.dj), hn::Mul(t.dtheta, t.dtheta));
        t.largest = hn::IfThenElse(hn::Gt(square, t.largest), square, t.largest);
    }
}

// Vectors stepped in turn: their steps are independent, so the processor
// overlaps one's sine with another's, where a single vector would wait on
// each result. Two do it; more gain nothing measurable.
constexpr size_t IN_TURN = 2;

template <bool Fli>
bool GrowthBlocks(const OrbitPoint* starts, size_t count, double k, uint64_t iterates, const std::atomic<bool>& stop,
                  ChaosGrowth* out) {
    using D = hn::ScalableTag<double>;
    const D d;
    const hn::RebindToSigned<D> di;
    const size_t n = hn::Lanes(d);
    constexpr size_t MAX = lanes::HWY_NAMESPACE::MAX_DOUBLE_LANES;
    alignas(64) double j[MAX], theta[MAX], dj[MAX], dtheta[MAX], largest[MAX];
    alignas(64) int64_t exponent[MAX];
    const auto kv = hn::Set(d, k);
    for (size_t first = 0; first < count; first += IN_TURN * n) {
        // A last block that is not full repeats its last start in the lanes
        // left over, whose results are dropped.
        TangentLanes<D> t[IN_TURN];
        for (size_t v = 0; v < IN_TURN; ++v) {
            for (size_t i = 0; i < n; ++i) {
                const OrbitPoint& p = starts[std::min(first + v * n + i, count - 1)];
                j[i] = p.j;
                theta[i] = p.theta;
            }
            t[v] = TangentLanes<D>{hn::Load(d, j),  hn::Load(d, theta), hn::Set(d, 1.0),
                                   hn::Zero(d),     hn::Set(d, 1.0),    hn::Zero(di)};
        }
        for (uint64_t done = 0; done < iterates;) {
            if (stop.load(std::memory_order_relaxed)) return false;
            const uint64_t steps = std::min(iterates - done, STEPS_PER_STOP_TEST);
            for (uint64_t s = 0; s < steps; ++s)
                for (size_t v = 0; v < IN_TURN; ++v) StepLanes<Fli>(d, t[v], kv);
            done += steps;
        }
        for (size_t v = 0; v < IN_TURN; ++v) {
            hn::Store(t[v].dj, d, dj);
            hn::Store(t[v].dtheta, d, dtheta);
            hn::Store(t[v].largest, d, largest);
            hn::Store(t[v].exponent, di, exponent);
            for (size_t i = 0; i < n && first + v * n + i < count; ++i) {
                ChaosTangent lane;
                lane.dj = dj[i];
                lane.dtheta = dtheta[i];
                lane.largest = largest[i];
                lane.exponent = exponent[i];
                out[first + v * n + i] = chaosTangentGrowth(lane, Fli ? ChaosIndicator::Fli : ChaosIndicator::Ftle);
            }
        }
    }
    return true;
}

bool GrowthLanes(const OrbitPoint* starts, size_t count, double k, uint64_t iterates, ChaosIndicator indicator,
                 const std::atomic<bool>& stop, ChaosGrowth* out) {
    if (indicator == ChaosIndicator::Fli) return GrowthBlocks<true>(starts, count, k, iterates, stop, out);
    return GrowthBlocks<false>(starts, count, k, iterates, stop, out);
}

const char* TargetName() { return hwy::TargetName(HWY_TARGET); }

}  // namespace HWY_NAMESPACE
}  // namespace chaos_lanes
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

namespace chaos_lanes {
HWY_EXPORT(GrowthLanes);
HWY_EXPORT(TargetName);
}  // namespace chaos_lanes

namespace {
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
    if (count == 0) return !stop.load();
    return HWY_DYNAMIC_DISPATCH(chaos_lanes::GrowthLanes)(starts, count, k, iterates, indicator, stop, out);
}

const char* chaosLanesTarget() { return HWY_DYNAMIC_DISPATCH(chaos_lanes::TargetName)(); }

#endif  // HWY_ONCE
