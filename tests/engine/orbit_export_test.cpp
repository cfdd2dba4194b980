// The CSV export against the orbit stepped and printed here with printf's
// "%.17g", over many blocks, and a sink that stops it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/orbit_export.h"

namespace {

// Runs the export with the exact sine into a sink that appends each block to one string and counts
// the blocks, checking that no block exceeds ORBIT_CSV_BLOCK bytes and that the export reports
// success.
std::string collect(OrbitPoint start, double k, uint64_t iterates, size_t* blocks) {
    struct Out {
        std::string text;
        size_t blocks = 0;
    } out;
    OrbitCsvSink sink;
    sink.context = &out;
    sink.write = [](void* c, const char* data, size_t size) {
        auto* o = static_cast<Out*>(c);
        EXPECT_LE(size, ORBIT_CSV_BLOCK);
        o->text.append(data, size);
        ++o->blocks;
        return true;
    };
    EXPECT_TRUE(writeOrbitCsv(start, k, iterates, MapSine::Exact, sink));
    *blocks = out.blocks;
    return out.text;
}

TEST(OrbitExport, EveryRowIsTheOrbitPrintedWithSeventeenDigits) {
    // At K = 1.2 J wanders far below 0 and theta comes near 0, where %.17g
    // switches to exponents; 60,000 rows take several blocks.
    struct Case {
        OrbitPoint start;
        double k;
        uint64_t iterates;
    } cases[] = {{{0.01, 0.02}, 1.2, 60'000}, {{-3.5e6, 1e-300}, 0.5, 1'000}, {{1.0, 0.0}, 0.0, 1}};
    for (const Case& c : cases) {
        std::string expected = "n,J,theta\n";
        OrbitPoint p = c.start;
        char line[96];
        // Row n holds the point before the nth step, so row 0 is the start itself.
        for (uint64_t n = 0; n < c.iterates; ++n) {
            std::snprintf(line, sizeof line, "%llu,%.17g,%.17g\n", static_cast<unsigned long long>(n), p.j, p.theta);
            expected += line;
            p = stepStandardMap(p, c.k);
        }
        size_t blocks = 0;
        const std::string text = collect(c.start, c.k, c.iterates, &blocks);
        EXPECT_EQ(text, expected) << c.start.j;
        // Blocks of at most ORBIT_CSV_BLOCK bytes need at least size / ORBIT_CSV_BLOCK of them.
        EXPECT_GE(blocks, text.size() / ORBIT_CSV_BLOCK + 1);
    }
}

TEST(OrbitExport, ASinkThatRefusesOrCancelsStopsTheExport) {
    for (bool refuse : {true, false}) {
        size_t calls = 0;
        OrbitCsvSink sink;
        sink.context = &calls;
        // The counter goes 1 then 2, so the first call is accepted and the second refused.
        sink.write = [](void* c, const char*, size_t) { return ++*static_cast<size_t*>(c) < 2; };
        if (!refuse) {
            sink.write = [](void*, const char*, size_t) { return true; };
            sink.progress = [](void* c, uint64_t) { return ++*static_cast<size_t*>(c) < 2; };
        }
        // With ten million iterates the export cannot finish first, so both the refusing write and
        // the cancelling progress must stop it after exactly two calls.
        EXPECT_FALSE(writeOrbitCsv({1.0, 1.0}, 3.0, 10'000'000, MapSine::Exact, sink));
        EXPECT_EQ(calls, 2u);
    }
}

}  // namespace
