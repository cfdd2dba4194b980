// The commands that open dialogs, and help: what the viewer does after OK and
// after Cancel, the refusals during a drag, and which help panel answers.
#include <cstdlib>

#include "dialogs/color.h"
#include "dialogs/kfactor.h"
#include "dialogs/ranges.h"
#include "tests/ui/viewer_fixture.h"

namespace viewer_test {
namespace {

// The 0xRRGGBB form in which the bitmap reports an orbit drawn in CLR_RED.
constexpr ULONG RED = 0xff0000;

// Sends the command as a push-button click would, without moving the focus.
void press(HWND dialog, USHORT button) {
    WinSendMsg(dialog, WM_COMMAND, MPFROMSHORT(button), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
}

TEST_F(ViewerTest, ColorsOkStopsTheRunKeepsItsPelsAndColoursTheNextOrbit) {
    const POINTL first = pelOf(1.0, 2.0);
    startOrbitAt(1.0, 2.0);
    TestOnDialog(DLG_COLOR, [](HWND dialog) {
        TestClickControl(WinWindowFromID(dialog, ColorButtonIds[3]));
        press(dialog, IDD_COLOR_OK);
    });
    // The key opens the Colors dialog, and the script set up above runs in it.
    TestKey(client, TEST_KEY_C, 0, "c");
    EXPECT_EQ(viewer.tracer.colorIndex.load(), CLR_RED);
    EXPECT_FALSE(viewer.tracer.running);
    EXPECT_TRUE(disabled(IDM_STOP));
    // The pels of the stopped run keep their old colour.
    EXPECT_EQ(TestQueryBitmapPel(viewer.backing.hbm, first.x, first.y), BLUE);

    const POINTL second = pelOf(4.0, 5.0);
    startOrbitAt(4.0, 5.0);
    TestKey(client, TEST_KEY_ESCAPE, 0);
    // Only the orbit started after OK takes the new colour.
    EXPECT_EQ(TestQueryBitmapPel(viewer.backing.hbm, second.x, second.y), RED);
    EXPECT_EQ(TestQueryBitmapPel(viewer.backing.hbm, first.x, first.y), BLUE);
}

TEST_F(ViewerTest, CancelInTheColourAndKDialogsLeavesTheRunGoing) {
    startOrbitAt(1.0, 2.0);
    struct Case {
        const char* name;
        ULONG dialog;
        int key;
        const char* text;
    } cases[] = {{"Colors", DLG_COLOR, TEST_KEY_C, "c"}, {"Set K", DLG_KFACTOR, TEST_KEY_K, "k"}};
    for (const Case& c : cases) {
        bool shown = false;
        TestOnDialog(c.dialog, [&](HWND dialog) {
            shown = true;
            TestPressKey(dialog, TEST_KEY_ESCAPE);
        });
        TestKey(client, c.key, 0, c.text);
        EXPECT_TRUE(shown) << c.name;
        EXPECT_TRUE(viewer.tracer.running) << c.name;
        EXPECT_FALSE(disabled(IDM_STOP)) << c.name;
    }
    // Both dialogs were cancelled, so the colour and K keep their start-up values.
    EXPECT_EQ(viewer.tracer.colorIndex.load(), CLR_BLUE);
    EXPECT_EQ(viewer.tracer.k.load(), 0.85);
}

TEST_F(ViewerTest, SetKOkClearsThePlotAndTheRectangleEvenWithoutAMove) {
    const POINTL pel = pelOf(1.0, 2.0);
    startOrbitAt(1.0, 2.0);
    TestKey(client, TEST_KEY_ESCAPE, 0);
    drag(pelOf(3.0, 3.0), pelOf(4.0, 4.0));
    TestOnDialog(DLG_KFACTOR, [](HWND dialog) { press(dialog, IDD_KFACTOR_OK); });
    // OK without moving the slider leaves K at 0.85, yet the plot is still cleared and the zoom
    // rectangle removed.
    TestKey(client, TEST_KEY_K, TEST_SHIFT, "K");
    EXPECT_EQ(viewer.tracer.k.load(), 0.85);
    EXPECT_FALSE(viewer.zoomBoxShown);
    EXPECT_TRUE(disabled(IDM_ZOOMIN));
    EXPECT_EQ(TestQueryBitmapPel(viewer.backing.hbm, pel.x, pel.y), WHITE);

    TestOnDialog(DLG_KFACTOR, [](HWND dialog) {
        // One Right step moves K by 0.01: 0.85 becomes 0.86.
        TestPressKey(WinWindowFromID(dialog, IDD_KFACTOR_SLIDER), TEST_KEY_RIGHT);
        press(dialog, IDD_KFACTOR_OK);
    });
    TestKey(client, TEST_KEY_K, 0, "k");
    EXPECT_EQ(viewer.tracer.k.load(), 0.86);
}

TEST_F(ViewerTest, SetRangesOkLaysOutTheNewRangesOnABlankPlot) {
    startOrbitAt(1.0, 2.0);
    TestOnDialog(DLG_RANGES, [](HWND dialog) {
        WinSetDlgItemText(dialog, IDD_RANGES_JMIN, "1");
        WinSetDlgItemText(dialog, IDD_RANGES_JMAX, "2.5");
        press(dialog, IDD_RANGES_OK);
    });
    TestKey(client, TEST_KEY_R, 0, "r");
    EXPECT_FALSE(viewer.tracer.running);
    EXPECT_TRUE(disabled(IDM_STOP));
    EXPECT_EQ(viewer.ranges.jMin, 1.0);
    EXPECT_EQ(viewer.ranges.jMax, 2.5);
    EXPECT_EQ(viewer.plotFrame.jMin, 1.0);
    // A J range from 1 to 2.5 gets ticks every 0.1.
    EXPECT_EQ(viewer.plotFrame.jTickStep, 0.1);
}

TEST_F(ViewerTest, SetRangesDuringADragOnlyBeeps) {
    const POINTL anchor = pelOf(2.0, 2.0);
    // A button-2 press starts a drag, during which Set Ranges is refused.
    TestMouse(client, TEST_PRESS, 2, anchor.x, anchor.y);
    bool shown = false;
    TestOnDialog(DLG_RANGES, [&](HWND dialog) {
        shown = true;
        press(dialog, IDD_RANGES_CANCEL);
    });
    TestKey(client, TEST_KEY_R, 0, "r");
    EXPECT_FALSE(shown);
    EXPECT_TRUE(sawRefusalBeep());
    // The unused script is cleared so it cannot answer a dialog opened later.
    TestClearDialogScripts();
    // Releasing ends the drag so TearDown finds no capture.
    TestMouse(client, TEST_RELEASE, 2, anchor.x, anchor.y);
}

TEST_F(ViewerTest, HelpAnswersFromTheHelpTable) {
    HWND help = viewer.helpInstance;
    ASSERT_NE(help, NULLHANDLE);
    struct Case {
        ULONG dialog;
        int key;
        const char* text;
        ULONG panel;
    } dialogs[] = {{DLG_COLOR, TEST_KEY_C, "c", 210}, {DLG_KFACTOR, TEST_KEY_K, "k", 220}, {DLG_RANGES, TEST_KEY_R, "r", 233}};
    for (const Case& c : dialogs) {
        TestHelpClose(help);
        ULONG shown = 0;
        TestOnDialog(c.dialog, [&](HWND dialog) {
            TestPressKey(dialog, TEST_KEY_F1);
            shown = TestHelpQueryPanel(help);
            press(dialog, DID_CANCEL);
        });
        TestKey(client, c.key, 0, c.text);
        EXPECT_EQ(shown, c.panel) << c.dialog;
    }

    TestHelpClose(help);
    ASSERT_TRUE(TestHelpHighlightMenuItem(frame, IDM_SETK));
    TestKey(client, TEST_KEY_F1, 0);
    TestPumpEvents();
    // F1 on the highlighted Set K menu item shows the same panel as the K dialog.
    EXPECT_EQ(TestHelpQueryPanel(help), 220u);

    TestHelpClose(help);
    TestKey(client, TEST_KEY_F1, 0);
    // With no dialog and no highlighted item, F1 shows panel 1.
    EXPECT_EQ(TestHelpQueryPanel(help), 1u);

    // Keys help asks the main window, which answers 400.
    WinSendMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(SC_HELPKEYS), MPFROM2SHORT(CMDSRC_MENU, FALSE));
    EXPECT_EQ(TestHelpQueryPanel(help), 400u);
    WinSendMsg(client, WM_COMMAND, MPFROMSHORT(IDM_HELPUSAGE), MPFROM2SHORT(CMDSRC_MENU, FALSE));
    EXPECT_EQ(TestHelpQueryView(help), TEST_HELP_USING);
    TestHelpClose(help);
}

TEST_F(ViewerTest, EveryHelpErrorIsReportedAndTheInstanceStays) {
    TestAnswerMessageBoxes({MBID_OK, MBID_OK});
    WinSendMsg(client, HM_ERROR, MPFROMLONG(HMERR_PANEL_NOT_FOUND), MPVOID);
    WinSendMsg(client, HM_ERROR, MPFROMLONG(HMERR_PANEL_NOT_FOUND), MPVOID);
    const auto boxes = TestMessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    // Each HM_ERROR gives its own box; the second one must read like the first.
    EXPECT_EQ(boxes[1].text, "Warning: the on-line help system has encountered an error.");
    EXPECT_EQ(boxes[1].style, ULONG{MB_OK | MB_ICONEXCLAMATION});
    EXPECT_NE(viewer.helpInstance, NULLHANDLE);
    // The help instance stays, and the window still answers keys help with 400.
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(client, HM_QUERY_KEYS_HELP, MPVOID, MPVOID)), 400);
}

TEST_F(ViewerTest, ProductInformationOpensTheAboutBoxWithTheFocusOnOk) {
    USHORT focusedId = 0;
    TestOnDialog(DLG_ABOUT, [&](HWND) {
        HWND focused = TestQueryFocusWindow();
        focusedId = WinQueryWindowUShort(focused, QWS_ID);
        TestPressKey(focused, 0x01000004 /* Return */);
    });
    WinSendMsg(client, WM_COMMAND, MPFROMSHORT(IDM_PRODUCTINFO), MPFROM2SHORT(CMDSRC_MENU, FALSE));
    EXPECT_EQ(focusedId, 807);
}

TEST(ViewerWithoutHelp, StartUpWarnsOnceAndTheProgramRunsWithoutHelp) {
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    const std::string saved = std::getenv("DEZORIR_HELP_PATH") ? std::getenv("DEZORIR_HELP_PATH") : "";
    // Set before createMainWindow, which reads it, and restored right after so later tests see the
    // old value.
    setenv("DEZORIR_HELP_PATH", "/nonexistent-help-folder", 1);
    TestClearMessageBoxes();
    TestAnswerMessageBoxes({MBID_OK});
    HWND client = NULLHANDLE;
    HWND frame = createMainWindow(hab, &client);
    setenv("DEZORIR_HELP_PATH", saved.c_str(), 1);
    ASSERT_NE(frame, NULLHANDLE);
    const auto boxes = TestMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Warning: On-line help is unavailable");
    EXPECT_EQ(boxes[0].style, ULONG{MB_OK | MB_ICONEXCLAMATION});
    // viewer is the global that createMainWindow fills; with no help it keeps no help instance.
    EXPECT_EQ(viewer.helpInstance, NULLHANDLE);
    // Help Usage does nothing, and the window works and closes as usual.
    WinSendMsg(client, WM_COMMAND, MPFROMSHORT(IDM_HELPUSAGE), MPFROM2SHORT(CMDSRC_MENU, FALSE));
    // Help Usage shows no box when there is no help instance.
    EXPECT_EQ(TestMessageBoxes().size(), 1u);
    EXPECT_TRUE(WinDestroyWindow(frame));
    WinDestroyMsgQueue(hmq);
}

}  // namespace
}  // namespace viewer_test
