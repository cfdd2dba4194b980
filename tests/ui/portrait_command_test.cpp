// The Portrait command in the main window: the orbits it draws enter the
// picture record, so that the pels are those of a replay of the record, and
// what ends it (its own end, Stop, a click, view changes) and what does not
// (a focus change, the colour dialog).
#include <string>
#include <vector>

#include "dialogs/color.h"
#include "dialogs/kfactor.h"
#include "engine/replay.h"
#include "platform/testing_dialog.h"
#include "plot/repaint.h"
#include "tests/ui/viewer_fixture.h"

namespace viewer_test {
namespace {

constexpr uint64_t ENDLESS = PORTRAIT_MAX_ITERATES;

class PortraitCommandTest : public ViewerTest {
protected:
    // A portrait that will not end by itself, drawing for a while.
    void startEndlessPortrait(int side = 16) {
        portraitByKey(PortraitSettings{side, side, ENDLESS, true});
        ASSERT_TRUE(viewer.portrait.running);
        ASSERT_TRUE(TestPumpUntil([] { return viewer.portrait.progress.iterates.load() > 2'000'000; }, 20000));
    }

    uint64_t portraitRunsIn(const PictureRecord& record, size_t from) {
        uint64_t sum = 0;
        for (size_t i = from; i < record.runs.size(); ++i) sum += record.runs[i].iterates;
        return sum;
    }
};

TEST_F(PortraitCommandTest, EverySeedEntersThePictureAndThePelsAreThoseOfItsReplay) {
    startOrbitAt(1.0, 2.0);
    TestKey(client, TEST_KEY_ESCAPE, 0);
    ASSERT_EQ(viewer.picture.runs.size(), 1u);
    const OrbitRun orbit = viewer.picture.runs[0];

    const PortraitSettings settings{6, 5, 30'000, true};
    portraitByKey(settings);
    // Its end comes as a posted message.
    ASSERT_TRUE(TestPumpUntil(
        [this] {
            dispatchPosted();
            return !viewer.portrait.running;
        },
        20000));
    EXPECT_TRUE(disabled(IDM_STOP));
    EXPECT_EQ(TestQueryStatusText(frame, STATUS_RUN),
              pictureText(orbit.iterates + 30 * 30'000));

    // The earlier orbit, then the seeds in order, each drawn whole.
    const std::vector<OrbitRun>& runs = viewer.picture.runs;
    ASSERT_EQ(runs.size(), 31u);
    EXPECT_EQ(runs[0].start.j, orbit.start.j);
    const std::vector<LONG> palette = portraitColors(settings, CLR_BLUE);
    const std::vector<OrbitRun> seeds = portraitSeeds(settings, viewer.ranges, palette);
    for (size_t n = 0; n < seeds.size(); ++n) {
        EXPECT_EQ(runs[n + 1].start.j, seeds[n].start.j) << "seed " << n;
        EXPECT_EQ(runs[n + 1].start.theta, seeds[n].start.theta) << "seed " << n;
        EXPECT_EQ(runs[n + 1].colorIndex, palette[n % palette.size()]) << "seed " << n;
        EXPECT_EQ(runs[n + 1].iterates, 30'000u) << "seed " << n;
    }
    expectPelsOfTheRecord();
    int coloured = 0;
    for (ULONG pel : bitmapPels(viewer.backing)) coloured += pel != WHITE;
    EXPECT_GT(coloured, 5000);

    // The dialog shows the values of its last OK; Cancel changes nothing.
    std::string shown[3];
    bool palettePicked = false;
    TestOnDialog(DLG_PORTRAIT, [&](HWND d) {
        const USHORT ids[] = {IDD_PORTRAIT_COLUMNS, IDD_PORTRAIT_ROWS, IDD_PORTRAIT_ITERATES};
        for (int i = 0; i < 3; ++i) shown[i] = TestQueryControlText(WinWindowFromID(d, ids[i]));
        palettePicked = SHORT1FROMMR(WinSendDlgItemMsg(d, IDD_PORTRAIT_PALETTE, BM_QUERYCHECK, MPVOID, MPVOID));
        TestPressKey(d, TEST_KEY_ESCAPE);
    });
    TestKey(client, TEST_KEY_P, TEST_SHIFT, "P");
    EXPECT_EQ(shown[0], "6");
    EXPECT_EQ(shown[1], "5");
    EXPECT_EQ(shown[2], "30000");
    EXPECT_TRUE(palettePicked);
    EXPECT_FALSE(viewer.portrait.running);
    EXPECT_EQ(viewer.picture.runs.size(), 31u);
}

// Stop ends a portrait; a focus change and the colour dialog's OK do not.
// What it drew so far is in the record, and a click then starts an orbit.
TEST_F(PortraitCommandTest, EscStopsItMidWayWithTheRecordMatchingThePels) {
    startEndlessPortrait();
    EXPECT_FALSE(disabled(IDM_STOP));
    TestPumpUntil([] { return false; }, 150);
    const std::string status = TestQueryStatusText(frame, STATUS_RUN);
    EXPECT_EQ(status.rfind("Portrait 16 x 16: ", 0), 0u) << status;
    EXPECT_NE(status.find(" of 256,000,000,000 iterates (0 %), "), std::string::npos) << status;

    TestFocusAway(client);
    TestFocusBack(client);
    TestOnDialog(DLG_COLOR, [](HWND d) {
        TestClickControl(WinWindowFromID(d, ColorButtonIds[3]));
        TestPressKey(WinWindowFromID(d, ColorButtonIds[3]), TEST_KEY_RETURN);
    });
    TestKey(client, TEST_KEY_C, 0, "c");
    EXPECT_EQ(viewer.tracer.colorIndex.load(), CLR_RED);
    EXPECT_TRUE(viewer.portrait.running);
    EXPECT_FALSE(disabled(IDM_STOP));

    TestKey(client, TEST_KEY_ESCAPE, 0);
    EXPECT_FALSE(viewer.portrait.running);
    EXPECT_TRUE(disabled(IDM_STOP));
    const PictureRecord& record = viewer.picture;
    ASSERT_FALSE(record.runs.empty());
    EXPECT_LE(record.runs.size(), 256u);
    EXPECT_EQ(portraitRunsIn(record, 0), viewer.portrait.progress.iterates.load());
    for (const OrbitRun& run : record.runs) {
        EXPECT_GT(run.iterates, 0u);
        EXPECT_LT(run.iterates, ENDLESS);
    }
    expectPelsOfTheRecord();
    TestPumpUntil([] { return false; }, 150);
    EXPECT_EQ(TestQueryStatusText(frame, STATUS_RUN), pictureText(pictureIterates(record)));

    const size_t portraitRuns = record.runs.size();
    startOrbitAt(1.0, 2.0);
    EXPECT_FALSE(disabled(IDM_STOP));
    TestKey(client, TEST_KEY_ESCAPE, 0);
    ASSERT_EQ(viewer.picture.runs.size(), portraitRuns + 1);
    EXPECT_EQ(viewer.picture.runs.back().colorIndex, CLR_RED);
    expectPelsOfTheRecord();
}

TEST_F(PortraitCommandTest, AClickStopsItAndStartsTheOrbitThere) {
    startEndlessPortrait();
    const POINTL pel = pelOf(1.0, 2.0);
    click(pel);
    EXPECT_FALSE(viewer.portrait.running);
    ASSERT_TRUE(viewer.tracer.running);
    EXPECT_FALSE(disabled(IDM_STOP));
    const size_t before = viewer.picture.runs.size();
    TestPumpUntil([] { return false; }, 30);
    TestKey(client, TEST_KEY_ESCAPE, 0);
    ASSERT_EQ(viewer.picture.runs.size(), before);
    EXPECT_EQ(viewer.picture.runs.back().start.j, pageToWorld(viewer.plotFrame, pageOf(pel).x, pageOf(pel).y).j);
    expectPelsOfTheRecord();
}

// A portrait that would bring the picture past what a record holds is not
// begun: the picture could be saved but never opened again.
TEST_F(PortraitCommandTest, APortraitBeyondTheRecordsLimitIsNotBegun) {
    viewer.picture.runs.assign(PICTURE_MAX_RUNS - 16, OrbitRun{{1.0, 1.0}, CLR_BLUE, 1});
    TestAnswerMessageBoxes({MBID_OK});
    portraitByKey(PortraitSettings{4, 5, 100, false});
    EXPECT_FALSE(viewer.portrait.running);
    EXPECT_EQ(viewer.picture.runs.size(), PICTURE_MAX_RUNS - 16);
    const std::vector<TestMessageBox> boxes = TestMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "This portrait would bring the picture to 100,004 orbits, and a picture holds at most 100,000. "
              "Clear the screen first, or choose a smaller grid.");

    // Exactly up to the limit it runs.
    portraitByKey(PortraitSettings{4, 4, 100, false});
    ASSERT_TRUE(TestPumpUntil(
        [this] {
            dispatchPosted();
            return !viewer.portrait.running;
        },
        20000));
    EXPECT_EQ(viewer.picture.runs.size(), PICTURE_MAX_RUNS);
}

// Whatever changes the view stops the portrait as it stops an orbit; a
// resize draws the orbits so far again.
TEST_F(PortraitCommandTest, ViewChangesAndAResizeStopIt) {
    struct Case {
        const char* name;
        std::function<void()> change;
        bool keepsThePicture = false;
    } cases[] = {
        {"Zoom Out", [&] { TestKey(client, TEST_KEY_GREATER, TEST_SHIFT, ">"); }},
        {"Clear Screen", [&] { TestKey(client, TEST_KEY_C, TEST_ALT, "c"); }},
        {"Set K OK",
         [&] {
             TestOnDialog(DLG_KFACTOR, [](HWND d) { TestClickControl(WinWindowFromID(d, IDD_KFACTOR_OK)); });
             TestKey(client, TEST_KEY_K, 0, "k");
         }},
        {"resize",
         [&] {
             TestResizeClient(client, 600, 450);
             ASSERT_TRUE(TestPumpUntil([] { return viewer.clientSize.cx == 600; }));
             dispatchPosted();
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startEndlessPortrait(4);
        c.change();
        EXPECT_FALSE(viewer.portrait.running);
        EXPECT_TRUE(disabled(IDM_STOP));
        EXPECT_EQ(viewer.picture.runs.empty(), !c.keepsThePicture);
        const POINTL middle = pelOf(TWO_PI / 2, TWO_PI / 2);
        if (!c.keepsThePicture) {
            EXPECT_EQ(TestQueryBitmapPel(viewer.backing.hbm, middle.x, middle.y), WHITE);
        }
        // The first seed's orbit starts at the centre of its cell.
        const POINTL first = pelOf(TWO_PI / 8, TWO_PI / 8);
        EXPECT_EQ(TestQueryBitmapPel(viewer.backing.hbm, first.x, first.y) != WHITE, c.keepsThePicture);
    }

    // The dialog ends a drag as the release would; the portrait then takes
    // the rectangle away, as a click does.
    const POINTL a = pelOf(2.0, 2.0), b = pelOf(3.0, 3.5);
    TestMouse(client, TEST_PRESS, 2, a.x, a.y);
    TestMouse(client, TEST_MOVE, 2, b.x, b.y);
    TestClearBeeps();
    portraitByKey(PortraitSettings{2, 2, ENDLESS, false});
    EXPECT_FALSE(sawRefusalBeep());
    EXPECT_FALSE(viewer.dragActive);
    EXPECT_FALSE(viewer.zoomBoxShown);
    EXPECT_TRUE(disabled(IDM_ZOOMIN));
    EXPECT_TRUE(viewer.portrait.running);
    TestMouse(client, TEST_RELEASE, 2, b.x, b.y);
    EXPECT_TRUE(viewer.portrait.running);
    TestKey(client, TEST_KEY_ESCAPE, 0);
}

TEST_F(ViewerTest, F1InThePortraitDialogAndOnItsMenuItemShowsItsPanel) {
    const HWND help = viewer.helpInstance;
    ASSERT_NE(help, NULLHANDLE);
    ULONG shown = 0;
    TestOnDialog(DLG_PORTRAIT, [&](HWND dialog) {
        TestPressKey(WinWindowFromID(dialog, IDD_PORTRAIT_ROWS), TEST_KEY_F1);
        shown = TestHelpQueryPanel(help);
        WinDismissDlg(dialog, DID_CANCEL);
    });
    TestKey(client, TEST_KEY_P, 0, "p");
    EXPECT_EQ(shown, 240u);

    TestHelpClose(help);
    ASSERT_TRUE(TestHelpHighlightMenuItem(frame, IDM_PORTRAIT));
    TestKey(client, TEST_KEY_F1, 0);
    TestPumpEvents();
    TestHelpCloseMenus();
    EXPECT_EQ(TestHelpQueryPanel(help), 240u);
    TestHelpClose(help);
    EXPECT_FALSE(viewer.portrait.running);
}

}  // namespace
}  // namespace viewer_test
