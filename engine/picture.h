// The picture record: everything that describes what the plot shows since the
// view was last laid out. Orbits are exact and deterministic, so K, the ranges
// and the orbit runs (start, colour, iterates drawn) are all it takes to draw
// the picture again, pel for pel, at any size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/chaos_map.h"
#include "engine/orbit.h"
#include "platform/os2def.h"
#include "plot/world.h"

inline constexpr double UNKNOWN_END = __builtin_nan("");

struct OrbitRun {
    OrbitPoint start;
    LONG colorIndex = 0;
    uint64_t iterates = 0;  // pels drawn: the start and the points after it
    // The point reached: the first point not drawn, after `iterates` steps
    // from the start, where the orbit goes on if continued. NaN where it is
    // not known (an orbit of a version-1 record until it is drawn again).
    OrbitPoint end{UNKNOWN_END, UNKNOWN_END};
};

// A periodic orbit type that the picture shows (Periodic Orbits): its two
// orbits at the record's K marked, or the manifolds of its hyperbolic orbit
// drawn for a number of sweeps. Each is drawn after the first afterRuns orbit
// runs, as it was on the window.
struct PeriodicDrawing {
    enum class Kind { Marks, Manifolds };
    Kind kind = Kind::Marks;
    int64_t p = 0;
    int64_t q = 1;
    LONG colorIndex = 0;        // the marks', or the unstable manifold's
    LONG stableColorIndex = 0;  // the stable manifold's
    uint64_t sweeps = 0;        // of the manifolds, at least 1
    size_t afterRuns = 0;
    friend bool operator==(const PeriodicDrawing&, const PeriodicDrawing&) = default;
};

struct PictureRecord {
    double k = 0.0;
    ViewRanges ranges;
    std::vector<OrbitRun> runs;  // in the order drawn
    // The sine the orbits were drawn with: the map's own for what this
    // program draws, the C library's for a record of version 1, whose
    // orbits are drawn again with it.
    MapSine sine = MapSine::Exact;
    // Wrap J: every iterate is plotted at (J mod 2 pi, theta).
    PlotJ plotJ = PlotJ::AsIs;
    // In the order drawn, each after the runs it follows.
    std::vector<PeriodicDrawing> periodic{};
    // A chaos map under the orbits, over the record's K and ranges.
    bool hasChaosMap = false;
    ChaosMapParams chaosMap{};
};

// What a record read from outside may hold.
inline constexpr double PICTURE_MAX_K = 10.0;
inline constexpr size_t PICTURE_MAX_RUNS = 100'000;
inline constexpr uint64_t PICTURE_MAX_ITERATES = 10'000'000'000'000;  // per run, about three days of drawing
inline constexpr size_t PICTURE_MAX_PERIODIC = 1000;
inline constexpr uint64_t PICTURE_MAX_SWEEPS = 1'000'000;
inline constexpr size_t PICTURE_MAX_TEXT = 8 * 1024 * 1024;
// The keyword of the text chunk that carries the record in a PNG.
inline constexpr const char* PICTURE_KEYWORD = "dezorir-picture";

// The record's version in text: 2, with the end points, for a record of the
// map's own sine; 1, as it was read, for one of the C library's sine.
inline constexpr int PICTURE_VERSION = 2;
int pictureVersion(const PictureRecord& record);

// The record as text, in the versioned format of docs/picture-record-format.md;
// every number reads back as the same double.
std::string formatPicture(const PictureRecord& record);

// Reads a record's text and checks it whole: the version, finite numbers,
// ranges within [0, 2 pi] with min < max, K from 0 to PICTURE_MAX_K, colour
// indices from `colors`, an optional wrap line, an optional chaos map line, end points with theta within [0, 2 pi], counts and
// size within the limits above. A version-1 record comes back with the
// system's sine and unknown end points. On failure
// *record is unchanged and *error says what is wrong, in a sentence.
bool parsePicture(std::string_view text, std::span<const LONG> colors, PictureRecord* record, std::string* error);

// Whether the record draws nothing: no orbit, no periodic line and no chaos
// map.
bool pictureBlank(const PictureRecord& record);

// The iterates of all runs together.
uint64_t pictureIterates(const PictureRecord& record);
// The start-iterates of the record's chaos map: its cells times its
// iterates, 0 without one.
uint64_t chaosMapIterates(const PictureRecord& record);
