// The command line's reading and planning, without a display: what good
// command lines ask for, and every bad one refused with its reason.
#include "cli/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/portrait.h"
#include "platform/pmgpi.h"

namespace {

// Gathers what parseCommandLine gives back (its success flag, the command it filled and its error
// text) so each check can look at all three and print the error when a line that should pass
// fails.
struct Parsed {
    // Stays false until a parse or a plan sets it.
    bool ok = false;
    CommandLine command;
    std::string error;
};

// The vector holds only the arguments after the program name: a first plain word such as "kept
// picture.png" is read as the picture, not skipped.
Parsed parse(const std::vector<std::string>& args) {
    Parsed p;
    p.ok = parseCommandLine(args, &p.command, &p.error);
    return p;
}

// Reads and plans a render without --from.
Parsed planned(const std::vector<std::string>& args, RenderPlan* plan) {
    // Reading comes first; a failure here leaves its error in p.error and planning is skipped.
    Parsed p = parse(args);
    // Only a successful Render is planned, with no saved record and a zero size because there is
    // no --from picture; other modes leave *plan as the caller passed it. The planning result
    // replaces p.ok, so a line that reads well but cannot be planned still fails.
    if (p.ok && p.command.mode == CommandMode::Render) p.ok = planRender(p.command, nullptr, SIZEL{0, 0}, plan, &p.error);
    return p;
}

// A bare picture name, no arguments, --help, --version and --verify each choose a mode without
// needing --render.
TEST(CommandLine, WithoutArgumentsOrWithAPictureTheViewerStarts) {
    Parsed none = parse({});
    // ASSERT stops the test here, so the checks below never read a command that failed to parse;
    // the streamed error says why it failed.
    ASSERT_TRUE(none.ok) << none.error;
    EXPECT_EQ(none.command.mode, CommandMode::Viewer);
    EXPECT_TRUE(none.command.picture.empty());
    Parsed one = parse({"kept picture.png"});
    ASSERT_TRUE(one.ok) << one.error;
    EXPECT_EQ(one.command.mode, CommandMode::Viewer);
    EXPECT_EQ(one.command.picture, "kept picture.png");
    // --help decides the mode even when an unknown option follows it; only the mode is checked,
    // not ok.
    EXPECT_EQ(parse({"--help", "--bogus"}).command.mode, CommandMode::Help);
    EXPECT_EQ(parse({"--version"}).command.mode, CommandMode::Version);
    // rfind from position 0 can match only at the start, so this checks that the version text
    // begins with the program name and a space.
    EXPECT_EQ(versionText().rfind("dezorir ", 0), 0u);
    EXPECT_NE(usageText().find("--render OUT.png"), std::string::npos);
    Parsed verify = parse({"--verify", "kept.png"});
    ASSERT_TRUE(verify.ok) << verify.error;
    EXPECT_EQ(verify.command.mode, CommandMode::Verify);
    EXPECT_EQ(verify.command.picture, "kept.png");
    EXPECT_FALSE(verify.command.quiet);
    // --quiet may come before --verify and is recorded for it.
    Parsed quiet = parse({"--quiet", "--verify", "kept.png"});
    ASSERT_TRUE(quiet.ok) << quiet.error;
    EXPECT_TRUE(quiet.command.quiet);
}

// With only --render the plan takes 1920x1080 pels, K 0.85, J up to 2 pi, theta from 0 and no
// orbits. The doubles are compared exactly, so the defaults must come through unchanged.
TEST(CommandLine, ARenderTakesTheViewersDefaults) {
    RenderPlan plan;
    Parsed p = planned({"--render", "out.png"}, &plan);
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.command.output, "out.png");
    EXPECT_EQ(plan.size.cx, 1920);
    EXPECT_EQ(plan.size.cy, 1080);
    EXPECT_EQ(plan.record.k, 0.85);
    EXPECT_EQ(plan.record.ranges.jMax, TWO_PI);
    EXPECT_EQ(plan.record.ranges.thetaMin, 0.0);
    EXPECT_TRUE(plan.record.runs.empty());
}

TEST(CommandLine, OrbitsComeInTheirOrderThenThePortraitsSeeds) {
    RenderPlan plan;
    // --ranges reads four numbers in the order JMIN THETAMIN JMAX THETAMAX. Here 1 0.5 3
    // 6.283185307179586 gives J from 1 to 3 and theta from 0.5 to 2 pi, and that last decimal must
    // parse to TWO_PI exactly for the check below.
    Parsed p = planned({"--render", "o.png", "--size", "640x480", "--k", "0.971635", "--ranges", "1", "0.5", "3",
                        "6.283185307179586", "--color", "dark-green", "--orbit", "2,3", "--orbit", "1.5,0.5,7",
                        "--portrait", "3x2", "--iterates", "9", "--palette"},
                       &plan);
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(plan.size.cx, 640);
    EXPECT_EQ(plan.size.cy, 480);
    EXPECT_EQ(plan.record.k, 0.971635);
    EXPECT_EQ(plan.record.ranges.jMin, 1.0);
    EXPECT_EQ(plan.record.ranges.thetaMin, 0.5);
    EXPECT_EQ(plan.record.ranges.jMax, 3.0);
    EXPECT_EQ(plan.record.ranges.thetaMax, TWO_PI);
    // Two --orbit runs plus the six seeds of a 3x2 portrait make eight runs, with the typed orbits
    // first in the order given.
    ASSERT_EQ(plan.record.runs.size(), 2u + 6u);
    EXPECT_EQ(plan.record.runs[0].start.j, 2.0);
    // "2,3" has no third field, so its iterates fall back to the render default; its colour comes
    // from --color dark-green.
    EXPECT_EQ(plan.record.runs[0].iterates, RENDER_DEFAULT_ORBIT_ITERATES);
    EXPECT_EQ(plan.record.runs[0].colorIndex, CLR_DARKGREEN);
    EXPECT_EQ(plan.record.runs[1].start.theta, 0.5);
    // The optional third field of "1.5,0.5,7" sets its iterates to 7.
    EXPECT_EQ(plan.record.runs[1].iterates, 7u);
    // portraitFirst is the index of the first portrait seed: 2, right after the two typed orbits.
    EXPECT_EQ(plan.portraitFirst, 2u);
    // The palette in turn by seed, without white; the portrait's own iterates.
    const std::vector<LONG> palette = portraitColors(PortraitSettings{.palette = true}, CLR_BLUE);
    ASSERT_EQ(palette.size(), 15u);
    EXPECT_EQ(palette[0], CLR_BLACK);
    for (size_t n = 0; n < 6; ++n) {
        // Seed n takes palette entry n, and it takes the 9 iterates from --iterates rather than
        // the single-orbit default.
        EXPECT_EQ(plan.record.runs[2 + n].colorIndex, palette[n]) << n;
        EXPECT_EQ(plan.record.runs[2 + n].iterates, 9u) << n;
    }
    // One colour for the whole portrait without --palette.
    Parsed single = planned({"--render", "o.png", "--portrait", "2x2", "--color", "Red"}, &plan);
    ASSERT_TRUE(single.ok) << single.error;
    ASSERT_EQ(plan.record.runs.size(), 4u);
    for (const OrbitRun& run : plan.record.runs) {
        EXPECT_EQ(run.colorIndex, CLR_RED);
        // Without --iterates, each portrait seed gets 20 000 iterates.
        EXPECT_EQ(run.iterates, 20'000u);
    }
}

// The parser is handed the name in.png, which need not exist, and planRender receives the saved
// record and the picture's size directly.
TEST(CommandLine, FromBringsKRangesOrbitsAndSizeAndTheOptionsAddToIt) {
    // K is 1.25; J and theta each run from 1 to 2, given in the order jMin, thetaMin, jMax,
    // thetaMax; and there is one red run of 40 iterates starting at (1.5, 1.5).
    PictureRecord saved{1.25, ViewRanges{1, 1, 2, 2}, {OrbitRun{{1.5, 1.5}, CLR_RED, 40}}};
    CommandLine command;
    std::string error;
    ASSERT_TRUE(parseCommandLine(std::vector<std::string>{"--render", "o.png", "--from", "in.png", "--orbit", "1.2,1.7"},
                                 &command, &error))
        << error;
    RenderPlan plan;
    // With no --size, the picture's own 700x500 is kept.
    ASSERT_TRUE(planRender(command, &saved, SIZEL{700, 500}, &plan, &error)) << error;
    EXPECT_EQ(plan.size.cx, 700);
    EXPECT_EQ(plan.size.cy, 500);
    EXPECT_EQ(plan.record.k, 1.25);
    EXPECT_EQ(plan.record.ranges.jMax, 2.0);
    // The saved run comes first with its red, then the typed orbit, which takes blue because no
    // --color is given.
    ASSERT_EQ(plan.record.runs.size(), 2u);
    EXPECT_EQ(plan.record.runs[0].colorIndex, CLR_RED);
    EXPECT_EQ(plan.record.runs[1].start.j, 1.2);
    EXPECT_EQ(plan.record.runs[1].colorIndex, CLR_BLUE);

    // Another size; a saved picture too large to draw again at its own.
    command.sizeGiven = true;
    command.size = SIZEL{300, 200};
    ASSERT_TRUE(planRender(command, &saved, SIZEL{700, 500}, &plan, &error)) << error;
    EXPECT_EQ(plan.size.cx, 300);
    command.sizeGiven = false;
    // A picture 9000 pels wide is over the 8192 limit, so without --size it cannot be drawn again
    // at its own size and planning fails.
    EXPECT_FALSE(planRender(command, &saved, SIZEL{9000, 500}, &plan, &error));
    EXPECT_EQ(error, "dezorir: --from in.png: the picture is 9000x500 pels, beyond 8192 a side; give --size");
    // An orbit is checked against the saved ranges.
    command.orbits[0].start.j = 2.5;
    command.orbits[0].text = "2.5,1.7";
    EXPECT_FALSE(planRender(command, &saved, SIZEL{700, 500}, &plan, &error));
    EXPECT_EQ(error, "dezorir: --orbit 2.5,1.7: the start lies outside the ranges");
    // Saved ranges too narrow for the size are refused as typed ones are.
    command.orbits.clear();
    // jMax is about five steps of 2^-52 above 1, so the J range holds only a handful of doubles.
    // That is fewer than 700 pels, so it is refused, yet enough for 5 pels, so it is accepted
    // below.
    saved.ranges = ViewRanges{1, 1, 1.0000000000000011, 2};
    // The saved run moves to J 1 so that it stays inside the narrowed ranges; this way the
    // narrowness check fails rather than the start check.
    saved.runs[0].start = OrbitPoint{1, 1.5};
    EXPECT_FALSE(planRender(command, &saved, SIZEL{700, 500}, &plan, &error));
    EXPECT_EQ(error, "dezorir: --from in.png: a range is too narrow to plot on 700x500 pels: it holds fewer distinct "
                     "numbers than the plot has pels");
    // The same saved ranges pass at 5 pels wide and 500 high, so J's range is measured against the
    // width.
    EXPECT_TRUE(planRender(command, &saved, SIZEL{5, 500}, &plan, &error)) << error;
}

TEST(CommandLine, BadCommandLinesAreRefusedWithOneLineSayingWhy) {
    const std::string narrow = "1.0000000000000002";  // one double above 1
    // One refused command line and the exact single-line error it must give.
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        // Options that the parser does not know, and misplaced arguments.
        {{"--bogus"}, "dezorir: unknown option '--bogus' (dezorir --help lists the options)"},
        {{"-k", "1"}, "dezorir: unknown option '-k' (dezorir --help lists the options)"},
        {{"a.png", "b.png"}, "dezorir: one picture at a time: 'b.png' is one too many"},
        {{"a.png", "--k", "1"}, "dezorir: --k needs --render OUT.png"},
        {{"--size", "10x10"}, "dezorir: --size needs --render OUT.png"},
        {{"--render", "o.png", "stray.png"}, "dezorir: unexpected argument 'stray.png'"},
        {{"--render", "o.png", "--render", "p.png"}, "dezorir: --render is given twice"},
        {{"--render", "o.png", "--k", "1", "--k", "2"}, "dezorir: --k is given twice"},
        // Missing values.
        {{"--render"}, "dezorir: --render needs a value: OUT.png"},
        {{"--render", "--size", "10x10"}, "dezorir: --render needs a value: OUT.png"},
        {{"--render", ""}, "dezorir: --render needs a file name"},
        {{"--render", "o.png", "--size"}, "dezorir: --size needs a value: WxH"},
        {{"--render", "o.png", "--ranges", "0", "0", "1"}, "dezorir: --ranges needs a value: JMIN THETAMIN JMAX THETAMAX"},
        {{"--render", "o.png", "--from"}, "dezorir: --from needs a value: PICTURE.png"},
        {{"--render", "o.png", "--orbit", "--palette"}, "dezorir: --orbit needs a value: J,THETA[,ITERATES]"},
        // Numbers that are none, not whole, or out of range.
        {{"--render", "o.png", "--size", "640"}, "dezorir: --size: '640' is not WxH"},
        {{"--render", "o.png", "--size", "640x480x2"}, "dezorir: --size: '640x480x2' is not WxH"},
        {{"--render", "o.png", "--size", "640.5x480"}, "dezorir: --size: the width '640.5' is not a whole number"},
        {{"--render", "o.png", "--size", "640xabc"}, "dezorir: --size: the height 'abc' is not a number"},
        {{"--render", "o.png", "--size", "0x480"}, "dezorir: --size: the width must be from 1 to 8192, not 0"},
        {{"--render", "o.png", "--size", "640x8193"}, "dezorir: --size: the height must be from 1 to 8192, not 8193"},
        {{"--render", "o.png", "--size", "99999999999999999999x1"},
         "dezorir: --size: the width must be from 1 to 8192, not 99999999999999999999"},
        {{"--render", "o.png", "--k", "x"}, "dezorir: --k: K 'x' is not a number"},
        {{"--render", "o.png", "--k", "0.5x"}, "dezorir: --k: K '0.5x' is not a number"},
        {{"--render", "o.png", "--k", "nan"}, "dezorir: --k: K 'nan' is not a number"},
        {{"--render", "o.png", "--k", "10.000001"}, "dezorir: --k: K must be from 0 to 10, not 10.000001"},
        {{"--render", "o.png", "--k", "-1"}, "dezorir: --k: K must be from 0 to 10, not -1"},
        {{"--render", "o.png", "--ranges", "0", "0", "7", "1"},
         "dezorir: --ranges: JMAX must be from 0 to 2 pi (6.283185307179586), not 7"},
        {{"--render", "o.png", "--ranges", "0", "y", "1", "1"}, "dezorir: --ranges: THETAMIN 'y' is not a number"},
        {{"--render", "o.png", "--ranges", "2", "0", "1", "1"}, "dezorir: --ranges: JMAX must be larger than JMIN"},
        {{"--render", "o.png", "--ranges", "0", "1", "1", "1"},
         "dezorir: --ranges: THETAMAX must be larger than THETAMIN"},
        {{"--render", "o.png", "--ranges", "1", "0", narrow, "1"},
         "dezorir: --ranges: a range is too narrow to plot on 1920x1080 pels: it holds fewer distinct numbers "
         "than the plot has pels"},
        {{"--render", "o.png", "--color", "purple"},
         "dezorir: --color: 'purple' is not one of the colours: white, black, blue, red, pink, green, cyan, "
         "yellow, pale-grey, dark-grey, dark-blue, dark-red, dark-pink, dark-green, dark-cyan, brown"},
        {{"--render", "o.png", "--orbit", "1"}, "dezorir: --orbit: '1' is not J,THETA or J,THETA,ITERATES"},
        {{"--render", "o.png", "--orbit", "1,2,3,4"}, "dezorir: --orbit: '1,2,3,4' is not J,THETA or J,THETA,ITERATES"},
        {{"--render", "o.png", "--orbit", "1,x"}, "dezorir: --orbit 1,x: THETA 'x' is not a number"},
        {{"--render", "o.png", "--orbit", "1,2,0"}, "dezorir: --orbit 1,2,0: ITERATES must be from 1 to 10000000000000, not 0"},
        {{"--render", "o.png", "--orbit", "1,2,1e3"}, "dezorir: --orbit 1,2,1e3: ITERATES '1e3' is not a whole number"},
        {{"--render", "o.png", "--orbit", "7,2"},
         "dezorir: --orbit 7,2: J must be from 0 to 2 pi (6.283185307179586), not 7"},
        {{"--render", "o.png", "--ranges", "0", "0", "1", "1", "--orbit", "2,0.5"},
         "dezorir: --orbit 2,0.5: the start lies outside the ranges"},
        {{"--render", "o.png", "--portrait", "16"}, "dezorir: --portrait: '16' is not COLSxROWS"},
        {{"--render", "o.png", "--portrait", "257x1"}, "dezorir: --portrait: the columns must be from 1 to 256, not 257"},
        {{"--render", "o.png", "--portrait", "1x0"}, "dezorir: --portrait: the rows must be from 1 to 256, not 0"},
        {{"--render", "o.png", "--portrait", "2x2", "--iterates", "1000000001"},
         "dezorir: --iterates: N must be from 1 to 1000000000, not 1000000001"},
        {{"--render", "o.png", "--portrait", "2x2", "--iterates", "-5"},
         "dezorir: --iterates: N must be from 1 to 1000000000, not -5"},
        // Options that contradict each other or need another.
        {{"--render", "o.png", "--from", "in.png", "--k", "1"},
         "dezorir: --k and --from contradict each other: the picture brings its K"},
        {{"--render", "o.png", "--ranges", "0", "0", "1", "1", "--from", "in.png"},
         "dezorir: --ranges and --from contradict each other: the picture brings its ranges"},
        {{"--render", "o.png", "--iterates", "5"}, "dezorir: --iterates needs --portrait or --chaos-map"},
        {{"--render", "o.png", "--palette"}, "dezorir: --palette needs --portrait"},
        {{"--quiet"}, "dezorir: --quiet needs --render OUT.png"},
        {{"--render", "o.png", "--quiet", "--quiet"}, "dezorir: --quiet is given twice"},
        // --verify takes its picture and nothing else.
        {{"--verify"}, "dezorir: --verify needs a value: PICTURE.png"},
        {{"--verify", ""}, "dezorir: --verify needs a file name"},
        {{"--verify", "a.png", "--verify", "b.png"}, "dezorir: --verify is given twice"},
        {{"--verify", "a.png", "b.png"}, "dezorir: unexpected argument 'b.png'"},
        {{"--verify", "a.png", "--render", "o.png"}, "dezorir: --render and --verify go one at a time"},
        {{"--render", "o.png", "--verify", "a.png"}, "dezorir: --render and --verify go one at a time"},
        {{"--verify", "a.png", "--size", "10x10"},
         "dezorir: --size does not go with --verify, which takes the picture alone"},
        {{"--verify", "a.png", "--quiet", "--k", "1"},
         "dezorir: --k does not go with --verify, which takes the picture alone"},
        // --orbit-info and --export-orbit take an orbit with its iterates, --k and their own options.
        {{"--orbit-info", "1,2"}, "dezorir: --orbit-info: '1,2' is not J,THETA,ITERATES"},
        {{"--orbit-info", "1,2,0"}, "dezorir: --orbit-info 1,2,0: ITERATES must be from 1 to 10000000000000, not 0"},
        {{"--orbit-info", "2e15,1,5"}, "dezorir: --orbit-info 2e15,1,5: J must be from -1e15 to 1e15, not 2e15"},
        {{"--orbit-info", "1,7,5"},
         "dezorir: --orbit-info 1,7,5: THETA must be from 0 to 2 pi (6.283185307179586), not 7"},
        {{"--orbit-info", "1,2,5", "--format", "xml"}, "dezorir: --format: 'xml' is not text or json"},
        {{"--orbit-info", "1,2,5", "--out", "a.csv"},
         "dezorir: --out does not go with --orbit-info, which takes --k and --format"},
        {{"--orbit-info", "1,2,5", "--orbit-info", "1,2,5"}, "dezorir: --orbit-info is given twice"},
        {{"--orbit-info", "1,2,5", "--export-orbit", "1,2,5"},
         "dezorir: --export-orbit goes alone, without --render, --verify, --orbit-info or --export-orbit"},
        {{"--render", "o.png", "--orbit-info", "1,2,5"},
         "dezorir: --orbit-info goes alone, without --render, --verify, --orbit-info or --export-orbit"},
        {{"--export-orbit", "1,2,5", "--render", "o.png"},
         "dezorir: --render goes alone, without --render, --verify, --orbit-info or --export-orbit"},
        {{"--export-orbit", "1,2,5"}, "dezorir: --export-orbit needs --out FILE.csv"},
        {{"--export-orbit", "1,2,5", "--out", ""}, "dezorir: --out needs a file name"},
        {{"--export-orbit", "1,2,5", "--out", "a.csv", "--format", "text"},
         "dezorir: --format does not go with --export-orbit, which takes --k, --out and --quiet"},
        {{"--export-orbit", "1,2,5", "--out", "a.csv", "--size", "5x5"},
         "dezorir: --size does not go with --export-orbit, which takes --k, --out and --quiet"},
        {{"--export-orbit", "1,2,5", "--out", "a.csv", "stray"}, "dezorir: unexpected argument 'stray'"},
        {{"--format", "text"}, "dezorir: --format needs --orbit-info or --export-orbit"},
        {{"--render", "o.png", "--out", "a.csv"}, "dezorir: --out needs --orbit-info or --export-orbit"},
        // The chaos map's options.
        {{"--render", "o.png", "--chaos-map"}, "dezorir: --chaos-map needs a value: pels or COLSxROWS"},
        {{"--render", "o.png", "--chaos-map", "pixels"}, "dezorir: --chaos-map: 'pixels' is not pels or COLSxROWS"},
        {{"--render", "o.png", "--chaos-map", "4097x10"},
         "dezorir: --chaos-map: the columns must be from 1 to 4096, not 4097"},
        {{"--render", "o.png", "--chaos-map", "10x0"}, "dezorir: --chaos-map: the rows must be from 1 to 4096, not 0"},
        {{"--render", "o.png", "--chaos-map", "pels", "--chaos-map", "pels"}, "dezorir: --chaos-map is given twice"},
        {{"--render", "o.png", "--chaos-map", "pels", "--iterates", "10000001"},
         "dezorir: --iterates: N must be from 1 to 10000000 with --chaos-map, not 10000001"},
        {{"--render", "o.png", "--chaos-map", "pels", "--indicator", "lyapunov"},
         "dezorir: --indicator: 'lyapunov' is not ftle or fli"},
        {{"--render", "o.png", "--chaos-map", "pels", "--scale-top", "0"},
         "dezorir: --scale-top: X must be from 0.001 to 1e9, not 0"},
        {{"--render", "o.png", "--chaos-map", "pels", "--scale-top", "big"},
         "dezorir: --scale-top: X 'big' is not a number"},
        {{"--render", "o.png", "--indicator", "fli"}, "dezorir: --indicator needs --chaos-map"},
        {{"--render", "o.png", "--scale-top", "2"}, "dezorir: --scale-top needs --chaos-map"},
        {{"--verify", "p.png", "--chaos-map", "pels"},
         "dezorir: --chaos-map does not go with --verify, which takes the picture alone"},
    };
    // Every case goes through planned, so refusals found while reading and refusals found while
    // planning are both caught.
    for (const Case& c : cases) {
        RenderPlan plan;
        const Parsed p = planned(c.args, &plan);
        std::string line;
        // Joins the arguments with leading spaces so that a failing case names its command line.
        for (const std::string& a : c.args) line += " " + a;
        EXPECT_FALSE(p.ok) << line;
        EXPECT_EQ(p.error, c.message) << line;
    }
}

// A 256x256 portrait makes 65 536 runs, and 34 464 typed orbits bring the total to 100 000, which
// is PICTURE_MAX_RUNS. One more orbit pushes it to 100 001, which must be refused.
TEST(CommandLine, APictureHoldsNoMoreOrbitsThanARecordTakes) {
    std::vector<std::string> args{"--render", "o.png", "--portrait", "256x256"};
    // Each pass adds two arguments: the option and its value.
    for (int n = 0; n < 34'464; ++n) args.insert(args.end(), {"--orbit", "1,1,1"});
    RenderPlan plan;
    Parsed fits = planned(args, &plan);
    ASSERT_TRUE(fits.ok) << fits.error;
    EXPECT_EQ(plan.record.runs.size(), PICTURE_MAX_RUNS);
    args.insert(args.end(), {"--orbit", "1,1,1"});
    Parsed over = planned(args, &plan);
    // One orbit more is refused, and the message names the count the picture would reach.
    EXPECT_FALSE(over.ok);
    EXPECT_EQ(over.error, "dezorir: the picture would hold 100001 orbits; a picture holds at most 100000");
}

}  // namespace
