#include "engine/lanes/step_block.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <random>
#include <tuple>
#include <string>
#include <thread>
#include <vector>

#include "engine/orbit.h"
#include "tests/engine/sine_hard_arguments.h"

namespace {

std::string hex(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%a", v);
    return text;
}

// Runs every test body once per target this processor can run, that target
// alone, and gives the processor's choice back afterwards.
class EveryLaneTarget : public ::testing::Test {
protected:
    template <class Body>
    void forEachTarget(Body body) {
        const std::vector<LaneTarget> targets = laneTargets();
        ASSERT_FALSE(targets.empty());
        for (const LaneTarget& target : targets) {
            ASSERT_TRUE(selectLaneTarget(target.bits));
            ASSERT_EQ(laneTargetInUse().bits, target.bits) << target.name;
            SCOPED_TRACE(target.name);
            body(target);
        }
    }
    void TearDown() override { selectLaneTarget(0); }
};

struct Block {
    const char* name;
    double k;
    std::vector<OrbitPoint> starts;
    int rounds;
};

// Steps the block in lanes and every orbit on its own with stepStandardMap,
// and compares every point of every path bit for bit.
void expectBlockEqualsScalarSteps(const Block& block) {
    const size_t count = block.starts.size();
    std::vector<double> j(count), theta(count);
    for (size_t i = 0; i < count; ++i) {
        j[i] = block.starts[i].j;
        theta[i] = block.starts[i].theta;
    }
    std::vector<double> bareJ = j, bareTheta = theta;
    const size_t points = count * static_cast<size_t>(block.rounds);
    std::vector<double> pathJ(points), pathTheta(points);
    stepOrbitBlock(block.k, count, block.rounds, j.data(), theta.data(), pathJ.data(), pathTheta.data());
    stepOrbitBlockBare(block.k, count, block.rounds, bareJ.data(), bareTheta.data());

    for (size_t i = 0; i < count; ++i) {
        OrbitPoint p = block.starts[i];
        for (int r = 0; r < block.rounds; ++r) {
            const size_t at = static_cast<size_t>(r) * count + i;
            if (std::bit_cast<uint64_t>(pathJ[at]) != std::bit_cast<uint64_t>(p.j) ||
                std::bit_cast<uint64_t>(pathTheta[at]) != std::bit_cast<uint64_t>(p.theta)) {
                ADD_FAILURE() << block.name << ": orbit " << i << " from (" << hex(block.starts[i].j) << ", "
                              << hex(block.starts[i].theta) << ") before step " << r << ": lanes ("
                              << hex(pathJ[at]) << ", " << hex(pathTheta[at]) << "), scalar (" << hex(p.j)
                              << ", " << hex(p.theta) << ")";
                return;
            }
            p = stepStandardMap(p, block.k);
        }
        for (const auto& [lj, lt, what] : {std::tuple{j[i], theta[i], "with the path"},
                                           std::tuple{bareJ[i], bareTheta[i], "without the path"}}) {
            EXPECT_EQ(hex(lj), hex(p.j)) << block.name << ": orbit " << i << " at the end, " << what;
            EXPECT_EQ(hex(lt), hex(p.theta)) << block.name << ": orbit " << i << " at the end, " << what;
        }
    }
}

std::vector<OrbitPoint> grid(double j0, double dj, double theta0, double dtheta, int n) {
    std::vector<OrbitPoint> v;
    for (int a = 0; a < n; ++a) v.push_back({j0 + dj * a, theta0 + dtheta * ((a * 7) % n)});
    return v;
}

std::vector<Block> blocks() {
    const double inf = std::numeric_limits<double>::infinity();
    const double belowTwoPi = std::nextafter(TWO_PI, 0.0);
    std::vector<Block> v = {
        // Chaotic orbits near the golden curve's breakup and in the wide sea,
        // where |J| soon needs the full reduction of the angle every step.
        {"golden breakup", 0.971635, grid(0.1, 0.013, 0.1, 0.05, 37), 3000},
        {"wide sea", 6.0, grid(0.3, 0.21, 0.2, 0.11, 29), 3000},
        // The angle at its wrap: just below 2 pi, 2 pi, just above 0, zero of either sign.
        {"wrap",
         0.5,
         {{0.0, belowTwoPi},
          {-1e-17, belowTwoPi},
          {1e-17, belowTwoPi},
          {0.0, TWO_PI},
          {0.0, 0x1p-1074},
          {-0x1p-1074, 0x1p-1074},
          {-0.0, -0.0},
          {0.0, -0.0},
          {-0.0, 0.0},
          {-TWO_PI, 0.0},
          {TWO_PI, 0.0},
          {-belowTwoPi, belowTwoPi}},
         50},
        {"zero K keeps signed zeros", 0.0, {{-0.0, -0.0}, {0.0, -0.0}, {-0.0, 0.0}, {-TWO_PI, -0.0}}, 5},
        // Large actions: the remainder by the full division, sums exactly at a
        // multiple of 2 pi, and sums beyond every cheap case.
        {"large J",
         1.2,
         {{1e3, 1.0},
          {-1e3, 2.0},
          {1e6, 3.0},
          {-1e6, 4.0},
          {1e12, 5.0},
          {-1e12, 6.0},
          {0x1p60, 1.0},
          {-1e300, 0.5},
          {2.0 * TWO_PI, 0.0},
          {3.0 * TWO_PI, 0.0},
          {-4.0 * TWO_PI, 0.0},
          {1e6 * TWO_PI, 0.0},
          {0x1p40 * TWO_PI, 0.0},
          {2.0 * TWO_PI, belowTwoPi}},
         40},
        {"infinite and NaN",
         1.0,
         {{inf, 1.0}, {-inf, 1.0}, {1.0, inf}, {std::numeric_limits<double>::quiet_NaN(), 1.0}},
         3},
    };
    // Angles whose sine the fast path cannot prove (and their neighbours),
    // and angles outside [0, 2 pi] as a start may have them.
    Block hard{"hard sines", 0.8, {}, 4};
    for (double a : hardSineArguments())
        for (double x : {a, -a}) hard.starts.push_back({0.25, x});
    v.push_back(hard);
    // Sums from ten to 10^17 of either sign, whose remainder the lanes take
    // by their own division, checked against fmod's by the scalar step.
    Block large{"random large J", 1.7, {}, 3};
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> exponent(1.0, 17.0), angle(0.0, TWO_PI);
    for (int i = 0; i < 4000; ++i)
        large.starts.push_back({(i % 2 ? -1.0 : 1.0) * std::pow(10.0, exponent(random)), angle(random)});
    v.push_back(large);
    return v;
}

TEST_F(EveryLaneTarget, BlockStepEqualsTheScalarStepBitForBit) {
    forEachTarget([](const LaneTarget&) {
        for (const Block& block : blocks()) expectBlockEqualsScalarSteps(block);
    });
}

// Every count from one orbit to several vectors and a tail, so that each
// lane position of a partly filled vector is stepped.
TEST_F(EveryLaneTarget, EveryCountOfOrbitsIncludingTails) {
    forEachTarget([](const LaneTarget&) {
        for (int count = 1; count <= 19; ++count)
            expectBlockEqualsScalarSteps({"tails", 0.971635, grid(0.05, 0.031, 0.3, 0.17, count), 200});
    });
}

// Chaotic orbits at large K need the full reduction of the angle on almost
// every step; the lanes must do it themselves, not hand it to the scalar step.
TEST_F(EveryLaneTarget, ChaoticOrbitsStayInTheLanes) {
    forEachTarget([](const LaneTarget& target) {
        const size_t count = 64;
        const int rounds = 5000;
        std::vector<double> j(count), theta(count);
        for (size_t i = 0; i < count; ++i) {
            j[i] = 0.3 + 0.1 * static_cast<double>(i);
            theta[i] = 0.2 + 0.09 * static_cast<double>(i);
        }
        const uint64_t before = laneScalarStepCount();
        stepOrbitBlockBare(6.0, count, rounds, j.data(), theta.data());
        const uint64_t scalar = laneScalarStepCount() - before;
        EXPECT_GT(std::fabs(j[0]), 4.0 * TWO_PI) << target.name;
        EXPECT_LT(scalar, count * rounds / 10000) << target.name;
    });
}

// The portrait's workers step their blocks at the same time: the step keeps
// no state between calls that one thread could spoil for another.
TEST(LaneStep, BlocksSteppedInSeveralThreadsAtOnceEqualTheScalarSteps) {
    const std::vector<OrbitPoint> starts = grid(0.02, 0.017, 0.4, 0.21, 41);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] { expectBlockEqualsScalarSteps({"threads", 1.1, starts, 3000}); });
    for (std::thread& thread : threads) thread.join();
}

TEST_F(EveryLaneTarget, NoRoundsAndNoOrbitsLeaveEverythingAsItWas) {
    forEachTarget([](const LaneTarget&) {
        double j = 0.25, theta = 1.5;
        stepOrbitBlock(1.0, 1, 0, &j, &theta, nullptr, nullptr);
        stepOrbitBlock(1.0, 0, 5, nullptr, nullptr, nullptr, nullptr);
        stepOrbitBlockBare(1.0, 1, 0, &j, &theta);
        EXPECT_EQ(j, 0.25);
        EXPECT_EQ(theta, 1.5);
    });
}

// The targets are listed best first, end with the portable one-lane build,
// and the dispatch follows a selection.
TEST_F(EveryLaneTarget, TargetsAreListedBestFirstAndSelectable) {
    const std::vector<LaneTarget> targets = laneTargets();
    for (size_t i = 1; i < targets.size(); ++i) EXPECT_LT(targets[i - 1].bits, targets[i].bits);
    EXPECT_FALSE(selectLaneTarget(targets.back().bits << 1));
    EXPECT_EQ(laneTargetInUse().bits, targets.front().bits);
    const std::string last = targets.back().name;
    EXPECT_TRUE(last == "SCALAR" || last == "EMU128") << last;
    EXPECT_EQ(laneTargetInUse().bits, targets.front().bits);
    const std::map<std::string, size_t> widths = {{"SCALAR", 1}, {"EMU128", 2}, {"SSSE3", 2}, {"SSE4", 2},
                                                  {"AVX2", 4},   {"AVX3", 8},   {"AVX3_DL", 8}};
    forEachTarget([&](const LaneTarget& target) {
        if (const auto it = widths.find(target.name); it != widths.end()) {
            EXPECT_EQ(laneWidth(), it->second);
        }
    });
}

}  // namespace
