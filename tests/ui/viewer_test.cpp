// The viewer driven as a person drives it: real mouse and key input on the
// real main window, with the real tracer thread.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "engine/orbit.h"
#include "platform/doscalls.h"
#include "platform/pmgpi.h"
#include "platform/testing.h"
#include "resources/ids.h"
#include "ui/viewer.h"

namespace {

// Qt key codes and modifiers, spelled out so the tests need no Qt header.
constexpr int KEY_ESCAPE = 0x01000000;
constexpr int KEY_LESS = 0x3c;
constexpr int KEY_GREATER = 0x3e;
constexpr int KEY_C = 0x43;
constexpr int KEY_X = 0x58;
constexpr int SHIFT = 0x02000000;
constexpr int ALT = 0x08000000;

constexpr ULONG BLUE = 0x0000ff;
constexpr ULONG WHITE = 0xffffff;

// The number of steps from one point of an orbit to another, compared bit for
// bit; -1 if the second is not reached within the limit.
long stepsBetween(OrbitPoint from, OrbitPoint to, double k, long limit = 400'000'000) {
    for (long n = 0; n <= limit; ++n) {
        if (from.j == to.j && from.theta == to.theta) return n;
        from = stepStandardMap(from, k);
    }
    return -1;
}

bool sameRanges(const ViewRanges& a, const ViewRanges& b) {
    return a.jMin == b.jMin && a.jMax == b.jMax && a.thetaMin == b.thetaMin && a.thetaMax == b.thetaMax;
}

bool sawRefusalBeep() {
    for (const TestBeep& beep : TestBeeps())
        if (beep.frequencyHz == REFUSAL_BEEP_HZ && beep.durationMs == REFUSAL_BEEP_MS) return true;
    return false;
}

class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        hab = WinInitialize(0);
        hmq = WinCreateMsgQueue(hab, 0);
        TestClearMessageBoxes();
        TestClearBeeps();
        frame = createMainWindow(hab, &client);
        ASSERT_NE(frame, NULLHANDLE);
        TestResizeClient(client, 640, 480);
        ASSERT_TRUE(TestPumpUntil([] {
            return viewer.clientSize.cx == 640 && viewer.clientSize.cy == 480 && viewer.backing.valid;
        }));
        TestPumpEvents();
        ASSERT_TRUE(TestMessageBoxes().empty()) << "start-up asked or warned";
    }

    void TearDown() override {
        if (viewer.tracer.running) stopTracer(viewer.tracer);
        if (WinIsWindow(hab, frame)) WinDestroyWindow(frame);
        QMSG qmsg;
        WinPostMsg(NULLHANDLE, WM_USER + 99, MPVOID, MPVOID);
        while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0) && qmsg.msg != WM_USER + 99) {
        }
        WinDestroyMsgQueue(hmq);
    }

    bool disabled(USHORT item) {
        HWND menu = WinWindowFromID(frame, FID_MENU);
        const MRESULT attr = WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT(item, TRUE), MPFROMSHORT(MIA_DISABLED));
        return (SHORT1FROMMR(attr) & MIA_DISABLED) != 0;
    }

    // The device pel on which a point of the plane is drawn.
    POINTL pelOf(double j, double theta) {
        const PagePoint page = worldToPage(viewer.plotFrame, j, theta);
        POINTL p{page.x, page.y};
        HPS ps = WinGetPS(client);
        const SIZEL pageSize{0, 0};
        GpiSetPS(ps, &pageSize, PU_HIMETRIC);
        GpiConvert(ps, CVTC_PAGE, CVTC_DEVICE, 1, &p);
        WinReleasePS(ps);
        return p;
    }

    void click(POINTL pel) { TestMouse(client, TEST_CLICK, 1, pel.x, pel.y); }

    void drag(POINTL from, POINTL to) {
        TestMouse(client, TEST_PRESS, 2, from.x, from.y);
        TestMouse(client, TEST_MOVE, 2, (from.x + to.x) / 2, (from.y + to.y) / 2);
        TestMouse(client, TEST_MOVE, 2, to.x, to.y);
        TestMouse(client, TEST_RELEASE, 2, to.x, to.y);
    }

    // Starts an orbit at a point of the plane and lets it run a little.
    OrbitPoint startOrbitAt(double j, double theta) {
        click(pelOf(j, theta));
        EXPECT_TRUE(viewer.tracer.running);
        const OrbitPoint start = viewer.orbitPoint;
        TestPumpUntil([] { return false; }, 30);
        return start;
    }

    HAB hab = NULLHANDLE;
    HMQ hmq = NULLHANDLE;
    HWND frame = NULLHANDLE;
    HWND client = NULLHANDLE;
};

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
    const POINTL pel = pelOf(1.0, 2.0);
    click(pel);
    ASSERT_TRUE(viewer.tracer.running);
    EXPECT_FALSE(disabled(IDM_STOP));
    const OrbitPoint start = viewer.orbitPoint;
    EXPECT_NEAR(start.j, 1.0, 0.02);
    EXPECT_NEAR(start.theta, 2.0, 0.02);
    TestPumpUntil([] { return false; }, 30);

    TestKey(client, KEY_ESCAPE, 0);
    EXPECT_FALSE(viewer.tracer.running);
    EXPECT_TRUE(disabled(IDM_STOP));
    EXPECT_EQ(TestQueryWindowPel(client, pel.x, pel.y), BLUE);
    EXPECT_EQ(TestQueryBitmapPel(viewer.backing.hbm, pel.x, pel.y), BLUE);
    // The stored point lies on the same orbit, some steps on.
    EXPECT_GT(stepsBetween(start, viewer.orbitPoint, 0.85), 0);
}

TEST_F(ViewerTest, AFocusChangeDuringARunContinuesTheSameOrbit) {
    const OrbitPoint start = startOrbitAt(3.0, 1.0);
    TestFocusAway(client);
    TestFocusBack(client);
    EXPECT_TRUE(viewer.tracer.running);
    TestPumpUntil([] { return false; }, 20);
    stopTracer(viewer.tracer);
    EXPECT_GT(stepsBetween(start, viewer.orbitPoint, 0.85), 0);
}

TEST_F(ViewerTest, StoppedOrbitsResumeWithoutAGapOverManyCycles) {
    viewer.orbitPoint = OrbitPoint{2.0, 4.0};
    const OrbitPoint start = viewer.orbitPoint;
    for (int i = 0; i < 10000; ++i) {
        startTracer(viewer.tracer);
        stopTracer(viewer.tracer);
    }
    EXPECT_GE(stepsBetween(start, viewer.orbitPoint, 0.85), 0);
}

TEST_F(ViewerTest, AClickInTheMarginBeepsAndStartsNothing) {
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
    TestKey(client, KEY_LESS, SHIFT, "<");
    const ViewRanges first = viewer.ranges;
    EXPECT_NEAR(first.jMin, 1.0, 0.02);
    EXPECT_NEAR(first.jMax, 3.0, 0.02);
    EXPECT_NEAR(first.thetaMin, 2.0, 0.02);
    EXPECT_NEAR(first.thetaMax, 4.5, 0.02);
    EXPECT_TRUE(disabled(IDM_ZOOMIN));

    TestKey(client, KEY_GREATER, SHIFT, ">");
    EXPECT_TRUE(sameRanges(viewer.ranges, ViewRanges{0, 0, TWO_PI, TWO_PI}));
    drag(POINTL{lowerLeft.x, upperRight.y}, POINTL{upperRight.x, lowerLeft.y});
    TestKey(client, KEY_LESS, SHIFT, "<");
    EXPECT_TRUE(sameRanges(viewer.ranges, first));
}

TEST_F(ViewerTest, ADragIntoTheMarginsClampsToTheFullRange) {
    const POINTL inside = pelOf(3.0, 3.0);
    drag(inside, POINTL{1, 1});
    TestKey(client, KEY_LESS, SHIFT, "<");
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
        TestAnswerMessageBoxes({MBID_OK});
        drag(c.from, c.to);
        TestKey(client, KEY_LESS, SHIFT, "<");
        const auto boxes = TestMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u) << c.name;
        EXPECT_EQ(boxes[0].text, "Error: Upper and lower bounds of the range must differ.") << c.name;
        EXPECT_EQ(boxes[0].caption, "PM Zorva") << c.name;
        EXPECT_EQ(boxes[0].style, ULONG{0x4040}) << c.name;
        EXPECT_TRUE(sameRanges(viewer.ranges, ViewRanges{0, 0, TWO_PI, TWO_PI})) << c.name;
        EXPECT_TRUE(disabled(IDM_ZOOMIN)) << c.name;
        EXPECT_FALSE(viewer.zoomBoxShown) << c.name;
    }
}

TEST_F(ViewerTest, DuringADragClearZoomOutAndButtonOneOnlyBeep) {
    const POINTL anchor = pelOf(2.0, 2.0);
    TestMouse(client, TEST_PRESS, 2, anchor.x, anchor.y);
    TestMouse(client, TEST_MOVE, 2, anchor.x + 40, anchor.y + 30);
    ASSERT_TRUE(viewer.dragActive);
    struct Step {
        const char* name;
        std::function<void()> act;
    } steps[] = {
        {"Clear Screen", [&] { TestKey(client, KEY_C, ALT, "c"); }},
        {"Zoom Out", [&] { TestKey(client, KEY_GREATER, SHIFT, ">"); }},
        {"button 1", [&] { WinSendMsg(client, WM_BUTTON1DOWN, MPFROM2SHORT(anchor.x, anchor.y), MPVOID); }},
    };
    for (const Step& step : steps) {
        TestClearBeeps();
        step.act();
        EXPECT_TRUE(sawRefusalBeep()) << step.name;
        EXPECT_TRUE(viewer.dragActive) << step.name;
        EXPECT_TRUE(viewer.zoomBoxShown) << step.name;
        EXPECT_FALSE(viewer.tracer.running) << step.name;
    }
    TestMouse(client, TEST_RELEASE, 2, anchor.x + 40, anchor.y + 30);
    EXPECT_FALSE(viewer.dragActive);
    EXPECT_TRUE(viewer.zoomBoxShown);
}

TEST_F(ViewerTest, MenuStatesFollowTheRunAndTheRectangle) {
    startOrbitAt(1.0, 1.0);
    EXPECT_FALSE(disabled(IDM_STOP));
    EXPECT_TRUE(disabled(IDM_ZOOMIN));

    const POINTL a = pelOf(2.0, 2.0), b = pelOf(3.0, 3.0);
    drag(a, b);
    EXPECT_FALSE(viewer.tracer.running);
    EXPECT_TRUE(disabled(IDM_STOP));
    EXPECT_FALSE(disabled(IDM_ZOOMIN));

    // Button 1 clears the rectangle, whether or not it starts an orbit.
    click(POINTL{2, 2});
    EXPECT_TRUE(disabled(IDM_ZOOMIN));
    EXPECT_FALSE(viewer.zoomBoxShown);

    startOrbitAt(1.0, 1.0);
    TestKey(client, KEY_C, ALT, "c");
    EXPECT_FALSE(viewer.tracer.running);
    EXPECT_TRUE(disabled(IDM_STOP));
    EXPECT_TRUE(disabled(IDM_ZOOMIN));
}

TEST_F(ViewerTest, ClearScreenErasesTheOrbitsAndKeepsTheView) {
    const POINTL pel = pelOf(1.0, 2.0);
    startOrbitAt(1.0, 2.0);
    TestKey(client, KEY_ESCAPE, 0);
    ASSERT_EQ(TestQueryBitmapPel(viewer.backing.hbm, pel.x, pel.y), BLUE);
    TestKey(client, KEY_C, ALT, "c");
    TestPumpEvents();
    EXPECT_EQ(TestQueryBitmapPel(viewer.backing.hbm, pel.x, pel.y), WHITE);
    ASSERT_TRUE(TestPumpUntil([&] { return TestQueryWindowPel(client, pel.x, pel.y) == WHITE; }));
    EXPECT_TRUE(sameRanges(viewer.ranges, ViewRanges{0, 0, TWO_PI, TWO_PI}));
    EXPECT_EQ(viewer.tracer.k.load(), 0.85);
}

TEST_F(ViewerTest, AResizeDuringARunStopsItAndClearsThePlot) {
    const OrbitPoint start = startOrbitAt(1.0, 2.0);
    drag(pelOf(4.0, 4.0), pelOf(5.0, 5.0));
    startOrbitAt(1.0, 2.0);
    TestResizeClient(client, 500, 400);
    ASSERT_TRUE(TestPumpUntil([] { return viewer.clientSize.cx == 500; }));
    EXPECT_FALSE(viewer.tracer.running);
    EXPECT_TRUE(disabled(IDM_STOP));
    EXPECT_TRUE(disabled(IDM_ZOOMIN));
    EXPECT_FALSE(viewer.zoomBoxShown);
    const POINTL pel = pelOf(start.j, start.theta);
    EXPECT_EQ(TestQueryBitmapPel(viewer.backing.hbm, pel.x, pel.y), WHITE);
}

TEST_F(ViewerTest, ZoomInDuringADragEndsTheDrag) {
    const POINTL a = pelOf(1.0, 1.0), b = pelOf(3.0, 3.0);
    TestMouse(client, TEST_PRESS, 2, a.x, a.y);
    TestMouse(client, TEST_MOVE, 2, b.x, b.y);
    TestKey(client, KEY_LESS, SHIFT, "<");
    EXPECT_FALSE(viewer.dragActive);
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), NULLHANDLE);
    EXPECT_NEAR(viewer.ranges.jMax, 3.0, 0.02);
    TestMouse(client, TEST_MOVE, 2, b.x + 20, b.y + 20);
    TestMouse(client, TEST_RELEASE, 2, b.x + 20, b.y + 20);
    EXPECT_FALSE(viewer.zoomBoxShown);
    EXPECT_TRUE(disabled(IDM_ZOOMIN));
}

TEST_F(ViewerTest, ExitAnsweredNoKeepsTheRunYesEndsTheLoopAndTearsDown) {
    startOrbitAt(1.0, 2.0);
    TestKey(client, KEY_X, ALT, "x");
    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) WinDispatchMsg(hab, &qmsg);
    TestAnswerMessageBoxes({MBID_NO});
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
    EXPECT_EQ(TestMessageBoxes().size(), 2u);
    WinDestroyWindow(frame);
    EXPECT_EQ(viewer.tracer.thread, TID{0});
    EXPECT_FALSE(viewer.backing.valid);
    EXPECT_EQ(viewer.tracer.startSemaphore, NULLHANDLE);
    EXPECT_EQ(viewer.helpInstance, NULLHANDLE);
}

}  // namespace
