#include "engine/manifolds.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "platform/pmgpi.h"

namespace {

// Samples stepped between two looks at the stop flag: some ten microseconds.
constexpr size_t SAMPLES_PER_STOP_TEST = 256;
// The logarithm of the eigenvalue is capped here, so that an orbit whose
// trace overflows still gets a fundamental domain (its small end collapses
// onto the orbit's point, which the plot cannot tell from it anyway).
constexpr double MAX_LOG_EIGENVALUE = 700.0;
// The unstable segment must stretch this much before a quiet sweep counts.
constexpr double SPREAD = 1000.0;

double logEigenvalue(double residue) {
    if (!std::isfinite(residue)) return MAX_LOG_EIGENVALUE;
    const double trace = std::fabs(2.0 - 4.0 * residue);
    const double lambda = (trace + std::sqrt(std::max(trace * trace - 4.0, 0.0))) / 2.0;
    return std::min(std::log(lambda), MAX_LOG_EIGENVALUE);
}

}  // namespace

double manifoldSegment(const ViewRanges& ranges) {
    return 1e-4 * std::min(ranges.jMax - ranges.jMin, ranges.thetaMax - ranges.thetaMin);
}

ManifoldTracer::ManifoldTracer(const ManifoldJob& job) : job_(job) {
    const OrbitPoint origin = job.orbit.points.empty() ? OrbitPoint{} : job.orbit.points[0];
    const double length = manifoldSegment(job.ranges);
    const double logLambda = logEigenvalue(job.orbit.residue);
    points_.reserve(4 * MANIFOLD_SAMPLES);
    for (const OrbitPoint& direction : {job.orbit.unstableDirection, job.orbit.stableDirection}) {
        for (const double side : {1.0, -1.0}) {
            for (int i = 0; i < MANIFOLD_SAMPLES; ++i) {
                const double s = side * length * std::exp(-logLambda * i / MANIFOLD_SAMPLES);
                points_.push_back({origin.j + s * direction.j, origin.theta + s * direction.theta});
            }
        }
    }
    unstableSamples_ = 2 * MANIFOLD_SAMPLES;
    // The grid of device pels up to the plot area's far corner.
    gridWidth_ = GpiPageToPel(job.frame.clientWidth - job.frame.leftMargin, job.scale.pelsPerUnit,
                              job.scale.identity) + 1;
    gridHeight_ = GpiPageToPel(job.frame.clientHeight - job.frame.bottomMargin, job.scale.pelsPerUnit,
                               job.scale.identity) + 1;
    gridWidth_ = std::clamp(gridWidth_, 1, 1 << 15);
    gridHeight_ = std::clamp(gridHeight_, 1, 1 << 15);
    unstableGrid_.assign(size_t(gridWidth_) * size_t(gridHeight_), 0);
    stableGrid_ = unstableGrid_;
    // Quiet sweeps count once the segment has had time to stretch well past a
    // pel and to visit every point of the orbit twice.
    const double q = static_cast<double>(std::max<size_t>(job.orbit.points.size(), 1));
    const double stretch = std::ceil(std::log(SPREAD) / std::max(logLambda, 1e-9));
    leastSweeps_ = static_cast<uint64_t>(std::min(q * (2.0 + stretch), double(MANIFOLD_MAX_SWEEPS)));
}

void ManifoldTracer::stepRange(size_t begin, size_t end, const std::atomic<bool>& stop, std::vector<Hit>* hits,
                               bool* stopped) {
    const ViewRanges& r = job_.ranges;
    const PlotFrame& frame = job_.frame;
    const double k = job_.k;
    for (size_t i = begin; i < end; ++i) {
        if ((i - begin) % SAMPLES_PER_STOP_TEST == 0 && stop.load(std::memory_order_relaxed)) {
            *stopped = true;
            return;
        }
        const OrbitPoint point = points_[i];
        const double j = job_.plotJ == PlotJ::Wrapped ? wrapAction(point.j) : point.j;
        if (j >= r.jMin && j <= r.jMax && point.theta >= r.thetaMin && point.theta <= r.thetaMax) {
            const PagePoint page = worldToPage(frame, j, point.theta);
            const LONG x = GpiPageToPel(page.x, job_.scale.pelsPerUnit, job_.scale.identity);
            const LONG y = GpiPageToPel(page.y, job_.scale.pelsPerUnit, job_.scale.identity);
            if (x >= 0 && y >= 0 && x < gridWidth_ && y < gridHeight_)
                hits->push_back({static_cast<uint32_t>(y) * static_cast<uint32_t>(gridWidth_) +
                                     static_cast<uint32_t>(x),
                                 page});
        }
        next_[i] = i < unstableSamples_ ? stepStandardMap(point, k) : stepStandardMapInverse(point, k);
    }
}

bool ManifoldTracer::sweep(int workers, const std::atomic<bool>& stop, ManifoldSweep* added) {
    // The steps go to a second buffer, taken only once the sweep is whole, so
    // that a stopped sweep leaves the samples as they were.
    next_.resize(points_.size());
    const size_t count = std::max(workers, 1);
    std::vector<std::vector<Hit>> hits(count);
    std::vector<char> stopped(count, 0);
    auto range = [&](size_t w) {
        return std::pair<size_t, size_t>{points_.size() * w / count, points_.size() * (w + 1) / count};
    };
    // The unstable samples come first in the samples and so in the hits.
    std::vector<size_t> unstableHits(count, 0);
    auto work = [&](size_t w) {
        const auto [begin, end] = range(w);
        bool halted = false;
        const size_t middle = std::clamp(unstableSamples_, begin, end);
        stepRange(begin, middle, stop, &hits[w], &halted);
        unstableHits[w] = hits[w].size();
        if (!halted) stepRange(middle, end, stop, &hits[w], &halted);
        stopped[w] = halted;
    };
    std::vector<std::thread> threads;
    for (size_t w = 1; w < count; ++w) threads.emplace_back(work, w);
    work(0);
    for (std::thread& t : threads) t.join();
    if (std::find(stopped.begin(), stopped.end(), 1) != stopped.end() || stop.load()) return false;
    points_.swap(next_);

    added->stable.clear();
    added->unstable.clear();
    uint64_t fresh = 0;
    // The unstable pels first, in sample order, so that a pel both reach in
    // this sweep is the unstable manifold's.
    for (size_t w = 0; w < count; ++w)
        for (size_t h = 0; h < unstableHits[w]; ++h) {
            const Hit& hit = hits[w][h];
            if (unstableGrid_[hit.cell]) continue;
            unstableGrid_[hit.cell] = 1;
            ++unstableCount_;
            ++fresh;
            added->unstable.push_back(hit.page);
        }
    for (size_t w = 0; w < count; ++w)
        for (size_t h = unstableHits[w]; h < hits[w].size(); ++h) {
            const Hit& hit = hits[w][h];
            if (stableGrid_[hit.cell]) continue;
            stableGrid_[hit.cell] = 1;
            ++stableCount_;
            ++fresh;
            if (!unstableGrid_[hit.cell]) added->stable.push_back(hit.page);
        }
    ++sweeps_;
    const bool quiet = fresh * MANIFOLD_SETTLE_RATIO < points_.size();
    quietSweeps_ = quiet && sweeps_ > leastSweeps_ ? quietSweeps_ + 1 : 0;
    return true;
}

bool ManifoldTracer::settled() const {
    return quietSweeps_ >= MANIFOLD_SETTLE_SWEEPS || sweeps_ >= MANIFOLD_MAX_SWEEPS;
}

const PeriodicOrbit* hyperbolicOrbit(const PeriodicOrbitSearch& search) {
    if (!search.found) return nullptr;
    for (const PeriodicOrbit& orbit : search.orbits)
        if (orbit.hyperbolic) return &orbit;
    return nullptr;
}
