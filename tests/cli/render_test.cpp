// The real program on the command line: a rendered picture is the window's
// picture at that size, pel for pel; --from draws a picture again; a picture
// named at start-up opens; bad command lines change no file.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dialogs/color.h"
#include "engine/picture.h"
#include "platform/pmpng.h"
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
