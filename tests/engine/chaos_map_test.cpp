#include "engine/chaos_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <random>

#include "engine/chaos_lanes.h"
#include "engine/exact_sine.h"
#include "engine/lanes/step_block.h"
#include "engine/orbit.h"

namespace {

double ftle(OrbitPoint start, double k, uint64_t n) {
    return chaosValue(chaosGrowth(start, k, n, ChaosIndicator::Ftle), n, ChaosIndicator::Ftle);
}

// At the hyperbolic fixed point (0, 0) the Jacobian is [[1, K], [1, 1 + K]]
// throughout; its larger eigenvalue is (2 + K + sqrt(K^2 + 4K)) / 2.
TEST(ChaosMap, ExponentAtTheHyperbolicPointIsTheLogOfTheLargerEigenvalue) {
    for (double k : {0.3, 0.971635, 1.5, 4.0, 9.0}) {
        SCOPED_TRACE(k);
        const double lambda = std::log((2.0 + k + std::sqrt(k * k + 4.0 * k)) / 2.0);
        const uint64_t n = 20'000;
        EXPECT_NEAR(ftle({0.0, 0.0}, k, n), lambda, 2e-4 * lambda);
        // The FLI grows by the same exponent per step.
        const double fli = chaosValue(chaosGrowth({0.0, 0.0}, k, n, ChaosIndicator::Fli), n, ChaosIndicator::Fli);
        EXPECT_NEAR(fli / n, lambda, 2e-4 * lambda);
    }
}

// Near the elliptic fixed point (0, pi) the tangent vector only turns, so the
// exponent falls to 0 as 1/N.
TEST(ChaosMap, ExponentAtTheEllipticPointTendsToZero) {
    for (double k : {0.5, 2.0, 3.5}) {
        SCOPED_TRACE(k);
        const double at1000 = ftle({0.0, std::numbers::pi}, k, 1'000);
        const double at100000 = ftle({0.0, std::numbers::pi}, k, 100'000);
        EXPECT_LT(std::fabs(at100000), 1e-4);
        EXPECT_LT(std::fabs(at100000), std::fabs(at1000) / 10.0 + 1e-6);
    }
}

// Chirikov's estimate for the chaotic sea at large K: ln(K / 2).
TEST(ChaosMap, MeanExponentOverTheChaoticSeaAtKTenIsLogOfHalfK) {
    ChaosMapJob job{10.0, ViewRanges{0.0, 0.0, 2.0 * std::numbers::pi, 2.0 * std::numbers::pi},
                    ChaosMapParams{48, 48, 1'000, ChaosIndicator::Ftle, 0.0}};
    ChaosMapProgress progress;
    std::vector<double> values;
    ASSERT_TRUE(computeChaosMap(job, 2, progress, &values));
    double sum = 0.0;
    int sea = 0;
    for (double v : values)
        if (v > 0.5) {
            sum += v;
            ++sea;
        }
    EXPECT_GT(sea, 48 * 48 * 9 / 10);
    EXPECT_NEAR(sum / sea, std::log(5.0), 0.03 * std::log(5.0));
}

// An independent count: the tangent vector stepped in long double without any
// renormalisation, its norm's logarithm taken once. The map's growth, kept
// as a power of two and a square, must give the same exponent.
TEST(ChaosMap, RenormalisedGrowthAgreesWithTheUnscaledNorm) {
    const double k = 1.5;
    for (OrbitPoint start : {OrbitPoint{0.01, 0.02}, OrbitPoint{3.0, 0.5}, OrbitPoint{1.0, 3.0}}) {
        long double dj = 1.0L, dtheta = 0.0L, largest = 1.0L;
        OrbitPoint p = start;
        const uint64_t n = 600;
        for (uint64_t i = 0; i < n; ++i) {
            const long double slope = static_cast<long double>(k * exactCos(p.theta));
            dj = dj + slope * dtheta;
            dtheta = dtheta + dj;
            largest = std::max(largest, dj * dj + dtheta * dtheta);
            p = stepStandardMap(p, k);
        }
        const double expected = static_cast<double>(0.5L * std::log(dj * dj + dtheta * dtheta) / n);
        EXPECT_NEAR(ftle(start, k, n), expected, 1e-9 * std::fabs(expected) + 1e-12);
        const double fli = chaosValue(chaosGrowth(start, k, n, ChaosIndicator::Fli), n, ChaosIndicator::Fli);
        EXPECT_NEAR(fli, static_cast<double>(0.5L * std::log(largest)), 1e-9 * fli);
    }
}

// The value's fast path in double-double arithmetic gives the correctly
// rounded double that MPFR gives, on growths of every size, on the squares
// where the canonical form changes, and where the two terms nearly cancel.
TEST(ChaosMap, ValueIsTheCorrectlyRoundedOneThatMpfrGives) {
    std::mt19937_64 random(20261213);
    std::uniform_real_distribution<double> powers(-64.0, 66.0);
    std::uniform_int_distribution<int64_t> exponents(-200, 20'000'000);
    const uint64_t counts[] = {1, 7, 1000, 10'000'000};
    std::vector<ChaosGrowth> growths = {{0, 1.0}, {0, 2.0}, {0, 0.5}, {1, 0.25}, {-1, 4.0},
                                        {0, 1.4142135623730951}, {0, 1.4142135623730950}, {3, 0.015625 * 1.0000001},
                                        {1, std::nextafter(0.25, 1.0)}, {1, std::nextafter(0.25, 0.0)},
                                        {0, std::nextafter(1.0, 2.0)}, {0, std::nextafter(1.0, 0.0)}};
    for (int i = 0; i < 200'000; ++i) {
        const int64_t e = i % 4 == 0 ? (i / 4) % 40 - 20 : exponents(random);
        growths.push_back({e, std::exp2(powers(random))});
    }
    int differ = 0;
    for (size_t i = 0; i < growths.size(); ++i) {
        const ChaosIndicator indicator = i % 2 ? ChaosIndicator::Fli : ChaosIndicator::Ftle;
        const uint64_t n = counts[i % 4];
        const double fast = chaosValue(growths[i], n, indicator), exact = chaosValueByMpfr(growths[i], n, indicator);
        if (std::memcmp(&fast, &exact, sizeof fast) != 0 && differ++ < 5)
            ADD_FAILURE() << growths[i].exponent << ", " << growths[i].square << ": " << fast << " vs " << exact;
    }
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(chaosValue({0, 1.0}, 10, ChaosIndicator::Ftle), 0.0);
    EXPECT_TRUE(std::isnan(chaosValue({0, 0.0}, 10, ChaosIndicator::Ftle)));
}

bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// The map is the same, bit for bit, for any number of workers, with the
// scalar step and with the lanes of every vector target.
TEST(ChaosMap, SameValuesForEveryWorkerCountKernelAndTarget) {
    // A view with islands and the sea, and one at K = 10 where J drifts far
    // and the angle's reduction leaves the lanes' cheap cases; odd widths
    // leave a tail of lanes.
    const ChaosMapJob jobs[] = {
        {1.5, ViewRanges{0.5, 0.2, 6.0, 6.1}, ChaosMapParams{37, 21, 700, ChaosIndicator::Ftle, 0.0}},
        {1.5, ViewRanges{0.5, 0.2, 6.0, 6.1}, ChaosMapParams{37, 21, 700, ChaosIndicator::Fli, 0.0}},
        {10.0, ViewRanges{0.0, 0.0, 6.2, 6.2}, ChaosMapParams{13, 5, 3000, ChaosIndicator::Fli, 0.0}},
    };
    for (const ChaosMapJob& job : jobs) {
        SCOPED_TRACE(chaosIndicatorName(job.params.indicator));
        ChaosMapProgress progress;
        std::vector<double> reference;
        ASSERT_TRUE(computeChaosMap(job, 1, progress, &reference, {}, ChaosKernel::Scalar));
        for (int workers : {1, 2, 4}) {
            SCOPED_TRACE(workers);
            std::vector<double> values;
            ASSERT_TRUE(computeChaosMap(job, workers, progress, &values, {}, ChaosKernel::Scalar));
            EXPECT_TRUE(sameBits(values, reference));
            for (const LaneTarget& target : laneTargets()) {
                SCOPED_TRACE(target.name);
                selectLaneTarget(target.bits);
                EXPECT_STREQ(chaosLanesTarget(), target.name);
                ASSERT_TRUE(computeChaosMap(job, workers, progress, &values, {}, ChaosKernel::Lanes));
                EXPECT_TRUE(sameBits(values, reference));
            }
            selectLaneTarget(0);
        }
    }
}

TEST(ChaosMap, StopEndsTheMapWithTheCellsNotDoneLeftUnknown) {
    const ChaosMapJob job{1.5, ViewRanges{0.0, 0.0, 6.0, 6.0}, ChaosMapParams{8, 8, CHAOS_MAX_ITERATES}};
    ChaosMapProgress progress;
    progress.stop.store(true);
    std::vector<double> values;
    EXPECT_FALSE(computeChaosMap(job, 2, progress, &values));
    ASSERT_EQ(values.size(), 64u);
    EXPECT_TRUE(std::isnan(values[0]));
}

TEST(ChaosMap, ColourIndexSpreadsZeroToTopOverTheScale) {
    struct Case {
        double value, top;
        int index;
    };
    for (const Case& c : {Case{std::nan(""), 1.0, 0}, Case{-0.2, 1.0, 0}, Case{0.0, 1.0, 0}, Case{0.5, 1.0, 128},
                          Case{std::nextafter(1.0, 0.0), 1.0, 255}, Case{1.0, 1.0, 255}, Case{7.0, 1.0, 255},
                          Case{0.3, 0.0, 0}, Case{1.0 / 256, 1.0, 1}}) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(chaosColorIndex(c.value, c.top), c.index);
    }
    // Dark for the regular end, bright for the chaotic one.
    const auto lightness = [](uint32_t rgb) { return ((rgb >> 16) & 255) + ((rgb >> 8) & 255) + (rgb & 255); };
    for (int i = 1; i < CHAOS_SCALE_COLOURS; ++i) EXPECT_GE(lightness(chaosScaleRgb(i)) + 6, lightness(chaosScaleRgb(i - 1)));
    EXPECT_LT(lightness(chaosScaleRgb(0)), 100u);
    EXPECT_GT(lightness(chaosScaleRgb(255)), 650u);
}

}  // namespace
