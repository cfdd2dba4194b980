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

// Replaces the lanes of v not in `proven` by f(x) of the lane, f a scalar
// function. Rare by design, so it goes through memory.
template <class D, class Scalar>
HWY_INLINE hn::Vec<D> CompleteLanes(D d, hn::Mask<D> proven, hn::Vec<D> x, hn::Vec<D> v, Scalar f) {
    if (hn::AllTrue(d, proven)) return v;
    alignas(64) double xs[MAX_DOUBLE_LANES];
    alignas(64) double vs[MAX_DOUBLE_LANES];
    uint8_t bits[(MAX_DOUBLE_LANES + 7) / 8] = {};
    hn::Store(x, d, xs);
    hn::Store(v, d, vs);
    hn::StoreMaskBits(d, proven, bits);
    const size_t n = hn::Lanes(d);
    for (size_t i = 0; i < n; ++i)
        if (!((bits[i / 8] >> (i % 8)) & 1)) vs[i] = f(xs[i]);
    return hn::Load(d, vs);
}

// sin x in every lane; the returned mask marks the lanes proven to be
// exactSin(x). Lanes outside [0, 2 pi] may be left unproven.
template <class D>
HWY_INLINE hn::Mask<D> SinLanes(D d, hn::Vec<D> x, hn::Vec<D>& sin) {
    alignas(64) double xs[MAX_DOUBLE_LANES];
    alignas(64) double ss[MAX_DOUBLE_LANES];
    hn::Store(x, d, xs);
    const size_t n = hn::Lanes(d);
    for (size_t i = 0; i < n; ++i) ss[i] = exactSin(xs[i]);
    sin = hn::Load(d, ss);
    return hn::FirstN(d, n);
}

// sin x and cos x in every lane; the mask marks the lanes where both are
// proven to be exactSin(x) and exactCos(x).
template <class D>
HWY_INLINE hn::Mask<D> SinCosLanes(D d, hn::Vec<D> x, hn::Vec<D>& sin, hn::Vec<D>& cos) {
    alignas(64) double xs[MAX_DOUBLE_LANES];
    alignas(64) double ss[MAX_DOUBLE_LANES];
    alignas(64) double cs[MAX_DOUBLE_LANES];
    hn::Store(x, d, xs);
    const size_t n = hn::Lanes(d);
    for (size_t i = 0; i < n; ++i) {
        ss[i] = exactSin(xs[i]);
        cs[i] = exactCos(xs[i]);
    }
    sin = hn::Load(d, ss);
    cos = hn::Load(d, cs);
    return hn::FirstN(d, n);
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
