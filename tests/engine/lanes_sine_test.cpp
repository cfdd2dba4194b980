// The sine and cosine in lanes against the scalar functions, on every target.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/exact_sine.h"
#include "engine/lanes/step_block.h"
#include "plot/world.h"
#include "tests/engine/sine_hard_arguments.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "tests/engine/lanes_sine_test.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"
#include "engine/lanes/exact_sine-inl.h"

// Defined once, though foreach_target.h reads this file for every target.
#ifndef LANES_SINE_TEST_TYPES
#define LANES_SINE_TEST_TYPES
// What the lanes give for each argument: the fast values with their proofs,
// and the completed ones.
struct LaneSines {
    std::vector<double> sin, sinOfPair, cosOfPair, completeSin, completeSinOfPair, completeCosOfPair;
    std::vector<uint8_t> sinProven, pairProven;
};
#endif

HWY_BEFORE_NAMESPACE();
namespace lanes {
namespace HWY_NAMESPACE {

void EvaluateLanes(const std::vector<double>& x, LaneSines& out) {
    const hn::ScalableTag<double> d;
    const size_t n = hn::Lanes(d);
    const size_t padded = (x.size() + n - 1) / n * n;
    std::vector<double> args(padded, 1.0);
    std::copy(x.begin(), x.end(), args.begin());
    for (auto* v : {&out.sin, &out.sinOfPair, &out.cosOfPair, &out.completeSin, &out.completeSinOfPair,
                    &out.completeCosOfPair})
        v->assign(padded, 0.0);
    out.sinProven.assign(padded, 0);
    out.pairProven.assign(padded, 0);
    const auto storeMask = [&](hn::Mask<decltype(d)> m, std::vector<uint8_t>& into, size_t at) {
        alignas(64) double flags[MAX_DOUBLE_LANES];
        hn::Store(hn::IfThenElseZero(m, hn::Set(d, 1.0)), d, flags);
        for (size_t i = 0; i < n; ++i) into[at + i] = flags[i] != 0.0;
    };
    for (size_t i = 0; i < padded; i += n) {
        const auto v = hn::LoadU(d, args.data() + i);
        hn::Vec<decltype(d)> s, ps, pc;
        storeMask(SinLanes(d, v, s), out.sinProven, i);
        storeMask(SinCosLanes(d, v, ps, pc), out.pairProven, i);
        hn::StoreU(s, d, out.sin.data() + i);
        hn::StoreU(ps, d, out.sinOfPair.data() + i);
        hn::StoreU(pc, d, out.cosOfPair.data() + i);
        hn::StoreU(ExactSin(d, v), d, out.completeSin.data() + i);
        ExactSinCos(d, v, ps, pc);
        hn::StoreU(ps, d, out.completeSinOfPair.data() + i);
        hn::StoreU(pc, d, out.completeCosOfPair.data() + i);
    }
}

}  // namespace HWY_NAMESPACE
}  // namespace lanes
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace lanes {
HWY_EXPORT(EvaluateLanes);
}  // namespace lanes

namespace {

std::string hex(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%a", v);
    return text;
}

bool same(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

// Checks every value: a proven lane and every completed one must be
// exactSin's and exactCos's bits. Within the table's range the lanes compute
// what the scalar fast path computes, so they prove exactly the arguments
// it proves, and leave the ones it sends to the slow path.
void expectLanesEqualScalar(const std::vector<double>& x) {
    LaneSines got;
    using namespace lanes;
    HWY_DYNAMIC_DISPATCH(EvaluateLanes)(x, got);
    size_t failures = 0;
    for (size_t i = 0; i < x.size() && failures < 10; ++i) {
        const auto check = [&](bool ok, const char* what, double value, double want) {
            if (!ok) {
                ++failures;
                ADD_FAILURE() << what << "(" << hex(x[i]) << "): lanes " << hex(value) << ", scalar " << hex(want);
            }
        };
        const uint64_t before = exactSineSlowPathCount();
        const double s = exactSin(x[i]);
        const bool sinSlow = exactSineSlowPathCount() != before;
        const double c = exactCos(x[i]);
        const bool cosSlow = exactSineSlowPathCount() - before > (sinSlow ? 1u : 0u);
        if (got.sinProven[i]) check(same(got.sin[i], s), "proven sin", got.sin[i], s);
        if (got.pairProven[i]) {
            check(same(got.sinOfPair[i], s), "proven sin of the pair", got.sinOfPair[i], s);
            check(same(got.cosOfPair[i], c), "proven cos of the pair", got.cosOfPair[i], c);
        }
        check(same(got.completeSin[i], s), "completed sin", got.completeSin[i], s);
        check(same(got.completeSinOfPair[i], s), "completed sin of the pair", got.completeSinOfPair[i], s);
        check(same(got.completeCosOfPair[i], c), "completed cos of the pair", got.completeCosOfPair[i], c);
        if (std::fabs(x[i]) <= TWO_PI + 0x1p-6) {
            check(got.sinProven[i] == !sinSlow, "proof of sin", got.sinProven[i], !sinSlow);
            check(got.pairProven[i] == !(sinSlow || cosSlow), "proof of sin and cos", got.pairProven[i],
                  !(sinSlow || cosSlow));
        } else {
            check(!got.sinProven[i] && !got.pairProven[i], "proof outside the table", 0.0, 0.0);
        }
    }
}

class LaneSine : public ::testing::Test {
protected:
    void TearDown() override { selectLaneTarget(0); }
};

// A million angles of the map's range, each proven where the scalar fast
// path proves it and then the scalar value. Across the range lie the regions
// around the zeros of sine and cosine, where the lanes take another formula.
TEST_F(LaneSine, MillionRandomAnglesEqualTheScalarFunctionsOnEveryTarget) {
    std::mt19937_64 random(20261213);
    std::uniform_real_distribution<double> angle(0.0, TWO_PI);
    std::vector<double> x(1'000'000);
    for (double& v : x) v = angle(random);
    for (const LaneTarget& target : laneTargets()) {
        SCOPED_TRACE(target.name);
        selectLaneTarget(target.bits);
        expectLanesEqualScalar(x);
    }
}

// The arguments hard to round, the edges of every region, tiny, negative
// and huge arguments, zeros and non-finite ones: completed lanes equal the
// scalar functions, and proven ones too.
TEST_F(LaneSine, HardAndSpecialArgumentsEqualTheScalarFunctionsOnEveryTarget) {
    std::vector<double> x;
    for (double a : hardSineArguments()) {
        x.push_back(a);
        x.push_back(-a);
    }
    const double inf = std::numeric_limits<double>::infinity();
    for (double v : {0.0, -0.0, inf, -inf, std::numeric_limits<double>::quiet_NaN(), 0x1.9a1fb54442d18p+2, 10.0})
        x.push_back(v);
    for (const LaneTarget& target : laneTargets()) {
        SCOPED_TRACE(target.name);
        selectLaneTarget(target.bits);
        expectLanesEqualScalar(x);
    }
}

}  // namespace
#endif  // HWY_ONCE
