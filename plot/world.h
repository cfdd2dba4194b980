// Points and windows of the (J, theta) plane, shared by every subsystem.
#pragma once

// The IEEE-754 double nearest to 2 pi: the period of theta, the divisor of the
// angle reduction and the upper bound of every plotted range.
inline constexpr double TWO_PI = 6.283185307179586;

// Where the next orbit starts and where the tracer stopped.
struct OrbitPoint {
    double j = 0.0;
    double theta = 0.0;
};

// The plotted window, in the order J min, theta min, J max, theta max.
struct ViewRanges {
    double jMin = 0.0;
    double thetaMin = 0.0;
    double jMax = TWO_PI;
    double thetaMax = TWO_PI;
};
