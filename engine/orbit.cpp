#include "engine/orbit.h"

#include <cmath>

double reduceAngle(double s) {
    // Inside one period on either side fmod returns s itself; inside the
    // second, s - TWO_PI is exact by Sterbenz's lemma and is what fmod returns.
    // The negative side is negated so that -TWO_PI gives -0.0, as fmod does.
    // Everything else, NaN included, goes to fmod.
    if (s > -TWO_PI && s < TWO_PI) return s;
    if (s >= TWO_PI && s < 2.0 * TWO_PI) return s - TWO_PI;
    if (s <= -TWO_PI && s > -2.0 * TWO_PI) return -(-s - TWO_PI);
    return std::fmod(s, TWO_PI);
}

OrbitPoint stepStandardMap(OrbitPoint point, double k) {
    const double j = point.j + k * std::sin(point.theta);
    double r = reduceAngle(point.theta + j);
    // Strictly below zero: a remainder of -0.0 stays as it is.
    if (r < 0.0) r = r + TWO_PI;
    return {j, r};
}

OrbitPoint stepStandardMapSystemSine(OrbitPoint point, double k) {
    const double j = point.j + k * std::sin(point.theta);
    double r = reduceAngle(point.theta + j);
    if (r < 0.0) r = r + TWO_PI;
    return {j, r};
}
