// Placement in vector lanes through Highway: this file is compiled once for
// each instruction set Highway targets, and placeBatch picks the best the
// processor runs.
#include "engine/portrait_placement.h"

#include <algorithm>

#include "engine/lanes/step_block.h"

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
// n placed already; returns how many are placed then.
// As many points at a time as a vector holds doubles, with the same
// operations in the same order as worldToPage and GpiPlacePel. A group with
// a page position that does not fit 32 bits (or is not a number) is placed
// one by one, where truncateToPage decides what it becomes.
// The kept lanes are packed in a register and stored whole, which is much
// faster than storing only them; the placed arrays have room for that.
HWY_INLINE int PlacePoints(const double* jIn, const double* thetaIn, const uint32_t* runIn, size_t count,
                           const PELWRITER& w, const PlotFrame& f, uint32_t* offsetOut, uint32_t* runOut, int n) {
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
        const auto offset = hn::Add(hn::Mul(hn::Sub(lastRow, y), stride), x);
        const auto keep = hn::RebindMask(du, inside);
        hn::StoreU(hn::Compress(hn::BitCast(du, offset), keep), du, offsetOut + n);
        hn::StoreU(hn::Compress(hn::LoadU(du, runIn + i), keep), du, runOut + n);
        n += static_cast<int>(hn::CountTrue(du, keep));
    }
    for (; i < count; ++i) n = placePoint(jIn[i], thetaIn[i], runIn[i], w, f, offsetOut, runOut, n);
    return n;
}

int PlaceLanes(Batch& b, const PELWRITER& w, const PlotFrame& f) {
    return PlacePoints(b.j.data(), b.theta.data(), b.run.data(), static_cast<size_t>(b.size), w, f,
                       b.placedOffset.data(), b.placedRun.data(), 0);
}

// Steps the orbits and places each round's points while the step has them
// at hand, which spares writing the path and reading it again.
int StepAndPlaceLanes(double k, size_t count, int rounds, double* j, double* theta, const uint32_t* run,
                      const PELWRITER& w, const PlotFrame& f, uint32_t* offsetOut, uint32_t* runOut, int n) {
    lanes::HWY_NAMESPACE::StepChunks(
        k, count, rounds, j, theta,
        [&](int, size_t begin, size_t size, const double* chunkJ, const double* chunkTheta) {
            n = PlacePoints(chunkJ, chunkTheta, run + begin, size, w, f, offsetOut, runOut, n);
        },
        [&](int, size_t i, double pointJ, double pointTheta) {
            n = placePoint(pointJ, pointTheta, run[i], w, f, offsetOut, runOut, n);
        });
    return n;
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
    // Copies, which the stores into the batch cannot change.
    const PELWRITER w = b.placement;
    const PlotFrame f = frame;
    b.placed = HWY_DYNAMIC_DISPATCH(PlaceLanes)(b, w, f);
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
    b.placed = HWY_DYNAMIC_DISPATCH(StepAndPlaceLanes)(k, count, rounds, j, theta, run, w, f, b.placedOffset.data(),
                                                       b.placedRun.data(), b.placed);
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
