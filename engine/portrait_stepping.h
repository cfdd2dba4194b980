// How a portrait's worker steps its block of orbits: with the map's own sine
// in vector lanes, or with the C library's sine (pictures of record version
// 1) one step after another.
#pragma once

#include <cstddef>

#include "engine/lanes/step_block.h"
#include "engine/orbit.h"

namespace portrait {

// Steps `count` orbits, orbit i at (j[i], theta[i]), `rounds` times each;
// orbit i's point before step r goes to pathJ[r * count + i] and
// pathTheta[r * count + i], and j and theta end as the points after the last
// step.
template <MapSine Sine>
void stepBlockWith(double k, size_t count, int rounds, double* j, double* theta, double* pathJ, double* pathTheta) {
    if constexpr (Sine == MapSine::Exact) {
        stepOrbitBlock(k, count, rounds, j, theta, pathJ, pathTheta);
        return;
    }
    for (int r = 0; r < rounds; ++r) {
        for (size_t i = 0; i < count; ++i) {
            *pathJ++ = j[i];
            *pathTheta++ = theta[i];
            const OrbitPoint next = stepStandardMapWith<Sine>({j[i], theta[i]}, k);
            j[i] = next.j;
            theta[i] = next.theta;
        }
    }
}

}  // namespace portrait
