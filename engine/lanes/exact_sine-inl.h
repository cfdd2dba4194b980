// The map's correctly rounded sine and cosine in vector lanes, for Highway
// modules: include this after "hwy/highway.h" (and after foreach_target.h
// where the module is built for several targets), then call the functions in
// lanes::HWY_NAMESPACE.
//
// SinLanes and SinCosLanes compute every lane of a vector of angles and
// return the mask of lanes that are proven: there each value is exactly what
// exactSin and exactCos (engine/exact_sine.h) give. ExactSin and ExactSinCos
// complete the other lanes with the scalar functions, for any argument.

#include <cstddef>
#include <cstdint>

#include "engine/exact_sine.h"
#include "engine/exact_sine_table.h"

// Per-target include guard: Highway's toggle convention, so that the body is
// compiled once for every target the including module is built for.
#if defined(DEZORIR_ENGINE_LANES_EXACT_SINE_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef DEZORIR_ENGINE_LANES_EXACT_SINE_INL_H_
#undef DEZORIR_ENGINE_LANES_EXACT_SINE_INL_H_
#else
#define DEZORIR_ENGINE_LANES_EXACT_SINE_INL_H_
#endif

#include "hwy/highway.h"

HWY_BEFORE_NAMESPACE();
namespace lanes {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// The most doubles one vector of this target can hold.
inline constexpr size_t MAX_DOUBLE_LANES = HWY_MAX_BYTES / sizeof(double);

// Calls f(i) for every lane i not in `mask`, and returns how many there were.
template <class D, class F>
HWY_INLINE size_t ForEachLaneNotIn(D d, hn::Mask<D> mask, F f) {
    uint8_t bits[(MAX_DOUBLE_LANES + 7) / 8] = {};
    hn::StoreMaskBits(d, mask, bits);
    const size_t n = hn::Lanes(d);
    for (size_t i = 0; i < n; ++i)
        if (!((bits[i / 8] >> (i % 8)) & 1)) f(i);
    return n - hn::CountTrue(d, mask);
}

// Replaces the lanes of v not in `proven` by f(x) of the lane, f a scalar
// function. Rare by design, so it goes through memory.
template <class D, class Scalar>
HWY_INLINE hn::Vec<D> CompleteLanes(D d, hn::Mask<D> proven, hn::Vec<D> x, hn::Vec<D> v, Scalar f) {
    if (hn::AllTrue(d, proven)) return v;
    alignas(64) double xs[MAX_DOUBLE_LANES];
    alignas(64) double vs[MAX_DOUBLE_LANES];
    hn::Store(x, d, xs);
    hn::Store(v, d, vs);
    ForEachLaneNotIn(d, proven, [&](size_t i) { vs[i] = f(xs[i]); });
    return hn::Load(d, vs);
}

namespace detail {

namespace tables = exact_sine_detail;

// Whether MulSub is one fused instruction on this target, so that it gives
// the exact error of a product; elsewhere Dekker's splitting does, as in the
// scalar build without FMA. Either way the error is exact, so the bits agree.
#if HWY_TARGET == HWY_AVX2 || HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL || \
    (HWY_ARCH_ARM_A64 && HWY_TARGET != HWY_SCALAR && HWY_TARGET != HWY_EMU128)
inline constexpr bool FUSED_MUL_SUB = true;
#else
inline constexpr bool FUSED_MUL_SUB = false;
#endif

// The constants of engine/exact_sine.cpp, whose comments explain them.
inline constexpr double Z = 0x1p-6;
inline constexpr double PI_HI = tables::HALF_PI_MULTIPLES[2][0];
inline constexpr double HALF_PI_HI = tables::HALF_PI_MULTIPLES[1][0];
inline constexpr double DIRECT_LIMIT = tables::HALF_PI_MULTIPLES[4][0] + Z;
inline constexpr double SIN_IS_X_BELOW = 0x1p-26;
inline constexpr double TABLE_SHIFT = 0x1.8p46;
inline constexpr int64_t TABLE_INDEX_MASK = 0x3ff;

// Knuth's TwoSum: hi + lo = a + b exactly. (Results are passed back by
// reference throughout: the vectors of scalable targets cannot be members
// of a structure.)
template <class V>
HWY_INLINE void TwoSum(V a, V b, V& hi, V& lo) {
    hi = hn::Add(a, b);
    const V bb = hn::Sub(hi, a);
    lo = hn::Add(hn::Sub(a, hn::Sub(hi, bb)), hn::Sub(b, bb));
}

// a b - p exactly, p = fl(a b).
template <class D, class V = hn::Vec<D>>
HWY_INLINE V ProductError(D d, V a, V b, V p) {
    if constexpr (FUSED_MUL_SUB) {
        (void)d;
        return hn::MulSub(a, b, p);
    } else {
        const V splitter = hn::Set(d, 0x1p27 + 1.0);
        const V ta = hn::Mul(splitter, a);
        const V ah = hn::Sub(ta, hn::Sub(ta, a));
        const V al = hn::Sub(a, ah);
        const V tb = hn::Mul(splitter, b);
        const V bh = hn::Sub(tb, hn::Sub(tb, b));
        const V bl = hn::Sub(b, bh);
        return hn::Add(hn::Add(hn::Add(hn::Sub(hn::Mul(ah, bh), p), hn::Mul(ah, bl)), hn::Mul(al, bh)),
                       hn::Mul(al, bl));
    }
}

// hi + lo, and in `proven` the lanes where both ends of hi + lo +- eps |hi|
// round alike.
template <class D, class V = hn::Vec<D>>
HWY_INLINE V RoundProven(D d, V hi, V lo, double eps, hn::Mask<D>& proven) {
    const V e = hn::Mul(hn::Set(d, eps), hn::Abs(hi));
    proven = hn::Eq(hn::Add(hi, hn::Add(lo, e)), hn::Add(hi, hn::Sub(lo, e)));
    return hn::Add(hi, lo);
}

// sin(th + tl) for |th| <= Z by its Taylor series.
template <class D, class V = hn::Vec<D>>
HWY_INLINE V SinNearZero(D d, V th, V tl, hn::Mask<D>& proven) {
    const V z = hn::Mul(th, th);
    const V ps = hn::Add(
        hn::Set(d, tables::S3),
        hn::Mul(z, hn::Add(hn::Set(d, tables::S5), hn::Mul(z, hn::Add(hn::Set(d, tables::S7),
                                                                      hn::Mul(z, hn::Set(d, tables::S9)))))));
    const V c = hn::Mul(hn::Mul(th, z), ps);
    const V hi = hn::Add(th, c);
    const V e = hn::Sub(c, hn::Sub(hi, th));
    const V lo = hn::Add(e, hn::Sub(tl, hn::Mul(hn::Mul(tl, hn::Set(d, 0.5)), z)));
    return RoundProven(d, hi, lo, tables::ZERO_EPS, proven);
}

// The part `part` of n pi/2 per lane, n being n0, n1 or n2 as the masks say.
template <class D>
HWY_INLINE hn::Vec<D> PartOfMultiple(D d, hn::Mask<D> first, hn::Mask<D> second, int n0, int n1, int n2, int part) {
    return hn::IfThenElse(first, hn::Set(d, tables::HALF_PI_MULTIPLES[n0][part]),
                          hn::IfThenElse(second, hn::Set(d, tables::HALF_PI_MULTIPLES[n1][part]),
                                         hn::Set(d, tables::HALF_PI_MULTIPLES[n2][part])));
}

// f(x) for x within Z of n pi/2, n chosen per lane by the thresholds as the
// scalar code does (f = +-sin of the distance): n0 for the lanes below
// `firstBelow`, else n1 below `secondBelow`, else n2; the lanes from
// `negateFrom` to below `negateBelow` change sign as their quadrant does.
template <class D, class V = hn::Vec<D>>
HWY_INLINE V NearZero(D d, V x, int n0, double firstBelow, int n1, double secondBelow, int n2, double negateFrom,
                      double negateBelow, hn::Mask<D>& proven) {
    const hn::Mask<D> first = hn::Lt(x, hn::Set(d, firstBelow));
    const hn::Mask<D> second = hn::Lt(x, hn::Set(d, secondBelow));
    V sh, sl, th, tl;
    TwoSum(hn::Sub(x, PartOfMultiple(d, first, second, n0, n1, n2, 0)),
           hn::Neg(PartOfMultiple(d, first, second, n0, n1, n2, 1)), sh, sl);
    TwoSum(sh, hn::Sub(sl, PartOfMultiple(d, first, second, n0, n1, n2, 2)), th, tl);
    const V v = SinNearZero(d, th, tl, proven);
    const hn::Mask<D> negate = hn::And(hn::Ge(x, hn::Set(d, negateFrom)), hn::Lt(x, hn::Set(d, negateBelow)));
    return hn::IfThenElse(negate, hn::Neg(v), v);
}

// f(a + r) = A + B r - A r^2/2 + B (sin r - r) + A (cos r - 1 + r^2/2) with
// A = f(a) = ah + al and B = f'(a) = bh + bl, as the scalar fromTable sums
// it; sq = r^2/2 + sql exactly, z = r^2, and the polynomials are shared by
// both functions.
template <class D, class V = hn::Vec<D>>
HWY_INLINE V FromRow(D d, V r, V sq, V sql, V z, V sinPoly, V cosPoly, V ah, V al, V bh, V bl,
                     hn::Mask<D>& proven) {
    const V p1 = hn::Mul(bh, r);
    const V p1l = ProductError(d, bh, r, p1);
    const V p2 = hn::Mul(ah, sq);
    const V p2l = ProductError(d, ah, sq, p2);
    const V hi1 = hn::Add(ah, p1);
    const V e1 = hn::Sub(p1, hn::Sub(hi1, ah));
    const V hi = hn::Sub(hi1, p2);
    const V e2 = hn::Sub(hn::Sub(hi1, hi), p2);
    const V ts = hn::Mul(bh, sinPoly);
    const V tc = hn::Mul(ah, cosPoly);
    const V small =
        hn::Sub(hn::Add(hn::Add(hn::Sub(hn::Sub(hn::Add(e1, p1l), p2l), hn::Mul(ah, sql)), al), hn::Mul(bl, r)),
                hn::Mul(hn::Mul(al, hn::Set(d, 0.5)), z));
    const V lo = hn::Add(hn::Add(hn::Add(small, tc), ts), e2);
    return RoundProven(d, hi, lo, tables::TABLE_EPS, proven);
}

// sin |x| and cos |x| (as the template asks) from the table's row nearest
// to |x|, |x| <= DIRECT_LIMIT; the regions around the zeros are not handled.
template <bool WantSin, bool WantCos, class D, class V = hn::Vec<D>>
HWY_INLINE void FromTable(D d, V ax, V& sin, hn::Mask<D>& sinProven, V& cos, hn::Mask<D>& cosProven) {
    const hn::RebindToSigned<D> di;
    const V shift = hn::Set(d, TABLE_SHIFT);
    const V shifted = hn::Add(ax, shift);
    const auto index = hn::And(hn::BitCast(di, shifted), hn::Set(di, TABLE_INDEX_MASK));
    const V sinHi = hn::GatherIndex(d, tables::SIN_HI, index);
    const V sinLo = hn::GatherIndex(d, tables::SIN_LO, index);
    const V cosHi = hn::GatherIndex(d, tables::COS_HI, index);
    const V cosLo = hn::GatherIndex(d, tables::COS_LO, index);
    const V r = hn::Sub(ax, hn::Sub(shifted, shift));
    const V half = hn::Mul(hn::Set(d, 0.5), r);
    const V sq = hn::Mul(r, half);
    const V sql = ProductError(d, r, half, sq);
    const V z = hn::Mul(r, r);
    const V sinPoly = hn::Mul(
        hn::Mul(r, z), hn::Add(hn::Set(d, tables::S3),
                               hn::Mul(z, hn::Add(hn::Set(d, tables::S5), hn::Mul(z, hn::Set(d, tables::S7))))));
    const V cosPoly = hn::Mul(
        hn::Mul(z, z), hn::Add(hn::Set(d, tables::C4),
                               hn::Mul(z, hn::Add(hn::Set(d, tables::C6), hn::Mul(z, hn::Set(d, tables::C8))))));
    if constexpr (WantSin) sin = FromRow(d, r, sq, sql, z, sinPoly, cosPoly, sinHi, sinLo, cosHi, cosLo, sinProven);
    if constexpr (WantCos)
        cos = FromRow(d, r, sq, sql, z, sinPoly, cosPoly, cosHi, cosLo, hn::Neg(sinHi), hn::Neg(sinLo), cosProven);
}

// The lanes of |x| <= DIRECT_LIMIT, and |x| with the others set to zero, so
// that every lane's row lies in the table.
template <class D>
HWY_INLINE hn::Mask<D> InTable(D d, hn::Vec<D> x, hn::Vec<D>& ax) {
    ax = hn::Abs(x);
    const hn::Mask<D> inside = hn::Le(ax, hn::Set(d, DIRECT_LIMIT));
    ax = hn::IfThenElseZero(inside, ax);
    return inside;
}

// Puts the value and proof of the near-zero evaluation into the lanes of
// `nearZero`, computing it only when a lane needs it.
template <class D, class V = hn::Vec<D>>
HWY_INLINE void PatchNearZero(D d, V ax, hn::Mask<D> nearZero, bool sine, V& v, hn::Mask<D>& proven) {
    if (hn::AllFalse(d, nearZero)) [[likely]]
        return;
    hn::Mask<D> nearProven;
    // For the cosine every lane is below 3 or not: its middle case never applies.
    const V near = sine ? NearZero(d, ax, 0, 1.0, 2, 4.0, 4, 1.0, 4.0, nearProven)
                        : NearZero(d, ax, 1, 3.0, 1, 3.0, 3, 0.0, 3.0, nearProven);
    v = hn::IfThenElse(nearZero, near, v);
    proven = hn::Or(hn::AndNot(nearZero, proven), hn::And(nearZero, nearProven));
}

// The lanes of sin |x| within Z of a zero: |x| near 0, pi or 2 pi.
template <class D, class V = hn::Vec<D>>
HWY_INLINE hn::Mask<D> SinNearItsZeros(D d, V ax) {
    const V dist = hn::Abs(hn::Sub(ax, hn::Set(d, PI_HI)));
    return hn::Or(hn::Lt(dist, hn::Set(d, Z)), hn::Gt(dist, hn::Set(d, PI_HI - Z)));
}

// The lanes of cos |x| within Z of a zero: |x| near pi/2 or 3 pi/2.
template <class D, class V = hn::Vec<D>>
HWY_INLINE hn::Mask<D> CosNearItsZeros(D d, V ax) {
    const V dist = hn::Abs(hn::Sub(ax, hn::Set(d, PI_HI)));
    return hn::Lt(hn::Abs(hn::Sub(dist, hn::Set(d, HALF_PI_HI))), hn::Set(d, Z));
}

// Below 2^-26, sin x rounds to x: those lanes are x itself and proven.
template <class D, class V = hn::Vec<D>>
HWY_INLINE V SinOfTiny(D d, V ax, V v, hn::Mask<D>& proven) {
    const hn::Mask<D> tiny = hn::Lt(ax, hn::Set(d, SIN_IS_X_BELOW));
    proven = hn::Or(proven, tiny);
    return hn::IfThenElse(tiny, ax, v);
}

template <class D, class V = hn::Vec<D>>
HWY_INLINE V WithSignOf(D d, V v, V x) {
    return hn::Xor(v, hn::And(x, hn::SignBit(d)));
}

}  // namespace detail

// sin x in every lane; the returned mask marks the lanes proven to be
// exactSin(x): all but a few in a million of |x| <= 2 pi + 2^-6. Lanes
// beyond that, infinite or NaN are left unproven.
template <class D>
HWY_INLINE hn::Mask<D> SinLanes(D d, hn::Vec<D> x, hn::Vec<D>& sin) {
    hn::Vec<D> ax, unused;
    hn::Mask<D> proven, unusedProven;
    const hn::Mask<D> inside = detail::InTable(d, x, ax);
    detail::FromTable<true, false>(d, ax, sin, proven, unused, unusedProven);
    detail::PatchNearZero(d, ax, detail::SinNearItsZeros(d, ax), true, sin, proven);
    sin = detail::WithSignOf(d, detail::SinOfTiny(d, ax, sin, proven), x);
    return hn::And(inside, proven);
}

// sin x and cos x in every lane; the mask marks the lanes where both are
// proven to be exactSin(x) and exactCos(x), on the same terms as SinLanes.
template <class D>
HWY_INLINE hn::Mask<D> SinCosLanes(D d, hn::Vec<D> x, hn::Vec<D>& sin, hn::Vec<D>& cos) {
    hn::Vec<D> ax;
    hn::Mask<D> sinProven, cosProven;
    const hn::Mask<D> inside = detail::InTable(d, x, ax);
    detail::FromTable<true, true>(d, ax, sin, sinProven, cos, cosProven);
    detail::PatchNearZero(d, ax, detail::SinNearItsZeros(d, ax), true, sin, sinProven);
    detail::PatchNearZero(d, ax, detail::CosNearItsZeros(d, ax), false, cos, cosProven);
    sin = detail::WithSignOf(d, detail::SinOfTiny(d, ax, sin, sinProven), x);
    return hn::And(inside, hn::And(sinProven, cosProven));
}

// exactSin(x) in every lane, for any x.
template <class D>
HWY_INLINE hn::Vec<D> ExactSin(D d, hn::Vec<D> x) {
    hn::Vec<D> sin;
    const hn::Mask<D> proven = SinLanes(d, x, sin);
    return CompleteLanes(d, proven, x, sin, exactSin);
}

// exactSin(x) and exactCos(x) in every lane, for any x.
template <class D>
HWY_INLINE void ExactSinCos(D d, hn::Vec<D> x, hn::Vec<D>& sin, hn::Vec<D>& cos) {
    const hn::Mask<D> proven = SinCosLanes(d, x, sin, cos);
    sin = CompleteLanes(d, proven, x, sin, exactSin);
    cos = CompleteLanes(d, proven, x, cos, exactCos);
}

}  // namespace HWY_NAMESPACE
}  // namespace lanes
HWY_AFTER_NAMESPACE();

#endif  // DEZORIR_ENGINE_LANES_EXACT_SINE_INL_H_
