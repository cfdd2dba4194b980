// Symmetric periodic orbits of the standard map, their residues and the
// directions of their manifolds.
//
// An orbit of type p/q is one that, on the torus with J taken modulo 2 pi,
// comes back to its start after q steps with theta advanced by 2 pi p in all;
// its mean J is 2 pi p / q. The map is reversible, and for each p/q in lowest
// terms it has two orbits that are symmetric under its reversors: they are
// found on the half orbit between two symmetry lines and refined by Newton on
// the q one-step equations at once, so that long periods keep their accuracy.
// docs/periodic-orbits.md gives the method.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plot/world.h"

inline constexpr int64_t PERIODIC_MAX_Q = 10000;

struct PeriodicOrbit {
    // The q points in map order: stepStandardMap takes each to the next and
    // the last to the first (theta modulo 2 pi). J is unreduced, near 2 pi p / q.
    std::vector<OrbitPoint> points;
    // (2 - trace of the q-step Jacobian) / 4; +-infinity where the trace
    // overflows a double.
    double residue = 0.0;
    bool stable = false;  // 0 < residue < 1
    double meanJOverTwoPi = 0.0;
    // For a hyperbolic orbit (residue < 0 or > 1), the unit eigenvectors of the
    // q-step Jacobian at points[0], as (dJ, dtheta): the unstable one (|eigenvalue|
    // > 1) and the stable one.
    bool hyperbolic = false;
    OrbitPoint unstableDirection;
    OrbitPoint stableDirection;
};

struct PeriodicOrbitSearch {
    bool found = false;
    std::string reason;  // why none was found, when found is false
    // The two symmetric orbits, the one with the larger residue first.
    PeriodicOrbit orbits[2];
};

PeriodicOrbitSearch findPeriodicOrbits(double k, int64_t p, int64_t q);

// The step before (J, theta): theta - J reduced into [0, 2 pi), then J minus
// K sin of that angle. It undoes stepStandardMap to within rounding.
OrbitPoint stepStandardMapInverse(OrbitPoint point, double k);

// The residue of a closed orbit given by its points, from the product of the
// one-step Jacobians [[1, K cos theta], [1, 1 + K cos theta]] of (J, theta).
// The eigenvectors are filled in when the orbit is hyperbolic.
void measurePeriodicOrbit(PeriodicOrbit& orbit, double k);
