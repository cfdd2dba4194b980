/*
 * Prints the two periodic orbits of a rotation number P/Q at K that findPeriodicOrbits returns, as
 * one line of JSON built by hand. number formats every double, orbitJson writes one orbit's
 * object, and periodicOrbitsJson wraps both orbits with p, q and k.
 */
#include "cli/periodic.h"

#include <cmath>
#include <cstdio>

namespace {

// %.17g gives 17 significant digits, enough for every double to read back to the same value.
std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

std::string orbitJson(const PeriodicOrbit& orbit) {
    // An infinite residue is written null and its sign goes into residueInfinite; for example +inf
    // gives "residue":null,"residueInfinite":1.
    const bool infinite = std::isinf(orbit.residue);
    std::string out = "{\"residue\":" + (infinite ? std::string("null") : number(orbit.residue)) +
                      ",\"residueInfinite\":" + (infinite ? (orbit.residue > 0 ? "1" : "-1") : "0") +
                      ",\"stable\":" + (orbit.stable ? "true" : "false") +
                      ",\"hyperbolic\":" + (orbit.hyperbolic ? "true" : "false") +
                      ",\"meanJOverTwoPi\":" + number(orbit.meanJOverTwoPi) + ",\"points\":[";
    // Each point is a [J, theta] pair, with a comma before every pair but the first.
    for (size_t i = 0; i < orbit.points.size(); ++i)
        out += (i ? ",[" : "[") + number(orbit.points[i].j) + "," + number(orbit.points[i].theta) + "]";
    return out + "]}";
}

}  // namespace

std::string periodicOrbitsJson(const PeriodicOrbitSearch& search, double k, int64_t p, int64_t q) {
    // Both orbits[0] and orbits[1] are read, so this expects a search whose found is true.
    return "{\"p\":" + std::to_string(p) + ",\"q\":" + std::to_string(q) + ",\"k\":" + number(k) + ",\"orbits\":[" +
           orbitJson(search.orbits[0]) + "," + orbitJson(search.orbits[1]) + "]}";
}

int periodicOrbitCommand(const CommandLine& command) {
    const PeriodicOrbitSearch search = findPeriodicOrbits(command.k, command.periodic.p, command.periodic.q);
    if (!search.found) {
        std::fprintf(stderr, "dezorir: --periodic-orbit %s at K = %s: no orbit found: %s\n",
                     command.periodic.text.c_str(), number(command.k).c_str(), search.reason.c_str());
        return 1;
    }
    const std::string json = periodicOrbitsJson(search, command.k, command.periodic.p, command.periodic.q) + "\n";
    std::fputs(json.c_str(), stdout);
    return 0;
}
