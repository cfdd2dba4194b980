#include "engine/orbit.h"

#include <cmath>

#include "engine/exact_sine.h"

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

double wrapAction(double j) {
    double r = reduceAngle(j);
    if (r < 0.0) {
        r = r + TWO_PI;
        if (r == TWO_PI) r = std::nextafter(TWO_PI, 0.0);
    }
    // -0 + 0 is +0; every other value passes unchanged.
    return r + 0.0;
}

namespace {

template <double (*Sine)(double)>
OrbitPoint step(OrbitPoint point, double k) {
    const double j = point.j + k * Sine(point.theta);
    double r = reduceAngle(point.theta + j);
    // Strictly below zero: a remainder of -0.0 stays as it is.
    if (r < 0.0) r = r + TWO_PI;
    return {j, r};
}

double systemSine(double x) { return std::sin(x); }

}  // namespace

OrbitPoint stepStandardMap(OrbitPoint point, double k) { return step<exactSin>(point, k); }

OrbitPoint stepStandardMapSystemSine(OrbitPoint point, double k) { return step<systemSine>(point, k); }
