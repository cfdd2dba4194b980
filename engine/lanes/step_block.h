// The map's step for a block of independent orbits, several per vector
// register. The code is built for every vector extension Google Highway knows
// on this architecture and the best one the processor has is chosen at the
// first call; every lane gives bit for bit what stepStandardMap gives, so the
// choice never shows in an orbit.
//
// Tests and benchmarks run each target on its own: for every entry of
// laneTargets(), selectLaneTarget(target.bits) makes it the one in use (the
// next call dispatches to it), and selectLaneTarget(0) gives the processor's
// choice back. Selecting is not safe while another thread steps a block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Steps `count` orbits, orbit i at (j[i], theta[i]), `rounds` times each with the map's own sine.
// Orbit i's point before step r goes to pathJ[r * count + i] and pathTheta[r * count + i];
// j and theta end as the points after the last step. Every value is bit for bit what
// stepStandardMap gives from the same point, on every target.
void stepOrbitBlock(double k, size_t count, int rounds, double* j, double* theta, double* pathJ, double* pathTheta);

// The same without the path: only the points after the last step.
void stepOrbitBlockBare(double k, size_t count, int rounds, double* j, double* theta);

// How many steps, in every thread since the start, a lane left to
// stepStandardMap: its sine was not proven, or its angle's remainder needed
// more than the lanes' division. For tests and benchmarks.
uint64_t laneScalarStepCount();

// A vector extension the step is built for: Highway's bit for it, and its name.
struct LaneTarget {
    int64_t bits;
    const char* name;
};

// The targets this processor can run, best first; the last is the portable
// one-lane build.
std::vector<LaneTarget> laneTargets();

// The target the next call dispatches to, and the doubles in one of its vectors.
LaneTarget laneTargetInUse();
size_t laneWidth();

// Makes `bits` (one of laneTargets()) the only target, or with 0 lets the
// processor choose again. For tests and benchmarks; false, and nothing
// changed, for bits that are not one of the listed targets.
bool selectLaneTarget(int64_t bits);

// The bare vector loop on every core: `threads` threads (0 means one per
// core), each stepping its own block of `orbitsPerThread` orbits from
// chaotic starts `rounds` times, without drawing. Returns the sum of the end
// points' J, so that no work can be left out. For benchmarks of the limit a
// multi-orbit picture can reach.
double stepBlocksOnAllCores(double k, unsigned threads, size_t orbitsPerThread, int rounds);
