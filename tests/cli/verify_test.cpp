// dezorir --verify, run as a person runs it: a picture saved by the viewer
// and a render agree with their records; one whose record or pels were
// changed is named where it differs; a file it cannot read exits with 2.
// And a render draws the same pels whichever build of the C library's
// functions the processor selects.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dialogs/color.h"
#include "dialogs/picturesize.h"
#include "engine/picture.h"
#include "platform/pmpng.h"
#include "tests/cli/program.h"
#include "tests/ui/viewer_fixture.h"

namespace cli_test {
namespace {

namespace fs = std::filesystem;

PictureRecord recordOfFile(const fs::path& path) {
    std::string text, error;
    PictureRecord record;
    EXPECT_TRUE(PngReadText(path.c_str(), PICTURE_KEYWORD, PICTURE_MAX_TEXT, &text, &error)) << error;
    EXPECT_TRUE(parsePicture(text, ColorIndexTable, &record, &error)) << error;
    return record;
}

std::vector<ULONG> pelsOf(const fs::path& path) {
    LONG width = 0, height = 0;
    std::vector<ULONG> pels;
    EXPECT_TRUE(TestReadPngPels(path.c_str(), &width, &height, &pels)) << path;
    return pels;
}

class VerifyTest : public viewer_test::ViewerWithFolderTest {
protected:
    VerifyTest() : ViewerWithFolderTest("verify") {}

    // Save Picture, as shown, to a file.
    void saveAsShown(const fs::path& path) {
        TestOnDialog(DLG_PICTURESIZE, [](HWND d) {
            WinSendMsg(d, WM_COMMAND, MPFROMSHORT(IDD_PICTURESIZE_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
        });
        TestAnswerFileDialogs({path.string()});
        TestKey(client, 'S', TEST_CTRL, "\x13");
        ASSERT_TRUE(TestMessageBoxes().empty()) << TestMessageBoxes()[0].text;
    }

    // The window's picture written with a record of our choice.
    fs::path withRecord(const std::string& name, const PictureRecord& record) {
        const fs::path path = folder / name;
        std::string error;
        EXPECT_TRUE(PngWriteWindow(client, path.c_str(), PICTURE_KEYWORD, formatPicture(record), &error)) << error;
        return path;
    }
};

TEST_F(VerifyTest, APictureSavedByTheViewerAndARenderAgreeWithTheirRecords) {
    // Orbits in two colours, one of them interrupted by a focus change and
    // one saved while it runs, and a portrait over them.
    startOrbitAt(1.0, 2.0);
    TestFocusAway(client);
    TestFocusBack(client);
    TestPumpUntil([] { return false; }, 30);
    TestKey(client, TEST_KEY_ESCAPE, 0);
    portraitByKey(PortraitSettings{3, 3, 4000, true});
    // Its end comes as a posted message.
    ASSERT_TRUE(TestPumpUntil(
        [this] {
            dispatchPosted();
            return !viewer.portrait.running;
        },
        20000));
    viewer.tracer.colorIndex.store(CLR_RED);
    startOrbitAt(0.3, 3.0);
    const fs::path saved = folder / "saved.png";
    saveAsShown(saved);
    EXPECT_TRUE(viewer.tracer.running) << "saving stopped the orbit";
    TestKey(client, TEST_KEY_ESCAPE, 0);
    const ProgramRun viewerRun = runProgram({"--verify", saved.string()});
    EXPECT_EQ(viewerRun.code, 0) << viewerRun.out << viewerRun.err;
    EXPECT_EQ(viewerRun.out, saved.string() + ": agrees with its record: the end points of its 11 orbits of " +
                                 std::to_string(pictureIterates(recordOfFile(saved))) +
                                 " iterates, bit for bit, and all its 640 x 480 pels.\n");
    EXPECT_EQ(viewerRun.err, "");

    const fs::path rendered = folder / "rendered.png";
    ASSERT_EQ(runProgram({"--render", rendered.string(), "--size", "300x200", "--k", "2.5", "--orbit", "1,1,300000",
                          "--portrait", "4x4", "--iterates", "5000", "--palette"})
                  .code,
              0);
    const ProgramRun renderRun = runProgram({"--verify", rendered.string()});
    EXPECT_EQ(renderRun.code, 0) << renderRun.out << renderRun.err;
    EXPECT_NE(renderRun.out.find("agrees with its record"), std::string::npos) << renderRun.out;
}

// A start moved by one ulp, an end point one ulp off, a pel of another
// colour: each is named. The pels are those of the saved picture, opened at
// its size, so only the one change differs. With this K the orbits are
// chaotic and the ulp grows. (Not from every start: the rounding of a step
// can bring two points an ulp apart onto one, as it does within two steps
// for the first orbit here.)
TEST_F(VerifyTest, AChangedRecordOrPelIsNamedWhereItFirstDiffers) {
    viewer.tracer.k.store(2.5);
    clearView(client);
    for (const OrbitPoint p : {OrbitPoint{0.3, 3.0}, OrbitPoint{1.0, 2.0}, OrbitPoint{4.0, 5.0}}) {
        startOrbitAt(p.j, p.theta);
        TestKey(client, TEST_KEY_ESCAPE, 0);
    }
    const PictureRecord record = viewer.picture;
    ASSERT_EQ(record.runs.size(), 3u);
    ASSERT_GT(record.runs[1].iterates, 1000u) << "an orbit too short to move";

    PictureRecord start = record;
    start.runs[1].start.theta = std::nextafter(start.runs[1].start.theta, 10.0);
    PictureRecord end = record;
    end.runs[2].end.j = std::nextafter(end.runs[2].end.j, -1e300);
    char startText[64];
    std::snprintf(startText, sizeof startText, "(%.17g, %.17g)", start.runs[1].start.j, start.runs[1].start.theta);
    struct Case {
        fs::path path;
        std::string names;
    } cases[] = {
        {withRecord("start.png", start), ": differs from its record: orbit 2 of 3, from " + std::string(startText)},
        {withRecord("end.png", end), ": differs from its record: orbit 3 of 3, from "},
        {withRecord("same.png", record), ""},
    };
    // The pel of the first orbit's start, in another colour.
    const POINTL pel = pelOf(record.runs[0].start.j, record.runs[0].start.theta);
    HPS ps = WinGetPS(client);
    GpiSetColor(ps, CLR_YELLOW);
    GpiSetPel(ps, &pel);
    WinReleasePS(ps);
    const fs::path changed = withRecord("pel.png", record);
    for (const Case& c : cases) {
        const ProgramRun run = runProgram({"--verify", c.path.string()});
        EXPECT_EQ(run.code, c.names.empty() ? 0 : 1) << c.path << ": " << run.out << run.err;
        EXPECT_EQ(run.out.rfind(c.path.string() + (c.names.empty() ? ": agrees" : c.names), 0), 0u) << run.out;
        EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
    }
    const ProgramRun run = runProgram({"--verify", changed.string()});
    EXPECT_EQ(run.code, 1) << run.out << run.err;
    const std::string y = std::to_string(viewer.clientSize.cy - 1 - pel.y);
    EXPECT_EQ(run.out, changed.string() + ": differs from its record: the pel at x " + std::to_string(pel.x) + ", y " +
                           y + " (from the top left) is #ffff00 in the file and #0000ff drawn from the record.\n");
}

// A version-1 picture, drawn with the system's sine, is verified with it. A
// chaotic orbit drawn so takes other pels, and reaches another point, than
// the map's own sine gives: labelled version 2, the same picture differs.
TEST_F(VerifyTest, AVersionOnePictureIsVerifiedWithTheSystemSine) {
    viewer.tracer.k.store(2.5);
    clearView(client);
    viewer.picture.sine = MapSine::System;
    startOrbitAt(1.0, 2.0);
    TestPumpUntil([] { return viewer.tracer.iterates.load() > 1'000'000; }, 5000);
    TestKey(client, TEST_KEY_ESCAPE, 0);
    const fs::path saved = folder / "one.png";
    saveAsShown(saved);
    ASSERT_EQ(recordOfFile(saved).sine, MapSine::System);
    const ProgramRun run = runProgram({"--verify", saved.string()});
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("version-1 picture, drawn again with this machine's system sine"), std::string::npos)
        << run.out;

    PictureRecord relabelled = viewer.picture;
    relabelled.sine = MapSine::Exact;
    const fs::path two = withRecord("two.png", relabelled);
    const ProgramRun differs = runProgram({"--verify", two.string()});
    EXPECT_EQ(differs.code, 1) << differs.out << differs.err;
    EXPECT_NE(differs.out.find(": differs from its record: orbit 1 of 1"), std::string::npos) << differs.out;
}

// --from adds to a version-1 picture with its sine, and writes version 1
// again: the chaotic orbit added agrees with a replay of the system's sine.
TEST_F(VerifyTest, OrbitsAddedToAVersionOnePictureUseItsSine) {
    PictureRecord old{2.5, ViewRanges{0.0, 0.0, TWO_PI, TWO_PI}, {}, MapSine::System};
    const fs::path from = withRecord("old.png", old);
    const fs::path added = folder / "added.png";
    const ProgramRun render =
        runProgram({"--render", added.string(), "--from", from.string(), "--orbit", "1,2,200000", "--quiet"});
    ASSERT_EQ(render.code, 0) << render.err;
    const PictureRecord record = recordOfFile(added);
    EXPECT_EQ(record.sine, MapSine::System);
    ASSERT_EQ(record.runs.size(), 1u);
    const ProgramRun run = runProgram({"--verify", added.string()});
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("version-1 picture"), std::string::npos) << run.out;
}

TEST(VerifyProgram, AFileItCannotReadExitsWithTwo) {
    const fs::path folder = fs::temp_directory_path() / ("dezorir-verify-bad-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path good = folder / "good.png";
    ASSERT_EQ(runProgram({"--render", good.string(), "--size", "40x30", "--orbit", "1,1,100"}).code, 0);
    std::ifstream in(good, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(folder / "cut.png", std::ios::binary) << bytes.substr(0, bytes.size() - 20);
    // The pels' chunk damaged, the record and the closing chunk intact.
    std::string spoiled = bytes;
    const size_t data = spoiled.find("IDAT") + 8;
    for (size_t i = data; i < data + 16; ++i) spoiled[i] = static_cast<char>(~spoiled[i]);
    std::ofstream(folder / "spoiled.png", std::ios::binary) << spoiled;
    std::ofstream(folder / "notes.png") << "notes\n";
    for (const char* name : {"absent.png", "cut.png", "spoiled.png", "notes.png"}) {
        const ProgramRun run = runProgram({"--verify", (folder / name).string()});
        EXPECT_EQ(run.code, 2) << name << ": " << run.out << run.err;
        EXPECT_EQ(run.err.rfind("dezorir: --verify: Cannot read ", 0), 0u) << name << ": " << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.out, "") << name;
    }
    fs::remove_all(folder);
}

// The C library chooses among builds of its sine by the processor's
// features, and they round some arguments differently; the map's own sine
// does not depend on them. A chaotic orbit and a portrait, rendered with the
// library's choice and with its plainest build, give the same pels.
TEST(VerifyProgram, ARenderIsTheSameWhateverBuildOfTheLibraryTheProcessorSelects) {
    const fs::path folder = fs::temp_directory_path() / ("dezorir-hwcaps-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const auto render = [&folder](const std::string& name, const std::vector<std::string>& environment) {
        const fs::path out = folder / name;
        const ProgramRun run = runProgram({"--render", out.string(), "--size", "800x600", "--k", "0.97", "--orbit",
                                           "3,3,2000000", "--portrait", "8x8", "--iterates", "20000", "--palette"},
                                          environment);
        EXPECT_EQ(run.code, 0) << run.err;
        return pelsOf(out);
    };
    const std::vector<ULONG> chosen = render("chosen.png", {"GLIBC_TUNABLES"});
    const std::vector<ULONG> plain = render("plain.png", {"GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA,-AVX512F"});
    ASSERT_EQ(chosen.size(), size_t{800} * 600);
    size_t differ = 0;
    for (size_t i = 0; i < chosen.size(); ++i) differ += chosen[i] != plain[i];
    EXPECT_EQ(differ, 0u) << "pels differ";
    fs::remove_all(folder);
}

}  // namespace
}  // namespace cli_test
