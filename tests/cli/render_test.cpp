// The real program on the command line: a rendered picture is the window's
// picture at that size, pel for pel; --from draws a picture again; a picture
// named at start-up opens; bad command lines change no file.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dialogs/color.h"
#include "engine/orbit.h"
#include "engine/picture.h"
#include "platform/pmpng.h"
#include "resources/ids.h"
#include "tests/cli/program.h"
#include "tests/ui/viewer_fixture.h"

namespace cli_test {
namespace {

namespace fs = std::filesystem;
using viewer_test::sameRanges;

std::string exact(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

std::vector<ULONG> filePels(const fs::path& path, LONG* width = nullptr, LONG* height = nullptr) {
    LONG w = 0, h = 0;
    std::vector<ULONG> pels;
    EXPECT_TRUE(TestReadPngPels(path.c_str(), &w, &h, &pels)) << path;
    if (width) *width = w;
    if (height) *height = h;
    return pels;
}

std::string recordOf(const fs::path& path) {
    std::string text, error;
    EXPECT_TRUE(PngReadText(path.c_str(), PICTURE_KEYWORD, PICTURE_MAX_TEXT, &text, &error)) << error;
    return text;
}

// The number of pels that differ, the first few reported.
int differences(const std::vector<ULONG>& got, const std::vector<ULONG>& wanted, LONG width) {
    EXPECT_EQ(got.size(), wanted.size());
    int differ = 0;
    for (size_t i = 0; i < got.size() && i < wanted.size(); ++i)
        if (got[i] != wanted[i] && differ++ < 5)
            ADD_FAILURE() << "pel " << i % size_t(width) << ", " << i / size_t(width) << ": " << std::hex << got[i]
                          << " where " << wanted[i] << " was wanted";
    return differ;
}

fs::path freshFolder(const std::string& name) {
    const fs::path folder = fs::temp_directory_path() / ("dezorir-cli-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// Runs a render that must succeed.
void render(const std::vector<std::string>& args, const std::vector<std::string>& environment = {}) {
    const ProgramRun run = runProgram(args, environment);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "");
}

class RenderTest : public viewer_test::ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        folder = freshFolder("render");
    }
    void TearDown() override {
        fs::remove_all(folder);
        ViewerTest::TearDown();
    }

    // The window as shown, after a repaint: the bitmap with the axes on top.
    std::vector<ULONG> windowPels() {
        WinInvalidateRegion(client, NULLHANDLE, FALSE);
        TestPumpEvents();
        const SIZEL size = TestQueryWindowSurfaceSize(client);
        std::vector<ULONG> pels;
        for (LONG y = 0; y < size.cy; ++y)
            for (LONG x = 0; x < size.cx; ++x) pels.push_back(TestQueryWindowPel(client, x, y));
        return pels;
    }

    fs::path folder;
};

TEST_F(RenderTest, ARenderEqualsTheWindowAtItsSize) {
    viewer.tracer.k.store(1.1);
    viewer.ranges = ViewRanges{0.5, 1.0, 5.5, 5.0};
    clearView(client);
    for (const OrbitPoint p : {OrbitPoint{1.0, 2.0}, OrbitPoint{3.0, 3.0}, OrbitPoint{0.6, 4.9}}) {
        startOrbitAt(p.j, p.theta);
        TestKey(client, TEST_KEY_ESCAPE, 0);
    }
    const PictureRecord record = viewer.picture;
    ASSERT_EQ(record.runs.size(), 3u);
    const fs::path out = folder / "rendered.png";
    std::vector<std::string> args{"--render", out.string(), "--size", "640x480", "--k", "1.1", "--ranges", "0.5",
                                  "1", "5.5", "5"};
    for (const OrbitRun& run : record.runs)
        args.insert(args.end(), {"--orbit", exact(run.start.j) + "," + exact(run.start.theta) + "," +
                                                std::to_string(run.iterates)});
    render(args);
    LONG width = 0, height = 0;
    const std::vector<ULONG> pels = filePels(out, &width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    EXPECT_EQ(differences(pels, windowPels(), 640), 0) << "the render differs from the window";
    EXPECT_EQ(recordOf(out), formatPicture(record));
}

TEST_F(RenderTest, FromAWindowsPictureDrawsItAgainPelForPel) {
    // Orbits in three colours, one interrupted by a focus change.
    startOrbitAt(1.0, 2.0);
    TestFocusAway(client);
    TestFocusBack(client);
    TestPumpUntil([] { return false; }, 30);
    TestKey(client, TEST_KEY_ESCAPE, 0);
    viewer.tracer.colorIndex.store(CLR_RED);
    startOrbitAt(0.3, 3.0);
    TestKey(client, TEST_KEY_ESCAPE, 0);
    viewer.tracer.colorIndex.store(CLR_DARKGREEN);
    startOrbitAt(4.0, 5.0);
    TestKey(client, TEST_KEY_ESCAPE, 0);
    const std::vector<ULONG> shown = windowPels();
    const fs::path saved = folder / "saved.png";
    std::string error;
    ASSERT_TRUE(PngWriteWindow(client, saved.c_str(), PICTURE_KEYWORD, formatPicture(viewer.picture), &error)) << error;

    const fs::path again = folder / "again.png";
    render({"--render", again.string(), "--from", saved.string()});
    EXPECT_EQ(differences(filePels(again), shown, 640), 0) << "--from differs from the saved picture";
    EXPECT_EQ(recordOf(again), recordOf(saved));
}

// W in the window: a wrapped orbit at K = 1.2 from near J = 0, saved, comes
// back the same from --from (which keeps the wrap without being told) and
// from Open Picture; --wrap draws an unwrapped picture's orbits wrapped.
TEST_F(RenderTest, AWrappedPictureSavesOpensAndRendersAgainPelForPel) {
    constexpr int TEST_KEY_W = 0x57;
    const auto checked = [this] {
        HWND menu = WinWindowFromID(frame, FID_MENU);
        return (SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT(IDM_WRAPJ, TRUE),
                                        MPFROMSHORT(MIA_CHECKED))) &
                MIA_CHECKED) != 0;
    };
    EXPECT_FALSE(checked());
    // The iterates of a run whose pels fall inside the plot area, found
    // through the layer's conversion of page points to device pels.
    const auto inView = [this](OrbitPoint p, uint64_t iterates, bool wrap) {
        HPS ps = WinGetPS(client);
        const SIZEL pageSize{0, 0};
        GpiSetPS(ps, &pageSize, PU_HIMETRIC);
        const PlotFrame& f = viewer.plotFrame;
        POINTL area[2] = {{f.leftMargin, f.bottomMargin},
                          {f.clientWidth - f.leftMargin, f.clientHeight - f.bottomMargin}};
        GpiConvert(ps, CVTC_PAGE, CVTC_DEVICE, 2, area);
        uint64_t count = 0;
        for (uint64_t n = 0; n < iterates; ++n) {
            double j = p.j;
            if (wrap) {
                j = std::fmod(j, TWO_PI);
                if (j < 0.0) j += TWO_PI;
            }
            const PagePoint page = worldToPage(f, j, p.theta);
            POINTL at{page.x, page.y};
            GpiConvert(ps, CVTC_PAGE, CVTC_DEVICE, 1, &at);
            count += at.x >= area[0].x && at.x < area[1].x && at.y >= area[0].y && at.y < area[1].y;
            p = stepStandardMap(p, 1.2);
        }
        WinReleasePS(ps);
        return count;
    };
    viewer.tracer.k.store(1.2);
    clearView(client);
    const OrbitPoint first = startOrbitAt(0.01, 0.02);
    TestPumpUntil([] { return false; }, 100);
    TestKey(client, TEST_KEY_ESCAPE, 0);
    const PictureRecord unwrapped = viewer.picture;
    ASSERT_EQ(unwrapped.runs.size(), 1u);
    // The count of the status line: in the plane, the orbit leaves the view.
    const uint64_t planeInView = inView(first, unwrapped.runs[0].iterates, false);
    EXPECT_EQ(viewer.runInView, planeInView);
    EXPECT_LT(planeInView, unwrapped.runs[0].iterates / 2);
    // Wrap J starts a new picture, as a change of the view does.
    TestKey(client, TEST_KEY_W, 0, "w");
    EXPECT_TRUE(checked());
    EXPECT_EQ(viewer.picture.plotJ, PlotJ::Wrapped);
    EXPECT_TRUE(viewer.picture.runs.empty());
    EXPECT_EQ(viewer.picture.k, 1.2);
    const OrbitPoint start = startOrbitAt(0.01, 0.02);
    TestPumpUntil([] { return false; }, 100);
    TestKey(client, TEST_KEY_ESCAPE, 0);
    ASSERT_EQ(viewer.picture.runs.size(), 1u);
    const OrbitRun run = viewer.picture.runs[0];
    EXPECT_EQ(viewer.runInView, inView(start, run.iterates, true));
    EXPECT_GT(viewer.runInView, run.iterates * 9 / 10);
    // The orbit is the plane's: its end point is its start stepped N times.
    EXPECT_EQ(viewer_test::stepsBetween(start, run.end, 1.2), static_cast<long>(run.iterates));
    const std::vector<ULONG> shown = windowPels();
    const fs::path saved = folder / "wrapped.png";
    std::string error;
    ASSERT_TRUE(PngWriteWindow(client, saved.c_str(), PICTURE_KEYWORD, formatPicture(viewer.picture), &error)) << error;
    EXPECT_NE(recordOf(saved).find("\nwrap 1\n"), std::string::npos);

    const fs::path again = folder / "again.png";
    render({"--render", again.string(), "--from", saved.string()});
    EXPECT_EQ(differences(filePels(again), shown, 640), 0) << "--from differs from the wrapped picture";
    EXPECT_EQ(recordOf(again), recordOf(saved));

    // Opened after W is off again and the plot cleared, the picture turns it on.
    TestKey(client, TEST_KEY_W, TEST_SHIFT, "W");
    EXPECT_FALSE(checked());
    openPictureFile(client, saved.string());
    EXPECT_TRUE(checked());
    EXPECT_EQ(viewer.picture.plotJ, PlotJ::Wrapped);
    EXPECT_EQ(differences(windowPels(), shown, 640), 0) << "Open Picture differs from the wrapped picture";
    // At another size it is drawn again from its record, wrapped.
    const fs::path smaller = folder / "smaller.png", direct = folder / "direct.png";
    render({"--render", smaller.string(), "--from", saved.string(), "--size", "300x200"});
    render({"--render", direct.string(), "--size", "300x200", "--wrap", "--k", "1.2", "--orbit",
            exact(run.start.j) + "," + exact(run.start.theta) + "," + std::to_string(run.iterates)});
    EXPECT_EQ(differences(filePels(smaller), filePels(direct), 300), 0);

    // --wrap with --from: the unwrapped picture's orbit drawn wrapped.
    PictureRecord plain = unwrapped;
    plain.runs[0] = run;
    const fs::path plainFile = folder / "plain.png", torus = folder / "torus.png";
    ASSERT_TRUE(PngWriteWindow(client, plainFile.c_str(), PICTURE_KEYWORD, formatPicture(plain), &error)) << error;
    render({"--render", torus.string(), "--from", plainFile.string(), "--wrap"});
    EXPECT_EQ(differences(filePels(torus), shown, 640), 0) << "--wrap --from differs from the wrapped picture";
}

TEST(RenderProgram, FromDrawsARenderAgainAtItsSizeAndAtAnother) {
    const fs::path folder = freshFolder("from");
    // With this K orbits wander over the whole view, so the orbit and the
    // portrait's cover each other's pels, and their order shows.
    const std::vector<std::string> picture{"--k", "4", "--ranges", "0", "0.5", "6", "6.2",
                                           "--orbit", "3.1,0.6,50000", "--color", "dark-red",
                                           "--portrait", "5x4", "--iterates", "3000", "--palette"};
    const auto with = [&picture](std::vector<std::string> args) {
        args.insert(args.end(), picture.begin(), picture.end());
        return args;
    };
    const fs::path first = folder / "first.png", again = folder / "again.png";
    render(with({"--render", first.string(), "--size", "500x400"}));
    render({"--render", again.string(), "--from", first.string()});
    LONG width = 0, height = 0;
    const std::vector<ULONG> drawn = filePels(first, &width, &height);
    EXPECT_EQ(width, 500);
    EXPECT_EQ(height, 400);
    EXPECT_EQ(differences(filePels(again), drawn, 500), 0) << "--from at the saved size";
    EXPECT_EQ(recordOf(again), recordOf(first));
    // The orbit's colour and the portrait's are there (black is the axes').
    for (const ULONG color : {0x800000ul, 0x0000fful, 0xff0000ul, 0xff00fful, 0x808000ul})
        EXPECT_NE(std::count(drawn.begin(), drawn.end(), color), 0) << std::hex << color;

    const fs::path smaller = folder / "smaller.png", direct = folder / "direct.png";
    render({"--render", smaller.string(), "--from", first.string(), "--size", "300x200"});
    render(with({"--render", direct.string(), "--size", "300x200"}));
    EXPECT_EQ(differences(filePels(smaller), filePels(direct), 300), 0) << "--from at another size";

    // --orbit and --portrait add to a --from picture.
    const fs::path more = folder / "more.png";
    render({"--render", more.string(), "--from", first.string(), "--orbit", "1,1,10", "--portrait", "1x1"});
    PictureRecord record;
    std::string error;
    ASSERT_TRUE(parsePicture(recordOf(more), ColorIndexTable, &record, &error)) << error;
    EXPECT_EQ(record.runs.size(), 1u + 20u + 1u + 1u);
    EXPECT_EQ(record.runs[21].start.j, 1.0);
    EXPECT_EQ(record.runs[22].colorIndex, CLR_BLUE);
    fs::remove_all(folder);
}

// A chaos map under an orbit: verified against its record, drawn again by
// --from at its size and at another, where the map's grid stays the one the
// record holds, and the scale's top as the record says.
TEST(RenderProgram, AChaosMapVerifiesAndDrawsAgainFromItsRecord) {
    const fs::path folder = freshFolder("chaos");
    const fs::path first = folder / "map.png", again = folder / "again.png", other = folder / "other.png";
    render({"--render", first.string(), "--size", "320x240", "--k", "1.5", "--chaos-map", "pels", "--iterates", "300",
            "--indicator", "fli", "--orbit", "3,3,20000", "--color", "dark-red"});
    PictureRecord record;
    std::string error;
    ASSERT_TRUE(parsePicture(recordOf(first), ColorIndexTable, &record, &error)) << error;
    ASSERT_TRUE(record.hasChaosMap);
    // One start per pel of the plot area, which lies inside the picture.
    EXPECT_GT(record.chaosMap.columns, 200);
    EXPECT_LT(record.chaosMap.columns, 320);
    EXPECT_EQ(record.chaosMap.iterates, 300u);
    EXPECT_EQ(record.chaosMap.indicator, ChaosIndicator::Fli);
    EXPECT_EQ(record.chaosMap.scaleTop, 0.0);
    const ProgramRun verified = runProgram({"--verify", first.string()});
    EXPECT_EQ(verified.code, 0) << verified.out << verified.err;

    render({"--render", again.string(), "--from", first.string()});
    EXPECT_EQ(differences(filePels(again), filePels(first), 320), 0);
    EXPECT_EQ(recordOf(again), recordOf(first));
    // The orbit lies over the map: its colour is there.
    const std::vector<ULONG> pels = filePels(first);
    EXPECT_NE(std::count(pels.begin(), pels.end(), 0x800000ul), 0);

    // A fixed top and another size: the record keeps the grid and the top.
    render({"--render", other.string(), "--from", first.string(), "--size", "200x150", "--chaos-map", "60x40",
            "--scale-top", "50"});
    ASSERT_TRUE(parsePicture(recordOf(other), ColorIndexTable, &record, &error)) << error;
    EXPECT_TRUE(record.chaosMap == (ChaosMapParams{60, 40, CHAOS_DEFAULT_ITERATES, ChaosIndicator::Ftle, 50.0}));
    EXPECT_EQ(runProgram({"--verify", other.string()}).code, 0);
    fs::remove_all(folder);
}

// The manual's chaotic orbit at K = 1.2 drifts away from [0, 2 pi] in J, so
// the plane shows little of it; wrapped, the same orbit (the same end point,
// the same record but for the wrap line) covers the sea.
TEST(RenderProgram, WrapShowsTheManualsOrbitTenTimesOverAndKeepsTheOrbit) {
    const fs::path folder = freshFolder("wrap");
    const fs::path plain = folder / "plain.png", wrapped = folder / "wrapped.png";
    const std::vector<std::string> orbit{"--k", "1.2", "--orbit", "0.01,0.02,2000000"};
    std::vector<std::string> args{"--render", plain.string()};
    args.insert(args.end(), orbit.begin(), orbit.end());
    render(args);
    args = {"--render", wrapped.string(), "--wrap"};
    args.insert(args.end(), orbit.begin(), orbit.end());
    render(args);
    // The orbit's colour is found only inside the plot; the axes are black.
    const auto blue = [](const std::vector<ULONG>& pels) { return std::count(pels.begin(), pels.end(), 0x0000fful); };
    const long inPlane = blue(filePels(plain)), onTorus = blue(filePels(wrapped));
    EXPECT_GT(inPlane, 0);
    EXPECT_GE(onTorus, 10 * inPlane) << inPlane << " pels unwrapped, " << onTorus << " wrapped";
    std::string record = recordOf(plain);
    record.insert(record.find("\norbit ") + 1, "wrap 1\n");
    EXPECT_EQ(recordOf(wrapped), record);
    fs::remove_all(folder);
}

TEST(RenderProgram, RendersQuietlyWithoutADisplayOrWithADeadOneOrOutsideASession) {
    const fs::path folder = freshFolder("display");
    struct Case {
        const char* name;
        std::vector<std::string> environment;
    } cases[] = {
        {"none.png", {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}},
        {"dead.png", {"DISPLAY=:97", "QT_QPA_PLATFORM=xcb"}},
        // A script or a cron job runs with no desktop session's runtime folder.
        {"no-session.png", {"DISPLAY", "XDG_RUNTIME_DIR"}},
    };
    for (const Case& c : cases) {
        const fs::path out = folder / c.name;
        render({"--render", out.string(), "--size", "64x48", "--orbit", "1,2,1000"}, c.environment);
        LONG width = 0, height = 0;
        filePels(out, &width, &height);
        EXPECT_EQ(width, 64) << c.name;
        EXPECT_EQ(height, 48) << c.name;
    }
    fs::remove_all(folder);
}

// The viewer with no display to open its window on ends with exit code 1 and
// a line that says so, not with the platform's abort.
TEST(ViewerProgram, WithoutADisplayItSaysSoAndExitsWithOne) {
    const std::vector<std::string> environments[] = {
        {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"},
        {"DISPLAY=:97", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM=xcb"},
    };
    for (const std::vector<std::string>& environment : environments) {
        const ProgramRun run = runProgram({}, environment);
        SCOPED_TRACE(environment[0]);
        EXPECT_EQ(run.code, 1) << run.err;
        EXPECT_NE(run.err.find("\ndezorir: no display to open the window on"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

TEST(RenderProgram, HelpAndVersionPrintToStandardOutput) {
    const ProgramRun help = runProgram({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.out.rfind("Usage: dezorir", 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");
    const ProgramRun version = runProgram({"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, "dezorir " DEZORIR_VERSION "\n");
}

// Refusals: exit code 2, one line on stderr, nothing on stdout, and the
// folder as it was, with no file written and no temporary one left.
TEST(RenderProgram, BadCommandLinesAndFilesWriteNothing) {
    const fs::path folder = freshFolder("bad");
    const fs::path good = folder / "good.png";
    render({"--render", good.string(), "--size", "40x30"});
    std::ifstream in(good, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(folder / "cut.png", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    std::ofstream(folder / "notes.png") << "notes\n";
    fs::create_directory(folder / "sub");
    const fs::path longName = folder / (std::string(251, 'n') + ".png");
    std::ofstream(longName) << "old";
    // A folder the program may not write to: root may write anywhere, so
    // the program then runs as nobody.
    const fs::path locked = folder / "locked";
    fs::create_directory(locked);
    const int user = geteuid() == 0 ? 65534 : -1;
    if (user == -1) fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    else fs::permissions(folder, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);

    const std::string out = (folder / "out.png").string();
    struct Case {
        std::vector<std::string> args;
        std::string message;  // the start of the line
        int user = -1;
    } cases[] = {
        {{"--render", out, "--colour", "red"}, "dezorir: unknown option '--colour'"},
        {{"--render", out, "--k", "3,5"}, "dezorir: --k: K '3,5' is not a number"},
        {{"--render"}, "dezorir: --render needs a value"},
        {{"--portrait", "4x4"}, "dezorir: --portrait needs --render OUT.png"},
        {{"--render", out, "--from", (folder / "absent.png").string()}, "dezorir: --from: Cannot read "},
        {{"--render", out, "--from", (folder / "cut.png").string()}, "dezorir: --from: Cannot read "},
        {{"--render", out, "--from", (folder / "notes.png").string()}, "dezorir: --from: Cannot read "},
        {{"--render", (folder / "absent" / "out.png").string()}, "dezorir: Cannot write "},
        {{"--render", (folder / "sub").string()}, "dezorir: Cannot write "},
        // Refused before a drawing of days.
        {{"--render", longName.string(), "--portrait", "256x256", "--iterates", "1000000000"},
         "dezorir: Cannot write " + longName.string() + ": the name is too long to replace the file"},
        {{"--render", (locked / "out.png").string(), "--size", "40x30"}, "dezorir: Cannot write ", user},
    };
    std::vector<fs::path> before;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) before.push_back(entry.path());
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += " " + a;
        const ProgramRun run = runProgram(c.args, {}, c.user);
        EXPECT_EQ(run.code, 2) << line;
        EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << line << ": " << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << line << ": " << run.err;
        EXPECT_EQ(run.err.back(), '\n') << line;
        EXPECT_EQ(run.out, "") << line;
        std::vector<fs::path> after;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) after.push_back(entry.path());
        EXPECT_EQ(after, before) << line;
    }
    fs::permissions(locked, fs::perms::owner_all);
    fs::remove_all(folder);
}

// On a terminal a render shows how far it is and the time left, a few times
// a second, and clears the line at the end; --quiet and a stderr that is not
// a terminal get nothing.
TEST(RenderProgram, ShowsItsProgressOnATerminalOnly) {
    const fs::path folder = freshFolder("progress");
    const std::vector<std::string> job{"--size", "64x48", "--portrait", "16x16", "--iterates", "1000000"};
    const auto with = [&job](std::vector<std::string> args) {
        args.insert(args.end(), job.begin(), job.end());
        return args;
    };
    const ProgramRun shown = runProgramOnTerminal(with({"--render", (folder / "a.png").string()}));
    EXPECT_EQ(shown.code, 0) << shown.err;
    // Each update rewrites the line: "\rdezorir: N% drawn, ...\x1b[K".
    std::vector<int> percents;
    for (size_t at = shown.err.find("\rdezorir: "); at != std::string::npos; at = shown.err.find("\rdezorir: ", at + 1))
        percents.push_back(std::atoi(shown.err.c_str() + at + 10));
    EXPECT_GE(percents.size(), 2u) << shown.err;
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end())) << shown.err;
    EXPECT_NE(shown.err.find(" left\x1b[K"), std::string::npos) << shown.err;
    EXPECT_EQ(shown.err.substr(shown.err.size() - 4), "\r\x1b[K") << shown.err;

    const ProgramRun quiet = runProgramOnTerminal(with({"--render", (folder / "b.png").string(), "--quiet"}));
    EXPECT_EQ(quiet.code, 0);
    EXPECT_EQ(quiet.err, "");
    render(with({"--render", (folder / "c.png").string()}));
    EXPECT_EQ(filePels(folder / "a.png"), filePels(folder / "c.png"));
    fs::remove_all(folder);
}

// A job that would take more than an hour says so once its rate is measured.
TEST(RenderProgram, AJobOfMoreThanAnHourSaysSo) {
    const fs::path folder = freshFolder("hour");
    const ProgramRun run = runProgramOnTerminal(
        {"--render", (folder / "long.png").string(), "--portrait", "256x256", "--iterates", "1000000000"},
        "Ctrl+C stops");
    // 256 x 256 orbits of 10^9 iterates.
    EXPECT_NE(run.err.find("dezorir: 65536000000000 iterates at the "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(" M/s measured will take about "), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(folder / "long.png"));
    fs::remove_all(folder);
}

// A hostile picture: what it holds is quoted short and escaped in one line.
TEST_F(RenderTest, HostileFromPicturesGetOneShortLine) {
    std::string error;
    const auto withRecord = [&](const std::string& name, const std::string& record) {
        const fs::path path = folder / name;
        EXPECT_TRUE(PngWriteWindow(client, path.c_str(), PICTURE_KEYWORD, record, &error)) << error;
        return path.string();
    };
    const std::string version = withRecord("version.png", "dezorir-picture \x1b[2J\x1b]0;t\x07\r" +
                                                             std::string(8'000'000, '8') + "\nend\n");
    const std::string narrow =
        withRecord("narrow.png", "dezorir-picture 1\nk 1\nranges 1 1 1.0000000000000011 2\nend\n");
    const struct {
        std::vector<std::string> args;
        std::string line;
    } cases[] = {
        {{"--from", version},
         "dezorir: --from " + version +
             ": the picture record has version \\x1B[2J\\x1B]0;t\\x07\\x0D8888888888888...; this program reads "
             "versions 1 and 2.\n"},
        {{"--from", narrow},
         "dezorir: --from " + narrow +
             ": a range is too narrow to plot on 640x480 pels: it holds fewer distinct numbers than the plot has "
             "pels\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"--render", (folder / "out.png").string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProgramRun run = runProgram(args);
        EXPECT_EQ(run.code, 2);
        EXPECT_EQ(run.err, c.line);
        EXPECT_FALSE(fs::exists(folder / "out.png"));
    }
}

// "dezorir PICTURE.png": the main window as start-up makes it, with the
// picture opened before the first message, as Open Picture opens it.
class StartUpTest : public ::testing::Test {
protected:
    void SetUp() override {
        hab = WinInitialize(0);
        hmq = WinCreateMsgQueue(hab, 0);
        TestClearMessageBoxes();
        folder = freshFolder("startup");
    }
    void TearDown() override {
        if (viewer.tracer.running) stopTracer(viewer.tracer);
        if (WinIsWindow(hab, frame)) WinDestroyWindow(frame);
        QMSG qmsg;
        WinPostMsg(NULLHANDLE, WM_USER + 99, MPVOID, MPVOID);
        while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0) && qmsg.msg != WM_USER + 99) {
        }
        WinDestroyMsgQueue(hmq);
        fs::remove_all(folder);
    }

    HAB hab = NULLHANDLE;
    HMQ hmq = NULLHANDLE;
    HWND frame = NULLHANDLE;
    HWND client = NULLHANDLE;
    fs::path folder;
};

TEST_F(StartUpTest, APictureNamedAtStartUpOpens) {
    const fs::path saved = folder / "saved.png";
    render({"--render", saved.string(), "--size", "300x200", "--k", "1.3", "--ranges", "1", "1", "5", "4", "--orbit",
            "2,2,20000", "--portrait", "3x3", "--iterates", "500", "--palette"});
    frame = startViewer(hab, &client, saved.string());
    ASSERT_NE(frame, NULLHANDLE);
    EXPECT_TRUE(TestMessageBoxes().empty()) << TestMessageBoxes()[0].text;
    EXPECT_EQ(viewer.tracer.k.load(), 1.3);
    EXPECT_TRUE(sameRanges(viewer.ranges, ViewRanges{1, 1, 5, 4}));
    EXPECT_EQ(formatPicture(viewer.picture), recordOf(saved));

    // Laid out for the window as it is shown: the same pels as a render at
    // the window's size.
    TestPumpEvents();
    ASSERT_GT(viewer.clientSize.cx, 0);
    const fs::path atWindow = folder / "window.png";
    render({"--render", atWindow.string(), "--from", saved.string(), "--size",
            std::to_string(viewer.clientSize.cx) + "x" + std::to_string(viewer.clientSize.cy)});
    std::vector<ULONG> shown;
    const SIZEL size = TestQueryWindowSurfaceSize(client);
    for (LONG y = 0; y < size.cy; ++y)
        for (LONG x = 0; x < size.cx; ++x) shown.push_back(TestQueryWindowPel(client, x, y));
    EXPECT_EQ(differences(shown, filePels(atWindow), size.cx), 0);
}

TEST_F(StartUpTest, ABadPictureIsRefusedAndTheViewerRunsWithItsDefaultView) {
    const fs::path notes = folder / "notes.png";
    std::ofstream(notes) << "these are notes, not a picture\n";
    TestAnswerMessageBoxes({MBID_OK});
    frame = startViewer(hab, &client, notes.string());
    ASSERT_NE(frame, NULLHANDLE);
    ASSERT_EQ(TestMessageBoxes().size(), 1u);
    EXPECT_NE(TestMessageBoxes()[0].text.find("The picture was not opened"), std::string::npos);
    EXPECT_NE(TestMessageBoxes()[0].text.find("notes.png"), std::string::npos);
    EXPECT_EQ(TestMessageBoxes()[0].caption, "PM Zorva: open");
    EXPECT_EQ(viewer.tracer.k.load(), 0.85);
    EXPECT_TRUE(sameRanges(viewer.ranges, ViewRanges{}));
    EXPECT_TRUE(viewer.picture.runs.empty());
    EXPECT_TRUE(WinIsWindow(hab, frame));
}

}  // namespace
}  // namespace cli_test
