// Save Picture and Open Picture: a saved picture opens again pel for pel, a
// picture saved at another size equals a fresh replay at that size, and bad
// files and failed writes change nothing.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/color.h"
#include "dialogs/kfactor.h"
#include "dialogs/picturesize.h"
#include "dialogs/startorbit.h"
#include "engine/picture.h"
#include "platform/pmpng.h"
#include "tests/ui/viewer_fixture.h"

namespace viewer_test {
namespace {

namespace fs = std::filesystem;

class PictureTest : public ViewerWithFolderTest {
protected:
    PictureTest() : ViewerWithFolderTest("picture") {}

    // Save Picture with the size dialog answered and the file chosen.
    void save(const std::string& path, bool asShown, LONG width = 0, LONG height = 0) {
        TestOnDialog(DLG_PICTURESIZE, [=](HWND d) {
            if (!asShown) {
                WinSendDlgItemMsg(d, IDD_PICTURESIZE_OTHER, BM_SETCHECK, MPFROMSHORT(1), MPVOID);
                WinSetDlgItemText(d, IDD_PICTURESIZE_WIDTH, std::to_string(width).c_str());
                WinSetDlgItemText(d, IDD_PICTURESIZE_HEIGHT, std::to_string(height).c_str());
            }
            WinSendMsg(d, WM_COMMAND, MPFROMSHORT(IDD_PICTURESIZE_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
        });
        TestAnswerFileDialogs({path});
        TestKey(client, 'S', TEST_CTRL, "\x13");
    }
    void open(const std::string& path) {
        TestAnswerFileDialogs({path});
        TestKey(client, 'O', TEST_CTRL, "\x0f");
    }

    std::vector<ULONG> filePels(const std::string& path, LONG* width = nullptr, LONG* height = nullptr) {
        LONG w = 0, h = 0;
        std::vector<ULONG> pels;
        EXPECT_TRUE(TestReadPngPels(path.c_str(), &w, &h, &pels)) << path;
        if (width) *width = w;
        if (height) *height = h;
        return pels;
    }

    // Whether the plot's bitmap holds no orbit pel, by a sample of its pels.
    bool plotBlank() {
        for (LONG y = 0; y < viewer.clientSize.cy; y += 3)
            for (LONG x = 0; x < viewer.clientSize.cx; x += 3)
                if (TestQueryBitmapPel(viewer.backing.hbm, x, y) != WHITE) return false;
        return true;
    }

    // A few orbits in two colours, one of them interrupted by a focus change.
    void drawSomeOrbits() {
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
        TestPumpEvents();
    }

    // Start Orbit At with OK on the point it offers, as it is; the orbit runs
    // a little and is stopped. Whether it ran.
    bool runFromOfferedPoint() {
        TestOnDialog(DLG_STARTORBIT, [](HWND d) {
            WinSendMsg(d, WM_COMMAND, MPFROMSHORT(IDD_START_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
        });
        WinSendMsg(client, WM_COMMAND, MPFROMSHORT(IDM_STARTORBIT), MPFROM2SHORT(CMDSRC_MENU, FALSE));
        const bool ran = viewer.tracer.running;
        TestPumpUntil([] { return false; }, 30);
        TestKey(client, TEST_KEY_ESCAPE, 0);
        return ran;
    }

    // A copy of the picture just saved and still shown, whose last orbit
    // claims ten billion iterates; its pels and end point stay the same.
    PictureRecord writeLonger(const std::string& path, const std::string& longer) {
        std::string text, error;
        PictureRecord record;
        EXPECT_TRUE(PngReadText(path.c_str(), PICTURE_KEYWORD, PICTURE_MAX_TEXT, &text, &error)) << error;
        EXPECT_TRUE(parsePicture(text, ColorIndexTable, &record, &error)) << error;
        record.runs.back().iterates = 10'000'000'000;
        TestPumpEvents();
        EXPECT_EQ(windowPels(), filePels(path));
        EXPECT_TRUE(PngWriteWindow(client, longer.c_str(), PICTURE_KEYWORD, formatPicture(record), &error)) << error;
        return record;
    }
};

TEST_F(PictureTest, TheRecordCountsEveryIterateAndAFocusChangeCountsOn) {
    drawSomeOrbits();
    const PictureRecord& r = viewer.picture;
    ASSERT_EQ(r.runs.size(), 3u);
    EXPECT_EQ(r.runs[0].colorIndex, CLR_BLUE);
    EXPECT_EQ(r.runs[1].colorIndex, CLR_RED);
    // The first orbit, interrupted by the focus change, is one run.
    EXPECT_GT(r.runs[0].iterates, 0u);
    EXPECT_EQ(r.k, 0.85);
    EXPECT_TRUE(sameRanges(r.ranges, viewer.ranges));
    // The last orbit's count leads to the orbit point it stopped at.
    OrbitPoint q = r.runs[2].start;
    for (uint64_t i = 0; i < r.runs[2].iterates; ++i) q = stepStandardMap(q, r.k);
    EXPECT_EQ(q.j, viewer.orbitPoint.j);
    EXPECT_EQ(q.theta, viewer.orbitPoint.theta);
    EXPECT_TRUE(q.j == r.runs[2].end.j && q.theta == r.runs[2].end.theta) << "the run's end point";
    // So does the first one's, across its interruption.
    q = r.runs[0].start;
    for (uint64_t i = 0; i < r.runs[0].iterates; ++i) q = stepStandardMap(q, r.k);
    EXPECT_TRUE(q.j == r.runs[0].end.j && q.theta == r.runs[0].end.theta) << "the interrupted run's end point";
    // A relayout starts a new picture.
    TestKey(client, TEST_KEY_C, TEST_ALT, "c");
    EXPECT_TRUE(viewer.picture.runs.empty());
}

TEST_F(PictureTest, ASavedPictureOpensAgainPelForPel) {
    drag(pelOf(0.2, 0.2), pelOf(5.5, 5.5));
    TestKey(client, TEST_KEY_LESS, TEST_SHIFT, "<");
    drawSomeOrbits();
    const std::vector<ULONG> shown = windowPels();
    const ViewRanges ranges = viewer.ranges;
    const std::string path = (folder / "kept.png").string();
    save(path, true);
    ASSERT_TRUE(TestMessageBoxes().empty()) << TestMessageBoxes()[0].text;
    EXPECT_EQ(TestFileDialogs().at(0).suggested, "standard-map-K0.85.png");
    EXPECT_EQ(filePels(path), shown) << "the file differs from the window";

    TestKey(client, TEST_KEY_C, TEST_ALT, "c");
    viewer.tracer.k.store(2.5);
    TestKey(client, TEST_KEY_GREATER, TEST_SHIFT, ">");
    open(path);
    ASSERT_TRUE(TestMessageBoxes().empty()) << TestMessageBoxes()[0].text;
    EXPECT_EQ(viewer.tracer.k.load(), 0.85);
    EXPECT_TRUE(sameRanges(viewer.ranges, ranges));
    EXPECT_EQ(viewer.picture.runs.size(), 3u);
    TestPumpEvents();
    expectSameWindowPels(windowPels(), shown, "the opened picture differs from the saved one");
}

// Saved as shown while a portrait draws, the file's record and its pels are
// taken at one moment, so opening it gives the same pels.
TEST_F(PictureTest, APortraitSavedAsShownWhileItDrawsOpensAgainPelForPel) {
    startOrbitAt(4.0, 5.0);
    portraitByKey(PortraitSettings{8, 8, PORTRAIT_MAX_ITERATES, true});
    ASSERT_TRUE(viewer.portrait.running);
    ASSERT_TRUE(TestPumpUntil([] { return viewer.portrait.progress.iterates.load() > 5'000'000; }, 20000));
    const std::string path = (folder / "portrait.png").string();
    save(path, true);
    ASSERT_TRUE(TestMessageBoxes().empty()) << TestMessageBoxes()[0].text;
    EXPECT_TRUE(viewer.portrait.running) << "saving stopped the portrait";
    TestKey(client, TEST_KEY_ESCAPE, 0);
    const size_t runs = viewer.picture.runs.size();
    ASSERT_GT(runs, 2u);

    TestKey(client, TEST_KEY_C, TEST_ALT, "c");
    open(path);
    ASSERT_TRUE(TestMessageBoxes().empty()) << TestMessageBoxes()[0].text;
    EXPECT_EQ(viewer.picture.runs.size(), runs);
    TestPumpEvents();
    EXPECT_EQ(windowPels(), filePels(path)) << "the file's record does not give its pels";
}

TEST_F(PictureTest, AnotherSizeEqualsAFreshReplayAtThatSize) {
    drawSomeOrbits();
    const std::string big = (folder / "big.png").string();
    save(big, false, 1280, 960);
    ASSERT_TRUE(TestMessageBoxes().empty()) << TestMessageBoxes()[0].text;
    LONG width = 0, height = 0;
    const std::vector<ULONG> drawn = filePels(big, &width, &height);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 960);

    // The same picture opened in a window of that size, saved as shown.
    TestResizeClient(client, 1280, 960);
    ASSERT_TRUE(TestPumpUntil([] { return viewer.clientSize.cx == 1280 && viewer.clientSize.cy == 960; }));
    open(big);
    const std::string again = (folder / "again.png").string();
    save(again, true);
    ASSERT_TRUE(TestMessageBoxes().empty()) << TestMessageBoxes()[0].text;
    EXPECT_EQ(filePels(again), drawn);
}

TEST_F(PictureTest, BadFilesAreRefusedWithTheirReasonAndThePictureStays) {
    drawSomeOrbits();
    const std::string good = (folder / "good.png").string();
    save(good, true);
    std::string text, error;
    ASSERT_TRUE(PngReadText(good.c_str(), PICTURE_KEYWORD, PICTURE_MAX_TEXT, &text, &error)) << error;
    const std::vector<ULONG> shown = windowPels();
    const PictureRecord before = viewer.picture;

    // A PNG of the program's own with a record changed in one place.
    const auto withRecord = [&](const std::string& name, const std::string& record) {
        const std::string path = (folder / name).string();
        EXPECT_TRUE(PngWriteWindow(client, path.c_str(), PICTURE_KEYWORD, record, &error)) << error;
        return path;
    };
    const auto replaced = [&text](const std::string& from, const std::string& to) {
        std::string t = text;
        const size_t at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? t : t.replace(at, from.size(), to);
    };
    const std::string notPng = (folder / "notes.png").string();
    std::ofstream(notPng) << "these are notes, not a picture\n";
    const std::string foreign = (folder / "foreign.png").string();
    ASSERT_TRUE(PngWriteWindow(client, foreign.c_str(), "Comment", "drawn elsewhere", &error)) << error;

    struct Case {
        std::string path;
        const char* reason;
    } cases[] = {
        {(folder / "missing.png").string(), "missing.png"},
        {notPng, "notes.png"},
        {foreign, "foreign.png"},
        {withRecord("version.png", replaced("dezorir-picture 2", "dezorir-picture 9")), "version 9"},
        {withRecord("k.png", replaced("k 0.84999999999999998", "k 11")), "K must be"},
        {withRecord("ranges.png", replaced("ranges 0 0", "ranges 6.2831853071795862 0")), "larger than its minimum"},
        {withRecord("colour.png", replaced("\nend\n", "\norbit 1 1 99 5 1 1\nend\n")), "sixteen colours"},
        {withRecord("count.png", replaced("\nend\n", "\norbit 1 1 1 x 1 1\nend\n")), "whole number"},
        {withRecord("cut.png", text.substr(0, text.size() - 4)), "ends before"},
        {withRecord("outside.png", replaced("\nend\n", "\norbit 1e308 1 1 5 1 1\nend\n")), "outside the ranges"},
        {withRecord("after.png", replaced("\nend\n", "\nend\n\nend\n")), "nothing may follow the end line"},
    };
    for (const Case& c : cases) {
        TestClearMessageBoxes();
        TestAnswerMessageBoxes({MBID_OK});
        open(c.path);
        ASSERT_EQ(TestMessageBoxes().size(), 1u) << c.path;
        EXPECT_NE(TestMessageBoxes()[0].text.find(c.reason), std::string::npos)
            << TestMessageBoxes()[0].text << " for " << c.path;
        EXPECT_EQ(TestMessageBoxes()[0].caption, "PM Zorva: open");
        EXPECT_EQ(viewer.picture.runs.size(), before.runs.size()) << c.path;
        EXPECT_EQ(viewer.tracer.k.load(), 0.85) << c.path;
    }
    TestPumpEvents();
    EXPECT_EQ(windowPels(), shown);
}

// What a file holds reaches the message box short and escaped, and a view
// too narrow for the window is refused as the ranges dialog refuses it.
TEST_F(PictureTest, HostileRecordsGetAShortExactMessage) {
    drawSomeOrbits();
    const std::vector<ULONG> shown = windowPels();
    const size_t runs = viewer.picture.runs.size();
    std::string error;
    const auto withRecord = [&](const std::string& name, const std::string& record) {
        const std::string path = (folder / name).string();
        EXPECT_TRUE(PngWriteWindow(client, path.c_str(), PICTURE_KEYWORD, record, &error)) << error;
        return path;
    };
    const std::string size = std::to_string(viewer.clientSize.cx) + "x" + std::to_string(viewer.clientSize.cy);
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {withRecord("version.png", "dezorir-picture \x1b]0;t\x07\r" + std::string(8'000'000, '8') + "\nend\n"),
         "The picture was not opened: the picture record has version \\x1B]0;t\\x07\\x0D88888888888888888...; this "
         "program reads versions 1 and 2."},
        {withRecord("narrow.png", "dezorir-picture 1\nk 1\nranges 1 1 1.0000000000000011 2\nend\n"),
         "The picture was not opened: a range is too narrow to plot on " + size +
             " pels: it holds fewer distinct numbers than the plot has pels."},
    };
    for (const auto& c : cases) {
        TestClearMessageBoxes();
        TestAnswerMessageBoxes({MBID_OK});
        open(c.path);
        ASSERT_EQ(TestMessageBoxes().size(), 1u) << c.path;
        EXPECT_EQ(TestMessageBoxes()[0].text, c.message);
        EXPECT_EQ(viewer.picture.runs.size(), runs);
        EXPECT_EQ(viewer.tracer.k.load(), 0.85);
    }
    TestPumpEvents();
    EXPECT_EQ(windowPels(), shown);
}

// Replacing a file through a temporary name that cannot fit is refused
// before the drawing, which here would take minutes.
TEST_F(PictureTest, ANameTooLongToReplaceIsRefusedBeforeDrawing) {
    drawSomeOrbits();
    viewer.picture.runs.back().iterates = 10'000'000'000;
    const fs::path target = folder / (std::string(251, 'n') + ".png");
    std::ofstream(target) << "old";
    TestClearProgressDialogs();
    TestAnswerMessageBoxes({MBID_OK});
    save(target.string(), false, 800, 600);
    EXPECT_EQ(TestProgressDialogsShown(), 0u);
    ASSERT_EQ(TestMessageBoxes().size(), 1u);
    EXPECT_EQ(TestMessageBoxes()[0].text,
              "The picture was not saved. Cannot write " + target.string() +
                  ": the name is too long to replace the file: the new picture is written under a temporary name 7 "
                  "bytes longer first, and this folder takes names of at most 255 bytes.");
    std::string kept;
    std::getline(std::ifstream(target), kept);
    EXPECT_EQ(kept, "old");
}

// Save and Open start in the folder of the last picture saved or opened.
TEST_F(PictureTest, TheFileDialogsStartWhereTheLastPictureWent) {
    drawSomeOrbits();
    fs::create_directories(folder / "saved");
    save((folder / "saved" / "a.png").string(), true);
    TestAnswerFileDialogs({""});
    TestKey(client, 'O', TEST_CTRL, "\x0f");
    fs::create_directories(folder / "other");
    fs::copy_file(folder / "saved" / "a.png", folder / "other" / "b.png");
    open((folder / "other" / "b.png").string());
    TestAnswerFileDialogs({""});
    TestKey(client, 'O', TEST_CTRL, "\x0f");
    const std::vector<TestFileDialog> dialogs = TestFileDialogs();
    ASSERT_EQ(dialogs.size(), 4u);
    EXPECT_EQ(dialogs[1].folder, (folder / "saved").string());
    EXPECT_EQ(dialogs[3].folder, (folder / "other").string());
}

TEST_F(PictureTest, AFailedSaveSaysWhyAndLeavesNoFile) {
    drawSomeOrbits();
    const fs::path target = folder / "absent" / "picture.png";
    TestAnswerMessageBoxes({MBID_OK});
    save(target.string(), true);
    ASSERT_EQ(TestMessageBoxes().size(), 1u);
    EXPECT_NE(TestMessageBoxes()[0].text.find("The picture was not saved"), std::string::npos);
    EXPECT_NE(TestMessageBoxes()[0].text.find("picture.png"), std::string::npos) << TestMessageBoxes()[0].text;
    EXPECT_EQ(TestMessageBoxes()[0].caption, "PM Zorva: save");
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_EQ(viewer.picture.runs.size(), 3u);
}

// A drawing that lasts shows its progress after half a second, and Cancel
// ends it: no file is written, and an opening leaves the plot as it was.
TEST_F(PictureTest, ALongDrawingShowsItsProgressAndCancelEndsIt) {
    drawSomeOrbits();
    const std::string path = (folder / "long.png").string();
    save(path, true);
    // Ten billion iterates take minutes.
    viewer.picture.runs.back().iterates = 10'000'000'000;
    TestClearProgressDialogs();
    TestCancelNextProgress();
    save((folder / "other.png").string(), false, 800, 600);
    EXPECT_EQ(TestProgressDialogsShown(), 1u);
    EXPECT_FALSE(fs::exists(folder / "other.png"));
    EXPECT_TRUE(TestMessageBoxes().empty());

    // The same record, opened at another size: Cancel brings back what was
    // shown before, here a blank plot.
    const std::string longPath = (folder / "longer.png").string();
    writeLonger(path, longPath);
    TestKey(client, TEST_KEY_C, TEST_ALT, "c");
    TestResizeClient(client, 800, 600);
    ASSERT_TRUE(TestPumpUntil([] { return viewer.clientSize.cx == 800 && viewer.clientSize.cy == 600; }));
    TestCancelNextProgress();
    open(longPath);
    EXPECT_EQ(TestProgressDialogsShown(), 2u);
    EXPECT_TRUE(viewer.picture.runs.empty());
    const POINTL pel = pelOf(1.0, 2.0);
    EXPECT_EQ(TestQueryBitmapPel(viewer.backing.hbm, pel.x, pel.y), WHITE);
}

// At the size it was saved a picture opens from its pels, however long its
// orbits took: here one of ten billion iterates, which would take minutes.
// Its record comes with it, and a continued orbit goes on from where the
// last one stopped.
TEST_F(PictureTest, AtItsSavedSizeAPictureOpensAtOnceAndItsLastOrbitGoesOn) {
    drawSomeOrbits();
    const std::string path = (folder / "saved.png").string();
    save(path, true);
    const std::string longPath = (folder / "longer.png").string();
    const PictureRecord record = writeLonger(path, longPath);
    TestKey(client, TEST_KEY_C, TEST_ALT, "c");
    TestClearProgressDialogs();
    open(longPath);
    ASSERT_TRUE(TestMessageBoxes().empty()) << TestMessageBoxes()[0].text;
    EXPECT_EQ(TestProgressDialogsShown(), 0u);
    EXPECT_EQ(formatPicture(viewer.picture), formatPicture(record));
    TestPumpEvents();
    EXPECT_EQ(windowPels(), filePels(longPath));
    const OrbitPoint end = record.runs.back().end;
    EXPECT_TRUE(viewer.orbitPoint.j == end.j && viewer.orbitPoint.theta == end.theta);

    // Start Orbit At offers that point; taken as it is, the last orbit goes
    // on in its colour and stays one run.
    open(path);
    const PictureRecord before = viewer.picture;
    viewer.tracer.colorIndex.store(before.runs.back().colorIndex);
    ASSERT_TRUE(runFromOfferedPoint());
    ASSERT_EQ(viewer.picture.runs.size(), before.runs.size());
    const OrbitRun& last = viewer.picture.runs.back();
    EXPECT_GT(last.iterates, before.runs.back().iterates);
    EXPECT_EQ(stepsBetween(before.runs.back().end, last.end, before.k), long(last.iterates - before.runs.back().iterates));
}

// A chaotic orbit soon leaves a small view; from where it stopped out there
// it goes on all the same, while a start typed elsewhere outside is refused.
TEST_F(PictureTest, AnOrbitGoesOnFromWhereItStoppedEvenOutsideTheView) {
    viewer.tracer.k.store(2.5);
    viewer.ranges = ViewRanges{1.0, 1.0, 1.25, 1.25};
    clearView(client);
    startOrbitAt(1.1, 1.1);
    TestKey(client, TEST_KEY_ESCAPE, 0);
    ASSERT_EQ(viewer.picture.runs.size(), 1u);
    const OrbitRun stopped = viewer.picture.runs[0];
    ASSERT_FALSE(insideRanges(stopped.end, viewer.ranges)) << "the orbit stopped within the view";
    // The start typed into Start Orbit At, then OK; and Cancel, should the
    // dialog refuse it.
    const auto typeStart = [this](const OrbitPoint& p) {
        TestOnDialog(DLG_STARTORBIT, [p](HWND d) {
            char text[32];
            std::snprintf(text, sizeof text, "%.17g", p.j);
            WinSetDlgItemText(d, IDD_START_J, text);
            std::snprintf(text, sizeof text, "%.17g", p.theta);
            WinSetDlgItemText(d, IDD_START_THETA, text);
            WinSendMsg(d, WM_COMMAND, MPFROMSHORT(IDD_START_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
            if (WinIsWindow(WinQueryAnchorBlock(d), d))
                WinSendMsg(d, WM_COMMAND, MPFROMSHORT(IDD_START_CANCEL), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
        });
        WinSendMsg(client, WM_COMMAND, MPFROMSHORT(IDM_STARTORBIT), MPFROM2SHORT(CMDSRC_MENU, FALSE));
    };
    TestAnswerMessageBoxes({MBID_OK});
    typeStart(OrbitPoint{std::nextafter(stopped.end.j, 100.0), stopped.end.theta});
    EXPECT_FALSE(viewer.tracer.running);
    ASSERT_EQ(TestMessageBoxes().size(), 1u) << "a typed start one ulp off the end point was taken";
    EXPECT_NE(TestMessageBoxes()[0].text.find("out of range"), std::string::npos) << TestMessageBoxes()[0].text;
    ASSERT_TRUE(runFromOfferedPoint());
    ASSERT_EQ(viewer.picture.runs.size(), 1u);
    const OrbitRun& on = viewer.picture.runs[0];
    EXPECT_GT(on.iterates, stopped.iterates);
    EXPECT_EQ(stepsBetween(stopped.end, on.end, 2.5), long(on.iterates - stopped.iterates));
}

// A file whose pels are damaged but whose record is whole opens at its
// saved size all the same: its record is drawn, and gives the saved pels.
TEST_F(PictureTest, DamagedPelsAtTheSavedSizeAreDrawnFromTheRecord) {
    drawSomeOrbits();
    const std::string path = (folder / "saved.png").string();
    save(path, true);
    const std::vector<ULONG> saved = filePels(path);
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t data = bytes.find("IDAT") + 4;
    bytes[data + 10] = static_cast<char>(~bytes[data + 10]);
    const std::string damaged = (folder / "damaged.png").string();
    std::ofstream(damaged, std::ios::binary) << bytes;

    TestKey(client, TEST_KEY_C, TEST_ALT, "c");
    open(damaged);
    ASSERT_TRUE(TestMessageBoxes().empty()) << TestMessageBoxes()[0].text;
    EXPECT_EQ(viewer.picture.runs.size(), 3u);
    TestPumpEvents();
    EXPECT_EQ(windowPels(), saved);
}

// A resize draws the picture again at the new size, pel for pel as Save
// Picture draws its record anew off screen at that size; an orbit running
// at the resize stops first and its iterates so far are drawn too.
TEST_F(PictureTest, AResizeDrawsThePictureAgainAsAFreshDrawingAtThatSize) {
    drawSomeOrbits();
    const SIZEL sizes[] = {{500, 380}, {900, 700}};
    for (const SIZEL size : sizes) {
        SCOPED_TRACE(std::to_string(size.cx) + "x" + std::to_string(size.cy));
        viewer.tracer.colorIndex.store(CLR_PINK);
        startOrbitAt(2.0, 1.0);
        const size_t runs = viewer.picture.runs.size();
        TestResizeClient(client, size.cx, size.cy);
        ASSERT_TRUE(TestPumpUntil([&] { return viewer.clientSize.cx == size.cx && viewer.clientSize.cy == size.cy; }));
        dispatchPosted();
        EXPECT_FALSE(viewer.tracer.running);
        ASSERT_EQ(viewer.picture.runs.size(), runs);
        EXPECT_GT(viewer.picture.runs.back().iterates, 0u);
        EXPECT_FALSE(plotBlank());
        const std::string shown = (folder / "shown.png").string(), fresh = (folder / "fresh.png").string();
        save(shown, true);
        save(fresh, false, size.cx, size.cy);
        ASSERT_TRUE(TestMessageBoxes().empty()) << TestMessageBoxes()[0].text;
        EXPECT_EQ(filePels(shown), filePels(fresh));
    }
}

// A resize while a picture is being drawn (opened here): that drawing ends
// and the picture is drawn at the newest size, under the same progress
// dialog. Cancel of a resize's drawing leaves a blank plot with the axes of
// the new size and keeps the record, which Save Picture then draws.
TEST_F(PictureTest, AResizeDuringTheDrawingWinsAndCancelKeepsTheRecord) {
    drawSomeOrbits();
    const PictureRecord record = viewer.picture;
    const std::string path = (folder / "saved.png").string(), longPath = (folder / "longer.png").string();
    const std::string fresh = (folder / "fresh.png").string(), shown = (folder / "shown.png").string();
    save(path, true);
    save(fresh, false, 700, 520);
    writeLonger(path, longPath);
    TestKey(client, TEST_KEY_C, TEST_ALT, "c");
    TestResizeClient(client, 800, 600);
    ASSERT_TRUE(TestPumpUntil([] { return viewer.clientSize.cx == 800; }));
    // Ten billion iterates take minutes; once the progress is up the record
    // gets its own count back, so that the drawing that follows ends soon.
    const uint64_t own = record.runs.back().iterates;
    TestClearProgressDialogs();
    TestOnNextProgress([this, own] {
        viewer.picture.runs.back().iterates = own;
        TestResizeClient(client, 700, 520);
    });
    open(longPath);
    ASSERT_TRUE(TestPumpUntil([] { return viewer.clientSize.cx == 700; }));
    dispatchPosted();
    EXPECT_EQ(TestProgressDialogsShown(), 1u);
    EXPECT_FALSE(viewer.pictureUndrawn);
    EXPECT_EQ(formatPicture(viewer.picture), formatPicture(record));
    save(shown, true);
    EXPECT_EQ(filePels(shown), filePels(fresh));

    viewer.picture.runs.back().iterates = 10'000'000'000;
    TestOnNextProgress([own] { viewer.picture.runs.back().iterates = own; });
    TestCancelNextProgress();
    TestResizeClient(client, 640, 480);
    ASSERT_TRUE(TestPumpUntil([] { return viewer.clientSize.cx == 640; }));
    dispatchPosted();
    EXPECT_EQ(TestProgressDialogsShown(), 2u);
    EXPECT_TRUE(viewer.pictureUndrawn);
    EXPECT_EQ(formatPicture(viewer.picture), formatPicture(record));
    EXPECT_TRUE(plotBlank());
    save(shown, true);
    save(fresh, false, 640, 480);
    ASSERT_TRUE(TestMessageBoxes().empty()) << TestMessageBoxes()[0].text;
    EXPECT_EQ(filePels(shown), filePels(fresh));
    EXPECT_TRUE(plotBlank()) << "Save Picture drew on the plot";
}

// Cancel during Open Picture brings back the picture shown before: its pels,
// its record, its K and ranges.
TEST_F(PictureTest, CancelDuringOpenBringsBackThePictureShownBefore) {
    drawSomeOrbits();
    const std::string path = (folder / "saved.png").string();
    save(path, true);
    const std::string longPath = (folder / "longer.png").string();
    writeLonger(path, longPath);
    // Another view, K and orbit in a window of another size.
    TestResizeClient(client, 720, 540);
    ASSERT_TRUE(TestPumpUntil([] { return viewer.clientSize.cx == 720; }));
    dispatchPosted();
    // Wrapped, while the saved picture is not.
    WinSendMsg(client, WM_COMMAND, MPFROMSHORT(IDM_WRAPJ), MPFROM2SHORT(CMDSRC_MENU, FALSE));
    drag(pelOf(1.0, 1.5), pelOf(4.5, 5.0));
    TestKey(client, TEST_KEY_LESS, TEST_SHIFT, "<");
    viewer.tracer.k.store(1.25);
    viewer.tracer.colorIndex.store(CLR_RED);
    startOrbitAt(3.0, 3.0);
    TestKey(client, TEST_KEY_ESCAPE, 0);
    TestPumpEvents();
    const PictureRecord before = viewer.picture;
    const ViewRanges ranges = viewer.ranges;
    const OrbitPoint offered = viewer.orbitPoint;
    const std::vector<ULONG> pels = windowPels();

    TestClearProgressDialogs();
    TestCancelNextProgress();
    open(longPath);
    EXPECT_EQ(TestProgressDialogsShown(), 1u);
    EXPECT_EQ(formatPicture(viewer.picture), formatPicture(before));
    EXPECT_TRUE(sameRanges(viewer.ranges, ranges));
    EXPECT_EQ(viewer.tracer.k.load(), 1.25);
    EXPECT_TRUE(viewer.orbitPoint.j == offered.j && viewer.orbitPoint.theta == offered.theta);
    EXPECT_EQ(viewer.picture.plotJ, PlotJ::Wrapped);
    EXPECT_EQ(viewer.plotJ, PlotJ::Wrapped) << "the next orbit would be plotted unwrapped in a wrapped picture";
    TestPumpEvents();
    EXPECT_EQ(windowPels(), pels);
    // The plot goes on as it was: a repaint shows the same pels.
    WinInvalidateRect(client, nullptr, FALSE);
    TestPumpEvents();
    EXPECT_EQ(windowPels(), pels);
}

// Keep Orbits: Zoom In, Zoom Out, Zoom Back and Set Ranges OK draw the
// record's orbits in the new view, which becomes the record's, as Save
// Picture draws that record anew. Set K still erases them.
TEST_F(PictureTest, KeepOrbitsDrawsTheRecordInEveryNewView) {
    drawSomeOrbits();
    const PictureRecord record = viewer.picture;
    WinSendMsg(client, WM_COMMAND, MPFROMSHORT(IDM_KEEPORBITS), MPFROM2SHORT(CMDSRC_MENU, FALSE));
    HWND menu = WinWindowFromID(frame, FID_MENU);
    EXPECT_TRUE(SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT(IDM_KEEPORBITS, TRUE),
                                        MPFROMSHORT(MIA_CHECKED))) &
                MIA_CHECKED);
    struct Case {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"Zoom In",
         [&] {
             drag(pelOf(0.5, 1.0), pelOf(3.0, 4.0));
             TestKey(client, TEST_KEY_LESS, TEST_SHIFT, "<");
         }},
        {"Zoom Out", [&] { TestKey(client, TEST_KEY_GREATER, TEST_SHIFT, ">"); }},
        {"Zoom Back", [&] { TestKey(client, TEST_KEY_BACKSPACE, 0); }},
        {"Set Ranges OK",
         [&] {
             TestOnDialog(DLG_RANGES, [](HWND d) {
                 WinSetDlgItemText(d, IDD_RANGES_JMIN, "0.75");
                 WinSetDlgItemText(d, IDD_RANGES_THETAMAX, "3.5");
                 WinSendMsg(d, WM_COMMAND, MPFROMSHORT(IDD_RANGES_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
             });
             TestKey(client, TEST_KEY_R, 0, "r");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ViewRanges before = viewer.ranges;
        c.change();
        ASSERT_FALSE(sameRanges(viewer.ranges, before));
        ASSERT_TRUE(sameRanges(viewer.picture.ranges, viewer.ranges));
        ASSERT_EQ(viewer.picture.runs.size(), record.runs.size());
        for (size_t i = 0; i < record.runs.size(); ++i) EXPECT_EQ(viewer.picture.runs[i].iterates, record.runs[i].iterates);
        const std::string shown = (folder / "shown.png").string(), fresh = (folder / "fresh.png").string();
        save(shown, true);
        save(fresh, false, viewer.clientSize.cx, viewer.clientSize.cy);
        ASSERT_TRUE(TestMessageBoxes().empty()) << TestMessageBoxes()[0].text;
        EXPECT_EQ(filePels(shown), filePels(fresh));
        EXPECT_FALSE(plotBlank());
    }

    TestOnDialog(DLG_KFACTOR, [](HWND d) { TestClickControl(WinWindowFromID(d, IDD_KFACTOR_OK)); });
    TestKey(client, TEST_KEY_K, 0, "k");
    EXPECT_TRUE(viewer.picture.runs.empty());
    EXPECT_TRUE(plotBlank());
}

}  // namespace
}  // namespace viewer_test
