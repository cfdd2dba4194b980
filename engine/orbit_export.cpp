/*
 * Streams an orbit as CSV text. write fills one heap block with the header and then one line per
 * iterate, hands the block to the sink whenever it nears full, and asks progress after each
 * hand-off. writeOrbitCsv picks the sine once, so the loop calls one step function directly.
 */
#include "engine/orbit_export.h"

#include <charconv>
#include <cstring>
#include <memory>

namespace {

// The longest line: a 20-digit n and two numbers of 17 digits with sign,
// point and a four-character exponent, the commas and the newline.
constexpr size_t LONGEST_LINE = 20 + 2 * 24 + 3;

template <MapSine Sine>
bool write(OrbitPoint start, double k, uint64_t iterates, const OrbitCsvSink& sink) {
    const std::unique_ptr<char[]> block(new char[ORBIT_CSV_BLOCK]);
    // A line is begun only while at is below limit, so its at most LONGEST_LINE (71) bytes still
    // fit before end.
    char* const limit = block.get() + ORBIT_CSV_BLOCK - LONGEST_LINE;
    char* at = block.get();
    const size_t header = std::strlen(ORBIT_CSV_HEADER);
    std::memcpy(at, ORBIT_CSV_HEADER, header);
    at += header;
    // flush rewinds at even when the write fails; a false from write or from progress ends the
    // export with false.
    const auto flush = [&](uint64_t done) {
        const bool written = sink.write(sink.context, block.get(), static_cast<size_t>(at - block.get()));
        at = block.get();
        return written && (!sink.progress || sink.progress(sink.context, done));
    };
    double j = start.j, theta = start.theta;
    char* const end = block.get() + ORBIT_CSV_BLOCK;
    for (uint64_t n = 0; n < iterates; ++n) {
        // to_chars with a precision writes what printf writes for "%.17g".
        at = std::to_chars(at, end, n).ptr;
        *at++ = ',';
        at = std::to_chars(at, end, j, std::chars_format::general, 17).ptr;
        *at++ = ',';
        at = std::to_chars(at, end, theta, std::chars_format::general, 17).ptr;
        *at++ = '\n';
        // done is n + 1, the lines sent so far. With iterates 0 only the final flush runs, and it
        // sends the header alone.
        if (at >= limit && !flush(n + 1)) return false;
        const OrbitPoint next = stepStandardMapWith<Sine>({j, theta}, k);
        j = next.j;
        theta = next.theta;
    }
    return flush(iterates);
}

}  // namespace

bool writeOrbitCsv(OrbitPoint start, double k, uint64_t iterates, MapSine sine, const OrbitCsvSink& sink) {
    return sine == MapSine::System ? write<MapSine::System>(start, k, iterates, sink)
                                   : write<MapSine::Exact>(start, k, iterates, sink);
}
