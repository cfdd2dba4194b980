// How a portrait's worker steps its block of orbits: with the map's own sine
// in vector lanes, or with the C library's sine (pictures of record version
// 1) one step after another.
#pragma once

#include <algorithm>
#include <cstddef>

#include "engine/lanes/step_block.h"
#include "engine/orbit.h"

namespace portrait {

// Steps `count` orbits, orbit i at (j[i], theta[i]), `rounds` times each;
// orbit i's point before step r goes to pathJ[r * count + i] and
// pathTheta[r * count + i], and j and theta end as the points after the last
// step.
// A block that fills less than half a vector (the last orbits of a picture)
// is stepped one orbit after another, which is then the faster way.
template <MapSine Sine>
void stepBlockWith(double k, size_t count, int rounds, double* j, double* theta, double* pathJ, double* pathTheta,
                   size_t lanes) {
    if (Sine == MapSine::Exact && count >= std::max<size_t>(2, lanes / 2)) {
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
