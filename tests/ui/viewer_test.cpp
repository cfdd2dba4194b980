// The viewer driven as a person drives it: clicks, drags, keys and the exit
// confirmation.
#include "tests/ui/viewer_fixture.h"

namespace viewer_test {
namespace {

// Drives the viewer through the test harness as a user would, with clicks, button 2 drags, keys,
// focus changes, a resize and posted commands. It then checks what the viewer exposes: which menu
// items are disabled, the tracer's state, the view ranges, the zoom rectangle flags, pels of the
// window and of the backing bitmap, and the message boxes shown. All tests share the fixture's
// global viewer with its client and frame handles, and use the fixture's helpers such as click,
// drag, startOrbitAt and pelOf. A drag only selects a rectangle and enables Zoom In; the ranges
// change when Shift+'<' is pressed.
TEST_F(ViewerTest, StartsWithTheDefaults) {
    EXPECT_TRUE(disabled(IDM_STOP));
    EXPECT_TRUE(disabled(IDM_ZOOMIN));
    EXPECT_FALSE(disabled(IDM_ZOOMOUT));
    EXPECT_EQ(viewer.tracer.k.load(), 0.85);
    EXPECT_EQ(viewer.tracer.colorIndex.load(), CLR_BLUE);
    EXPECT_TRUE(sameRanges(viewer.ranges, ViewRanges{0, 0, TWO_PI, TWO_PI}));
    EXPECT_FALSE(viewer.tracer.running);
    EXPECT_NE(viewer.helpInstance, NULLHANDLE);
}

TEST_F(ViewerTest, AClickStartsABlueOrbitAtThePointAndEscStopsIt) {
    // The start is read back from a whole pel, so it is only checked to within 0.02 of (1, 2).
    const POINTL pel = pelOf(1.0, 2.0);
    click(pel);
    ASSERT_TRUE(viewer.tracer.running);
    EXPECT_FALSE(disabled(IDM_STOP));
    const OrbitPoint start = viewer.orbitPoint;
    EXPECT_NEAR(start.j, 1.0, 0.02);
    EXPECT_NEAR(start.theta, 2.0, 0.02);
    // The predicate is never true, so the pump runs to its full limit of 30 and the tracer takes
    // steps before Esc stops it.
    TestPumpUntil([] { return false; }, 30);

    TestKey(client, TEST_KEY_ESCAPE, 0);
    EXPECT_FALSE(viewer.tracer.running);
    EXPECT_TRUE(disabled(IDM_STOP));
    // The start pel must be blue both on screen and in viewer.backing's bitmap.
    EXPECT_EQ(TestQueryWindowPel(client, pel.x, pel.y), BLUE);
    EXPECT_EQ(TestQueryBitmapPel(viewer.backing.hbm, pel.x, pel.y), BLUE);
    // The stored point lies on the same orbit, some steps on.
    EXPECT_GT(stepsBetween(start, viewer.orbitPoint, 0.85), 0);
}

// Losing and regaining focus must neither stop the run nor restart it from another point.
TEST_F(ViewerTest, AFocusChangeDuringARunContinuesTheSameOrbit) {
    const OrbitPoint start = startOrbitAt(3.0, 1.0);
    TestFocusAway(client);
    TestFocusBack(client);
    EXPECT_TRUE(viewer.tracer.running);
    TestPumpUntil([] { return false; }, 20);
    // The tracer is stopped before orbitPoint is read, so the point no longer moves.
    stopTracer(viewer.tracer);
    EXPECT_GT(stepsBetween(start, viewer.orbitPoint, 0.85), 0);
}

TEST_F(ViewerTest, StoppedOrbitsResumeWithoutAGapOverManyCycles) {
    // The start is set directly rather than by a click, so every cycle begins from the orbit
    // through (2, 4).
    viewer.orbitPoint = OrbitPoint{2.0, 4.0};
    // Each run is checked on its own, so the replay never costs more than the
    // tracing did, however long a busy machine lets a run go on.
    for (int i = 0; i < 10000; ++i) {
        const OrbitPoint before = viewer.orbitPoint;
        startTracer(viewer.tracer);
        stopTracer(viewer.tracer);
        // ASSERT ends the loop at the first bad run instead of reporting all 10000, and a count of
        // 0 passes when a run is stopped before its first step.
        ASSERT_GE(stepsBetween(before, viewer.orbitPoint, 0.85, 50'000'000), 0) << "run " << i;
    }
}

TEST_F(ViewerTest, AClickInTheMarginBeepsAndStartsNothing) {
    // An orbit is already running, so the checks also show that a margin click stops it.
    startOrbitAt(1.0, 1.0);
    click(POINTL{2, 2});
    EXPECT_TRUE(sawRefusalBeep());
    EXPECT_FALSE(viewer.tracer.running);
    EXPECT_TRUE(disabled(IDM_STOP));
}

TEST_F(ViewerTest, DragsInOppositeDirectionsZoomToTheSameRanges) {
    const POINTL lowerLeft = pelOf(1.0, 2.0);
    const POINTL upperRight = pelOf(3.0, 4.5);
    drag(POINTL{upperRight.x, lowerLeft.y}, POINTL{lowerLeft.x, upperRight.y});
    EXPECT_FALSE(disabled(IDM_ZOOMIN));
    TestKey(client, TEST_KEY_LESS, TEST_SHIFT, "<");
    const ViewRanges first = viewer.ranges;
    EXPECT_NEAR(first.jMin, 1.0, 0.02);
    EXPECT_NEAR(first.jMax, 3.0, 0.02);
    EXPECT_NEAR(first.thetaMin, 2.0, 0.02);
    EXPECT_NEAR(first.thetaMax, 4.5, 0.02);
    // Zoom In uses up the rectangle, so the item is greyed again.
    EXPECT_TRUE(disabled(IDM_ZOOMIN));

    // One Zoom Out after the single Zoom In brings back exactly the default 0 to 2π ranges.
    TestKey(client, TEST_KEY_GREATER, TEST_SHIFT, ">");
    EXPECT_TRUE(sameRanges(viewer.ranges, ViewRanges{0, 0, TWO_PI, TWO_PI}));
    drag(POINTL{lowerLeft.x, upperRight.y}, POINTL{upperRight.x, lowerLeft.y});
    TestKey(client, TEST_KEY_LESS, TEST_SHIFT, "<");
    EXPECT_TRUE(sameRanges(viewer.ranges, first));
}

TEST_F(ViewerTest, ADragIntoTheMarginsClampsToTheFullRange) {
    const POINTL inside = pelOf(3.0, 3.0);
    // Pel (1, 1) lies in the lower left margin, so both minimums clamp to exactly 0 (EXPECT_EQ,
    // not NEAR) while the maximums keep the inside corner's 3.
    drag(inside, POINTL{1, 1});
    TestKey(client, TEST_KEY_LESS, TEST_SHIFT, "<");
    EXPECT_EQ(viewer.ranges.jMin, 0.0);
    EXPECT_EQ(viewer.ranges.thetaMin, 0.0);
    EXPECT_NEAR(viewer.ranges.jMax, 3.0, 0.02);
    EXPECT_NEAR(viewer.ranges.thetaMax, 3.0, 0.02);
}

TEST_F(ViewerTest, RectanglesWithoutAreaAreRefusedWithAMessage) {
    struct Case {
        const char* name;
        POINTL from, to;
    } cases[] = {
        {"a click without a move", pelOf(2.0, 2.0), pelOf(2.0, 2.0)},
        // Wholly left of the plot area: J clamps to 0 at both ends.
        {"a rectangle in the left margin", POINTL{1, pelOf(0, 2.0).y}, POINTL{3, pelOf(0, 4.0).y}},
    };
    for (const Case& c : cases) {
        TestClearMessageBoxes();
        // The answer is queued before the box can appear, so the modal box returns at once with
        // OK.
        TestAnswerMessageBoxes({MBID_OK});
        drag(c.from, c.to);
        TestKey(client, TEST_KEY_LESS, TEST_SHIFT, "<");
        const auto boxes = TestMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u) << c.name;
        EXPECT_EQ(boxes[0].text, "Error: Upper and lower bounds of the range must differ.") << c.name;
        EXPECT_EQ(boxes[0].caption, "PM Zorva") << c.name;
        EXPECT_EQ(boxes[0].style, ULONG{0x4040}) << c.name;
        // A refused zoom leaves the view, the menu and the rectangle as they were before the drag.
        EXPECT_TRUE(sameRanges(viewer.ranges, ViewRanges{0, 0, TWO_PI, TWO_PI})) << c.name;
        EXPECT_TRUE(disabled(IDM_ZOOMIN)) << c.name;
        EXPECT_FALSE(viewer.zoomBoxShown) << c.name;
    }
}

TEST_F(ViewerTest, DuringADragClearZoomOutAndButtonOneOnlyBeep) {
    const POINTL anchor = pelOf(2.0, 2.0);
    // Button 2 is held down and moved, so the drag is still in progress while the steps below run.
    TestMouse(client, TEST_PRESS, 2, anchor.x, anchor.y);
    TestMouse(client, TEST_MOVE, 2, anchor.x + 40, anchor.y + 30);
    ASSERT_TRUE(viewer.dragActive);
    struct Step {
        const char* name;
        std::function<void()> act;
    } steps[] = {
        {"Clear Screen", [&] { TestKey(client, TEST_KEY_C, TEST_ALT, "c"); }},
        {"Zoom Out", [&] { TestKey(client, TEST_KEY_GREATER, TEST_SHIFT, ">"); }},
        {"button 1", [&] { WinSendMsg(client, WM_BUTTON1DOWN, MPFROM2SHORT(anchor.x, anchor.y), MPVOID); }},
    };
    for (const Step& step : steps) {
        TestClearBeeps();
        // Each step is sent during the drag and must only beep, leaving the drag and its rectangle
        // in place.
        step.act();
        EXPECT_TRUE(sawRefusalBeep()) << step.name;
        EXPECT_TRUE(viewer.dragActive) << step.name;
        EXPECT_TRUE(viewer.zoomBoxShown) << step.name;
        EXPECT_FALSE(viewer.tracer.running) << step.name;
    }
    // Releasing button 2 ends the drag but keeps the rectangle shown, ready for Zoom In.
    TestMouse(client, TEST_RELEASE, 2, anchor.x + 40, anchor.y + 30);
    EXPECT_FALSE(viewer.dragActive);
    EXPECT_TRUE(viewer.zoomBoxShown);
}

TEST_F(ViewerTest, MenuStatesFollowTheRunAndTheRectangle) {
    startOrbitAt(1.0, 1.0);
    EXPECT_FALSE(disabled(IDM_STOP));
    EXPECT_TRUE(disabled(IDM_ZOOMIN));

    const POINTL a = pelOf(2.0, 2.0), b = pelOf(3.0, 3.0);
    // Starting a drag stops the running orbit, so Stop is greyed while Zoom In becomes available.
    drag(a, b);
    EXPECT_FALSE(viewer.tracer.running);
    EXPECT_TRUE(disabled(IDM_STOP));
    EXPECT_FALSE(disabled(IDM_ZOOMIN));

    // Button 1 clears the rectangle, whether or not it starts an orbit.
    click(POINTL{2, 2});
    EXPECT_TRUE(disabled(IDM_ZOOMIN));
    EXPECT_FALSE(viewer.zoomBoxShown);

    startOrbitAt(1.0, 1.0);
    // Alt+C stops the run and greys both Stop and Zoom In.
    TestKey(client, TEST_KEY_C, TEST_ALT, "c");
    EXPECT_FALSE(viewer.tracer.running);
    EXPECT_TRUE(disabled(IDM_STOP));
    EXPECT_TRUE(disabled(IDM_ZOOMIN));
}

TEST_F(ViewerTest, ClearScreenErasesTheOrbitsAndKeepsTheView) {
    const POINTL pel = pelOf(1.0, 2.0);
    startOrbitAt(1.0, 2.0);
    TestKey(client, TEST_KEY_ESCAPE, 0);
    ASSERT_EQ(TestQueryBitmapPel(viewer.backing.hbm, pel.x, pel.y), BLUE);
    TestKey(client, TEST_KEY_C, TEST_ALT, "c");
    TestPumpEvents();
    EXPECT_EQ(TestQueryBitmapPel(viewer.backing.hbm, pel.x, pel.y), WHITE);
    ASSERT_TRUE(TestPumpUntil([&] { return TestQueryWindowPel(client, pel.x, pel.y) == WHITE; }));
    EXPECT_TRUE(sameRanges(viewer.ranges, ViewRanges{0, 0, TWO_PI, TWO_PI}));
    EXPECT_EQ(viewer.tracer.k.load(), 0.85);
}

TEST_F(ViewerTest, AResizeDuringARunStopsItAndDrawsThePictureAgain) {
    const OrbitPoint start = startOrbitAt(1.0, 2.0);
    // The drag stops the first run, and the second start makes the picture's second run.
    drag(pelOf(4.0, 4.0), pelOf(5.0, 5.0));
    startOrbitAt(1.0, 2.0);
    TestResizeClient(client, 500, 400);
    // The resize arrives asynchronously, so the test waits until the viewer has seen the new
    // width, then dispatches what the resize posted.
    ASSERT_TRUE(TestPumpUntil([] { return viewer.clientSize.cx == 500; }));
    dispatchPosted();
    EXPECT_FALSE(viewer.tracer.running);
    EXPECT_TRUE(disabled(IDM_STOP));
    EXPECT_TRUE(disabled(IDM_ZOOMIN));
    EXPECT_FALSE(viewer.zoomBoxShown);
    // Both runs began at (1, 2), so the second run's start equals the first start exactly.
    ASSERT_EQ(viewer.picture.runs.size(), 2u);
    EXPECT_TRUE(viewer.picture.runs[1].start.j == start.j && viewer.picture.runs[1].start.theta == start.theta);
    // An orbit's first pel is its start's, at the new size.
    const POINTL pel = pelOf(start.j, start.theta);
    EXPECT_EQ(TestQueryBitmapPel(viewer.backing.hbm, pel.x, pel.y), BLUE);
}

TEST_F(ViewerTest, ZoomInDuringADragEndsTheDrag) {
    const POINTL a = pelOf(1.0, 1.0), b = pelOf(3.0, 3.0);
    TestMouse(client, TEST_PRESS, 2, a.x, a.y);
    TestMouse(client, TEST_MOVE, 2, b.x, b.y);
    // Zoom In while button 2 is still down must end the drag and release the mouse capture.
    TestKey(client, TEST_KEY_LESS, TEST_SHIFT, "<");
    EXPECT_FALSE(viewer.dragActive);
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), NULLHANDLE);
    EXPECT_NEAR(viewer.ranges.jMax, 3.0, 0.02);
    // The later move and release of button 2 must not bring the rectangle back.
    TestMouse(client, TEST_MOVE, 2, b.x + 20, b.y + 20);
    TestMouse(client, TEST_RELEASE, 2, b.x + 20, b.y + 20);
    EXPECT_FALSE(viewer.zoomBoxShown);
    EXPECT_TRUE(disabled(IDM_ZOOMIN));
}

TEST_F(ViewerTest, ExitAnsweredNoKeepsTheRunYesEndsTheLoopAndTearsDown) {
    startOrbitAt(1.0, 2.0);
    // Alt+X posts WM_QUIT, and this loop runs until WinGetMsg returns false on it.
    TestKey(client, TEST_KEY_X, TEST_ALT, "x");
    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) WinDispatchMsg(hab, &qmsg);
    TestAnswerMessageBoxes({MBID_NO});
    // confirmExit answered No returns false and leaves the orbit running and the window alive.
    EXPECT_FALSE(confirmExit(client));
    const auto boxes = TestMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Are you sure you want to exit DEZorir?");
    EXPECT_EQ(boxes[0].style, ULONG{0x0114});
    EXPECT_EQ(boxes[0].owner, client);
    EXPECT_TRUE(viewer.tracer.running);
    EXPECT_FALSE(disabled(IDM_STOP));
    EXPECT_TRUE(WinIsWindow(hab, client));

    // The same through the loop: Exit again, and Yes.
    TestAnswerMessageBoxes({MBID_YES});
    WinPostMsg(client, WM_COMMAND, MPFROMSHORT(IDM_EXIT), MPFROM2SHORT(CMDSRC_MENU, FALSE));
    runMessageLoop(hab, client);
    // The boxes are not cleared in between, so the No box and the Yes box make two.
    EXPECT_EQ(TestMessageBoxes().size(), 2u);
    // Destroying the frame must join the tracer thread and free the bitmap, the semaphore and the
    // help instance.
    WinDestroyWindow(frame);
    EXPECT_EQ(viewer.tracer.thread, TID{0});
    EXPECT_FALSE(viewer.backing.valid);
    EXPECT_EQ(viewer.tracer.startSemaphore, NULLHANDLE);
    EXPECT_EQ(viewer.helpInstance, NULLHANDLE);
}

// With its window destroyed under it the program has nobody to ask: the
// window goes through the message loop, its WM_DESTROY shuts the tracer down
// and joins it, and the loop ends without the exit question.
TEST_F(ViewerTest, WindowDestroyedUnderARunningOrbitEndsTheLoopWithoutAQuestion) {
    startOrbitAt(1.0, 2.0);
    TestDestroyFrameWindow(frame);
    // The message posted to the queue marks the end of what the destroy queued, and the loop below
    // dispatches everything before it.
    WinPostMsg(NULLHANDLE, WM_USER + 98, MPVOID, MPVOID);
    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0) && qmsg.msg != WM_USER + 98) WinDispatchMsg(hab, &qmsg);
    ASSERT_FALSE(WinIsWindow(hab, client));
    EXPECT_EQ(viewer.tracer.thread, TID{0});
    EXPECT_FALSE(viewer.tracer.running);
    EXPECT_FALSE(viewer.backing.valid);
    // Should the question come all the same, Yes ends the loop.
    TestAnswerMessageBoxes({MBID_YES});
    runMessageLoop(hab, client);
    // With the client already gone, runMessageLoop must end without showing any box.
    EXPECT_TRUE(TestMessageBoxes().empty());
}

}  // namespace
}  // namespace viewer_test
