// Correctly rounded sine and cosine.
//
// The fast path evaluates f(x) (f = sin or cos) as an unevaluated sum hi + lo
// whose error is proven to be at most eps |hi|, and returns the rounding of
// hi + lo only when both ends of that interval round to the same double; the
// rest goes to MPFR. tools/exact_sine_constants.py derives the table, the
// constants and each eps from the operations below, and docs/exact-sine.md
// explains the derivation. Nothing here may be fused or reordered: the
// engine is compiled with -ffp-contract=off, and fma appears only where it
// computes the exact error of a product, which Dekker's algorithm gives
// bit for bit the same on processors without it.
#include "engine/exact_sine.h"

#include <mpfr.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/exact_sine_table.h"
#include "engine/exact_sine_variants.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/exact_sine.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"

#if defined(__clang__)
#pragma clang fp contract(off)
#endif

// What every instruction set shares, compiled once.
#ifndef DEZORIR_ENGINE_EXACT_SINE_SHARED
#define DEZORIR_ENGINE_EXACT_SINE_SHARED
namespace exact_sine_shared {

using namespace exact_sine_detail;

enum class Kind { Sine, Cosine };

// Half the width of the regions around the zeros of sin and cos, where the
// function is evaluated from its argument's distance to the zero instead of
// from the table (the table's relative error would grow without bound there).
constexpr double Z = 0x1p-6;
constexpr double PI_HI = HALF_PI_MULTIPLES[2][0];
constexpr double HALF_PI_HI = HALF_PI_MULTIPLES[1][0];
// The table covers [0, 2 pi + Z]; beyond it the argument is reduced by pi/2,
// and beyond 2^20 MPFR takes over.
constexpr double DIRECT_LIMIT = HALF_PI_MULTIPLES[4][0] + Z;
constexpr double REDUCTION_LIMIT = 0x1p20;
// Below this, sin x rounds to x: |sin x - x| < x^3/6 is less than half an ulp of x.
constexpr double SIN_IS_X_BELOW = 0x1p-26;
// x + TABLE_SHIFT rounds x to a multiple of 1/64, whose 64-fold is then in the
// low bits; the same with INTEGER_SHIFT rounds to an integer.
constexpr double TABLE_SHIFT = 0x1.8p46;
constexpr uint64_t TABLE_INDEX_MASK = 0x3ff;
constexpr double INTEGER_SHIFT = 0x1.8p52;

std::atomic<uint64_t> slowPathCalls{0};

struct Sum {
    double hi, lo;
};

// Knuth's TwoSum: hi + lo = a + b exactly, for any a and b.
[[gnu::always_inline]] inline Sum twoSum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// The rounding of hi + lo, with `proven` set when the error bound eps |hi|
// proves it to be the rounding of the true value: rounding is monotonic, so if
// both ends of the interval round alike, so does everything between them, the
// true value and hi + lo among it. eps includes the roundings of this test.
// The sum does not wait for the test.
[[gnu::always_inline]] inline double roundProven(double hi, double lo, double eps, bool& proven) {
    const double e = eps * std::fabs(hi);
    proven = hi + (lo + e) == hi + (lo - e);
    return hi + lo;
}

// sin(th + tl) for |th| <= Z and |tl| <= ulp(th)/2, by its Taylor series to
// the ninth power; the next term is below 2^-85 th.
[[gnu::always_inline]] inline double sinNearZero(double th, double tl, double eps, bool& proven) {
    const double z = th * th;
    const double ps = S3 + z * (S5 + z * (S7 + z * S9));
    const double c = (th * z) * ps;
    const double hi = th + c;
    const double e = c - (hi - th);
    const double lo = e + (tl - (tl * 0.5) * z);
    return roundProven(hi, lo, eps, proven);
}

// f(x) for x = n pi/2 + t, |t| < Z, where f is sin for even n and cos for odd
// n, so that f(x) = +-sin t: n pi/2 is subtracted in three parts, the first
// exactly (Sterbenz's lemma).
[[gnu::always_inline]] inline double nearZeroDirect(double x, int n, bool& proven) {
    double th = x;
    double tl = 0.0;
    if (n != 0) {
        const double* c = HALF_PI_MULTIPLES[n];
        const Sum s = twoSum(x - c[0], -c[1]);
        const Sum t = twoSum(s.hi, s.lo - c[2]);
        th = t.hi;
        tl = t.lo;
    }
    const double v = sinNearZero(th, tl, ZERO_EPS, proven);
    // cos(pi/2 + t) = -sin t, sin(pi + t) = -sin t, cos(3 pi/2 + t) = sin(2 pi + t) = sin t.
    return n == 1 || n == 2 ? -v : v;
}

// Frees MPFR's caches of the thread (pi to the precision last needed, among
// others) when the thread ends.
struct MpfrCacheRelease {
    ~MpfrCacheRelease() { mpfr_free_cache2(MPFR_FREE_LOCAL_CACHE); }
};

// sin x or cos x by MPFR: 53 bits rounded to nearest, in the exponent range
// of doubles with subnormals, so that its result is the correctly rounded
// double. MPFR keeps this state per thread; it is put back afterwards.
double byMpfr(double x, Kind kind) {
    static thread_local MpfrCacheRelease release;
    (void)release;
    const mpfr_exp_t emin = mpfr_get_emin();
    const mpfr_exp_t emax = mpfr_get_emax();
    mpfr_set_emin(-1073);
    mpfr_set_emax(1024);
    MPFR_DECL_INIT(arg, 53);
    MPFR_DECL_INIT(value, 53);
    mpfr_set_d(arg, x, MPFR_RNDN);
    int inexact = kind == Kind::Sine ? mpfr_sin(value, arg, MPFR_RNDN) : mpfr_cos(value, arg, MPFR_RNDN);
    inexact = mpfr_check_range(value, inexact, MPFR_RNDN);
    mpfr_subnormalize(value, inexact, MPFR_RNDN);
    const double result = mpfr_get_d(value, MPFR_RNDN);
    mpfr_set_emin(emin);
    mpfr_set_emax(emax);
    return result;
}

[[gnu::noinline]] double slowPath(double x, Kind kind) {
    if (!std::isfinite(x)) return x - x;
    slowPathCalls.fetch_add(1, std::memory_order_relaxed);
    return byMpfr(x, kind);
}

}  // namespace exact_sine_shared
#endif

// The rest is compiled once for each instruction set Highway targets. Those
// with FMA compute a product's exact error with it; the others with Dekker's
// splitting, which gives the same bits.
HWY_BEFORE_NAMESPACE();
namespace exact_sine_targets {
namespace HWY_NAMESPACE {

using namespace exact_sine_shared;

#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX2
constexpr bool FMA = true;
#else
constexpr bool FMA = false;
#endif

// The exact error a b - p of the product p = fl(a b), barring underflow. With
// FMA it is one instruction; without, Dekker's splitting gives the same value.
template <bool Fma>
[[gnu::always_inline]] inline double productError(double a, double b, double p) {
    if constexpr (Fma) {
        return __builtin_fma(a, b, -p);
    } else {
        constexpr double SPLITTER = 0x1p27 + 1.0;
        const double ta = SPLITTER * a;
        const double ah = ta - (ta - a);
        const double al = a - ah;
        const double tb = SPLITTER * b;
        const double bh = tb - (tb - b);
        const double bl = b - bh;
        return (((ah * bh - p) + ah * bl) + al * bh) + al * bl;
    }
}

// f(x + xl), f = sin or cos, from the row of i/64 nearest to x: with a = i/64,
// r = x - a (exact) and A = f(a), B = f'(a),
//   f(a + r) = A + B r - A r^2/2 + B (sin r - r) + A (cos r - 1 + r^2/2).
// The first three terms are summed error-free into hi and the rounding errors
// collected with the rest into lo. x lies at least Z from every zero of f, so
// that |f| >= sin Z there; Low says xl may be nonzero (|xl| <= ulp(x)/2).
template <bool Fma, Kind K, bool Low>
[[gnu::always_inline]] inline double fromTable(double x, double xl, bool& proven) {
    const double shifted = x + TABLE_SHIFT;
    const uint64_t i = std::bit_cast<uint64_t>(shifted) & TABLE_INDEX_MASK;
    double r = x - (shifted - TABLE_SHIFT);
    double rl = 0.0;
    if constexpr (Low) {
        const Sum s = twoSum(r, xl);
        r = s.hi;
        rl = s.lo;
    }
    double ah, al, bh, bl;
    if constexpr (K == Kind::Sine) {
        ah = SIN_HI[i];
        al = SIN_LO[i];
        bh = COS_HI[i];
        bl = COS_LO[i];
    } else {
        ah = COS_HI[i];
        al = COS_LO[i];
        bh = -SIN_HI[i];
        bl = -SIN_LO[i];
    }
    const double half = 0.5 * r;
    const double sq = r * half;  // r^2/2, known before the row is
    const double sql = productError<Fma>(r, half, sq);
    const double p1 = bh * r;  // B r
    const double p1l = productError<Fma>(bh, r, p1);
    const double p2 = ah * sq;  // A r^2/2
    const double p2l = productError<Fma>(ah, sq, p2);
    // Two Fast2Sums: |A| >= |B r| and |A + B r| >= |A r^2/2| on every row
    // the path serves (the generator checks it).
    const double hi1 = ah + p1;
    const double e1 = p1 - (hi1 - ah);
    const double hi = hi1 - p2;
    const double e2 = (hi1 - hi) - p2;
    const double z = r * r;
    const double ts = bh * ((r * z) * (S3 + z * (S5 + z * S7)));
    const double tc = ah * ((z * z) * (C4 + z * (C6 + z * C8)));
    double small = (((((e1 + p1l) - p2l) - ah * sql) + al) + bl * r) - (al * 0.5) * z;
    if constexpr (Low) small = small + rl * ((bh - ah * r) - (bh * 0.5) * z);
    const double lo = ((small + tc) + ts) + e2;
    return roundProven(hi, lo, TABLE_EPS, proven);
}

// f(x) for 0 <= x <= DIRECT_LIMIT, away from x = 0 for the sine.
template <bool Fma, Kind K>
[[gnu::always_inline]] inline double direct(double x, bool& proven) {
    const double d = std::fabs(x - PI_HI);
    if constexpr (K == Kind::Sine) {
        if (d < Z || d > PI_HI - Z) [[unlikely]]
            return nearZeroDirect(x, x < 1.0 ? 0 : x < 4.0 ? 2 : 4, proven);
    } else {
        if (std::fabs(d - HALF_PI_HI) < Z) [[unlikely]]
            return nearZeroDirect(x, x < 3.0 ? 1 : 3, proven);
    }
    return fromTable<Fma, K, false>(x, 0.0, proven);
}

// f(x) for DIRECT_LIMIT < x <= REDUCTION_LIMIT: Cody and Waite's reduction
// x = m pi/2 + t with pi/2 in five parts, the first four short enough that m
// times each is exact; the differences are kept as an unevaluated sum, so t
// is accurate relative to itself even where x is closest to a multiple of
// pi/2 (2^-60.5 away, at x = 0x1.6c6cbc45dc8dep+5).
template <bool Fma, Kind K>
[[gnu::always_inline]] inline double reduced(double x, bool& proven) {
    const double m = (x * TWO_OVER_PI + INTEGER_SHIFT) - INTEGER_SHIFT;
    const double s1 = x - m * HALF_PI_PARTS[0];
    const Sum s2 = twoSum(s1, -(m * HALF_PI_PARTS[1]));
    const Sum s3 = twoSum(s2.hi, -(m * HALF_PI_PARTS[2]));
    const Sum s4 = twoSum(s3.hi, -(m * HALF_PI_PARTS[3]));
    const double p5 = m * HALF_PI_PARTS[4];
    const double p5l = productError<Fma>(m, HALF_PI_PARTS[4], p5);
    const Sum s5 = twoSum(s4.hi, -p5);
    Sum t = twoSum(s5.hi, (((s2.lo + s3.lo) + s4.lo) + s5.lo) - p5l);

    // f(m pi/2 + t) is +-sin t or +-cos t by the quadrant.
    const int quadrant = (static_cast<int>(static_cast<int64_t>(m) & 3) + (K == Kind::Cosine ? 1 : 0)) & 3;
    const bool cosine = quadrant & 1;
    bool negative = quadrant & 2;
    if (t.hi < 0.0) {
        t = {-t.hi, -t.lo};
        if (!cosine) negative = !negative;
    }
    double v;
    if (cosine)
        v = fromTable<Fma, Kind::Cosine, true>(t.hi, t.lo, proven);
    else if (t.hi < Z)
        v = sinNearZero(t.hi, t.lo, REDUCED_ZERO_EPS, proven);
    else
        v = fromTable<Fma, Kind::Sine, true>(t.hi, t.lo, proven);
    return negative ? -v : v;
}

// f(x) for every x but the fast path's own.
template <bool Fma, Kind K>
[[gnu::always_inline]] inline double elsewhere(double x) {
    const double ax = std::fabs(x);
    bool proven;
    double v;
    if (ax <= DIRECT_LIMIT) {
        if (K == Kind::Sine && ax < SIN_IS_X_BELOW) return x;
        v = direct<Fma, K>(ax, proven);
    } else if (ax <= REDUCTION_LIMIT) {
        v = reduced<Fma, K>(ax, proven);
    } else {
        return slowPath(x, K);
    }
    if (!proven) return slowPath(x, K);
    // sin is odd, cos even.
    return K == Kind::Sine && x < 0.0 ? -v : v;
}

// The rest out of line.
template <bool Fma, Kind K>
[[gnu::noinline]] double outside(double x) {
    return elsewhere<Fma, K>(x);
}

// The map's angles lie in [0, 2 pi]: that case takes no sign and no reduction.
template <bool Fma, Kind K>
[[gnu::always_inline]] inline double evaluate(double x) {
    if (x >= SIN_IS_X_BELOW && x <= DIRECT_LIMIT) [[likely]] {
        bool proven;
        const double v = direct<Fma, K>(x, proven);
        if (proven) [[likely]]
            return v;
        return slowPath(x, K);
    }
    return outside<Fma, K>(x);
}

double Sin(double x) { return evaluate<FMA, Kind::Sine>(x); }
double Cos(double x) { return evaluate<FMA, Kind::Cosine>(x); }
double SinWithoutFma(double x) { return evaluate<false, Kind::Sine>(x); }
double CosWithoutFma(double x) { return evaluate<false, Kind::Cosine>(x); }

}  // namespace HWY_NAMESPACE
}  // namespace exact_sine_targets
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace exact_sine_targets {
namespace {

// The variant with FMA where the processor has it, chosen once: a dispatch
// through Highway's table on every call would cost the one-orbit loop a
// tenth of its speed. Until this is set (while static objects are made) the
// calls take the variant built for every processor, which gives the same bits.
#if HWY_ARCH_X86 && (HWY_TARGETS & HWY_AVX2)
const bool WITH_FMA = (hwy::SupportedTargets() & HWY_AVX2) != 0;
#else
constexpr bool WITH_FMA = false;
#endif

}  // namespace
}  // namespace exact_sine_targets

using namespace exact_sine_targets;

double exactSin(double x) {
#if HWY_ARCH_X86 && (HWY_TARGETS & HWY_AVX2)
    if (WITH_FMA) return N_AVX2::Sin(x);
#endif
    return HWY_STATIC_DISPATCH(Sin)(x);
}

double exactCos(double x) {
#if HWY_ARCH_X86 && (HWY_TARGETS & HWY_AVX2)
    if (WITH_FMA) return N_AVX2::Cos(x);
#endif
    return HWY_STATIC_DISPATCH(Cos)(x);
}

uint64_t exactSineSlowPathCount() { return exact_sine_shared::slowPathCalls.load(std::memory_order_relaxed); }

bool exactSineUsesFma() { return WITH_FMA; }

double exactSinWithoutFma(double x) { return HWY_STATIC_DISPATCH(SinWithoutFma)(x); }

double exactCosWithoutFma(double x) { return HWY_STATIC_DISPATCH(CosWithoutFma)(x); }
#endif
