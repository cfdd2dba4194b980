#include "engine/orbit.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

std::string tenDigits(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

struct StepCase {
    const char* name;
    double k;
    OrbitPoint start;
    std::vector<OrbitPoint> expected;  // as printed with ten significant digits
};

TEST(StepStandardMap, MatchesWorkedValuesToTenDigits) {
    const StepCase cases[] = {
        {"worked orbit", 0.85, {1, 1}, {{1.715250337, 2.715250337}, {2.066762152, 4.782012490}, {1.218821479, 6.000833969}}},
        {"negative remainder", 0.85, {-3, 1}, {{-2.284749663, 4.998435644}}},
        {"large sum", 0.85, {7, 6}, {{6.762496827, 0.1961262122}}},
        {"K = 0 advances theta by J", 0.0, {1.5, 5.5}, {{1.5, 0.7168146928}}},
    };
    for (const StepCase& c : cases) {
        OrbitPoint p = c.start;
        for (const OrbitPoint& e : c.expected) {
            p = stepStandardMap(p, c.k);
            EXPECT_EQ(tenDigits(p.j), tenDigits(e.j)) << c.name;
            EXPECT_EQ(tenDigits(p.theta), tenDigits(e.theta)) << c.name;
        }
    }
}

TEST(StepStandardMap, OriginIsFixedForEveryK) {
    for (double k : {0.0, 0.85, 3.0, 1e6}) {
        const OrbitPoint p = stepStandardMap({0, 0}, k);
        EXPECT_EQ(p.j, 0.0) << k;
        EXPECT_EQ(p.theta, 0.0) << k;
    }
}

TEST(StepStandardMap, TinyNegativeRemainderRoundsUpToTwoPi) {
    // sin(0) = 0, so s = J' = -1e-16, and -1e-16 + TWO_PI rounds to TWO_PI.
    const OrbitPoint p = stepStandardMap({-1e-16, 0.0}, 0.85);
    EXPECT_EQ(p.theta, TWO_PI);
}

TEST(StepStandardMap, NegativeZeroRemainderIsKept) {
    const OrbitPoint p = stepStandardMap({-0.0, -0.0}, 0.0);
    EXPECT_EQ(p.theta, 0.0);
    EXPECT_TRUE(std::signbit(p.theta));
}

TEST(StepStandardMap, JIsNeverReducedAndThetaStaysInPeriod) {
    OrbitPoint p{3.0, 20.0};  // a start outside the period is allowed
    for (int i = 0; i < 10000; ++i) {
        p = stepStandardMap(p, 3.0);
        ASSERT_GE(p.theta, 0.0);
        ASSERT_LE(p.theta, TWO_PI);
    }
    EXPECT_GT(std::abs(p.j), TWO_PI) << "with K = 3 the orbit diffuses in J";
}

bool sameBits(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

// One step worked out with MPFR at 53 bits, each operation rounded to nearest
// on its own: the sine, the product, the two sums, the remainder (exact) and
// the correction of a negative remainder. `fused` is the J' a compiler that
// contracted K sin(theta) + J into one fused multiply-add would give.
struct MpfrStep {
    OrbitPoint next;
    double fused;
};

MpfrStep mpfrStep(OrbitPoint p, double k) {
    mpfr_t a, b, c;
    mpfr_inits2(53, a, b, c, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_d(a, p.theta, MPFR_RNDN);
    mpfr_sin(a, a, MPFR_RNDN);
    mpfr_set_d(b, k, MPFR_RNDN);
    mpfr_set_d(c, p.j, MPFR_RNDN);
    MpfrStep step;
    mpfr_fma(b, a, b, c, MPFR_RNDN);
    step.fused = mpfr_get_d(b, MPFR_RNDN);
    mpfr_set_d(b, k, MPFR_RNDN);
    mpfr_mul(a, a, b, MPFR_RNDN);
    mpfr_add(a, a, c, MPFR_RNDN);
    step.next.j = mpfr_get_d(a, MPFR_RNDN);
    mpfr_set_d(b, p.theta, MPFR_RNDN);
    mpfr_add(a, a, b, MPFR_RNDN);
    mpfr_set_d(b, TWO_PI, MPFR_RNDN);
    mpfr_fmod(a, a, b, MPFR_RNDN);
    if (mpfr_sgn(a) < 0) mpfr_add(a, a, b, MPFR_RNDN);
    step.next.theta = mpfr_get_d(a, MPFR_RNDN);
    mpfr_clears(a, b, c, static_cast<mpfr_ptr>(nullptr));
    return step;
}

// The orbit is a function of its start and K alone: the sine is the nearest
// double to sin(theta), and nothing is fused or reordered. Among the steps are
// some where a fused multiply-add would give another J'.
TEST(StepStandardMap, IsTheNearestSineAndOneRoundingPerOperation) {
    std::mt19937_64 rng(97);
    std::uniform_real_distribution<double> angle(0.0, TWO_PI);
    std::uniform_real_distribution<double> action(-20.0, 20.0);
    std::uniform_real_distribution<double> strength(0.0, 10.0);
    int fusedWouldDiffer = 0;
    for (int i = 0; i < 20000; ++i) {
        const OrbitPoint p{action(rng), angle(rng)};
        const double k = strength(rng);
        const MpfrStep expected = mpfrStep(p, k);
        const OrbitPoint got = stepStandardMap(p, k);
        ASSERT_TRUE(sameBits(got.j, expected.next.j)) << "J = " << p.j << ", theta = " << p.theta << ", K = " << k;
        ASSERT_TRUE(sameBits(got.theta, expected.next.theta))
            << "J = " << p.j << ", theta = " << p.theta << ", K = " << k;
        if (!sameBits(expected.fused, expected.next.j)) ++fusedWouldDiffer;
    }
    EXPECT_GT(fusedWouldDiffer, 100);
}

// Pictures drawn before the map had its own sine replay with the C library's.
// With J = 0 and K = 1, J' is the sine itself; glibc's differs from the
// nearest double on about one argument in 700, where the two steps part.
TEST(StepStandardMapSystemSine, StepsWithTheLibrarySine) {
    std::mt19937_64 rng(98);
    std::uniform_real_distribution<double> angle(0.0, TWO_PI);
    for (int i = 0; i < 20000; ++i) {
        const double theta = angle(rng);
        ASSERT_TRUE(sameBits(stepStandardMapSystemSine({0.0, theta}, 1.0).j, std::sin(theta))) << theta;
    }
}

TEST(ReduceAngle, AgreesWithFmodBitForBit) {
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> values = {0.0, -0.0, 1.0, -1.0, TWO_PI, -TWO_PI, 2 * TWO_PI, -2 * TWO_PI,
                                  3 * TWO_PI, 1e300, -1e300, inf, -inf, std::nan(""), 4e-324, -4e-324};
    for (double edge : {TWO_PI, 2 * TWO_PI}) {
        for (double sign : {1.0, -1.0}) {
            values.push_back(sign * std::nextafter(edge, 0.0));
            values.push_back(sign * std::nextafter(edge, inf));
        }
    }
    std::mt19937_64 rng(12345);
    std::uniform_real_distribution<double> near(-30.0, 30.0);
    std::uniform_real_distribution<double> exponent(-20.0, 20.0);
    for (int i = 0; i < 200000; ++i) {
        values.push_back(near(rng));
        values.push_back((i % 2 ? -1 : 1) * std::pow(10.0, exponent(rng)));
    }
    for (double s : values) {
        ASSERT_TRUE(sameBits(reduceAngle(s), std::fmod(s, TWO_PI))) << "s = " << s;
    }
}

// Records every pel it is given.
struct RecordingSurface {
    std::vector<PagePoint> pels;
    void setPel(PagePoint p) { pels.push_back(p); }
};

struct Control {
    std::atomic<double> k{0.85};
};

// A frame of one page unit per 0.001 of J and theta, no margins.
PlotFrame unitFrame() {
    PlotFrame f;
    f.jScale = 1000.0;
    f.thetaScale = 1000.0;
    return f;
}

// Says stop after it has been asked `go` times.
struct StopAfter {
    int go;
    int asked = 0;
    bool operator()() { return asked++ >= go; }
};

TEST(TraceOrbit, PendingStopPlotsNothingAndGivesBackTheStart) {
    Control control;
    RecordingSurface window, bitmap;
    const OrbitPoint start{1.25, 2.5};
    const OrbitPoint reached = traceOrbit(start, control, unitFrame(), window, bitmap, StopAfter{0});
    EXPECT_TRUE(window.pels.empty());
    EXPECT_TRUE(bitmap.pels.empty());
    EXPECT_EQ(reached.j, start.j);
    EXPECT_EQ(reached.theta, start.theta);
}

TEST(TraceOrbit, PlotsStartThenIteratesOnBothSurfacesAndGivesBackFirstUnplotted) {
    Control control;
    const PlotFrame frame = unitFrame();
    RecordingSurface window, bitmap;
    const OrbitPoint start{1.0, 7.0};  // theta beyond the period is plotted unchanged
    const OrbitPoint reached = traceOrbit(start, control, frame, window, bitmap, StopAfter{50});

    ASSERT_EQ(window.pels.size(), 50u);
    EXPECT_EQ(window.pels, bitmap.pels);
    EXPECT_EQ(window.pels[0], (PagePoint{1000, 7000}));
    OrbitPoint p = start;
    for (const PagePoint& pel : window.pels) {
        EXPECT_EQ(pel, worldToPage(frame, p.j, p.theta));
        p = stepStandardMap(p, 0.85);
    }
    EXPECT_EQ(reached.j, p.j);
    EXPECT_EQ(reached.theta, p.theta);
}

TEST(TraceOrbit, StoppedAndResumedRunEqualsOneRun) {
    Control control;
    const PlotFrame frame = unitFrame();
    RecordingSurface whole, wholeBitmap, parts, partsBitmap;
    traceOrbit(OrbitPoint{0.3, 0.4}, control, frame, whole, wholeBitmap, StopAfter{30});
    OrbitPoint p = traceOrbit(OrbitPoint{0.3, 0.4}, control, frame, parts, partsBitmap, StopAfter{12});
    traceOrbit(p, control, frame, parts, partsBitmap, StopAfter{18});
    EXPECT_EQ(parts.pels, whole.pels);
}

TEST(TraceOrbit, ReadsKBeforeEveryStep) {
    Control control;
    RecordingSurface window, bitmap;
    int asked = 0;
    // K changes to 0 after two steps: from then on J stays constant.
    const OrbitPoint reached = traceOrbit(OrbitPoint{1.0, 1.0}, control, unitFrame(), window, bitmap, [&] {
        if (asked == 2) control.k.store(0.0);
        return asked++ >= 6;
    });
    const OrbitPoint second = stepStandardMap(stepStandardMap({1.0, 1.0}, 0.85), 0.85);
    EXPECT_EQ(reached.j, second.j);
    EXPECT_NE(reached.theta, second.theta);
}

// J mod TWO_PI to the bit, worked out in MPFR: the exact remainder in [0,
// TWO_PI), rounded to the nearest double that interval holds.
double exactWrap(double j) {
    mpfr_t x, period, r;
    mpfr_inits2(1200, x, period, r, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_d(x, j, MPFR_RNDN);
    mpfr_set_d(period, TWO_PI, MPFR_RNDN);
    // x - floor(x / period) * period, exact at this precision for these J
    // (1e-300 below a multiple of 2 pi takes some thousand bits).
    mpfr_div(r, x, period, MPFR_RNDZ);
    mpfr_floor(r, r);
    mpfr_mul(r, r, period, MPFR_RNDN);
    mpfr_sub(r, x, r, MPFR_RNDN);
    if (mpfr_sgn(r) < 0) mpfr_add(r, r, period, MPFR_RNDN);
    if (mpfr_cmp(r, period) >= 0) mpfr_sub(r, r, period, MPFR_RNDN);
    double d = mpfr_get_d(r, MPFR_RNDN);
    if (d == TWO_PI) d = std::nextafter(TWO_PI, 0.0);
    mpfr_clears(x, period, r, static_cast<mpfr_ptr>(nullptr));
    return d + 0.0;
}

// Negative J, J on either side of multiples of 2 pi, and large J.
std::vector<double> wrapCases() {
    std::vector<double> js = {0.0, -0.0, 0.01, -0.01, -1e-300, -1e-17, 3.0, -3.0, TWO_PI, -TWO_PI, 1e6, -1e6,
                              123456789.123, -987654.321, 1e15, -1e15};
    for (double m : {1.0, 2.0, 3.0, 7.0, 1000.0, -1.0, -2.0, -5.0}) {
        const double multiple = m * TWO_PI;
        for (double j = std::nextafter(multiple, -INFINITY), n = 0; n < 3; ++n, j = std::nextafter(j, INFINITY))
            js.push_back(j);
    }
    return js;
}

TEST(WrapAction, IsTheExactRemainderInZeroToTwoPi) {
    for (const double j : wrapCases()) {
        const double w = wrapAction(j);
        EXPECT_EQ(std::bit_cast<uint64_t>(w), std::bit_cast<uint64_t>(exactWrap(j))) << tenDigits(j) << " gave " << w;
        EXPECT_TRUE(w >= 0.0 && w < TWO_PI && !std::signbit(w)) << tenDigits(j) << " gave " << w;
    }
}

// Wrapped, each iterate lands on the pel of (J mod 2 pi, theta), while the
// orbit and the point it reaches are those of the unwrapped run.
TEST(TraceOrbit, WrappedPlotsEveryIterateAtJModTwoPiAndLeavesTheOrbitAlone) {
    PlotFrame frame = unitFrame();
    frame.leftMargin = 100;
    frame.bottomMargin = 50;
    for (const double j : wrapCases()) {
        for (const double k : {0.0, 1.2}) {
            Control control;
            control.k.store(k);
            RecordingSurface window, bitmap, plain, plainBitmap;
            const OrbitPoint start{j, 0.02};
            const OrbitPoint reached =
                traceOrbit<MapSine::Exact, PlotJ::Wrapped>(start, control, frame, window, bitmap, StopAfter{40});
            const OrbitPoint unwrapped = traceOrbit(start, control, frame, plain, plainBitmap, StopAfter{40});
            ASSERT_EQ(window.pels.size(), 40u);
            EXPECT_EQ(window.pels, bitmap.pels);
            OrbitPoint p = start;
            for (const PagePoint& pel : window.pels) {
                EXPECT_EQ(pel, worldToPage(frame, exactWrap(p.j), p.theta)) << tenDigits(j) << ", K " << k;
                p = stepStandardMap(p, k);
            }
            EXPECT_EQ(std::bit_cast<uint64_t>(reached.j), std::bit_cast<uint64_t>(unwrapped.j)) << tenDigits(j);
            EXPECT_EQ(std::bit_cast<uint64_t>(reached.theta), std::bit_cast<uint64_t>(unwrapped.theta)) << tenDigits(j);
        }
    }
}

}  // namespace
