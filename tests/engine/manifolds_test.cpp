// The manifolds of a hyperbolic periodic orbit: where their pels lie, and
// that they do not depend on the number of workers or on a stop.
#include "engine/manifolds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <thread>
#include <utility>

#include "platform/pmgpi.h"

namespace {

// A plot of the full square on side x side pels, a pel per page unit.
ManifoldJob fullSquareJob(double k, const PeriodicOrbit& orbit, int32_t side, PlotJ plotJ) {
    ManifoldJob job;
    job.k = k;
    job.frame.clientWidth = side;
    job.frame.clientHeight = side;
    job.frame.jMax = job.frame.thetaMax = TWO_PI;
    job.frame.jScale = job.frame.thetaScale = side / TWO_PI;
    job.plotJ = plotJ;
    job.orbit = orbit;
    job.unstableColor = CLR_RED;
    job.stableColor = CLR_BLUE;
    return job;
}

PeriodicOrbit hyperbolicFixedPoint(double k) {
    const PeriodicOrbitSearch search = findPeriodicOrbits(k, 0, 1);
    EXPECT_TRUE(search.found);
    const PeriodicOrbit* orbit = hyperbolicOrbit(search);
    EXPECT_NE(orbit, nullptr);
    return orbit ? *orbit : PeriodicOrbit{};
}

using Cells = std::set<std::pair<int, int>>;

void addCells(Cells& cells, const std::vector<PagePoint>& pels, int side) {
    for (const PagePoint& p : pels) cells.insert({std::min(p.x, side - 1), std::min(p.y, side - 1)});
}

// At K = 1.5 no invariant curve spans the torus: the hyperbolic fixed point
// sits in the one chaotic sea that surrounds the islands. Every cell its
// manifolds reach must be one that a long chaotic orbit started next to the
// point also reaches, on the torus, and they must reach most of those.
TEST(Manifolds, TheFixedPointsManifoldsStayInTheChaoticSea) {
    constexpr double K = 1.5;
    constexpr int SIDE = 96;
    Cells sea;
    OrbitPoint p{1e-3, 1e-3};
    for (int n = 0; n < 4'000'000; ++n) {
        const int x = std::min(static_cast<int>(wrapAction(p.j) * SIDE / TWO_PI), SIDE - 1);
        const int y = std::min(static_cast<int>(p.theta * SIDE / TWO_PI), SIDE - 1);
        sea.insert({x, y});
        p = stepStandardMap(p, K);
    }
    // The sea leaves the main island round (0, pi) out: its centre is not in it.
    ASSERT_EQ(sea.count({0, SIDE / 2}), 0u);

    ManifoldTracer tracer(fullSquareJob(K, hyperbolicFixedPoint(K), SIDE, PlotJ::Wrapped));
    const std::atomic<bool> never{false};
    Cells unstable, stable;
    ManifoldSweep added;
    while (!tracer.settled()) {
        ASSERT_TRUE(tracer.sweep(2, never, &added));
        addCells(unstable, added.unstable, SIDE);
        addCells(stable, added.stable, SIDE);
    }
    EXPECT_LT(tracer.sweeps(), MANIFOLD_MAX_SWEEPS);
    for (const auto& cell : unstable) EXPECT_EQ(sea.count(cell), 1u) << cell.first << ", " << cell.second;
    for (const auto& cell : stable) EXPECT_EQ(sea.count(cell), 1u) << cell.first << ", " << cell.second;
    EXPECT_GT(unstable.size(), sea.size() * 3 / 4);
    // The stable manifold shows wherever the unstable one has not been.
    EXPECT_EQ(tracer.stablePels() + tracer.unstablePels() >= unstable.size() + stable.size(), true);
}

// Close to the orbit the manifolds are straight: in a view 0.1 wide round a
// point of the hyperbolic 1/2 orbit, the unstable pels of the first sweeps lie
// on the line along the unstable direction and the stable ones on the line
// along the stable direction (the two cross at some 80 degrees there).
TEST(Manifolds, NearTheOrbitEachManifoldFollowsItsOwnDirection) {
    constexpr double K = 1.5, HALF = 0.05;
    constexpr int SIDE = 200;
    const PeriodicOrbitSearch search = findPeriodicOrbits(K, 1, 2);
    const PeriodicOrbit* orbit = hyperbolicOrbit(search);
    ASSERT_NE(orbit, nullptr);
    const OrbitPoint o = orbit->points[0];
    ManifoldJob job = fullSquareJob(K, *orbit, SIDE, PlotJ::AsIs);
    job.ranges = ViewRanges{o.j - HALF, o.theta - HALF, o.j + HALF, o.theta + HALF};
    job.frame.jMin = job.ranges.jMin;
    job.frame.jMax = job.ranges.jMax;
    job.frame.thetaMin = job.ranges.thetaMin;
    job.frame.thetaMax = job.ranges.thetaMax;
    job.frame.jScale = job.frame.thetaScale = SIDE / (2 * HALF);
    // How far a pel's centre lies from the line through the orbit's point.
    const auto offLine = [&](const PagePoint& pel, OrbitPoint direction) {
        const double dj = job.ranges.jMin + (pel.x + 0.5) / job.frame.jScale - o.j;
        const double dtheta = job.ranges.thetaMin + (pel.y + 0.5) / job.frame.thetaScale - o.theta;
        return std::fabs(dj * direction.theta - dtheta * direction.j) * job.frame.jScale;
    };
    ManifoldTracer tracer(job);
    const std::atomic<bool> never{false};
    ManifoldSweep added;
    size_t unstable = 0, stable = 0;
    for (int n = 0; n < 9; ++n) {
        ASSERT_TRUE(tracer.sweep(2, never, &added));
        for (const PagePoint& pel : added.unstable) EXPECT_LT(offLine(pel, orbit->unstableDirection), 1.5);
        for (const PagePoint& pel : added.stable) EXPECT_LT(offLine(pel, orbit->stableDirection), 1.5);
        unstable += added.unstable.size();
        stable += added.stable.size();
    }
    EXPECT_GT(unstable, 5u);
    EXPECT_GT(stable, 5u);
}

// The pels of every sweep, for some workers; a stop asked before any sample is
// stepped ends the sweep and leaves the samples as they were.
std::vector<std::pair<std::vector<PagePoint>, std::vector<PagePoint>>> sweeps(const ManifoldJob& job, int workers,
                                                                              int count, bool stopFirst) {
    ManifoldTracer tracer(job);
    std::vector<std::pair<std::vector<PagePoint>, std::vector<PagePoint>>> all;
    const std::atomic<bool> never{false}, stopped{true};
    ManifoldSweep added;
    for (int n = 0; n < count; ++n) {
        if (stopFirst) {
            EXPECT_FALSE(tracer.sweep(workers, stopped, &added));
        }
        EXPECT_TRUE(tracer.sweep(workers, never, &added));
        all.emplace_back(added.unstable, added.stable);
    }
    return all;
}

TEST(Manifolds, TheSamePelsForOneTwoAndThreeWorkersAndAfterStops) {
    for (const auto& [k, p, q] : {std::tuple{1.5, 0, 1}, std::tuple{1.2, 2, 5}}) {
        const PeriodicOrbitSearch search = findPeriodicOrbits(k, p, q);
        const PeriodicOrbit* orbit = hyperbolicOrbit(search);
        ASSERT_NE(orbit, nullptr);
        const ManifoldJob job = fullSquareJob(k, *orbit, 400, PlotJ::AsIs);
        const auto one = sweeps(job, 1, 60, false);
        size_t pels = 0;
        for (const auto& sweep : one) pels += sweep.first.size() + sweep.second.size();
        EXPECT_GT(pels, 1000u) << p << "/" << q;
        EXPECT_EQ(sweeps(job, 2, 60, false), one) << p << "/" << q;
        EXPECT_EQ(sweeps(job, 3, 60, true), one) << p << "/" << q;
    }
}

}  // namespace
