// The Chaos Map command in the main window: the map lies under the orbits,
// enters the picture, is saved and opened again as the same picture, shows
// the value under the pointer, and Esc takes an unfinished map away.
#include <string>
#include <vector>

#include "dialogs/chaosmap.h"
#include "dialogs/picturesize.h"
#include "engine/chaos_draw.h"
#include "engine/chaos_lanes.h"
#include "platform/testing_dialog.h"
#include "tests/ui/viewer_fixture.h"

namespace viewer_test {
namespace {

class ChaosMapCommandTest : public ViewerWithFolderTest {
protected:
    ChaosMapCommandTest() : ViewerWithFolderTest("chaos") {}

    // The command by its key, a grid and iterates typed, OK by Enter.
    void chaosMapByKey(int columns, int rows, uint64_t iterates) {
        TestOnDialog(DLG_CHAOSMAP, [=](HWND dialog) {
            WinSendDlgItemMsg(dialog, IDD_CHAOS_GRID, BM_SETCHECK, MPFROMSHORT(1), MPVOID);
            const std::pair<USHORT, std::string> fields[] = {{IDD_CHAOS_COLUMNS, std::to_string(columns)},
                                                             {IDD_CHAOS_ROWS, std::to_string(rows)},
                                                             {IDD_CHAOS_ITERATES, std::to_string(iterates)}};
            for (const auto& [id, text] : fields) {
                WinSetDlgItemText(dialog, id, "");
                TestTypeText(WinWindowFromID(dialog, id), text.c_str());
            }
            TestPressKey(WinWindowFromID(dialog, IDD_CHAOS_ITERATES), TEST_KEY_RETURN);
        });
        TestKey(client, 'H', 0, "h");
    }

    bool waitForTheMap() {
        return TestPumpUntil(
            [this] {
                dispatchPosted();
                return !viewer.chaos.running;
            },
            60000);
    }
};

TEST_F(ChaosMapCommandTest, TheMapLiesUnderTheOrbitsAndOpensAgainAsTheSamePicture) {
    viewer.tracer.k.store(1.5);
    TestKey(client, TEST_KEY_GREATER, TEST_SHIFT, ">");
    // An orbit in an island, drawn before the map.
    const POINTL orbitPel = pelOf(3.0, 3.0);
    startOrbitAt(3.0, 3.0);
    TestKey(client, TEST_KEY_ESCAPE, 0);
    ASSERT_EQ(viewer.picture.runs.size(), 1u);
    const ULONG orbitColour = TestQueryBitmapPel(viewer.backing.hbm, orbitPel.x, orbitPel.y);
    ASSERT_NE(orbitColour, WHITE);

    chaosMapByKey(40, 30, 400);
    ASSERT_TRUE(viewer.chaos.running || viewer.picture.hasChaosMap);
    ASSERT_TRUE(waitForTheMap());
    ASSERT_TRUE(viewer.picture.hasChaosMap);
    EXPECT_TRUE(viewer.picture.chaosMap == (ChaosMapParams{40, 30, 400, ChaosIndicator::Ftle, 0.0}));
    EXPECT_EQ(viewer.picture.runs.size(), 1u);
    // The orbit is drawn over the map, which covers the rest of the plot in
    // the colours of its scale.
    EXPECT_EQ(TestQueryBitmapPel(viewer.backing.hbm, orbitPel.x, orbitPel.y), orbitColour);
    const POINTL sea = pelOf(0.05, 0.05);
    const ULONG seaPel = TestQueryBitmapPel(viewer.backing.hbm, sea.x, sea.y);
    bool onTheScale = false;
    for (int i = 0; i < CHAOS_SCALE_COLOURS; ++i) onTheScale = onTheScale || chaosScaleRgb(i) == seaPel;
    EXPECT_TRUE(onTheScale) << std::hex << seaPel;

    // The status line's value under the pointer is that of the cell's own
    // orbit, computed here on its own.
    const ChaosMapJob job{1.5, viewer.picture.ranges, viewer.picture.chaosMap};
    const OrbitPoint cellStart = chaosCellStart(job.params, job.ranges, 7, 21);
    const double expected = chaosValue(chaosGrowth(cellStart, 1.5, 400, ChaosIndicator::Ftle), 400,
                                       ChaosIndicator::Ftle);
    EXPECT_EQ(chaosReadout(cellStart), "FTLE " + chaosNumber(expected));
    const POINTL pel = pelOf(cellStart.j, cellStart.theta);
    TestMouse(client, TEST_MOVE, 0, pel.x, pel.y);
    EXPECT_NE(TestQueryStatusText(frame, STATUS_POINTER).find("FTLE " + chaosNumber(expected)), std::string::npos)
        << TestQueryStatusText(frame, STATUS_POINTER);

    // Saved as shown and opened again after the plot was cleared: the same
    // pels, the map computed again from the record.
    TestPumpEvents();
    const std::vector<ULONG> shown = windowPels();
    const std::string path = (folder / "map.png").string();
    TestOnDialog(DLG_PICTURESIZE, [](HWND d) {
        WinSendMsg(d, WM_COMMAND, MPFROMSHORT(IDD_PICTURESIZE_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
    });
    TestAnswerFileDialogs({path});
    TestKey(client, 'S', TEST_CTRL, "\x13");
    ASSERT_TRUE(TestMessageBoxes().empty()) << TestMessageBoxes()[0].text;
    TestKey(client, TEST_KEY_C, TEST_ALT, "c");
    EXPECT_FALSE(viewer.picture.hasChaosMap);
    viewer.chaosCache = ChaosMapCache{};
    TestAnswerFileDialogs({path});
    TestKey(client, 'O', TEST_CTRL, "\x0f");
    ASSERT_TRUE(TestMessageBoxes().empty()) << TestMessageBoxes()[0].text;
    EXPECT_TRUE(viewer.picture.hasChaosMap);
    TestPumpEvents();
    expectSameWindowPels(windowPels(), shown, "the opened picture differs from the saved one");
}

TEST_F(ChaosMapCommandTest, EscStopsAnUnfinishedMapAndTakesItAway) {
    const POINTL orbitPel = pelOf(1.0, 2.0);
    startOrbitAt(1.0, 2.0);
    TestKey(client, TEST_KEY_ESCAPE, 0);
    const ULONG orbitColour = TestQueryBitmapPel(viewer.backing.hbm, orbitPel.x, orbitPel.y);
    // Long enough never to end by itself here.
    chaosMapByKey(64, 64, CHAOS_MAX_ITERATES);
    ASSERT_TRUE(viewer.chaos.running);
    TestPumpUntil([] { return false; }, 50);
    TestKey(client, TEST_KEY_ESCAPE, 0);
    EXPECT_FALSE(viewer.chaos.running);
    EXPECT_FALSE(viewer.picture.hasChaosMap);
    ASSERT_EQ(viewer.picture.runs.size(), 1u);
    // The orbit is there again, the rest of the plot blank.
    EXPECT_EQ(TestQueryBitmapPel(viewer.backing.hbm, orbitPel.x, orbitPel.y), orbitColour);
    const POINTL elsewhere = pelOf(5.0, 5.5);
    EXPECT_EQ(TestQueryBitmapPel(viewer.backing.hbm, elsewhere.x, elsewhere.y), WHITE);
}

}  // namespace
}  // namespace viewer_test
