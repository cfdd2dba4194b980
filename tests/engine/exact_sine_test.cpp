/*
 * Checks that exactSin and exactCos return the double nearest the true sine or cosine, judged
 * against nearestSinOrCos, and that the exactSinWithoutFma and exactCosWithoutFma variants give
 * the same bits. Signed zeros, infinities and NaN are checked on their own. exactSineSlowPathCount
 * is read before and after single calls to show which arguments go to the MPFR slow path. A
 * threaded test sets a different MPFR exponent range in each thread and checks that the slow path
 * still rounds right and leaves that range alone. A million random angles finish the checks.
 */
#include "engine/exact_sine.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/exact_sine_variants.h"
#include "tests/engine/sine_hard_arguments.h"
#include "tools/sine_reference.h"

namespace {

enum class Fn { Sin, Cos };

double nearest(double x, Fn fn) { return nearestSinOrCos(x, fn == Fn::Cos); }

double evaluate(double x, Fn fn) { return fn == Fn::Sin ? exactSin(x) : exactCos(x); }

// Results are compared as "%a" text, so a failure prints the exact bits, and -0.0 and 0.0 differ
// where == would call them equal.
std::string hex(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%a", v);
    return text;
}

uint64_t bits(double v) { return std::bit_cast<uint64_t>(v); }

const char* name(Fn fn) { return fn == Fn::Sin ? "sin" : "cos"; }

TEST(ExactSine, HardAndSpecialArgumentsGiveTheNearestDouble) {
    for (double a : hardSineArguments()) {
        // Each argument is tried with both signs, as sine is odd and cosine even.
        for (double x : {a, -a}) {
            for (Fn fn : {Fn::Sin, Fn::Cos}) {
                const double expected = nearest(x, fn);
                EXPECT_EQ(hex(evaluate(x, fn)), hex(expected)) << name(fn) << "(" << hex(x) << ")";
                EXPECT_EQ(hex(fn == Fn::Sin ? exactSinWithoutFma(x) : exactCosWithoutFma(x)), hex(expected))
                    << name(fn) << "(" << hex(x) << ") without FMA";
            }
        }
    }
}

TEST(ExactSine, ZerosKeepTheirSignAndNonFiniteArgumentsGiveNan) {
    // Bits are compared because == treats -0.0 and 0.0 as equal, and the sign of a zero sine must
    // be kept.
    EXPECT_EQ(bits(exactSin(0.0)), bits(0.0));
    EXPECT_EQ(bits(exactSin(-0.0)), bits(-0.0));
    EXPECT_EQ(exactCos(0.0), 1.0);
    EXPECT_EQ(exactCos(-0.0), 1.0);
    const double inf = std::numeric_limits<double>::infinity();
    for (double x : {inf, -inf, std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_TRUE(std::isnan(exactSin(x))) << x;
        EXPECT_TRUE(std::isnan(exactCos(x))) << x;
    }
}

// Beyond 2^20 every argument goes to MPFR; below, the hardest cases do,
// since no error bound of the fast path can tell which side of the midpoint
// they are on.
TEST(ExactSine, UndecidedArgumentsTakeTheSlowPathAndGiveTheNearestDouble) {
    // 0x1.0000000000001p20 is the next double above 2^20, so it is the first argument past the
    // bound. Each call, sine or cosine, must raise the slow-path count by exactly 1.
    for (double x : {0x1.0000000000001p20, 1e22, -0x1p1023, DBL_MAX}) {
        for (Fn fn : {Fn::Sin, Fn::Cos}) {
            const uint64_t before = exactSineSlowPathCount();
            EXPECT_EQ(hex(evaluate(x, fn)), hex(nearest(x, fn))) << name(fn) << "(" << hex(x) << ")";
            EXPECT_EQ(exactSineSlowPathCount() - before, 1u) << name(fn) << "(" << hex(x) << ")";
        }
    }
    // These arguments lie below 2^20 and still take the slow path, and only for sine.
    for (double x : {0x1.598bae9e632f6p-7, 0x1.1c63df63d59d0p-2, 0x1.d98c4c612718dp-1, 0x1.23f40dccdef72p+0}) {
        const uint64_t before = exactSineSlowPathCount();
        EXPECT_EQ(hex(exactSin(x)), hex(nearest(x, Fn::Sin))) << "sin(" << hex(x) << ")";
        EXPECT_EQ(exactSineSlowPathCount() - before, 1u) << "sin(" << hex(x) << ")";
    }
}

// The portrait's workers may all be in the slow path at once: MPFR's state is
// per thread, and the slow path leaves its exponent range as it was.
TEST(ExactSine, SlowPathWorksInManyThreadsAtOnceAndLeavesMpfrAsItWas) {
    std::vector<double> args, expected;
    // The fixed seed makes the 200 arguments the same on every run. All lie above 2^20, so every
    // call goes to MPFR. The expected values are computed before any thread starts.
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> huge(1e10, 1e300);
    for (int i = 0; i < 200; ++i) {
        args.push_back(huge(rng));
        expected.push_back(nearest(args.back(), Fn::Sin));
    }
    // Each thread writes only wrong[t], its own element, so the counters need no lock.
    std::vector<int> wrong(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            // Each thread uses a different exponent range, -100 - t to 100 + t. A slow path that
            // reset the range or shared it across threads would show up at the check below.
            mpfr_set_emin(-100 - t);
            mpfr_set_emax(100 + t);
            for (size_t i = 0; i < args.size(); ++i)
                if (bits(exactSin(args[i])) != bits(expected[i])) ++wrong[t];
            // Adding 1000 keeps a changed exponent range apart from a count of wrong values, which
            // is at most 200.
            if (mpfr_get_emin() != -100 - t || mpfr_get_emax() != 100 + t) wrong[t] += 1000;
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

// Most results are certified by the C library's long double sine and cosine,
// the rest by MPFR.
TEST(ExactSine, MillionRandomAnglesGiveTheNearestDoubleWithAndWithoutFma) {
    std::mt19937_64 rng(20261213);
    std::uniform_real_distribution<double> angle(0.0, 6.283185307179586);
    int wrong = 0;
    int withoutFmaDiffers = 0;
    for (int i = 0; i < 1'000'000; ++i) {
        const double x = angle(rng);
        for (Fn fn : {Fn::Sin, Fn::Cos}) {
            const double got = evaluate(x, fn);
            // The cheap long double check runs first, and the MPFR reference is called only for
            // results it cannot certify.
            if (!certifiedByLongDouble(x, fn == Fn::Cos, got) && bits(got) != bits(nearest(x, fn))) {
                // Only the first ten failures are reported, but all of them are counted.
                if (++wrong <= 10) ADD_FAILURE() << name(fn) << "(" << hex(x) << ") = " << hex(got);
            }
            const double plain = fn == Fn::Sin ? exactSinWithoutFma(x) : exactCosWithoutFma(x);
            // The variant without FMA is compared with the FMA result itself, not with the
            // reference, so the two must agree bit for bit even where both are wrong.
            if (bits(plain) != bits(got) && ++withoutFmaDiffers <= 10)
                ADD_FAILURE() << name(fn) << "(" << hex(x) << ") without FMA = " << hex(plain);
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(withoutFmaDiffers, 0);
}

}  // namespace
