// The periodic-orbit finder against closed forms, against the map itself and
// against Greene's published residues at the golden curve's breakup.
#include "engine/periodic_orbits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/exact_sine.h"
#include "engine/orbit.h"

namespace {

constexpr double PI = TWO_PI / 2.0;

// The distance between two angles on the circle.
double angleGap(double a, double b) {
    return std::fabs(std::remainder(a - b, TWO_PI));
}

bool holdsPoint(const PeriodicOrbit& orbit, OrbitPoint expected, double tolerance) {
    for (const OrbitPoint& point : orbit.points)
        if (std::fabs(point.j - expected.j) <= tolerance && angleGap(point.theta, expected.theta) <= tolerance)
            return true;
    return false;
}

// The root of 4x = K cos x in [0, pi/2] by bisection: the period-2 orbit off
// the symmetry lines theta = 0 and pi has its points at theta = +-(pi/2 - x).
double periodTwoOffset(double k) {
    double lo = 0.0, hi = PI / 2.0;
    for (int i = 0; i < 200; ++i) {
        const double mid = (lo + hi) / 2.0;
        (4.0 * mid - k * std::cos(mid) < 0.0 ? lo : hi) = mid;
    }
    return lo;
}

TEST(PeriodicOrbits, FixedPointsSitOnTheSymmetryLinesWithResiduesMinusAndPlusKOverFour) {
    // At (J, theta) = (2 pi p, theta*) with sin theta* = 0 the one-step Jacobian
    // is [[1, K cos], [1, 1 + K cos]], of trace 2 + K cos theta*: the residue is
    // -K/4 at theta = 0 and K/4 at theta = pi.
    for (const double k : {0.3, 0.9716354, 3.5, 5.0, -1.2})
        for (const int64_t p : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "K " << k << " p " << p);
            const PeriodicOrbitSearch search = findPeriodicOrbits(k, p, 1);
            ASSERT_TRUE(search.found) << search.reason;
            const double upper = std::fabs(k) / 4.0;
            const PeriodicOrbit& atPi = search.orbits[k > 0 ? 0 : 1];
            const PeriodicOrbit& atZero = search.orbits[k > 0 ? 1 : 0];
            ASSERT_EQ(atPi.points.size(), 1u);
            EXPECT_EQ(atPi.points[0].j, TWO_PI * static_cast<double>(p));
            EXPECT_EQ(atPi.points[0].theta, PI);
            EXPECT_EQ(atZero.points[0].theta, 0.0);
            EXPECT_NEAR(search.orbits[0].residue, upper, 1e-15);
            EXPECT_NEAR(search.orbits[1].residue, -upper, 1e-15);
            EXPECT_EQ(search.orbits[0].stable, upper < 1.0);
            EXPECT_FALSE(search.orbits[1].stable);
            EXPECT_DOUBLE_EQ(atPi.meanJOverTwoPi, static_cast<double>(p));
        }
}

TEST(PeriodicOrbits, PeriodTwoOrbitsMatchTheirClosedForm) {
    // Type 1/2: theta_1 = theta_0 + pi gives the orbit (pi, 0), (pi, pi) with
    // residue K^2/4; theta_1 = -theta_0 gives theta_0 = -pi/2 + x with
    // 4x = K cos x, J = pi +- 2x, and residue -K s - K^2 s^2 / 4 with s = sin x
    // (the trace of the product of the two one-step Jacobians is
    // 2 + 2a + 2b + ab with a, b = K cos theta).
    for (const double k : {0.4, 1.5, 3.0, 4.5}) {
        SCOPED_TRACE(testing::Message() << "K " << k);
        const PeriodicOrbitSearch search = findPeriodicOrbits(k, 1, 2);
        ASSERT_TRUE(search.found) << search.reason;
        const double x = periodTwoOffset(k);
        const double s = std::sin(x);
        const PeriodicOrbit& onLines = search.orbits[0];
        const PeriodicOrbit& offLines = search.orbits[1];
        EXPECT_TRUE(holdsPoint(onLines, {PI, 0.0}, 1e-15));
        EXPECT_TRUE(holdsPoint(onLines, {PI, PI}, 1e-15));
        EXPECT_NEAR(onLines.residue, k * k / 4.0, 1e-14 * k * k);
        EXPECT_TRUE(holdsPoint(offLines, {PI + 2.0 * x, 1.5 * PI + x}, 1e-14));
        EXPECT_TRUE(holdsPoint(offLines, {PI - 2.0 * x, 0.5 * PI - x}, 1e-14));
        EXPECT_NEAR(offLines.residue, -k * s - k * k * s * s / 4.0, 1e-13);
        EXPECT_EQ(onLines.stable, k < 2.0);
        EXPECT_DOUBLE_EQ(offLines.meanJOverTwoPi, 0.5);
    }
}

TEST(PeriodicOrbits, EveryPointMapsToTheNextAndTheOrbitCloses) {
    struct Case {
        double k;
        int64_t p, q;
    };
    for (const Case c : {Case{0.5, 3, 7}, Case{2.5, 1, 3}, Case{6.0, 2, 5}, Case{1.05, 89, 144},
                         Case{0.9716354, 233, 377}, Case{0.9716354, 4181, 6765}, Case{-0.8, 5, 9}}) {
        SCOPED_TRACE(testing::Message() << "K " << c.k << " " << c.p << "/" << c.q);
        const PeriodicOrbitSearch search = findPeriodicOrbits(c.k, c.p, c.q);
        ASSERT_TRUE(search.found) << search.reason;
        for (const PeriodicOrbit& orbit : search.orbits) {
            ASSERT_EQ(orbit.points.size(), static_cast<size_t>(c.q));
            double worstJ = 0.0, worstTheta = 0.0;
            for (size_t n = 0; n < orbit.points.size(); ++n) {
                const OrbitPoint next = stepStandardMap(orbit.points[n], c.k);
                const OrbitPoint expected = orbit.points[(n + 1) % orbit.points.size()];
                worstJ = std::max(worstJ, std::fabs(next.j - expected.j));
                worstTheta = std::max(worstTheta, angleGap(next.theta, expected.theta));
                EXPECT_GE(orbit.points[n].theta, 0.0);
                EXPECT_LT(orbit.points[n].theta, TWO_PI);
            }
            // A few ulps of numbers of the size of 2 pi.
            EXPECT_LE(worstJ, 8e-15);
            EXPECT_LE(worstTheta, 8e-15);
            EXPECT_NEAR(orbit.meanJOverTwoPi, static_cast<double>(c.p) / static_cast<double>(c.q), 1e-14);
        }
        // The two orbits are different ones.
        EXPECT_FALSE(holdsPoint(search.orbits[1], search.orbits[0].points[0], 1e-6));
        // A short orbit also closes when simply iterated over its whole period,
        // up to its rounding grown by the orbit's instability (about 4 |R|).
        if (c.q <= 9) {
            const PeriodicOrbit& orbit = search.orbits[0];
            const double tolerance = 1e-14 * (2.0 + 4.0 * std::fabs(orbit.residue));
            OrbitPoint point = orbit.points[0];
            for (int64_t n = 0; n < c.q; ++n) point = stepStandardMap(point, c.k);
            EXPECT_NEAR(point.j, orbit.points[0].j, tolerance);
            EXPECT_LE(angleGap(point.theta, orbit.points[0].theta), tolerance);
        }
    }
}

TEST(PeriodicOrbits, GreeneResiduesOfTheGoldenApproximants) {
    // F(n)/F(n+1) from 8/13 to 4181/6765. Greene (1979) and MacKay: the
    // residues shrink to zero while the golden curve exists, grow without
    // bound once it has broken, and at the breakup, K = 0.9716354, tend to
    // about 0.25 (the orbit of larger residue) and -0.255 (the other).
    std::vector<std::pair<int64_t, int64_t>> approximants;
    for (int64_t a = 8, b = 13; b <= PERIODIC_MAX_Q; b += a, a = b - a) approximants.emplace_back(a, b);
    ASSERT_EQ(approximants.back(), (std::pair<int64_t, int64_t>{4181, 6765}));
    double previousBelow = INFINITY, previousAbove = 0.0;
    for (const auto& [p, q] : approximants) {
        SCOPED_TRACE(testing::Message() << p << "/" << q);
        const PeriodicOrbitSearch below = findPeriodicOrbits(0.9, p, q);
        const PeriodicOrbitSearch critical = findPeriodicOrbits(0.9716354, p, q);
        const PeriodicOrbitSearch above = findPeriodicOrbits(1.05, p, q);
        ASSERT_TRUE(below.found && critical.found && above.found);
        // Below the breakup the residues fall ever faster, down to the rounding
        // of the q-fold product (about 1e-10 at these periods).
        const double sizeBelow = std::max(std::fabs(below.orbits[0].residue), std::fabs(below.orbits[1].residue));
        if (q <= 233)
            EXPECT_LT(sizeBelow, previousBelow * 0.6);
        else
            EXPECT_LT(sizeBelow, 1e-7);
        previousBelow = sizeBelow;
        EXPECT_GE(critical.orbits[0].residue, 0.2);
        EXPECT_LE(critical.orbits[0].residue, 0.3);
        EXPECT_GE(critical.orbits[1].residue, -0.3);
        EXPECT_LE(critical.orbits[1].residue, -0.2);
        EXPECT_TRUE(critical.orbits[0].stable);
        const double sizeAbove = std::fabs(above.orbits[1].residue);
        EXPECT_GT(sizeAbove, previousAbove * 1.5);
        previousAbove = sizeAbove;
        if (q >= 377) EXPECT_GT(above.orbits[0].residue, 1e10);
    }
}

TEST(PeriodicOrbits, HyperbolicEigenvectorsAreThoseOfTheClosedFormJacobian) {
    // The fixed point (0, 0) and the period-2 orbit off the symmetry lines: the
    // q-step Jacobian is built here from the closed-form points, and each
    // direction must be its eigenvector, the unstable one for the eigenvalue
    // beyond one.
    struct Case {
        double k;
        int64_t q;
    };
    for (const Case c : {Case{0.6, 1}, Case{2.0, 1}, Case{1.5, 2}, Case{3.0, 2}}) {
        SCOPED_TRACE(testing::Message() << "K " << c.k << " q " << c.q);
        const PeriodicOrbitSearch search = findPeriodicOrbits(c.k, c.q == 1 ? 0 : 1, c.q);
        ASSERT_TRUE(search.found);
        const PeriodicOrbit& orbit = search.orbits[1];
        ASSERT_TRUE(orbit.hyperbolic);
        const OrbitPoint start = orbit.points[0];
        std::vector<double> thetas{start.theta};
        if (c.q == 2) {
            const double x = periodTwoOffset(c.k);
            ASSERT_NEAR(start.theta, 1.5 * PI + x, 1e-14);
            thetas = {1.5 * PI + x, 0.5 * PI - x};
        }
        double a = 1, b = 0, cc = 0, d = 1;
        for (const double theta : thetas) {
            const double kc = c.k * std::cos(theta);
            const double na = a + kc * cc, nb = b + kc * d, nc = a + (1 + kc) * cc, nd = b + (1 + kc) * d;
            a = na, b = nb, cc = nc, d = nd;
        }
        const double trace = a + d;
        const double big = (trace + std::copysign(std::sqrt(trace * trace - 4.0), trace)) / 2.0;
        for (const auto& [v, lambda] : {std::pair{orbit.unstableDirection, big}, std::pair{orbit.stableDirection, 1.0 / big}}) {
            EXPECT_NEAR(std::hypot(v.j, v.theta), 1.0, 1e-15);
            EXPECT_NEAR(a * v.j + b * v.theta, lambda * v.j, 1e-12 * std::fabs(big));
            EXPECT_NEAR(cc * v.j + d * v.theta, lambda * v.theta, 1e-12 * std::fabs(big));
        }
    }
    // An elliptic orbit has none.
    EXPECT_FALSE(findPeriodicOrbits(0.6, 0, 1).orbits[0].hyperbolic);
}

TEST(PeriodicOrbits, InverseStepUndoesTheStep) {
    const double nearTwoPi = std::nextafter(TWO_PI, 0.0);
    for (const double k : {0.0, 0.9716354, 4.0, -2.5})
        for (const OrbitPoint start : {OrbitPoint{0.0, 0.0}, OrbitPoint{0.3, 1.0}, OrbitPoint{-7.5, 6.0},
                                       OrbitPoint{40.25, nearTwoPi}, OrbitPoint{1e-300, 3.14159}, OrbitPoint{-0.2, 1e-12}}) {
            SCOPED_TRACE(testing::Message() << "K " << k << " (" << start.j << ", " << start.theta << ")");
            const OrbitPoint back = stepStandardMapInverse(stepStandardMap(start, k), k);
            EXPECT_NEAR(back.j, start.j, 4e-15 * std::max(1.0, std::fabs(start.j)));
            EXPECT_LE(angleGap(back.theta, start.theta), 4e-15 * std::max(1.0, std::fabs(start.j)));
            const OrbitPoint forth = stepStandardMap(stepStandardMapInverse(start, k), k);
            EXPECT_NEAR(forth.j, start.j, 4e-15 * std::max(1.0, std::fabs(start.j)));
            EXPECT_LE(angleGap(forth.theta, start.theta), 4e-15 * std::max(1.0, std::fabs(start.j)));
            EXPECT_GE(stepStandardMapInverse(start, k).theta, 0.0);
            EXPECT_LT(stepStandardMapInverse(start, k).theta, TWO_PI);
        }
}

TEST(PeriodicOrbits, RefusesWhatIsNotARotationNumberInLowestTerms) {
    struct Case {
        double k;
        int64_t p, q;
        const char* says;
    };
    for (const Case c : {Case{1.0, 2, 4, "1/2"}, Case{1.0, 0, 3, "0/1"}, Case{1.0, 1, 0, "q from 1 to 10000"},
                         Case{1.0, 1, PERIODIC_MAX_Q + 1, "q from 1 to 10000"}, Case{1.0, -1, 3, "p from 0 to q"},
                         Case{1.0, 4, 3, "p from 0 to q"}, Case{NAN, 1, 3, "K"}}) {
        SCOPED_TRACE(testing::Message() << "K " << c.k << " " << c.p << "/" << c.q);
        const PeriodicOrbitSearch search = findPeriodicOrbits(c.k, c.p, c.q);
        EXPECT_FALSE(search.found);
        EXPECT_NE(search.reason.find(c.says), std::string::npos) << search.reason;
    }
}

}  // namespace
