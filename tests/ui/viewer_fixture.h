// The viewer's test fixture: the real main window of the program, driven by
// real mouse and key input, with the real tracer thread.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "dialogs/portrait.h"
#include "engine/orbit.h"
#include "engine/replay.h"
#include "engine/vector_state.h"
#include "platform/doscalls.h"
#include "platform/pmgpi.h"
#include "platform/testing.h"
#include "plot/repaint.h"
#include "resources/ids.h"
#include "ui/viewer.h"

namespace viewer_test {

constexpr ULONG BLUE = 0x0000ff;
constexpr ULONG WHITE = 0xffffff;
constexpr int TEST_KEY_P = 0x50;

// The number of steps from one point of an orbit to another, compared bit for
// bit; -1 if the second is not reached within the limit.
inline long stepsBetween(OrbitPoint from, OrbitPoint to, double k, long limit = 400'000'000) {
    cleanVectorState();
    for (long n = 0; n <= limit; ++n) {
        if (from.j == to.j && from.theta == to.theta) return n;
        from = stepStandardMap(from, k);
    }
    return -1;
}

inline bool sameRanges(const ViewRanges& a, const ViewRanges& b) {
    return a.jMin == b.jMin && a.jMax == b.jMax && a.thetaMin == b.thetaMin && a.thetaMax == b.thetaMax;
}

inline bool sawRefusalBeep() {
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

    // A point converted between the client's page units and device pels.
    POINTL convert(POINTL p, LONG from, LONG to) {
        HPS ps = WinGetPS(client);
        const SIZEL pageSize{0, 0};
        GpiSetPS(ps, &pageSize, PU_HIMETRIC);
        GpiConvert(ps, from, to, 1, &p);
        WinReleasePS(ps);
        return p;
    }

    // The device pel on which a point of the plane is drawn.
    POINTL pelOf(double j, double theta) {
        const PagePoint page = worldToPage(viewer.plotFrame, j, theta);
        return convert(POINTL{page.x, page.y}, CVTC_PAGE, CVTC_DEVICE);
    }

    // The page position of a device pel.
    POINTL pageOf(POINTL device) { return convert(device, CVTC_DEVICE, CVTC_PAGE); }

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

    // The Portrait command by its key, the dialog answered as a person would.
    void portraitByKey(const PortraitSettings& s) {
        TestOnDialog(DLG_PORTRAIT, [s](HWND dialog) {
            const std::pair<USHORT, std::string> fields[] = {{IDD_PORTRAIT_COLUMNS, std::to_string(s.columns)},
                                                             {IDD_PORTRAIT_ROWS, std::to_string(s.rows)},
                                                             {IDD_PORTRAIT_ITERATES, std::to_string(s.iterates)}};
            for (const auto& [id, text] : fields) {
                WinSetDlgItemText(dialog, id, "");
                TestTypeText(WinWindowFromID(dialog, id), text.c_str());
            }
            WinSendDlgItemMsg(dialog, s.palette ? IDD_PORTRAIT_PALETTE : IDD_PORTRAIT_CURRENT, BM_SETCHECK,
                              MPFROMSHORT(1), MPVOID);
            // Enter in a field is OK; it works while a drag holds the mouse.
            TestPressKey(WinWindowFromID(dialog, IDD_PORTRAIT_ITERATES), TEST_KEY_RETURN);
        });
        TestKey(client, TEST_KEY_P, 0, "p");
    }

    std::vector<ULONG> bitmapPels(const BackingBitmap& b) {
        std::vector<ULONG> pels;
        for (LONG y = 0; y < viewer.clientSize.cy; ++y)
            for (LONG x = 0; x < viewer.clientSize.cx; ++x) pels.push_back(TestQueryBitmapPel(b.hbm, x, y));
        return pels;
    }

    // The record drawn by one thread, run after run, onto a blank bitmap laid
    // out as the window is.
    std::vector<ULONG> replayed(const PictureRecord& record) {
        BackingBitmap b;
        recreateBackingBitmap(b, client, viewer.clientSize);
        PlotFrame frame;
        layoutSurface(b.hps, viewer.clientSize, record.ranges, frame);
        replayPictureInTurn(record, frame, b.hps, NULLHANDLE, [](uint64_t, uint64_t) { return true; });
        std::vector<ULONG> pels = bitmapPels(b);
        destroyBackingBitmap(b);
        return pels;
    }

    // The plot's pels agree with the record, pel for pel.
    void expectPelsOfTheRecord() {
        const std::vector<ULONG> shown = bitmapPels(viewer.backing);
        const std::vector<ULONG> expected = replayed(viewer.picture);
        int differ = 0;
        for (size_t i = 0; i < shown.size(); ++i)
            if (shown[i] != expected[i] && differ++ < 5)
                ADD_FAILURE() << "pel " << i % viewer.clientSize.cx << ", " << i / viewer.clientSize.cx << ": "
                              << std::hex << shown[i] << " where the replay has " << expected[i];
        EXPECT_EQ(differ, 0);
    }

    // Every pel of the window's surface, rows from the bottom.
    std::vector<ULONG> windowPels() {
        const SIZEL size = TestQueryWindowSurfaceSize(client);
        std::vector<ULONG> pels;
        for (LONG y = 0; y < size.cy; ++y)
            for (LONG x = 0; x < size.cx; ++x) pels.push_back(TestQueryWindowPel(client, x, y));
        return pels;
    }

    // Two copies of the window's pels alike; else the first few that differ.
    void expectSameWindowPels(const std::vector<ULONG>& now, const std::vector<ULONG>& was, const char* what) {
        const LONG width = TestQueryWindowSurfaceSize(client).cx;
        int differ = 0;
        for (size_t i = 0; i < now.size() && i < was.size(); ++i)
            if (now[i] != was[i] && differ++ < 5)
                ADD_FAILURE() << "pel " << i % width << ", " << i / width << ": " << std::hex << now[i] << " was "
                              << was[i];
        EXPECT_EQ(differ, 0) << what;
        EXPECT_EQ(now.size(), was.size());
    }

    // Dispatches the messages posted up to now, as the message loop would.
    void dispatchPosted() {
        const ULONG marker = WM_USER + 97;
        WinPostMsg(NULLHANDLE, marker, MPVOID, MPVOID);
        QMSG qmsg;
        while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0) && qmsg.msg != marker) WinDispatchMsg(hab, &qmsg);
    }

    HAB hab = NULLHANDLE;
    HMQ hmq = NULLHANDLE;
    HWND frame = NULLHANDLE;
    HWND client = NULLHANDLE;
};

// The viewer with a fresh folder of its own for the files a test writes and
// no file dialog answers left from another test.
class ViewerWithFolderTest : public ViewerTest {
protected:
    explicit ViewerWithFolderTest(const std::string& name) : name_(name) {}
    void SetUp() override {
        ViewerTest::SetUp();
        folder = std::filesystem::temp_directory_path() / ("dezorir-" + name_ + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        TestClearFileDialogs();
    }
    void TearDown() override {
        std::filesystem::remove_all(folder);
        ViewerTest::TearDown();
    }

    std::filesystem::path folder;

private:
    std::string name_;
};

}  // namespace viewer_test
