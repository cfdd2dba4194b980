// Golden pictures: a few records whose end points (as the bits of their
// doubles) and pels (as a SHA-256 of a 320 x 240 drawing) are kept here. The
// map's own sine makes them the same on every machine, with every compiler
// and build type; these tests recompute them, and check the end points
// against orbits stepped here with the sine called directly.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/exact_sine.h"
#include "engine/portrait.h"
#include "engine/replay.h"
#include "engine/lanes/step_block.h"
#include "platform/pmgpi.h"
#include "platform/pmwin.h"
#include "platform/testing.h"
#include "plot/bitmap.h"
#include "plot/repaint.h"

namespace {

// SHA-256 as FIPS 180-4 gives it, for the fingerprint of the pels.
std::string sha256(const std::vector<uint8_t>& message) {
    static constexpr uint32_t K[64] = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5, 0xd807aa98,
        0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786,
        0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8,
        0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13,
        0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819,
        0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a,
        0x5b9cca4f, 0x682e6ff3, 0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
        0xc67178f2};
    uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::vector<uint8_t> m = message;
    const uint64_t bits = uint64_t{message.size()} * 8;
    m.push_back(0x80);
    while (m.size() % 64 != 56) m.push_back(0);
    for (int i = 7; i >= 0; --i) m.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    const auto rotr = [](uint32_t x, int n) { return (x >> n) | (x << (32 - n)); };
    for (size_t block = 0; block < m.size(); block += 64) {
        uint32_t w[64];
        for (int i = 0; i < 16; ++i)
            w[i] = uint32_t{m[block + 4 * i]} << 24 | uint32_t{m[block + 4 * i + 1]} << 16 |
                   uint32_t{m[block + 4 * i + 2]} << 8 | uint32_t{m[block + 4 * i + 3]};
        for (int i = 16; i < 64; ++i) {
            const uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
        for (int i = 0; i < 64; ++i) {
            const uint32_t t1 = hh + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + K[i] + w[i];
            const uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            hh = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        const uint32_t add[8] = {a, b, c, d, e, f, g, hh};
        for (int i = 0; i < 8; ++i) h[i] += add[i];
    }
    std::string hex;
    for (uint32_t v : h) {
        char part[9];
        std::snprintf(part, sizeof part, "%08x", v);
        hex += part;
    }
    return hex;
}

std::string bitsOf(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bits));
    return text;
}

// The map stepped here on its own: the sine called directly, the remainder
// from fmod, 2 pi added to a negative one.
OrbitPoint stepHere(OrbitPoint p, double k, uint64_t n) {
    double j = p.j, theta = p.theta;
    for (uint64_t i = 0; i < n; ++i) {
        j = j + k * exactSin(theta);
        theta = std::fmod(theta + j, 2 * M_PI);
        if (theta < 0.0) theta = theta + 2 * M_PI;
    }
    return {j, theta};
}

constexpr SIZEL SIZE{320, 240};

struct Golden {
    const char* name = "";
    PictureRecord record;
    std::vector<std::array<const char*, 2>> ends;  // each run's end point: J's bits, theta's bits
    const char* pels = "";  // SHA-256 of the drawing's pels, rows top down, R, G, B each
};

std::vector<Golden> goldens() {
    const ViewRanges full{0.0, 0.0, TWO_PI, TWO_PI};
    const auto orbit = [&full](double k, OrbitPoint start, LONG color) {
        return PictureRecord{k, full, {OrbitRun{start, color, 1'000'000}}};
    };
    const LONG palette[] = {CLR_BLUE, CLR_RED, CLR_DARKGREEN, CLR_BROWN, CLR_DARKCYAN};
    std::vector<Golden> all(4);
    // Starts in the chaotic layers: a difference of 1e-12 in J grows to 1e-3
    // within 175, 61 and 21 steps.
    all[0].name = "the layer of the hyperbolic point at K 0.971635";
    all[0].record = orbit(0.971635, {0.1, 0.1}, CLR_BLUE);
    all[0].ends = {{"3fe9cacfd4d48209", "3fc25f206c84a3c0"}};
    all[0].pels = "79e1e510c2be500accd6d37fbb5bd1e918ec83dab09c202b19528581be9893f1";
    all[1].name = "the sea at K 1.5";
    all[1].record = orbit(1.5, {1.0, 2.0}, CLR_RED);
    all[1].ends = {{"403a4b68787cdd1f", "40139a5e309a76fc"}};
    all[1].pels = "b60208a10eca8e166d08b062e024c0c8aef158f5c2a6fbfdb89cfdaaff331413";
    all[2].name = "the sea at K 6";
    all[2].record = orbit(6.0, {1.0, 2.0}, CLR_DARKGREEN);
    all[2].ends = {{"409cbf3c00053dd8", "3ff190e8345bca20"}};
    all[2].pels = "d84a0ea8f885fc8e05df00d677c23401782aeed1dcce97b12c1a4701c8a68616";
    all[3].name = "a 4 x 3 portrait at K 0.971635";
    all[3].record = PictureRecord{0.971635, full, portraitSeeds(PortraitSettings{4, 3, 20'000, true}, full, palette)};
    all[3].ends = {{"bfe9090951c5bc36", "3f8f88d0abde6b80"}, {"400932608ea13dc4", "4010bb0345bb5b7b"},
                   {"400d385ec7b08c0c", "40054d2b7610c32c"}, {"401f69f3b06195a7", "4012a4036dca8f28"},
                   {"bfc2769c752b8304", "400f2e58cfa54926"}, {"3ff9551c6a578ce2", "3feb23f59646c880"},
                   {"4012ccb439ae58b2", "4015bd7ca17b7f34"}, {"4019b5b037ea2369", "4003159dd8de8830"},
                   {"bff91fe17072fc2b", "3ff9f7df99e391d9"}, {"40050b97e0d70502", "400cf6cb32750494"},
                   {"4009119619e5a876", "4000cdf01d09cc48"}, {"401100714be123e5", "3ffe9d50e884b230"}};
    all[3].pels = "ed2c0a5a373803042f767857ffa32a37b947c1b67d9a291ba8a6cf08a8d33c26";
    return all;
}

class GoldenTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        hab = WinInitialize(0);
    }

    // The pels of the record drawn at SIZE, as the render and Save Picture
    // at another size draw it, without the axes (their letters are the
    // font renderer's); and each run's end point.
    std::vector<uint8_t> draw(const PictureRecord& record, bool asPortrait, std::vector<OrbitPoint>* reached) {
        BackingBitmap canvas;
        recreateBackingBitmap(canvas, NULLHANDLE, SIZE);
        PlotFrame frame;
        layoutSurface(canvas.hps, SIZE, record.ranges, frame);
        if (asPortrait) {
            PortraitProgress progress;
            drawPortrait(PortraitJob{record.k, frame, record.runs, record.sine}, canvas.hps, NULLHANDLE,
                         portraitWorkerCount(), progress);
            *reached = progress.reached;
        } else {
            replayPicture(record, frame, canvas.hps, NULLHANDLE, [](uint64_t, uint64_t) { return true; }, reached);
        }
        std::vector<uint8_t> bytes;
        for (LONG y = SIZE.cy - 1; y >= 0; --y)
            for (LONG x = 0; x < SIZE.cx; ++x) {
                const ULONG rgb = TestQueryBitmapPel(canvas.hbm, x, y);
                bytes.insert(bytes.end(), {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)});
            }
        destroyBackingBitmap(canvas);
        return bytes;
    }

    static inline HAB hab = NULLHANDLE;
};

TEST(Sha256, GivesThePublishedDigests) {
    EXPECT_EQ(sha256({}), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256({'a', 'b', 'c'}), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    const std::string two = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    EXPECT_EQ(sha256(std::vector<uint8_t>(two.begin(), two.end())),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST_F(GoldenTest, EndPointsAndPelsAreTheKeptOnes) {
    for (const Golden& g : goldens()) {
        SCOPED_TRACE(g.name);
        std::vector<OrbitPoint> reached;
        const std::string pels = sha256(draw(g.record, false, &reached));
        EXPECT_EQ(pels, g.pels);
        ASSERT_EQ(reached.size(), g.record.runs.size());
        for (size_t i = 0; i < reached.size(); ++i) {
            EXPECT_EQ(bitsOf(reached[i].j), g.ends[i][0]) << "J of run " << i;
            EXPECT_EQ(bitsOf(reached[i].theta), g.ends[i][1]) << "theta of run " << i;
            const OrbitRun& run = g.record.runs[i];
            const OrbitPoint here = stepHere(run.start, g.record.k, run.iterates);
            EXPECT_EQ(bitsOf(reached[i].j) + " " + bitsOf(reached[i].theta), bitsOf(here.j) + " " + bitsOf(here.theta))
                << "run " << i << " against the orbit stepped here";
        }
    }
}

// The portrait engine, with its workers and its vector lanes, draws the same
// pels and reaches the same points as the orbits drawn one by one, in every
// instruction set the processor runs.
TEST_F(GoldenTest, APortraitDrawnByItsWorkersIsTheKeptOne) {
    const std::vector<Golden> all = goldens();
    const Golden& g = all.back();
    std::vector<OrbitPoint> reached;
    for (const LaneTarget& target : laneTargets()) {
        selectLaneTarget(target.bits);
        SCOPED_TRACE(target.name);
        EXPECT_EQ(sha256(draw(g.record, true, &reached)), g.pels);
        ASSERT_EQ(reached.size(), g.ends.size());
        for (size_t i = 0; i < reached.size(); ++i)
            EXPECT_EQ(bitsOf(reached[i].j) + " " + bitsOf(reached[i].theta), std::string(g.ends[i][0]) + " " + g.ends[i][1])
                << "run " << i;
    }
    selectLaneTarget(0);
}

}  // namespace
