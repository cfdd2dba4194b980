// The chaos map's line in the picture record: written, read back, and every
// wrong field refused with its reason.
#include <gtest/gtest.h>

#include <string>

#include "engine/picture.h"

namespace {

constexpr LONG COLORS[] = {0, 7, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15};

// Builds a record with K 1.5, wrapped J, one orbit run and the given map. The round-trip test
// formats it. The refusal test fills its target with it, so that a failed parse can be seen to
// leave the record alone.
PictureRecord withMap(ChaosMapParams params) {
    PictureRecord r{1.5, ViewRanges{0.5, 0.25, 6.0, 6.25}, {}};
    r.plotJ = PlotJ::Wrapped;
    r.runs.push_back(OrbitRun{{3.0, 3.0}, 1, 500, {2.0, 1.0}});
    r.hasChaosMap = true;
    r.chaosMap = params;
    return r;
}

TEST(ChaosMapRecord, ReadsBackItsOwnLine) {
    // The second case sits at the edges: 1 column, 4096 rows and 10,000,000 iterates, the highest
    // values the parser accepts. Its top, 0.1 + 0.2, is not exactly 0.3, so reading back equal
    // shows the number is written with every digit it needs.
    for (const ChaosMapParams& params :
         {ChaosMapParams{1916, 1042, 1000, ChaosIndicator::Ftle, 0.0},
          ChaosMapParams{1, 4096, 10'000'000, ChaosIndicator::Fli, 0.1 + 0.2}}) {
        const std::string text = formatPicture(withMap(params));
        PictureRecord read;
        std::string error;
        ASSERT_TRUE(parsePicture(text, COLORS, &read, &error)) << error;
        EXPECT_TRUE(read.hasChaosMap);
        // The first case's top of 0.0 must come back as 0.0, although the line "fli 0" is refused
        // below, so the format cannot write it as a plain 0.
        EXPECT_TRUE(read.chaosMap == params) << text;
        EXPECT_EQ(read.plotJ, PlotJ::Wrapped);
        EXPECT_EQ(read.runs.size(), 1u);
        // The product is taken in 64 bits: 1 * 4096 * 10,000,000 = 40,960,000,000 is above 2^32.
        EXPECT_EQ(chaosMapIterates(read), uint64_t(params.columns) * uint64_t(params.rows) * params.iterates);
    }
    // Without the line a picture has no map.
    PictureRecord plain = withMap({});
    plain.hasChaosMap = false;
    PictureRecord read;
    std::string error;
    ASSERT_TRUE(parsePicture(formatPicture(plain), COLORS, &read, &error)) << error;
    EXPECT_FALSE(read.hasChaosMap);
    EXPECT_EQ(formatPicture(plain).find("chaos"), std::string::npos);
}

TEST(ChaosMapRecord, RefusesEveryWrongFieldWithItsReason) {
    const std::string head = "dezorir-picture 2\nk 1.5\nranges 0 0 6 6\n";
    const std::string orbit = "orbit 3 3 1 10 2 1\n";
    const std::string grid = "line 4 of the picture record: the chaos map's columns and rows must be whole numbers "
                             "from 1 to 4096.";
    struct Case {
        std::string line;
        std::string error;
    } cases[] = {
        {"chaos 10 10 1000 ftle", "line 4 of the picture record: the chaos map line must read \"chaos COLUMNS ROWS "
                                  "ITERATES ftle|fli TOP\"."},
        {"chaos 0 10 1000 ftle auto", grid},
        {"chaos 10 4097 1000 ftle auto", grid},
        {"chaos 10 -1 1000 ftle auto", grid},
        {"chaos 10 10 0 fli auto",
         "line 4 of the picture record: the chaos map's iterates must be a whole number from 1 to 10000000."},
        {"chaos 10 10 10000001 fli auto",
         "line 4 of the picture record: the chaos map's iterates must be a whole number from 1 to 10000000."},
        {"chaos 10 10 100 lyapunov auto", "line 4 of the picture record: the chaos map's indicator must be ftle or fli."},
        {"chaos 10 10 100 fli 0",
         "line 4 of the picture record: the chaos map's scale top must be auto or a number above 0."},
        {"chaos 10 10 100 fli nan",
         "line 4 of the picture record: the chaos map's scale top must be auto or a number above 0."},
        {"chaos 10 10 100 fli -2",
         "line 4 of the picture record: the chaos map's scale top must be auto or a number above 0."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // kept starts filled by withMap. After each refusal its one run and K of 1.5 must still be
        // there.
        PictureRecord kept = withMap({});
        std::string error;
        EXPECT_FALSE(parsePicture(head + c.line + "\n" + orbit + "end\n", COLORS, &kept, &error));
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(kept.runs.size() == 1 && kept.k == 1.5) << "the record is unchanged";
    }
    // The map's line stands before the orbits.
    PictureRecord kept;
    std::string error;
    EXPECT_FALSE(parsePicture(head + orbit + "chaos 10 10 100 fli auto\nend\n", COLORS, &kept, &error));
    EXPECT_EQ(error, "line 5 of the picture record: an orbit line was expected.");
}

}  // namespace
