// Numbers that describe one orbit: its rotation number with the digits that
// have settled, a finite-time Lyapunov exponent from the tangent map, and the
// range of J it visited. Free of any window system.
#pragma once

#include <cstdint>
#include <string>

#include "engine/orbit.h"

// A finite-time exponent above this (per iterate) calls an orbit chaotic:
// regular orbits give an exponent that falls like ln(N) / N, so for short
// runs the bound is raised to ORBIT_CHAOS_SCALE ln(N) / N.
inline constexpr double ORBIT_CHAOS_THRESHOLD = 0.01;
inline constexpr double ORBIT_CHAOS_SCALE = 5.0;
// The most decimals a rotation number is shown with: beyond them a double's
// sum of J says nothing more.
inline constexpr int ORBIT_MAX_DECIMALS = 15;

struct OrbitNumbers {
    OrbitPoint start;
    double k = 0.0;
    uint64_t iterates = 0;  // the points counted: the start and those after it
    OrbitPoint end;         // the first point not counted, iterates steps from the start
    // The rotation number: the mean of J / 2 pi over the points.
    double rotation = 0.0;
    // The largest difference between it and the means at four checkpoints of
    // the run's second half (from N / 2 on).
    double rotationChange = 0.0;
    // The decimals of `rotation` that have settled: that change is below a
    // quarter of a unit of the last of them. 0 to ORBIT_MAX_DECIMALS; -1
    // when not even the units have.
    int rotationDecimals = -1;
    double lyapunov = 0.0;  // per iterate, natural logarithm
    double chaosThreshold = ORBIT_CHAOS_THRESHOLD;
    bool chaotic = false;
    double jMin = 0.0, jMax = 0.0;
};

// The chaos threshold for an exponent over `iterates` steps.
double orbitChaosThreshold(uint64_t iterates);

// Steps the orbit from `start` for `iterates` points (at least 1) with the
// given sine, and returns its numbers. The tangent vector is stepped with the
// map's Jacobian [[1, K cos theta], [1, 1 + K cos theta]] at each point (with
// the map's own cosine) and renormalised every step. `progress`, if given, is
// called every few million steps with the points done; returning false stops
// the run, and the function then returns false.
bool computeOrbitNumbers(OrbitPoint start, double k, uint64_t iterates, MapSine sine, OrbitNumbers* numbers,
                         bool (*progress)(void* context, uint64_t done) = nullptr, void* context = nullptr);

// The rotation number rounded to its settled decimals ("0.5000", "0.31831"),
// or with six decimals and a "~" before it when none has settled.
std::string rotationText(const OrbitNumbers& numbers);

// One line of JSON, and a table of one "name: value" line each.
std::string orbitNumbersJson(const OrbitNumbers& numbers);
std::string orbitNumbersTable(const OrbitNumbers& numbers);
