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

#include "platform/os2def.h"
#include "plot/world.h"

struct OrbitRun {
    OrbitPoint start;
    LONG colorIndex = 0;
    uint64_t iterates = 0;  // pels drawn: the start and the points after it
};

struct PictureRecord {
    double k = 0.0;
    ViewRanges ranges;
    std::vector<OrbitRun> runs;  // in the order drawn
};

// What a record read from outside may hold.
inline constexpr double PICTURE_MAX_K = 10.0;
inline constexpr size_t PICTURE_MAX_RUNS = 100'000;
inline constexpr uint64_t PICTURE_MAX_ITERATES = 10'000'000'000'000;  // per run, about three days of drawing
inline constexpr size_t PICTURE_MAX_TEXT = 8 * 1024 * 1024;
// The keyword of the text chunk that carries the record in a PNG.
inline constexpr const char* PICTURE_KEYWORD = "dezorir-picture";

// The record as text, in the versioned format of docs/picture-record-format.md;
// every number reads back as the same double.
std::string formatPicture(const PictureRecord& record);

// Reads a record's text and checks it whole: the version, finite numbers,
// ranges within [0, 2 pi] with min < max, K from 0 to PICTURE_MAX_K, colour
// indices from `colors`, counts and size within the limits above. On failure
// *record is unchanged and *error says what is wrong, in a sentence.
bool parsePicture(std::string_view text, std::span<const LONG> colors, PictureRecord* record, std::string* error);

// The iterates of all runs together.
uint64_t pictureIterates(const PictureRecord& record);
