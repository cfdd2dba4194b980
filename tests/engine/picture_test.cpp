// The picture record's text: it reads back exactly, and a record that is
// wrong in any part is refused with a reason and leaves the caller's alone.
#include "engine/picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// The colour table handed to every parse here; the refusal cases show that a run's colour index of
// 16 or -1 is refused against it with "sixteen colours", while 0, 1, 4 and 15 are accepted.
constexpr LONG COLORS[] = {0, 7, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15};

// A record made of edge values. Its text holds seventeen significant digits, so 0.971635 is
// written as "k 0.97163500000000003", 5e-324 as "4.9406564584124654e-324" and TWO_PI as
// "6.2831853071795862". The refusal cases find and replace exactly these strings.
PictureRecord sample() {
    PictureRecord r;
    r.k = 0.971635;
    // The fields are jMin, thetaMin, jMax, thetaMax. The case "ranges 0.5 1" fails with "larger
    // than its minimum" only because 0.5 then exceeds the jMax of 0.30000000000001. The runs'
    // starts sit on these corners: (5e-324, 1) and (0.30000000000001, 2 pi).
    r.ranges = ViewRanges{5e-324, 1.0, 0.30000000000001, TWO_PI};
    // Starts on the ranges' edges belong to them; end points at the edges of
    // what the map reaches, theta -0 and 2 pi, and far beyond the ranges.
    r.runs = {{{0.30000000000000004, 3.141592653589793}, 1, 123456789, {-12345.678901234567, -0.0}},
              {{5e-324, 1.0}, 15, 0, {5e-324, 1.0}},
              {{0.30000000000001, TWO_PI}, 4, PICTURE_MAX_ITERATES, {1e300, TWO_PI}}};
    // The runs' iterates add up to 123456789 + 0 + PICTURE_MAX_ITERATES, the total that
    // pictureIterates must report.
    return r;
}

// Compares representations, not values. Here -0.0 differs from 0.0, which == would treat as equal,
// so an end theta of -0 that read back as +0 fails the check.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(PictureRecord, ReadsBackItsOwnTextBitForBit) {
    const PictureRecord r = sample();
    PictureRecord read;
    std::string error;
    // The parse reads the formatter's own text, so any refusal is a disagreement between the two;
    // the streamed error names it.
    ASSERT_TRUE(parsePicture(formatPicture(r), COLORS, &read, &error)) << error;
    EXPECT_TRUE(sameBits(read.k, r.k));
    EXPECT_TRUE(sameBits(read.ranges.jMin, r.ranges.jMin) && sameBits(read.ranges.jMax, r.ranges.jMax) &&
                sameBits(read.ranges.thetaMin, r.ranges.thetaMin) && sameBits(read.ranges.thetaMax, r.ranges.thetaMax));
    ASSERT_EQ(read.runs.size(), r.runs.size());
    for (size_t i = 0; i < r.runs.size(); ++i) {
        EXPECT_TRUE(sameBits(read.runs[i].start.j, r.runs[i].start.j)) << i;
        EXPECT_TRUE(sameBits(read.runs[i].start.theta, r.runs[i].start.theta)) << i;
        EXPECT_EQ(read.runs[i].colorIndex, r.runs[i].colorIndex) << i;
        EXPECT_EQ(read.runs[i].iterates, r.runs[i].iterates) << i;
        EXPECT_TRUE(sameBits(read.runs[i].end.j, r.runs[i].end.j)) << i;
        EXPECT_TRUE(sameBits(read.runs[i].end.theta, r.runs[i].end.theta)) << i;
    }
    // A record of version 2 reads as drawn with the exact sine. Version 1 reads as System, as the
    // version-one test shows.
    EXPECT_EQ(read.sine, MapSine::Exact);
    // 123456789 from the first run, 0 from the second and PICTURE_MAX_ITERATES from the third. The
    // sum must not overflow, since PICTURE_MAX_ITERATES is written as 10000000000000.
    EXPECT_EQ(pictureIterates(r), 123456789 + PICTURE_MAX_ITERATES);
}

TEST(PictureRecord, RefusesEveryWrongPartWithItsReason) {
    const std::string good = formatPicture(sample());
    // Replaces the first occurrence of from. The EXPECT_NE names a pattern that the formatter no
    // longer writes, so a change of format shows up as that pattern rather than as a puzzling
    // reason.
    const auto replaced = [&good](const std::string& from, const std::string& to) {
        std::string text = good;
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    struct Case {
        std::string text;
        const char* reason;  // a part of the message
    } cases[] = {
        {"", "not a picture record"},
        {"\x89PNG\r\n\x1a\n", "not a picture record"},
        {replaced("dezorir-picture 2", "dezorir-picture 3"), "version 3"},
        {replaced("dezorir-picture 2", "dezorir-picture 0"), "version 0"},
        {replaced("dezorir-picture 2", "dezorir-picture x"), "version x"},
        // Version 1 has no end points, version 2 has them.
        {replaced("dezorir-picture 2", "dezorir-picture 1"), "an orbit line was expected"},
        {replaced(" -12345.678901234567 -0\n", "\n"), "an orbit line was expected"},
        {replaced(" -12345.678901234567 -0\n", " -12345.678901234567 -1e-300\n"), "end point"},
        {replaced(" -12345.678901234567 -0\n", " -12345.678901234567 6.2831853071795871\n"), "end point"},
        {replaced(" -12345.678901234567 -0\n", " inf 1\n"), "end point"},
        {replaced(" -12345.678901234567 -0\n", " 1 nan\n"), "end point"},
        {replaced("k 0.97163500000000003", "k 10.000000000000002"), "K must be"},
        {replaced("k 0.97163500000000003", "k -0.1"), "K must be"},
        {replaced("k 0.97163500000000003", "k nan"), "K must be"},
        {replaced("k 0.97163500000000003", "k 1e999"), "K must be"},
        {replaced("k 0.97163500000000003", "k 0.9 "), "K is missing"},
        {replaced("k 0.97163500000000003\n", ""), "K is missing"},
        {replaced("ranges 4.9406564584124654e-324", "ranges -0.1"), "range bound"},
        {replaced("6.2831853071795862", "6.2831853071795871"), "range bound"},
        {replaced("ranges 4.9406564584124654e-324 1", "ranges 0.5 1"), "larger than its minimum"},
        {replaced("ranges 4.9406564584124654e-324 1", "ranges 0 inf"), "range bound"},
        {replaced(" 1 123456789", " 16 123456789"), "sixteen colours"},
        {replaced(" 1 123456789", " -1 123456789"), "sixteen colours"},
        {replaced(" 1 123456789", " 1 -5"), "whole number"},
        {replaced(" 1 123456789", " 1 1.5"), "whole number"},
        {replaced(" 4 10000000000000", " 4 10000000000001"), "whole number"},
        {replaced(" 4 10000000000000", " 4 99999999999999999999999"), "whole number"},
        {replaced("orbit 0.30000000000000004", "orbit nan"), "finite numbers"},
        {replaced("orbit 0.30000000000000004 3.1415926535897931", "orbit 0.3"), "an orbit line was expected"},
        {replaced("orbit 0.30000000000000004", "orbit -5"), "an orbit's start lies outside the ranges"},
        {replaced("orbit 0.30000000000000004", "orbit 1e308"), "an orbit's start lies outside the ranges"},
        {replaced("orbit 0.30000000000000004", "orbit 0.30000000000002"), "an orbit's start lies outside the ranges"},
        {replaced("orbit 0.30000000000000004", "orbit 0"), "an orbit's start lies outside the ranges"},
        {replaced("3.1415926535897931 1", "0.99999999999999989 1"), "an orbit's start lies outside the ranges"},
        {replaced("end\n", ""), "ends before its last line"},
        {good.substr(0, good.size() / 2), "line"},
        {good + "orbit 1 1 1 1\n", "nothing may follow"},
        {good + "\norbit 0.3 2 1 1\n", "line 9 of the picture record: nothing may follow"},
        {good + "\n\n", "line 9 of the picture record: nothing may follow"},
        {good + "\n ", "line 9 of the picture record: nothing may follow"},
        {std::string(PICTURE_MAX_TEXT + 1, 'x'), "larger than 8 MiB"},
    };
    for (const Case& c : cases) {
        PictureRecord kept;
        kept.k = 0.5;
        std::string error;
        // Cut to 80 bytes, since one case is a text over PICTURE_MAX_TEXT in size and would flood
        // the failure message.
        EXPECT_FALSE(parsePicture(c.text, COLORS, &kept, &error)) << c.text.substr(0, 80);
        EXPECT_NE(error.find(c.reason), std::string::npos) << "\"" << error << "\" for " << c.text.substr(0, 80);
        EXPECT_EQ(kept.k, 0.5);
        EXPECT_TRUE(kept.runs.empty());
    }
}

// Wrap J travels as a line of its own after the ranges; a record without it,
// as every record written before it existed, is plotted as it is.
TEST(PictureRecord, WrapLineRoundTripsAndIsOffWithoutIt) {
    PictureRecord wrapped = sample();
    wrapped.plotJ = PlotJ::Wrapped;
    const std::string text = formatPicture(wrapped);
    // The wrap line stands between the ranges line and the first orbit line.
    EXPECT_NE(text.find("\nwrap 1\norbit "), std::string::npos) << text;
    PictureRecord read;
    std::string error;
    ASSERT_TRUE(parsePicture(text, COLORS, &read, &error)) << error;
    EXPECT_EQ(read.plotJ, PlotJ::Wrapped);
    EXPECT_EQ(read.runs.size(), wrapped.runs.size());
    // Formatting what was read gives the same bytes, so the wrap line comes back in the same place
    // and in the same form.
    EXPECT_EQ(formatPicture(read), text);

    const std::string plain = formatPicture(sample());
    EXPECT_EQ(plain.find("wrap"), std::string::npos);
    // Wrapped is set first so that the check shows the parse resetting plotJ to AsIs when the line
    // is absent, rather than leaving the caller's value in place.
    read.plotJ = PlotJ::Wrapped;
    ASSERT_TRUE(parsePicture(plain, COLORS, &read, &error)) << error;
    EXPECT_EQ(read.plotJ, PlotJ::AsIs);
    // A wrapped picture without orbits, and an old version-1 record.
    PictureRecord empty;
    empty.plotJ = PlotJ::Wrapped;
    // A default record has no runs, so the wrap line is followed directly by the end line, and the
    // parse must still take it.
    ASSERT_TRUE(parsePicture(formatPicture(empty), COLORS, &read, &error)) << error;
    EXPECT_EQ(read.plotJ, PlotJ::Wrapped);
    // Version 1 orbit lines have four fields and no end point: start J, start theta, colour and
    // iterates.
    const std::string old = "dezorir-picture 1\nk 1\nranges 0 0 1 1\norbit 0.5 0.5 1 10\nend\n";
    ASSERT_TRUE(parsePicture(old, COLORS, &read, &error)) << error;
    EXPECT_EQ(read.plotJ, PlotJ::AsIs);

    // kept starts at AsIs, so the check shows that a refused record never sets Wrapped on the
    // caller's record.
    const auto refused = [&](const std::string& bad, const char* reason) {
        PictureRecord kept;
        std::string why;
        EXPECT_FALSE(parsePicture(bad, COLORS, &kept, &why)) << bad;
        EXPECT_NE(why.find(reason), std::string::npos) << why;
        EXPECT_EQ(kept.plotJ, PlotJ::AsIs);
    };
    const size_t at = text.find("wrap 1");
    // Only the exact line "wrap 1" is accepted: a value of 0, a missing value and an extra field
    // are each refused with a message quoting the "wrap 1" form.
    refused(std::string(text).replace(at, 6, "wrap 0"), "wrap 1");
    refused(std::string(text).replace(at, 6, "wrap"), "wrap 1");
    refused(std::string(text).replace(at, 6, "wrap 1 1"), "wrap 1");
    // Only after the ranges, and once.
    refused(std::string(text).insert(at, "wrap 1\n"), "an orbit line was expected");
    const size_t end = text.find("end\n");
    // A wrap line after the orbits, just before end, is refused in the same way, because it may
    // only follow the ranges.
    refused(std::string(text).insert(end, "wrap 1\n"), "an orbit line was expected");
}

// One empty line may follow the end line, as the format allows.
// Periodic and manifolds lines stand where they were drawn among the orbits,
// and come back there; every field is checked.
TEST(PictureRecord, PeriodicLinesRoundTripInTheirPlaceAmongTheOrbits) {
    PictureRecord r = sample();
    using Kind = PeriodicDrawing::Kind;
    // The fields are kind, P, Q, colour, second colour, sweeps and position. Position is the
    // number of runs drawn before the line: 0 puts it ahead of the first orbit, 2 puts it between
    // the second and third orbits, and 3 puts it after all three, before end.
    r.periodic = {{Kind::Marks, 0, 1, 1, 0, 0, 0},
                  {Kind::Manifolds, 1, 2, 4, 7, 604, 0},
                  {Kind::Marks, 6181, 10000, 0, 0, 0, 2},
                  {Kind::Manifolds, 10000, 10000, 15, 1, PICTURE_MAX_SWEEPS, 3}};
    // 10000/10000 is not in lowest terms and would be refused, so the last drawing becomes 1/1.
    // This is why its text reads "manifolds 1 1 15 1 1000000".
    r.periodic[3].q = 1;
    r.periodic[3].p = 1;
    const std::string text = formatPicture(r);
    // Marks lines carry P, Q and colour. Manifolds lines add the second colour and the sweeps.
    EXPECT_NE(text.find("\nperiodic 0 1 1\nmanifolds 1 2 4 7 604\norbit "), std::string::npos) << text;
    EXPECT_NE(text.find("\nperiodic 6181 10000 0\norbit "), std::string::npos) << text;
    EXPECT_NE(text.find("\nmanifolds 1 1 15 1 1000000\nend\n"), std::string::npos) << text;
    PictureRecord read;
    std::string error;
    ASSERT_TRUE(parsePicture(text, COLORS, &read, &error)) << error;
    // Comparing whole drawings checks every field, position included, against what was written.
    EXPECT_EQ(read.periodic, r.periodic);
    EXPECT_EQ(formatPicture(read), text);

    const std::string good = "dezorir-picture 2\nk 1\nranges 0 0 1 1\nperiodic 1 2 4\nend\n";
    ASSERT_TRUE(parsePicture(good, COLORS, &read, &error)) << error;
    struct Case {
        const char* line;
        const char* reason;
    };
    // The limits, as traced by the cases: Q runs from 1 to 10000 and must be written as a whole
    // number ("2.0" is refused). P runs from 0 to Q. P/Q must be in lowest terms, so zero is only
    // accepted as 0/1. The sweeps run from 1 to PICTURE_MAX_SWEEPS, and "1e3" is refused.
    const Case cases[] = {
        {"periodic 1 2", "must read \"periodic P Q COLOR\""},
        {"periodic 1 2 4 5", "must read \"periodic P Q COLOR\""},
        {"manifolds 1 2 4 1", "must read \"manifolds P Q"},
        {"periodic 0 0 4", "Q from 1 to 10000"},
        {"periodic 1 10001 4", "Q from 1 to 10000"},
        {"periodic 3 2 4", "P from 0 to Q"},
        {"periodic -1 2 4", "P from 0 to Q"},
        {"periodic 1 2.0 4", "Q from 1 to 10000"},
        {"periodic 2 4 4", "lowest terms"},
        {"periodic 0 2 4", "lowest terms"},
        {"periodic 1 2 16", "sixteen colours"},
        {"manifolds 1 2 4 x 9", "sixteen colours"},
        {"manifolds 1 2 4 1 0", "from 1 to 1000000"},
        {"manifolds 1 2 4 1 1000001", "from 1 to 1000000"},
        {"manifolds 1 2 4 1 1e3", "from 1 to 1000000"},
    };
    for (const Case& c : cases) {
        std::string bad = good;
        // "periodic 1 2 4" is 14 characters long, so the whole line is replaced and nothing else
        // in the record changes.
        bad.replace(bad.find("periodic 1 2 4"), 14, c.line);
        // kept starts with r's four drawings, so a refused parse that cleared or replaced them
        // would fail the last check.
        PictureRecord kept = r;
        std::string why;
        EXPECT_FALSE(parsePicture(bad, COLORS, &kept, &why)) << c.line;
        EXPECT_NE(why.find("line 4 of the picture record"), std::string::npos) << why;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.line << ": " << why;
        EXPECT_EQ(kept.periodic, r.periodic);
    }
    // Before the ranges they are no line of the record.
    PictureRecord kept;
    // A drawing line before the ranges is not a line the record may hold there, so the parse must
    // refuse it.
    EXPECT_FALSE(parsePicture("dezorir-picture 2\nk 1\nperiodic 1 2 4\nranges 0 0 1 1\nend\n", COLORS, &kept,
                              &error));
}

TEST(PictureRecord, TakesOneEmptyLineAfterTheEnd) {
    PictureRecord read;
    std::string error;
    // Formatted text already ends in "\n", so this adds the one empty line that is allowed after
    // end.
    EXPECT_TRUE(parsePicture(formatPicture(sample()) + "\n", COLORS, &read, &error)) << error;
}

// A field of the file quoted in a message is cut short and shows every byte
// that a terminal or a message box could act on as an escape.
TEST(PictureRecord, QuotesAFieldOfTheFileShortAndEscaped) {
    // The record from the newline after the version number to its end. Each case puts its own
    // version text in front of it.
    const std::string rest = formatPicture(sample()).substr(std::string("dezorir-picture 2").size());
    // The version field is quoted after at most 24 bytes, followed by "...". Backslashes are
    // doubled, and control bytes and bytes above 0x7F become uppercase \xHH. In the last case, the
    // escape byte at position 25 is dropped rather than escaped.
    const struct {
        std::string version;
        std::string quoted;
    } cases[] = {
        {"3", "3"},
        {std::string(PICTURE_MAX_TEXT - rest.size() - 20, '8'), "888888888888888888888888..."},
        {"\x1b]0;owned\x07\x1b[2J", "\\x1B]0;owned\\x07\\x1B[2J"},
        {"1\r2", "1\\x0D2"},
        {"\\x41\xc3\xa9", "\\\\x41\\xC3\\xA9"},
        {"123456789012345678901234\x1b", "123456789012345678901234..."},
    };
    for (const auto& c : cases) {
        PictureRecord kept;
        std::string error;
        EXPECT_FALSE(parsePicture("dezorir-picture " + c.version + rest, COLORS, &kept, &error));
        // The whole message is compared, so the quoting must add nothing around the field except
        // the escapes and the "...".
        EXPECT_EQ(error, "the picture record has version " + c.quoted + "; this program reads versions 1 and 2.");
    }
}

TEST(PictureRecord, HoldsAtMostItsStatedNumberOfOrbits) {
    PictureRecord r;
    r.k = 1.0;
    // Exactly PICTURE_MAX_RUNS runs, which the refusal below shows is 100000, must be accepted.
    // One more must be refused.
    r.runs.assign(PICTURE_MAX_RUNS, OrbitRun{{1.0, 1.0}, 1, 1, {1.0, 1.0}});
    PictureRecord read;
    std::string error;
    EXPECT_TRUE(parsePicture(formatPicture(r), COLORS, &read, &error)) << error;
    r.runs.push_back(OrbitRun{{1.0, 1.0}, 1, 1, {1.0, 1.0}});
    EXPECT_FALSE(parsePicture(formatPicture(r), COLORS, &read, &error));
    EXPECT_NE(error.find("more than 100000 orbits"), std::string::npos) << error;
}

// A record of version 1 reads as drawn with the system's sine, with no end
// points, and is written back as it was read.
TEST(PictureRecord, VersionOneReadsWithTheSystemSineAndWritesBackAsItWas) {
    // Two orbit lines of four fields each. The ranges are 0, 0, 2 pi, 2 pi, and both starts lie
    // inside them.
    const std::string text =
        "dezorir-picture 1\nk 0.84999999999999998\nranges 0 0 6.2831853071795862 6.2831853071795862\n"
        "orbit 1 2 1 100000\norbit 0.30000000000000004 3.1415926535897931 4 25\nend\n";
    PictureRecord read;
    std::string error;
    ASSERT_TRUE(parsePicture(text, COLORS, &read, &error)) << error;
    EXPECT_EQ(read.sine, MapSine::System);
    ASSERT_EQ(read.runs.size(), 2u);
    // A missing end point reads as NaN in both coordinates. The first run's J and the second run's
    // theta are sampled.
    EXPECT_TRUE(std::isnan(read.runs[0].end.j) && std::isnan(read.runs[1].end.theta));
    // With the system sine and no end points, the writer produces version 1, byte for byte as it
    // was read.
    EXPECT_EQ(formatPicture(read), text);
    read.sine = MapSine::Exact;
    read.runs[0].end = read.runs[1].end = OrbitPoint{1.0, 2.0};
    // With the exact sine and end points given, the same record is written as version 2.
    EXPECT_EQ(formatPicture(read).substr(0, 18), "dezorir-picture 2\n");
}

// The colour dialog's black and white have negative indices.
TEST(PictureRecord, BlackAndWhiteOrbitsReadBack) {
    // -2 and -1 are the dialog's black and white. 1 and 2 are ordinary colours.
    constexpr LONG DIALOG_COLORS[] = {-2, -1, 1, 2};
    PictureRecord r;
    r.runs = {{{1.0, 1.0}, -1, 5, {1.5, 1.5}}, {{2.0, 2.0}, -2, 6, {2.5, 2.5}}, {{3.0, 3.0}, 2, 7, {3.5, 3.5}}};
    PictureRecord read;
    std::string error;
    ASSERT_TRUE(parsePicture(formatPicture(r), DIALOG_COLORS, &read, &error)) << error;
    ASSERT_EQ(read.runs.size(), 3u);
    EXPECT_EQ(read.runs[0].colorIndex, -1);
    EXPECT_EQ(read.runs[1].colorIndex, -2);
    EXPECT_EQ(read.runs[2].colorIndex, 2);
    for (const char* bad : {" --1 ", " - ", " -3 ", " -0 "}) {
        std::string text = formatPicture(r);
        // " -1 " first occurs as the first run's colour field, so each bad text lands in that
        // field.
        text.replace(text.find(" -1 "), 4, bad);
        EXPECT_FALSE(parsePicture(text, DIALOG_COLORS, &read, &error)) << bad;
    }
}

}  // namespace
