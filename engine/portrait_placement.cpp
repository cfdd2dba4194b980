// Placement in vector lanes through Highway: this file is compiled once for
// each instruction set Highway targets, and placeBatch picks the best the
// processor runs.
#include "engine/portrait_placement.h"

#include <algorithm>

#include "engine/lanes/step_block.h"
#include "engine/portrait_owners.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/portrait_placement.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"
#include "engine/lanes/step_chunks-inl.h"

HWY_BEFORE_NAMESPACE();
namespace portrait {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// GpiPlacePel of worldToPage for one point, kept when the clip lets it
// through. Without a branch: whether it does is as good as random.
inline int placePoint(double j, double theta, uint32_t run, const PELWRITER& w, const PlotFrame& f,
                      uint32_t* offsetOut, uint32_t* runOut, int n) {
    const PagePoint page = worldToPage(f, j, theta);
    PELPLACE place{0, 0};
    const bool inside = GpiPlacePel(w, page.x, page.y, &place);
    offsetOut[n] = static_cast<uint32_t>(place.row * w.stride + place.x);
    runOut[n] = run;
    return n + inside;
}

// Places `count` points, point i at (j[i], theta[i]) of run run[i], after the
// n placed already; returns how many are placed then. The owners of the
// placed pels are fetched into the cache on the way, for KeepTaken.
// As many points at a time as a vector holds doubles, with the same
// operations in the same order as worldToPage and GpiPlacePel. A group with
// a page position that does not fit 32 bits (or is not a number) is placed
// one by one, where truncateToPage decides what it becomes.
// The kept lanes are packed in a register and stored whole, which is much
// faster than storing only them; the placed arrays have room for that.
template <class Owner>
HWY_INLINE int PlacePoints(const double* jIn, const double* thetaIn, const uint32_t* runIn, size_t count,
                           const PELWRITER& w, const PlotFrame& f, const Owner* owners, uint32_t* offsetOut,
                           uint32_t* runOut, int n) {
    const hn::ScalableTag<double> d;
    const hn::Rebind<int32_t, decltype(d)> di;
    const hn::Rebind<uint32_t, decltype(d)> du;
    const size_t lanes = hn::Lanes(d);
    HWY_DASSERT(lanes <= PLACEMENT_ROOM);
    const auto jMin = hn::Set(d, f.jMin), jScale = hn::Set(d, f.jScale);
    const auto leftMargin = hn::Set(d, static_cast<double>(f.leftMargin));
    const auto thetaMin = hn::Set(d, f.thetaMin), thetaScale = hn::Set(d, f.thetaScale);
    const auto bottomMargin = hn::Set(d, static_cast<double>(f.bottomMargin));
    const auto pelsPerUnit = hn::Set(d, w.pelsPerUnit);
    const auto above = hn::Set(d, -2147483649.0), below = hn::Set(d, 2147483648.0);
    const auto minusOne = hn::Set(di, -1);
    const auto clipLeft = hn::Set(di, w.clipLeft - 1), clipRight = hn::Set(di, w.clipRight);
    const auto clipBottom = hn::Set(di, w.clipBottom - 1), clipTop = hn::Set(di, w.clipTop);
    const auto stride = hn::Set(di, static_cast<int32_t>(w.stride));
    const auto lastRow = hn::Set(di, w.height - 1);
    size_t i = 0;
    for (; i + lanes <= count; i += lanes) {
        const auto pageXd = hn::Add(hn::Mul(hn::Sub(hn::LoadU(d, jIn + i), jMin), jScale), leftMargin);
        const auto pageYd = hn::Add(hn::Mul(hn::Sub(hn::LoadU(d, thetaIn + i), thetaMin), thetaScale), bottomMargin);
        const auto fits = hn::And(hn::And(hn::Gt(pageXd, above), hn::Lt(pageXd, below)),
                                  hn::And(hn::Gt(pageYd, above), hn::Lt(pageYd, below)));
        if (!hn::AllTrue(d, fits)) {
            for (size_t k = i; k < i + lanes; ++k)
                n = placePoint(jIn[k], thetaIn[k], runIn[k], w, f, offsetOut, runOut, n);
            continue;
        }
        const auto pageX = hn::DemoteTo(di, pageXd), pageY = hn::DemoteTo(di, pageYd);
        // A negative page position is refused before it is converted, as a
        // small one would truncate to pel 0.
        const auto positive = hn::And(hn::Gt(pageX, minusOne), hn::Gt(pageY, minusOne));
        auto x = pageX, y = pageY;
        if (!w.identity) {
            x = hn::DemoteTo(di, hn::Mul(hn::PromoteTo(d, pageX), pelsPerUnit));
            y = hn::DemoteTo(di, hn::Mul(hn::PromoteTo(d, pageY), pelsPerUnit));
        }
        const auto inside =
            hn::And(positive, hn::And(hn::And(hn::Gt(x, clipLeft), hn::Lt(x, clipRight)),
                                      hn::And(hn::Gt(y, clipBottom), hn::Lt(y, clipTop))));
        // The lanes the clip stops become pel 0, so that all the lanes stored
        // (the kept ones first) are pels of the space, whose owners to fetch.
        const auto offset = hn::IfThenElseZero(inside, hn::Add(hn::Mul(hn::Sub(lastRow, y), stride), x));
        const auto keep = hn::RebindMask(du, inside);
        hn::StoreU(hn::Compress(hn::BitCast(du, offset), keep), du, offsetOut + n);
        hn::StoreU(hn::Compress(hn::LoadU(du, runIn + i), keep), du, runOut + n);
        for (size_t k = 0; k < lanes; ++k) __builtin_prefetch(owners + offsetOut[static_cast<size_t>(n) + k]);
        n += static_cast<int>(hn::CountTrue(du, keep));
    }
    for (; i < count; ++i) n = placePoint(jIn[i], thetaIn[i], runIn[i], w, f, offsetOut, runOut, n);
    return n;
}

// Whether this target gathers in one instruction, whose element loads are
// each single-copy atomic like a relaxed atomic load. Elsewhere Highway
// gathers lane by lane with plain copies, and the owners are loaded one by
// one through atomics instead.
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX2
inline constexpr bool OWNER_GATHER = true;
#else
inline constexpr bool OWNER_GATHER = false;
#endif

// The owners at the offsets, as 32-bit lanes. Each is read in a piece of four
// bytes at its own, which the tables leave room for past their end; the
// bytes beyond the owner are masked away, and the owner itself (aligned to
// its size) lies within the piece's cache line, so it is read whole.
// Other workers may be raising these owners meanwhile. Owners only grow, so a
// stale one read here keeps an iterate that the critical section's own look
// then drops, and never drops one that the section would set.
template <class Owner, class DU>
HWY_INLINE hn::Vec<DU> OwnersAt(DU du, const Owner* owners, hn::Vec<DU> offset) {
    const hn::RebindToSigned<DU> di;
    const auto* base = reinterpret_cast<const uint32_t*>(owners);
    if constexpr (sizeof(Owner) == 4) {
        return hn::GatherIndex(du, base, hn::BitCast(di, offset));
    } else {
        const auto bytes = hn::ShiftLeft<sizeof(Owner) / 2>(offset);
        const auto word = hn::GatherOffset(du, base, hn::BitCast(di, bytes));
        return hn::And(word, hn::Set(du, static_cast<uint32_t>(static_cast<Owner>(~Owner{0}))));
    }
}

// Keeps, of the placed iterates from `checked` to below `to`, those whose
// runs take their pels (takesPel): the iterates of pels that a later run or
// their own owns already, most of a long orbit's, go no further. The kept
// ones close up after those kept before, which end at `kept`; both ends
// move on. Unless `all`, a remainder of less than a vector waits for more.
template <class Owner>
HWY_INLINE void KeepTaken(const Owner* owners, uint32_t* offset, uint32_t* run, int& kept, int& checked, int to,
                          bool all) {
    int i = checked;
    if constexpr (OWNER_GATHER) {
        const hn::ScalableTag<uint32_t> du;
        const hn::RebindToSigned<decltype(du)> di;
        const int lanes = static_cast<int>(hn::Lanes(du));
        // A vector stored at `kept` ends at or before the one loaded at i.
        for (; i + lanes <= to; i += lanes) {
            const auto at = hn::LoadU(du, offset + i);
            const auto r = hn::LoadU(du, run + i);
            // Runs and owners stay far below 2^31, so they compare as signed numbers.
            const auto owner = hn::BitCast(di, OwnersAt(du, owners, at));
            const auto runSigned = hn::BitCast(di, r);
            const auto takes = hn::Or(hn::Gt(runSigned, owner), hn::Eq(hn::Or(runSigned, owner), hn::Zero(di)));
            const auto keep = hn::RebindMask(du, takes);
            hn::StoreU(hn::Compress(at, keep), du, offset + kept);
            hn::StoreU(hn::Compress(r, keep), du, run + kept);
            kept += static_cast<int>(hn::CountTrue(du, keep));
        }
        if (!all) {
            checked = i;
            return;
        }
    }
    for (; i < to; ++i) {
        const uint32_t at = offset[i], r = run[i];
        offset[kept] = at;
        run[kept] = r;
        kept += takesPel(r, loadOwner(owners[at]));
    }
    checked = i;
}

// Places the path's iterates from `from` on, after the batch's placed ones.
int PlaceLanes(Batch& b, int from, const PELWRITER& w, const PlotFrame& f) {
    return withOwnerType(b.ownerSize, [&]<class Owner>(Owner) {
        const Owner* owners = static_cast<const Owner*>(b.owners);
        const size_t at = static_cast<size_t>(from);
        const int placed = PlacePoints(&b.j[at], &b.theta[at], &b.run[at], static_cast<size_t>(b.size - from), w, f,
                                       owners, b.placedOffset.data(), b.placedRun.data(), b.placed);
        int kept = b.placed, checked = b.placed;
        KeepTaken(owners, b.placedOffset.data(), b.placedRun.data(), kept, checked, placed, true);
        return kept;
    });
}

// Steps the orbits and places each round's points while the step has them
// at hand, which spares writing the path and reading it again. A round's
// owners are looked at some rounds later: by then the cache holds them, and
// still holds them.
int StepAndPlaceLanes(double k, size_t count, int rounds, double* j, double* theta, const uint32_t* run,
                      const PELWRITER& w, const PlotFrame& f, size_t ownerSize, const void* ownerTable,
                      uint32_t* offsetOut, uint32_t* runOut, int n) {
    return withOwnerType(ownerSize, [&]<class Owner>(Owner) {
        const Owner* owners = static_cast<const Owner*>(ownerTable);
        constexpr int LAG = 4;
        int roundEnds[LAG] = {};
        int kept = n, checked = n;
        lanes::HWY_NAMESPACE::StepChunks(
            k, count, rounds, j, theta,
            [&](int r, size_t begin, size_t size, const double* chunkJ, const double* chunkTheta) {
                n = PlacePoints(chunkJ, chunkTheta, run + begin, size, w, f, owners, offsetOut, runOut, n);
                int& lagged = roundEnds[r % LAG];
                if (r >= LAG && lagged > checked) KeepTaken(owners, offsetOut, runOut, kept, checked, lagged, false);
                lagged = n;
            },
            [&](int, size_t i, double pointJ, double pointTheta) {
                n = placePoint(pointJ, pointTheta, run[i], w, f, offsetOut, runOut, n);
            });
        KeepTaken(owners, offsetOut, runOut, kept, checked, n, true);
        return kept;
    });
}

const char* TargetName() { return hwy::TargetName(HWY_TARGET); }

}  // namespace HWY_NAMESPACE
}  // namespace portrait
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace portrait {

HWY_EXPORT(PlaceLanes);
HWY_EXPORT(StepAndPlaceLanes);
HWY_EXPORT(TargetName);

void placeBatch(Batch& b, const PlotFrame& frame) {
    if (b.placedAsStepped || b.pathPlaced == b.size) return;
    // Copies, which the stores into the batch cannot change.
    const PELWRITER w = b.placement;
    const PlotFrame f = frame;
    b.placed = HWY_DYNAMIC_DISPATCH(PlaceLanes)(b, b.pathPlaced, w, f);
    b.pathPlaced = b.size;
}

void placeBatchAnew(Batch& b, const PlotFrame& frame, double k) {
    keepPath(b, k);
    b.placed = 0;
    b.pathPlaced = 0;
    placeBatch(b, frame);
}

void stepAndPlace(Batch& b, const PlotFrame& frame, double k, size_t count, int rounds, double* j, double* theta,
                  const uint32_t* run) {
    b.segments.push_back({count, rounds});
    b.segmentRun.insert(b.segmentRun.end(), run, run + count);
    b.segmentJ.insert(b.segmentJ.end(), j, j + count);
    b.segmentTheta.insert(b.segmentTheta.end(), theta, theta + count);
    b.placedAsStepped = true;
    const PELWRITER w = b.placement;
    const PlotFrame f = frame;
    b.placed = HWY_DYNAMIC_DISPATCH(StepAndPlaceLanes)(k, count, rounds, j, theta, run, w, f, b.ownerSize, b.owners,
                                                       b.placedOffset.data(), b.placedRun.data(), b.placed);
}

void keepPath(Batch& b, double k) {
    if (!b.placedAsStepped) return;
    size_t at = 0, from = 0;
    std::vector<double> j, theta;
    for (const Batch::Segment& s : b.segments) {
        j.assign(b.segmentJ.begin() + static_cast<ptrdiff_t>(from),
                 b.segmentJ.begin() + static_cast<ptrdiff_t>(from + s.count));
        theta.assign(b.segmentTheta.begin() + static_cast<ptrdiff_t>(from),
                     b.segmentTheta.begin() + static_cast<ptrdiff_t>(from + s.count));
        stepOrbitBlock(k, s.count, s.rounds, j.data(), theta.data(), &b.j[at], &b.theta[at]);
        for (int r = 0; r < s.rounds; ++r)
            std::copy_n(b.segmentRun.begin() + static_cast<ptrdiff_t>(from), s.count,
                        b.run.begin() + static_cast<ptrdiff_t>(at + static_cast<size_t>(r) * s.count));
        at += s.count * static_cast<size_t>(s.rounds);
        from += s.count;
    }
    b.placedAsStepped = false;
}

const char* placementTarget() { return HWY_DYNAMIC_DISPATCH(TargetName)(); }

}  // namespace portrait
#endif
