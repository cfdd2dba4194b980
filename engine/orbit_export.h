// An orbit's points as CSV text, streamed: the text goes out in blocks of a
// fixed size, so that a billion points need no more memory than a thousand.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/orbit.h"

// The header line of the CSV text.
inline constexpr const char* ORBIT_CSV_HEADER = "n,J,theta\n";
// The bytes handed to the sink at a time (the last block may be shorter).
inline constexpr size_t ORBIT_CSV_BLOCK = size_t{1} << 20;

struct OrbitCsvSink {
    // Takes the next block of text; false stops the export (a write failed).
    bool (*write)(void* context, const char* data, size_t size) = nullptr;
    // Called after every block with the points written; false stops the
    // export (the person cancelled). May be null.
    bool (*progress)(void* context, uint64_t done) = nullptr;
    void* context = nullptr;
};

// Writes the header and then "n,J,theta" for the `iterates` points of the
// orbit from `start` (n from 0, the start), J and theta as printf's "%.17g"
// gives them. False when the sink stopped it.
bool writeOrbitCsv(OrbitPoint start, double k, uint64_t iterates, MapSine sine, const OrbitCsvSink& sink);
