// An orbit's numbers against what is known of the standard map: closed forms
// at K = 0 and at the fixed points, the period-2 island chain, and
// Chirikov's estimate ln(K / 2) of the exponent in the chaotic sea.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/orbit_numbers.h"

namespace {

OrbitNumbers numbersOf(double j, double theta, double k, uint64_t iterates) {
    OrbitNumbers n;
    EXPECT_TRUE(computeOrbitNumbers({j, theta}, k, iterates, MapSine::Exact, &n));
    return n;
}

// The settled digits shown hold the true value: it lies within one unit of
// their last decimal.
void expectSettledDigitsHold(const OrbitNumbers& n, double truth, int atLeast) {
    SCOPED_TRACE(rotationText(n));
    ASSERT_GE(n.rotationDecimals, atLeast);
    const double shown = std::stod(rotationText(n));
    EXPECT_LE(std::fabs(shown - truth), std::pow(10.0, -n.rotationDecimals));
}

TEST(OrbitNumbers, AtKZeroTheRotationNumberIsJOverTwoPi) {
    // J never changes, so every digit settles; the theta of the start does not matter.
    for (double w : {0.0, 0.1, 0.318309886, 0.61803398874989485, 1.75, 12.25}) {
        SCOPED_TRACE(w);
        const OrbitNumbers n = numbersOf(TWO_PI * w, 1.0, 0.0, 10'000);
        EXPECT_NEAR(n.rotation, w, 1e-15 * std::max(1.0, w));
        expectSettledDigitsHold(n, w, 13);
        EXPECT_EQ(n.jMin, TWO_PI * w);
        EXPECT_EQ(n.jMax, TWO_PI * w);
        EXPECT_FALSE(n.chaotic);
    }
}

TEST(OrbitNumbers, InsideThePeriodTwoChainTheRotationNumberTendsToOneHalf) {
    // (pi, 0) and (pi, pi) form a period-2 orbit; the trace of its Jacobian
    // over the cycle is 2 - K^2, elliptic for K < 2, so starts near it stay
    // in the island chain around J = pi, and their mean J is pi.
    for (double theta : {0.0, 0.2, 0.4}) {
        SCOPED_TRACE(theta);
        const OrbitNumbers shortRun = numbersOf(M_PI, theta, 0.9, 1'000);
        const OrbitNumbers longRun = numbersOf(M_PI, theta, 0.9, 1'000'000);
        EXPECT_LT(std::fabs(longRun.rotation - 0.5), std::fabs(shortRun.rotation - 0.5) + 1e-15);
        EXPECT_NEAR(longRun.rotation, 0.5, 1e-5);
        expectSettledDigitsHold(shortRun, 0.5, 1);
        expectSettledDigitsHold(longRun, 0.5, 4);
        EXPECT_FALSE(longRun.chaotic);
        EXPECT_GT(longRun.jMin, 1.0);
        EXPECT_LT(longRun.jMax, 2.0 * M_PI - 1.0);
    }
}

TEST(OrbitNumbers, TheHyperbolicFixedPointGivesTheLogOfTheLargerEigenvalue) {
    // At (0, 0) the Jacobian is [[1, K], [1, 1 + K]]: trace 2 + K, determinant 1.
    for (double k : {0.1, 0.5, 0.9716, 2.0, 7.5}) {
        SCOPED_TRACE(k);
        const double larger = 1.0 + k / 2.0 + std::sqrt(k + k * k / 4.0);
        const OrbitNumbers n = numbersOf(0.0, 0.0, k, 100'000);
        EXPECT_NEAR(n.lyapunov, std::log(larger), 1e-4 * std::log(larger));
        EXPECT_EQ(n.end.j, 0.0);
        EXPECT_EQ(n.end.theta, 0.0);
    }
}

TEST(OrbitNumbers, TheEllipticFixedPointsExponentTendsToZero) {
    for (double k : {0.5, 1.5, 3.0}) {
        SCOPED_TRACE(k);
        const OrbitNumbers shortRun = numbersOf(0.0, M_PI, k, 1'000);
        const OrbitNumbers longRun = numbersOf(0.0, M_PI, k, 1'000'000);
        EXPECT_LT(longRun.lyapunov, 1e-4);
        EXPECT_LT(longRun.lyapunov, shortRun.lyapunov);
        EXPECT_FALSE(longRun.chaotic);
    }
}

TEST(OrbitNumbers, TheChaoticSeaAtKTenHasChirikovsExponent) {
    // ln(K / 2) holds for large K, where the sea covers nearly everything.
    const double k = 10.0;
    double sum = 0.0;
    int starts = 0;
    for (double j = 0.5; j < 6.0; j += 1.1) {
        const OrbitNumbers n = numbersOf(j, 1.0 + j / 3.0, k, 200'000);
        EXPECT_TRUE(n.chaotic) << j;
        sum += n.lyapunov;
        ++starts;
    }
    EXPECT_NEAR(sum / starts, std::log(k / 2.0), 0.03 * std::log(k / 2.0));
}

TEST(OrbitNumbers, AChaoticOrbitSettlesFewDigits) {
    // At K = 10 J diffuses without bound: its mean keeps moving, and the
    // digits claimed must stay few.
    const OrbitNumbers n = numbersOf(1.0, 2.0, 10.0, 100'000);
    EXPECT_LT(n.rotationDecimals, 2);
    EXPECT_GT(n.jMax - n.jMin, 10.0 * TWO_PI);
}

TEST(OrbitNumbers, TheEndPointIsTheOrbitStepped) {
    OrbitPoint p{1.0, 2.0};
    for (int i = 0; i < 777; ++i) p = stepStandardMap(p, 1.3);
    const OrbitNumbers n = numbersOf(1.0, 2.0, 1.3, 777);
    EXPECT_EQ(n.end.j, p.j);
    EXPECT_EQ(n.end.theta, p.theta);
    EXPECT_EQ(n.iterates, 777u);
}

TEST(OrbitNumbers, ProgressCanStopTheRun) {
    OrbitNumbers n;
    n.iterates = 42;
    const auto stop = [](void*, uint64_t) { return false; };
    EXPECT_FALSE(computeOrbitNumbers({1.0, 1.0}, 1.0, 10'000'000, MapSine::Exact, &n, stop, nullptr));
    EXPECT_EQ(n.iterates, 42u);
}

}  // namespace
