// Any bytes as the picture record of a PNG. What the reader accepts must keep
// every promise a replay relies on, and read back the same from its own text;
// what it refuses must leave the caller's record alone and say why.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/picture.h"

namespace {

constexpr LONG COLORS[] = {0, 7, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15};

void require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "picture record: %s\n", what);
    std::abort();
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    PictureRecord record;
    record.k = -1.0;
    std::string error;
    if (!parsePicture(text, COLORS, &record, &error)) {
        require(record.k == -1.0 && record.runs.empty(), "changed the record while refusing it");
        require(!error.empty(), "refused without a reason");
        // A message quotes a short excerpt of the file, with no control
        // character a terminal would act on.
        require(error.size() <= 200, "refused with a long message");
        for (char c : error)
            require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F, "refused with a raw control byte");
        return 0;
    }
    require(record.k >= 0.0 && record.k <= PICTURE_MAX_K, "accepted a K out of bounds");
    const ViewRanges& r = record.ranges;
    require(r.jMin >= 0.0 && r.jMin < r.jMax && r.jMax <= TWO_PI, "accepted a bad J range");
    require(r.thetaMin >= 0.0 && r.thetaMin < r.thetaMax && r.thetaMax <= TWO_PI, "accepted a bad theta range");
    require(record.runs.size() <= PICTURE_MAX_RUNS, "accepted too many orbits");
    for (const OrbitRun& run : record.runs) {
        require(run.start.j >= r.jMin && run.start.j <= r.jMax && run.start.theta >= r.thetaMin &&
                    run.start.theta <= r.thetaMax,
                "accepted a start outside the ranges");
        require(run.iterates <= PICTURE_MAX_ITERATES, "accepted too many iterates");
    }
    // The record's own text reads back as the same record, bit for bit.
    PictureRecord again;
    require(parsePicture(formatPicture(record), COLORS, &again, &error), "refused its own text");
    require(sameBits(again.k, record.k) && again.runs.size() == record.runs.size(), "read its own text differently");
    for (size_t i = 0; i < record.runs.size(); ++i) {
        require(sameBits(again.runs[i].start.j, record.runs[i].start.j) &&
                    sameBits(again.runs[i].start.theta, record.runs[i].start.theta) &&
                    again.runs[i].colorIndex == record.runs[i].colorIndex &&
                    again.runs[i].iterates == record.runs[i].iterates,
                "read an orbit of its own text differently");
    }
    return 0;
}
