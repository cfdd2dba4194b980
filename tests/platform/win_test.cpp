// Windows, messages, menus, accelerators and input, driven by real Qt input on
// the offscreen platform.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <thread>
#include <vector>

#include "platform/doscalls.h"
#include "platform/pmgpi.h"
#include "platform/pmstatus.h"
#include "platform/pmwin.h"
#include "platform/testing.h"
#include "resources/ids.h"

namespace {

// One record per message the client procedure receives, kept in arrival order; menuExisted lets a
// test check that the frame's menu was already attached when WM_CREATE arrived.
struct Message {
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
    bool menuExisted;  // whether the frame's menu existed when it arrived
};
// Global because window procedures are plain functions with no place for test state; the fixture
// clears it in SetUp, and tests clear it again just before the step they examine.
std::vector<Message> received;

// Records every message before handling it. WM_COMMAND is answered TRUE and WM_BUTTON1DOWN draws
// one CLR_RED pel at the click. WM_PAINT only erases, and all else goes to WinDefWindowProc, so
// default behaviour such as WM_CLOSE handling is what the tests observe.
MRESULT recordingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // The client's parent is the frame, and the query runs before the push so the record shows the
    // menu state at the moment the message arrived.
    const bool menu = WinWindowFromID(WinQueryWindow(hwnd, QW_PARENT), FID_MENU) != NULLHANDLE;
    received.push_back({msg, mp1, mp2, menu});
    switch (msg) {
    case WM_COMMAND:
        return MRFROMLONG(TRUE);
    case WM_BUTTON1DOWN: {
        // Marks the clicked pel, as the viewer marks the start of an orbit.
        HPS hps = WinGetPS(hwnd);
        // Page units become PU_HIMETRIC, so the device position from the mouse message has to be
        // converted to page coordinates before GpiSetPel, or the pel would not land on the clicked
        // spot.
        const SIZEL pageSize{0, 0};
        GpiSetPS(hps, &pageSize, PU_HIMETRIC);
        // mp1 packs x in its low short and y in its high short; casting to SHORT keeps negative
        // positions, which arrive while the mouse is captured, negative when widened into the
        // POINTL.
        POINTL p{static_cast<SHORT>(SHORT1FROMMP(mp1)), static_cast<SHORT>(SHORT2FROMMP(mp1))};
        GpiConvert(hps, CVTC_DEVICE, CVTC_PAGE, 1, &p);
        GpiSetColor(hps, CLR_RED);
        GpiSetPel(hps, &p);
        WinReleasePS(hps);
        return MRFROMLONG(TRUE);
    }
    case WM_PAINT: {
        HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
        // The mouse test expects pels next to the clicked one to read 0xffffff after this erase.
        GpiErase(hps);
        WinEndPaint(hps);
        return nullptr;
    }
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// Collects the low short of mp1 for each matching record in arrival order: the command id for
// WM_COMMAND, or the posted value (7 in the loop test) for WM_USER + 1. Tests use it both to count
// messages and to compare ids.
std::vector<ULONG> messagesOf(ULONG msg) {
    std::vector<ULONG> ids;
    for (const Message& m : received)
        if (m.msg == msg) ids.push_back(SHORT1FROMMP(m.mp1));
    return ids;
}

// Same unpacking as the button handler, keeping the sign of positions outside the window.
POINTL positionOf(const Message& m) {
    return {static_cast<SHORT>(SHORT1FROMMP(m.mp1)), static_cast<SHORT>(SHORT2FROMMP(m.mp1))};
}

class WindowTest : public ::testing::Test {
protected:
    // The queue must exist before classes are registered and windows created. The resize reaches
    // the surface through Qt events, so the setup pumps until the client really measures 400 by
    // 300. It then pumps the rest and drains posted messages so that startup traffic does not
    // count in any test.
    void SetUp() override {
        hab = WinInitialize(0);
        hmq = WinCreateMsgQueue(hab, 0);
        WinRegisterClass(hab, "TestClient", recordingProc, 0, 0);
        received.clear();
        ULONG flags = FCF_STANDARD;
        frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "TestClient", "Test", 0, NULLHANDLE,
                                   ID_MAINWINDOW, &client);
        // Fatal assertions here stop the test before its body runs against a missing window.
        ASSERT_NE(frame, NULLHANDLE);
        ASSERT_NE(client, NULLHANDLE);
        TestResizeClient(client, 400, 300);
        ASSERT_TRUE(TestPumpUntil([&] {
            const SIZEL size = TestQueryWindowSurfaceSize(client);
            return size.cx == 400 && size.cy == 300;
        }));
        TestPumpEvents();
        drainPosted();
    }

    void TearDown() override {
        // Guarded because several tests destroy the frame themselves.
        if (WinIsWindow(hab, frame)) WinDestroyWindow(frame);
        drainPosted();
        WinDestroyMsgQueue(hmq);
    }

    // Posted messages of earlier steps must not leak into the next test.
    void drainPosted() {
        QMSG qmsg;
        // Posts a marker to the queue itself and throws away everything until the marker comes
        // back, since messages posted earlier come out first; the loop also ends early if
        // WinGetMsg returns FALSE on a WM_QUIT left by a close test.
        WinPostMsg(NULLHANDLE, WM_USER + 99, MPVOID, MPVOID);
        while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0) && qmsg.msg != WM_USER + 99) {
        }
    }

    HAB hab = NULLHANDLE;
    HMQ hmq = NULLHANDLE;
    HWND frame = NULLHANDLE;
    HWND client = NULLHANDLE;
};

TEST_F(WindowTest, CreateComesAfterTheMenuAndBeforeTheFirstSizeAndPaint) {
    // The fixture's window is already up; look at how it started.
    received.clear();
    ULONG flags = FCF_STANDARD;
    // A second window is created because the fixture's own startup messages were cleared; this
    // one's are recorded from the very first.
    HWND other;
    HWND otherFrame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "TestClient", "Other", 0, NULLHANDLE,
                                         ID_MAINWINDOW, &other);
    ASSERT_TRUE(TestPumpUntil([&] { return !messagesOf(WM_PAINT).empty(); }));
    ASSERT_FALSE(received.empty());
    // WM_CREATE must come first, and with the menu already present.
    EXPECT_EQ(received.front().msg, ULONG{WM_CREATE});
    EXPECT_TRUE(received.front().menuExisted);
    // Index 0 can stand for "not found" because index 0 is the WM_CREATE checked above; the pump
    // condition guarantees a paint was seen.
    size_t size = 0, paint = 0;
    for (size_t i = 0; i < received.size(); ++i) {
        if (received[i].msg == WM_SIZE && !size) size = i;
        if (received[i].msg == WM_PAINT && !paint) paint = i;
    }
    ASSERT_GT(size, 0u);
    EXPECT_LT(size, paint);
    const SIZEL surface = TestQueryWindowSurfaceSize(other);
    // WM_SIZE carries the new width in the low short of mp2 and the height in the high short; both
    // must match the real surface.
    EXPECT_EQ(SHORT1FROMMP(received[size].mp2), surface.cx);
    EXPECT_EQ(SHORT2FROMMP(received[size].mp2), surface.cy);
    WinDestroyWindow(otherFrame);
}

TEST_F(WindowTest, NumbersUseADecimalPointWhateverTheLocale) {
    // Checks the numeric locale as left after WinInitialize and the fixture's window setup, so
    // that formatted numbers use a decimal point.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
}

TEST_F(WindowTest, QueriesFindParentMenuAndClient) {
    EXPECT_EQ(WinQueryWindow(client, QW_PARENT), frame);
    EXPECT_EQ(WinWindowFromID(frame, FID_CLIENT), client);
    EXPECT_NE(WinWindowFromID(frame, FID_MENU), NULLHANDLE);
    // The client's QWS_ID is the standard frame-control id, which is also how WinWindowFromID
    // found it.
    EXPECT_EQ(WinQueryWindowUShort(client, QWS_ID), FID_CLIENT);
    EXPECT_EQ(WinQueryAnchorBlock(client), hab);
}

TEST_F(WindowTest, MessageLoopEndsOnQuitAndPostedMessagesWakeIt) {
    // The 50 ms sleep lets the main thread block in WinGetMsg first, so the test shows that a post
    // from another thread wakes a waiting loop.
    std::thread poster([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        WinPostMsg(client, WM_USER + 1, MPFROMLONG(7), MPVOID);
        WinPostMsg(client, WM_QUIT, MPVOID, MPVOID);
    });
    QMSG qmsg;
    std::vector<ULONG> seen;
    // WinGetMsg returns FALSE for WM_QUIT but still fills qmsg, so the quit is never pushed into
    // seen, and qmsg is checked after the loop.
    while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) {
        seen.push_back(qmsg.msg);
        WinDispatchMsg(hab, &qmsg);
    }
    poster.join();
    EXPECT_EQ(qmsg.msg, ULONG{WM_QUIT});
    EXPECT_EQ(seen, std::vector<ULONG>{WM_USER + 1});
    // Dispatching delivered the posted value 7 to recordingProc.
    EXPECT_EQ(messagesOf(WM_USER + 1), std::vector<ULONG>{7});
}

TEST_F(WindowTest, CloseFromTheFrameQuitsButKeepsTheWindow) {
    // Exactly one WM_CLOSE is expected. Its default handling must queue WM_QUIT and leave both
    // windows alive.
    TestCloseFrame(frame);
    EXPECT_EQ(messagesOf(WM_CLOSE).size(), 1u);
    QMSG qmsg;
    // The quit is the next queued message, so WinGetMsg returns FALSE at once.
    EXPECT_FALSE(WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0));
    EXPECT_EQ(qmsg.msg, ULONG{WM_QUIT});
    EXPECT_TRUE(WinIsWindow(hab, frame));
    EXPECT_TRUE(WinIsWindow(hab, client));
}

// A frame whose window the window system destroys under it is destroyed by
// the program's loop as the program would do it, WM_DESTROY included, and the
// program is asked to quit; no close request comes first, as there is no
// window to ask from.
TEST_F(WindowTest, FrameWhoseWindowIsDestroyedUnderItGoesAndQuits) {
    TestDestroyFrameWindow(frame);
    // Marks the end of what the loss of the window posted.
    WinPostMsg(NULLHANDLE, WM_USER + 98, MPVOID, MPVOID);
    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0) && qmsg.msg != WM_USER + 98) WinDispatchMsg(hab, &qmsg);
    ASSERT_FALSE(WinIsWindow(hab, frame));
    EXPECT_FALSE(WinIsWindow(hab, client));
    EXPECT_EQ(messagesOf(WM_DESTROY).size(), 1u);
    EXPECT_TRUE(messagesOf(WM_CLOSE).empty());
    // The quit was posted while the loop handled the loss, so it sits behind the marker and is
    // read now.
    EXPECT_FALSE(WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0));
    EXPECT_EQ(qmsg.msg, ULONG{WM_QUIT});
}

TEST_F(WindowTest, AcceleratorsGiveTheirCommands) {
    // Each case presses a key with modifiers and typed text. A nonzero command must arrive as
    // exactly one WM_COMMAND. Zero means no command, but a WM_CHAR whose character is the text's
    // first letter. Letters match in either case, while < and > only give zoom commands with
    // Shift.
    struct Case {
        const char* name;
        int key;
        int modifiers;
        const char* text;
        ULONG command;  // 0: no command, a WM_CHAR instead
    } cases[] = {
        {"Esc", TEST_KEY_ESCAPE, 0, nullptr, IDM_STOP},
        {"Alt+C", TEST_KEY_C, TEST_ALT, "c", IDM_CLEAR},
        {"Alt+X", TEST_KEY_X, TEST_ALT, "x", IDM_EXIT},
        {"c", TEST_KEY_C, 0, "c", IDM_COLORS},
        {"C", TEST_KEY_C, TEST_SHIFT, "C", IDM_COLORS},
        {"k", TEST_KEY_K, 0, "k", IDM_SETK},
        {"K", TEST_KEY_K, TEST_SHIFT, "K", IDM_SETK},
        {"r", TEST_KEY_R, 0, "r", IDM_SETRANGES},
        {"R", TEST_KEY_R, TEST_SHIFT, "R", IDM_SETRANGES},
        {"Shift+<", TEST_KEY_LESS, TEST_SHIFT, "<", IDM_ZOOMIN},
        {"Shift+>", TEST_KEY_GREATER, TEST_SHIFT, ">", IDM_ZOOMOUT},
        {"Backspace", TEST_KEY_BACKSPACE, 0, nullptr, IDM_ZOOMBACK},
        {"unshifted <", TEST_KEY_LESS, 0, "<", 0},
        {"unshifted >", TEST_KEY_GREATER, 0, ">", 0},
    };
    for (const Case& c : cases) {
        // Cleared per case so commands from earlier keys are not counted.
        received.clear();
        TestKey(client, c.key, c.modifiers, c.text);
        const std::vector<ULONG> commands = messagesOf(WM_COMMAND);
        if (c.command) {
            EXPECT_EQ(commands, std::vector<ULONG>{c.command}) << c.name;
        } else {
            EXPECT_TRUE(commands.empty()) << c.name;
            bool typed = false;
            for (const Message& m : received)
                if (m.msg == WM_CHAR && (SHORT1FROMMP(m.mp1) & KC_CHAR) && SHORT1FROMMP(m.mp2) == c.text[0]) typed = true;
            EXPECT_TRUE(typed) << c.name;
        }
    }
}

TEST_F(WindowTest, MenuItemAttributesChangeAndDisabledItemsIgnoreTheirAccelerators) {
    HWND menu = WinWindowFromID(frame, FID_MENU);
    auto disabled = [&](USHORT id) {
        // MM_QUERYITEMATTR takes the item id in the low short of mp1 and the attribute mask in
        // mp2; a nonzero result means the attribute is set.
        return SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT(id, TRUE), MPFROMSHORT(MIA_DISABLED))) != 0;
    };
    EXPECT_FALSE(disabled(IDM_ZOOMIN));
    // For MM_SETITEMATTR, mp2 holds the mask and then the new value: MIA_DISABLED twice sets it,
    // and MIA_DISABLED with 0 clears it.
    WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(IDM_ZOOMIN, TRUE), MPFROM2SHORT(MIA_DISABLED, MIA_DISABLED));
    EXPECT_TRUE(disabled(IDM_ZOOMIN));
    // Only the addressed item changes.
    EXPECT_FALSE(disabled(IDM_ZOOMOUT));

    received.clear();
    TestKey(client, TEST_KEY_LESS, TEST_SHIFT, "<");
    // While the item is disabled its accelerator gives no command at all.
    EXPECT_TRUE(messagesOf(WM_COMMAND).empty());

    WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(IDM_ZOOMIN, TRUE), MPFROM2SHORT(MIA_DISABLED, 0));
    EXPECT_FALSE(disabled(IDM_ZOOMIN));
    TestKey(client, TEST_KEY_LESS, TEST_SHIFT, "<");
    // Once enabled again, the same key gives exactly one command.
    EXPECT_EQ(messagesOf(WM_COMMAND), std::vector<ULONG>{IDM_ZOOMIN});
}

TEST_F(WindowTest, MousePositionsAreBottomLeftBasedAndNegativeWhileCaptured) {
    received.clear();
    TestMouse(client, TEST_PRESS, 1, 10, 20);
    TestMouse(client, TEST_RELEASE, 1, 10, 20);
    ASSERT_EQ(messagesOf(WM_BUTTON1DOWN).size(), 1u);
    for (const Message& m : received) {
        if (m.msg != WM_BUTTON1DOWN) continue;
        EXPECT_EQ(positionOf(m).x, 10);
        EXPECT_EQ(positionOf(m).y, 20);
    }
    // The procedure set the clicked pel.
    EXPECT_EQ(TestQueryWindowPel(client, 10, 20), 0xff0000u);
    EXPECT_EQ(TestQueryWindowPel(client, 11, 20), 0xffffffu);

    received.clear();
    TestMouse(client, TEST_PRESS, 2, 30, 40);
    // Capture is taken after the press, so the move to -5, -7, outside the client, is still
    // reported to it with negative coordinates; it is released afterwards so later tests are
    // unaffected.
    WinSetCapture(HWND_DESKTOP, client);
    TestMouse(client, TEST_MOVE, 2, -5, -7);
    TestMouse(client, TEST_RELEASE, 2, -5, -7);
    WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    bool sawNegative = false;
    for (const Message& m : received)
        if ((m.msg == WM_MOUSEMOVE || m.msg == WM_BUTTON2UP) && positionOf(m).x == -5 && positionOf(m).y == -7)
            sawNegative = true;
    EXPECT_TRUE(sawNegative);
    EXPECT_EQ(messagesOf(WM_BUTTON2DOWN).size(), 1u);
    EXPECT_EQ(messagesOf(WM_BUTTON2UP).size(), 1u);
}

TEST_F(WindowTest, FocusChangesArriveBothWays) {
    received.clear();
    TestFocusAway(client);
    TestFocusBack(client);
    std::vector<ULONG> focus;
    for (const Message& m : received)
        if (m.msg == WM_SETFOCUS) focus.push_back(SHORT1FROMMP(m.mp2));
    EXPECT_EQ(focus, (std::vector<ULONG>{FALSE, TRUE}));
}

TEST_F(WindowTest, PointersLoadAndMouseMovesRestoreTheArrow) {
    HPOINTER zoom = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, ID_ZOOMPOINTER);
    ASSERT_NE(zoom, NULLHANDLE);
    // 999 is not a pointer resource, so loading it must fail with NULLHANDLE.
    EXPECT_EQ(WinLoadPointer(HWND_DESKTOP, NULLHANDLE, 999), NULLHANDLE);
    WinSetPointer(HWND_DESKTOP, zoom);
    EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), zoom);
    // The move goes through recordingProc to WinDefWindowProc, and afterwards the pointer is
    // expected to be the system arrow again.
    TestMouse(client, TEST_MOVE, 0, 50, 50);
    EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE));
    EXPECT_TRUE(WinDestroyPointer(zoom));
}

TEST_F(WindowTest, InvalidatingRepaintsAndDestroyingSendsDestroy) {
    received.clear();
    // A null region invalidates the whole client, so a paint must follow once events are pumped.
    WinInvalidateRegion(client, NULLHANDLE, FALSE);
    ASSERT_TRUE(TestPumpUntil([&] { return !messagesOf(WM_PAINT).empty(); }));
    // WM_DESTROY is counted right after the call without pumping, so it must be sent during
    // WinDestroyWindow itself.
    WinDestroyWindow(frame);
    EXPECT_EQ(messagesOf(WM_DESTROY).size(), 1u);
    EXPECT_FALSE(WinIsWindow(hab, client));
    // Sending to a destroyed handle yields nullptr.
    EXPECT_EQ(WinSendMsg(client, WM_USER, MPVOID, MPVOID), nullptr);
}

TEST_F(WindowTest, PresentationSpacesOfAWindowWorkFromAnotherThread) {
    std::thread painter([this] {
        HPS hps = WinGetPS(client);
        const SIZEL pageSize{0, 0};
        GpiSetPS(hps, &pageSize, PU_HIMETRIC);
        GpiSetColor(hps, CLR_BLUE);
        POINTL p{100, 100};
        GpiConvert(hps, CVTC_DEVICE, CVTC_PAGE, 1, &p);
        // The pel is set inside the critical section while the window belongs to the main thread;
        // the main thread reads it back only after join.
        DosEnterCritSec();
        GpiSetPel(hps, &p);
        DosExitCritSec();
        WinReleasePS(hps);
    });
    painter.join();
    EXPECT_EQ(TestQueryWindowPel(client, 100, 100), 0x0000ffu);
}

// A client that gives its frame a status line of two parts while it is
// created, before the frame is shown, and keeps the size WM_SIZE reports.
std::vector<SIZEL> statusClientSizes;
MRESULT statusClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_CREATE:
        // Returns TRUE only when the status line could not be made; the test then requires the
        // frame to exist.
        return MRFROMLONG(!WinCreateStatusLine(WinQueryWindow(hwnd, QW_PARENT), 2));
    case WM_SIZE:
        // Sizes are kept here and WM_SIZE is not forwarded, so received does not see them.
        statusClientSizes.push_back(SIZEL{SHORT1FROMMP(mp2), SHORT2FROMMP(mp2)});
        return nullptr;
    default:
        return recordingProc(hwnd, msg, mp1, mp2);
    }
}

TEST(StatusLine, TakesItsHeightFromTheClientAndShowsItsParts) {
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    // The fixture is not used, so the test makes its own queue and registers both classes.
    WinRegisterClass(hab, "TestClient", recordingProc, 0, 0);
    WinRegisterClass(hab, "StatusClient", statusClientProc, 0, 0);
    ULONG flags = FCF_STANDARD;
    statusClientSizes.clear();
    HWND bareClient = NULLHANDLE, statusClient = NULLHANDLE;
    HWND bare = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "TestClient", "Bare", 0, NULLHANDLE,
                                   ID_MAINWINDOW, &bareClient);
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "StatusClient", "Status", 0, NULLHANDLE,
                                    ID_MAINWINDOW, &statusClient);
    ASSERT_NE(bare, NULLHANDLE);
    ASSERT_NE(frame, NULLHANDLE);
    TestPumpEvents();

    // The same frame, the client a line of text shorter; its first WM_SIZE
    // already tells so.
    RECTL bareFrame, statusFrame, bareRect, statusRect;
    WinQueryWindowRect(bare, &bareFrame);
    WinQueryWindowRect(frame, &statusFrame);
    WinQueryWindowRect(bareClient, &bareRect);
    WinQueryWindowRect(statusClient, &statusRect);
    EXPECT_EQ(statusFrame.xRight, bareFrame.xRight);
    EXPECT_EQ(statusFrame.yTop, bareFrame.yTop);
    EXPECT_EQ(statusRect.xRight, bareRect.xRight);
    // Both frames are the same size, while the status frame's client is at least 10 pels shorter,
    // which is the room its status line takes.
    EXPECT_GE(bareRect.yTop - statusRect.yTop, 10);
    ASSERT_FALSE(statusClientSizes.empty());
    // Every WM_SIZE, the first included, must already report the shortened client, so the client
    // never saw the full height.
    for (const SIZEL& size : statusClientSizes) {
        EXPECT_EQ(size.cx, statusRect.xRight);
        EXPECT_EQ(size.cy, statusRect.yTop);
    }

    // Parts can be set in any order, and a null text empties a part.
    EXPECT_TRUE(WinSetStatusText(frame, 1, "K 0.85  blue"));
    EXPECT_TRUE(WinSetStatusText(frame, 0, "J 1.000"));
    EXPECT_EQ(TestQueryStatusText(frame, 0), "J 1.000");
    EXPECT_EQ(TestQueryStatusText(frame, 1), "K 0.85  blue");
    EXPECT_TRUE(WinSetStatusText(frame, 0, nullptr));
    EXPECT_EQ(TestQueryStatusText(frame, 0), "");
    // Only frames get one, once, of 1 to STATUS_MAX_PARTS parts.
    EXPECT_FALSE(WinSetStatusText(frame, 2, "no such part"));
    EXPECT_FALSE(WinSetStatusText(bare, 0, "no status line"));
    EXPECT_FALSE(WinCreateStatusLine(frame, 2));
    EXPECT_FALSE(WinCreateStatusLine(bareClient, 2));
    EXPECT_FALSE(WinCreateStatusLine(bare, 0));
    EXPECT_FALSE(WinCreateStatusLine(bare, STATUS_MAX_PARTS + 1));

    WinDestroyWindow(frame);
    WinDestroyWindow(bare);
    QMSG qmsg;
    // The same marker drain as the fixture's, so posted messages do not outlive the test.
    WinPostMsg(NULLHANDLE, WM_USER + 99, MPVOID, MPVOID);
    while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0) && qmsg.msg != WM_USER + 99) {
    }
    WinDestroyMsgQueue(hmq);
}

// Three parts as the viewer has them: a readout with a shorter form, a
// setting with one form, and a progress text with three shorter ones, ten
// pels apart.
TEST(StatusLine, PartsGiveWayFromTheLastAndNeverCoverEachOther) {
    // Each inner list holds one part's forms, longest first, and the gap between parts is 10 pels.
    const std::vector<std::vector<LONG>> widths = {{200, 150}, {80}, {300, 180, 120, 60}};
    const struct {
        LONG width;
        ULONG forms[3];
        LONG x[3], cx[3];
    } cases[] = {
        {1000, {0, 0, 0}, {0, 210, 300}, {200, 80, 700}},  // room to spare: the last part takes it
        {600, {0, 0, 0}, {0, 210, 300}, {200, 80, 300}},   // exactly full
        {500, {0, 0, 1}, {0, 210, 300}, {200, 80, 200}},   // the last part's first shorter form that fits
        {400, {0, 0, 3}, {0, 210, 300}, {200, 80, 100}},
        {340, {1, 0, 3}, {0, 160, 250}, {150, 80, 90}},    // then the first part's, the middle having none
        {350, {1, 0, 3}, {0, 160, 250}, {150, 80, 100}},
        {300, {1, 0, 3}, {0, 160, 250}, {150, 80, 50}},    // every part at its shortest: the last is cut
        {250, {1, 0, 3}, {0, 160, 250}, {150, 80, 0}},
        {180, {1, 0, 3}, {0, 160, 180}, {150, 10, 0}},     // then the middle one
        {100, {1, 0, 3}, {0, 90, 100}, {80, 0, 0}},        // and the first only last
        {10, {1, 0, 3}, {0, 10, 10}, {0, 0, 0}},
    };
    // Traces, as examples: at 600 the parts take 200+10+80+10+300, exactly full. At 500 the last
    // part has 500-300 = 200 of room, and 180 is its first form that fits, so it takes form 1 and
    // all 200. At 340 the full first form leaves the last only 340-300 = 40, less than its
    // shortest 60, so the first shrinks to 150. The last then gets 340-250 = 90 and form 3, as 120
    // is too wide.
    for (const auto& c : cases) {
        const std::vector<STATUSPLACE> places = StatusLayoutParts(c.width, 10, widths);
        ASSERT_EQ(places.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(places[i].form, c.forms[i]) << c.width << " part " << i;
            EXPECT_EQ(places[i].x, c.x[i]) << c.width << " part " << i;
            EXPECT_EQ(places[i].cx, c.cx[i]) << c.width << " part " << i;
        }
    }
    // The room a shorter form leaves goes back to the parts after it: here
    // the first part's short form leaves room for the last one's second.
    const std::vector<STATUSPLACE> back = StatusLayoutParts(450, 10, {{300, 100}, {80}, {300, 180, 60}});
    EXPECT_EQ(back[0].form, 1u);
    EXPECT_EQ(back[2].form, 1u);
    // At every width the parts lie in order inside the line and apart, and no
    // text is cut while every part's shortest form fits.
    for (LONG width = 0; width <= 700; ++width) {
        const std::vector<STATUSPLACE> places = StatusLayoutParts(width, 10, widths);
        LONG end = 0;
        for (size_t i = 0; i < places.size(); ++i) {
            const STATUSPLACE& p = places[i];
            EXPECT_GE(p.x, end) << width;
            EXPECT_GE(p.cx, 0) << width;
            EXPECT_LE(p.x + p.cx, width) << width;
            if (width >= 310) {
                EXPECT_GE(p.cx, widths[i][p.form]) << width << " part " << i;
            }
            end = p.x + p.cx;
        }
    }
    // No parts give no places.
    EXPECT_TRUE(StatusLayoutParts(500, 10, {}).empty());
    // A part without forms is blank and takes no room but its gap.
    const std::vector<STATUSPLACE> blank = StatusLayoutParts(100, 10, {{}, {50}});
    EXPECT_EQ(blank[0].cx, 0);
    EXPECT_EQ(blank[1].x, 10);
}

}  // namespace
