// Placement in vector lanes through Highway: this file is compiled once for
// each instruction set Highway targets, and placeBatch picks the best the
// processor runs.
#include "engine/portrait_placement.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/portrait_placement.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"

HWY_BEFORE_NAMESPACE();
namespace portrait {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// GpiPlacePel of worldToPage for iterate i, kept when the clip lets it
// through. Without a branch: whether it does is as good as random.
inline int placeOne(Batch& b, int i, const PELWRITER& w, const PlotFrame& f, int n) {
    const PagePoint page = worldToPage(f, b.j[i], b.theta[i]);
    PELPLACE place{0, 0};
    const bool inside = GpiPlacePel(w, page.x, page.y, &place);
    b.placedOffset[n] = static_cast<uint32_t>(place.row * w.stride + place.x);
    b.placedRun[n] = b.run[i];
    return n + inside;
}

// As many iterates at a time as a vector holds doubles, with the same
// operations in the same order as worldToPage and GpiPlacePel. A group with
// a page position that does not fit 32 bits (or is not a number) is placed
// one by one, where truncateToPage decides what it becomes.
// The kept lanes are packed in a register and stored whole, which is much
// faster than storing only them; the placed arrays have room for that.
int PlaceLanes(Batch& b, const PELWRITER& w, const PlotFrame& f) {
    const hn::ScalableTag<double> d;
    const hn::Rebind<int32_t, decltype(d)> di;
    const hn::Rebind<uint32_t, decltype(d)> du;
    const size_t lanes = hn::Lanes(d);
    HWY_DASSERT(lanes <= PLACEMENT_ROOM);
    const double* jIn = b.j.data();
    const double* thetaIn = b.theta.data();
    const uint32_t* runIn = b.run.data();
    uint32_t* offsetOut = b.placedOffset.data();
    uint32_t* runOut = b.placedRun.data();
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
    int n = 0;
    size_t i = 0;
    for (; i + lanes <= static_cast<size_t>(b.size); i += lanes) {
        const auto pageXd = hn::Add(hn::Mul(hn::Sub(hn::LoadU(d, jIn + i), jMin), jScale), leftMargin);
        const auto pageYd = hn::Add(hn::Mul(hn::Sub(hn::LoadU(d, thetaIn + i), thetaMin), thetaScale), bottomMargin);
        const auto fits = hn::And(hn::And(hn::Gt(pageXd, above), hn::Lt(pageXd, below)),
                                  hn::And(hn::Gt(pageYd, above), hn::Lt(pageYd, below)));
        if (!hn::AllTrue(d, fits)) {
            for (size_t k = i; k < i + lanes; ++k) n = placeOne(b, static_cast<int>(k), w, f, n);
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
    for (; i < static_cast<size_t>(b.size); ++i) n = placeOne(b, static_cast<int>(i), w, f, n);
    return n;
}

const char* TargetName() { return hwy::TargetName(HWY_TARGET); }

}  // namespace HWY_NAMESPACE
}  // namespace portrait
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace portrait {

HWY_EXPORT(PlaceLanes);
HWY_EXPORT(TargetName);

void placeBatch(Batch& b, const PlotFrame& frame) {
    // Copies, which the stores into the batch cannot change.
    const PELWRITER w = b.placement;
    const PlotFrame f = frame;
    b.placed = HWY_DYNAMIC_DISPATCH(PlaceLanes)(b, w, f);
}

const char* placementTarget() { return HWY_DYNAMIC_DISPATCH(TargetName)(); }

}  // namespace portrait
#endif
