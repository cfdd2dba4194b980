// The periodic orbits of a rotation number from the command line:
// "dezorir --periodic-orbit P/Q --k K".
#pragma once

#include <string>

#include "cli/options.h"
#include "engine/periodic_orbits.h"

// Prints both orbits as one line of JSON on stdout and returns 0; when none
// is found, a line on stderr saying why and 1.
int periodicOrbitCommand(const CommandLine& command);

// The JSON of a search that found its orbits: p, q, k and the two orbits,
// each with its residue, stable, hyperbolic, meanJOverTwoPi and points as
// [J, theta] pairs, every number with 17 significant digits. JSON has no
// infinity: a residue whose trace overflows a double is written null, with
// residueInfinite 1 or -1 giving its sign (0 for every finite residue).
std::string periodicOrbitsJson(const PeriodicOrbitSearch& search, double k, int64_t p, int64_t q);
