// A drag that a dialog or a message box interrupts: the blocked window never
// hears the button's release, so the drag must end as that release would
// before the modal window opens. And the zoom pointer belongs to the client.
#include "tests/ui/viewer_fixture.h"

namespace viewer_test {
namespace {

class DragModalTest : public ViewerTest {
protected:
    // Presses button 2 at a and drags to b, leaving the button held.
    void holdDrag(POINTL a, POINTL b) {
        TestMouse(client, TEST_PRESS, 2, a.x, a.y);
        TestMouse(client, TEST_MOVE, 2, b.x, b.y);
        ASSERT_TRUE(viewer.dragActive);
    }

    // After the drag has ended, the viewer works as after any release.
    void expectUsableAfterDrag(const char* name, POINTL corner) {
        EXPECT_FALSE(viewer.dragActive) << name;
        EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), NULLHANDLE) << name;
        EXPECT_TRUE(viewer.zoomBoxShown) << name;
        const POINTL page = pageOf(corner);
        EXPECT_EQ(viewer.zoomCorner2.x, page.x) << name;
        EXPECT_EQ(viewer.zoomCorner2.y, page.y) << name;
        // The rectangle no longer follows the bare pointer.
        TestMouse(client, TEST_MOVE, 0, corner.x + 25, corner.y + 25);
        EXPECT_EQ(viewer.zoomCorner2.x, page.x) << name;
        TestClearBeeps();
        click(pelOf(1.0, 2.0));
        EXPECT_FALSE(sawRefusalBeep()) << name;
        EXPECT_TRUE(viewer.tracer.running) << name;
        TestKey(client, TEST_KEY_ESCAPE, 0);
    }
};

TEST_F(DragModalTest, ADialogOpenedDuringADragEndsItAsTheReleaseWould) {
    struct Case {
        const char* name;
        ULONG dialog;
        int key;
        const char* text;
    } cases[] = {{"Colors", DLG_COLOR, TEST_KEY_C, "c"}, {"Set K", DLG_KFACTOR, TEST_KEY_K, "k"}};
    for (const Case& c : cases) {
        const POINTL a = pelOf(1.0, 1.0), b = pelOf(3.0, 2.5);
        holdDrag(a, b);
        bool draggingInDialog = true;
        TestOnDialog(c.dialog, [&](HWND dialog) {
            draggingInDialog = viewer.dragActive;
            // The release happens while the dialog blocks the main window.
            TestMouse(client, TEST_RELEASE, 2, b.x + 10, b.y + 10);
            TestPressKey(dialog, TEST_KEY_ESCAPE);
        });
        TestKey(client, c.key, 0, c.text);
        EXPECT_FALSE(draggingInDialog) << c.name;
        expectUsableAfterDrag(c.name, b);
    }
}

TEST_F(DragModalTest, TheExitQuestionDuringADragEndsItAndNoCarriesOn) {
    const POINTL a = pelOf(1.0, 1.0), b = pelOf(2.0, 3.0);
    holdDrag(a, b);
    TestKey(client, TEST_KEY_X, TEST_ALT, "x");
    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) WinDispatchMsg(hab, &qmsg);
    TestAnswerMessageBoxes({MBID_NO});
    EXPECT_FALSE(confirmExit(client));
    EXPECT_FALSE(viewer.dragActive);
    // The real release comes later and finds no drag.
    TestMouse(client, TEST_RELEASE, 2, b.x + 30, b.y);
    expectUsableAfterDrag("Exit, No", b);
}

TEST_F(DragModalTest, TheZoomPointerShowsOverTheClientAlone) {
    HWND menu = WinWindowFromID(frame, FID_MENU);
    const HPOINTER arrow = WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE);
    const POINTL a = pelOf(1.0, 1.0), b = pelOf(3.0, 2.5);
    holdDrag(a, b);
    EXPECT_TRUE(TestPointerShownOver(client, viewer.zoomPointer));
    EXPECT_FALSE(TestPointerShownOver(menu, viewer.zoomPointer));
    TestMouse(client, TEST_RELEASE, 2, b.x, b.y);
    EXPECT_TRUE(TestPointerShownOver(menu, arrow));

    bool zoomOverDialog = true;
    TestOnDialog(DLG_KFACTOR, [&](HWND dialog) {
        zoomOverDialog = TestPointerShownOver(dialog, viewer.zoomPointer);
        TestPressKey(dialog, TEST_KEY_ESCAPE);
    });
    TestKey(client, TEST_KEY_K, 0, "k");
    EXPECT_FALSE(zoomOverDialog);
    // Over the client the next move gives the arrow back.
    TestMouse(client, TEST_MOVE, 0, b.x + 5, b.y + 5);
    EXPECT_TRUE(TestPointerShownOver(client, arrow));
}

}  // namespace
}  // namespace viewer_test
