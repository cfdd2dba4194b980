// The seeds of a portrait: a grid of starts over the view.
#include "engine/portrait.h"

#include "platform/pmgpi.h"

// Lays seeds on a grid of columns by rows, each at the centre of its cell, one row after another
// at a shared theta, every seed carrying settings.iterates.
std::vector<OrbitRun> portraitSeeds(const PortraitSettings& settings, const ViewRanges& ranges,
                                    std::span<const LONG> colors) {
    std::vector<OrbitRun> seeds;
    // A zero or negative count gives no seeds.
    if (settings.columns <= 0 || settings.rows <= 0) return seeds;
    seeds.reserve(static_cast<size_t>(settings.columns) * static_cast<size_t>(settings.rows));
    for (int row = 0; row < settings.rows; ++row) {
        // With thetaMin 0, thetaMax 1 and 4 rows, row 0 sits at 0.125.
        const double theta = ranges.thetaMin + (row + 0.5) * (ranges.thetaMax - ranges.thetaMin) / settings.rows;
        for (int column = 0; column < settings.columns; ++column) {
            const double j = ranges.jMin + (column + 0.5) * (ranges.jMax - ranges.jMin) / settings.columns;
            const size_t n = seeds.size();
            // Colours cycle by seed index, blue when none are given.
            const LONG color = colors.empty() ? CLR_BLUE : colors[n % colors.size()];
            seeds.push_back(OrbitRun{{j, theta}, color, settings.iterates});
        }
    }
    return seeds;
}
