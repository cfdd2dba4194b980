/*
 * Drives the plot's relayout and paint code through a real client window. A global View holds what
 * the main window keeps, and clientProc passes WM_SIZE to relayout and WM_PAINT to paintPlot,
 * counting each finished paint. RepaintTest creates the message queue and a standard window, then
 * resizes it to 400 by 300, so every test starts with a laid-out frame, a valid backing bitmap and
 * one paint done. The tests draw on the bitmap or on the window's presentation space, force a
 * repaint, and compare pels read back from the window and from the bitmap.
 */
#include "plot/repaint.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/pmgpi.h"
#include "platform/pmwin.h"
#include "platform/testing.h"
#include "plot/axes.h"
#include "plot/bitmap.h"
#include "surfaces.h"

namespace {

// What the main window keeps for the plot, and a client procedure that
// handles WM_SIZE and WM_PAINT as the main window does.
struct View {
    // Created again by relayout on each WM_SIZE and destroyed in TearDown; paintPlot copies from
    // it, and its presentation space also converts page points to device pels for device().
    BackingBitmap backing;
    // Set from WM_SIZE before relayout runs; resize() polls it to learn that the message arrived,
    // and the pel scans use it as the raster size.
    SIZEL clientSize{0, 0};
    ViewRanges ranges;
    PlotFrame frame;
    // The zoom box is passed to paintPlot only while this is set; the corners are page points, as
    // worldToPage returns them.
    bool zoomBoxShown = false;
    POINTL zoomCorner1{0, 0};
    POINTL zoomCorner2{0, 0};
    // Raised after WinEndPaint, so when repaint() sees it rise the window already shows the new
    // paint.
    int paints = 0;
};
// Global because clientProc is a plain function that cannot reach the fixture; SetUp resets it to
// View{} so no bitmap, frame or paint count carries over between tests.
View view;

MRESULT clientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_SIZE:
        view.clientSize = SIZEL{SHORT1FROMMP(mp2), SHORT2FROMMP(mp2)};
        // Runs before the paint that resize() then forces, so the frame and bitmap already match
        // the new size when paintPlot copies.
        relayout(view.backing, hwnd, view.clientSize, view.ranges, view.frame);
        return MRFROMLONG(1);
    case WM_PAINT: {
        HPS ps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
        paintPlot(ps, view.backing, view.clientSize, view.frame, view.zoomBoxShown, view.zoomCorner1,
                  view.zoomCorner2);
        WinEndPaint(ps);
        ++view.paints;
        return MRFROMLONG(1);
    }
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

class RepaintTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Reset before the window exists, because creating and sizing it sends messages that
        // clientProc writes into view.
        view = View{};
        hab = WinInitialize(0);
        hmq = WinCreateMsgQueue(hab, 0);
        WinRegisterClass(hab, "PlotClient", clientProc, 0, 0);
        ULONG flags = FCF_TITLEBAR | FCF_SIZEBORDER;
        frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "PlotClient", "Plot", 0, NULLHANDLE, 0,
                                   &client);
        // A fatal failure here ends SetUp, and gtest then skips the test body.
        ASSERT_NE(client, NULLHANDLE);
        resize(400, 300);
    }

    void TearDown() override {
        // The window goes first so no late message reaches clientProc after the bitmap is freed;
        // the queue goes last.
        WinDestroyWindow(frame);
        destroyBackingBitmap(view.backing);
        WinDestroyMsgQueue(hmq);
    }

    void resize(LONG cx, LONG cy) {
        TestResizeClient(client, cx, cy);
        // ASSERT in a void helper returns only from the helper, so the failure is recorded but the
        // caller runs on.
        ASSERT_TRUE(TestPumpUntil([&] { return view.clientSize.cx == cx && view.clientSize.cy == cy; }));
        repaint();
    }

    void repaint() {
        const int before = view.paints;
        // A null region invalidates the whole client; waiting for the count to rise ensures the
        // later pel reads see this paint and not an older one.
        WinInvalidateRegion(client, NULLHANDLE, FALSE);
        ASSERT_TRUE(TestPumpUntil([&] { return view.paints > before; }));
    }

    // Device pel of a page point on the client, which converts like the bitmap.
    POINTL device(LONG x, LONG y) const {
        POINTL p{x, y};
        GpiConvert(view.backing.hps, CVTC_PAGE, CVTC_DEVICE, 1, &p);
        return p;
    }
    ULONG windowPel(POINTL d) const { return TestQueryWindowPel(client, d.x, d.y); }
    ULONG bitmapPel(POINTL d) const { return TestQueryBitmapPel(view.backing.hbm, d.x, d.y); }
    // Rows run in the outer loop, so index i holds pel (i % cx, i / cx); the zoom-box test decodes
    // indexes this way.
    std::vector<ULONG> windowPels() const {
        std::vector<ULONG> all;
        for (LONG y = 0; y < view.clientSize.cy; ++y)
            for (LONG x = 0; x < view.clientSize.cx; ++x) all.push_back(TestQueryWindowPel(client, x, y));
        return all;
    }
    std::vector<ULONG> bitmapPels() const {
        std::vector<ULONG> all;
        for (LONG y = 0; y < view.clientSize.cy; ++y)
            for (LONG x = 0; x < view.clientSize.cx; ++x) all.push_back(TestQueryBitmapPel(view.backing.hbm, x, y));
        return all;
    }

    HAB hab = NULLHANDLE;
    HMQ hmq = NULLHANDLE;
    HWND frame = NULLHANDLE;
    HWND client = NULLHANDLE;
};

TEST_F(RepaintTest, CopiesOrbitPelsFromTheBitmapAndDrawsTheAxesOnTheWindowOnly) {
    ASSERT_TRUE(view.backing.valid);
    const PlotFrame& f = view.frame;
    const PagePoint orbit = worldToPage(f, 3.3, 2.2);
    const POINTL orbitPel{orbit.x, orbit.y};
    GpiSetColor(view.backing.hps, CLR_RED);
    // Only the bitmap gets the pel; the repaint that follows must bring it to the window.
    GpiSetPel(view.backing.hps, &orbitPel);
    repaint();

    EXPECT_EQ(windowPel(device(orbit.x, orbit.y)), RED);
    const POINTL corner = device(f.leftMargin, f.bottomMargin);
    // The point (leftMargin, bottomMargin) is the frame's lower-left corner, which paintPlot draws
    // on the window.
    EXPECT_EQ(windowPel(corner), BLACK);
    // The bitmap holds the orbit pel and nothing else.
    int inked = 0;
    // At 400 by 300 this scans 120000 pels, and exactly one may be non-white, so paintPlot must
    // not have drawn the axes into the bitmap.
    for (ULONG pel : bitmapPels()) inked += pel != WHITE;
    EXPECT_EQ(inked, 1);
    EXPECT_EQ(bitmapPel(device(orbit.x, orbit.y)), RED);
}

TEST_F(RepaintTest, ClipKeepsPelsInsideThePlotAreaOnBothSurfaces) {
    const PlotFrame& f = view.frame;
    HPS windowPs = WinGetPS(client);
    const SIZEL pageSize{0, 0};
    // A zero page size in PU_HIMETRIC gives the window the same page units as the bitmap, so the
    // same page points and device() serve both surfaces.
    GpiSetPS(windowPs, &pageSize, PU_HIMETRIC);
    const POINTL inside = {f.leftMargin + 100, f.bottomMargin + 100};
    // One point halfway across each margin: left, bottom, right and top, all outside the plot
    // area.
    const POINTL outside[] = {{f.leftMargin / 2, f.clientHeight / 2},
                              {f.clientWidth / 2, f.bottomMargin / 2},
                              {f.clientWidth - f.leftMargin / 2, f.clientHeight / 2},
                              {f.clientWidth / 2, f.clientHeight - f.bottomMargin / 2}};
    struct Surface {
        HPS hps;
        bool window;
    } surfaces[] = {{windowPs, true}, {view.backing.hps, false}};
    for (const Surface& s : surfaces) {
        const auto pel = [&](POINTL page) { return s.window ? windowPel(device(page.x, page.y)) : bitmapPel(device(page.x, page.y)); };
        GpiSetColor(s.hps, CLR_RED);
        setPlotClip(s.hps, f);
        GpiSetPel(s.hps, &inside);
        for (const POINTL& p : outside) GpiSetPel(s.hps, &p);
        EXPECT_EQ(pel(inside), RED);
        for (const POINTL& p : outside) EXPECT_NE(pel(p), RED) << p.x << ", " << p.y;

        // Setting the clip again replaces it; removing it frees the surface.
        setPlotClip(s.hps, f);
        resetPlotClip(s.hps);
        resetPlotClip(s.hps);  // nothing to remove
        GpiSetPel(s.hps, &outside[0]);
        EXPECT_EQ(pel(outside[0]), RED);
    }
    WinReleasePS(windowPs);
}

TEST_F(RepaintTest, RecreatedBitmapIsBlankAndDestroyingTwiceIsHarmless) {
    GpiSetColor(view.backing.hps, CLR_RED);
    const POINTL corner{view.frame.clientWidth, view.frame.clientHeight};
    GpiBox(view.backing.hps, DRO_FILL, &corner, 0, 0);
    ASSERT_EQ(bitmapPel({10, 10}), RED);

    // clientSize must follow by hand, since no WM_SIZE arrives, or bitmapPels would scan the old
    // 400 by 300.
    recreateBackingBitmap(view.backing, client, SIZEL{300, 200});
    view.clientSize = SIZEL{300, 200};
    ASSERT_TRUE(view.backing.valid);
    for (ULONG pel : bitmapPels()) ASSERT_EQ(pel, WHITE);
    // Column 300 is one past the last of the new width, and reading there gives 0xFFFFFFFF, which
    // differs from WHITE.
    EXPECT_EQ(bitmapPel({300, 100}), 0xFFFFFFFFu);  // beyond the new width

    const BackingBitmap before = view.backing;
    destroyBackingBitmap(view.backing);
    destroyBackingBitmap(view.backing);
    EXPECT_FALSE(view.backing.valid);
    // Destroying clears only the valid flag; the handle values stay as they were, so callers must
    // check valid and not the handles.
    EXPECT_EQ(view.backing.hbm, before.hbm);
    EXPECT_EQ(view.backing.hps, before.hps);
    EXPECT_EQ(view.backing.hdc, before.hdc);
}

TEST_F(RepaintTest, ZoomBoxIsRedrawnOnceAndClippedToThePlotArea) {
    const PlotFrame& f = view.frame;
    // Snapshot without the box, compared pel by pel after the box is drawn and after it is erased.
    const std::vector<ULONG> plain = windowPels();
    const PagePoint c1 = worldToPage(f, 1.0, 1.0);
    view.zoomBoxShown = true;
    view.zoomCorner1 = POINTL{c1.x, c1.y};
    // The client's top-right corner lies beyond the plot area, so the clip must cut the box's
    // upper and right edges.
    view.zoomCorner2 = POINTL{f.clientWidth, f.clientHeight};
    repaint();
    const std::vector<ULONG> boxed = windowPels();

    // The box's lower-left corner is inverted; its upper part beyond the frame
    // box is not drawn; pels off the box are untouched.
    EXPECT_EQ(windowPel(device(c1.x, c1.y)), BLACK);
    // Directly above the box's left edge, in the top margin, which the clip keeps clear.
    EXPECT_EQ(windowPel(device(c1.x, f.clientHeight - f.bottomMargin / 2)), WHITE);
    const POINTL d1 = device(c1.x, c1.y);
    const POINTL plotTopRight = device(f.clientWidth - f.leftMargin, f.clientHeight - f.bottomMargin);
    size_t changed = 0;
    for (size_t i = 0; i < plain.size(); ++i) {
        if (plain[i] == boxed[i]) continue;
        ++changed;
        // With cx = 400, i = 1205 gives x = 5 and y = 3.
        const LONG x = LONG(i % size_t(view.clientSize.cx)), y = LONG(i / size_t(view.clientSize.cx));
        // Each changed pel must lie on the box's left or bottom edge and inside the plot area; the
        // top and right edges fall outside the clip, so none of their pels may change.
        EXPECT_TRUE((x == d1.x || y == d1.y) && x >= d1.x && y >= d1.y && x < plotTopRight.x && y < plotTopRight.y)
            << x << ", " << y;
    }
    EXPECT_GT(changed, 0u);

    // The mouse handlers erase it by drawing it again.
    HPS ps = WinGetPS(client);
    const SIZEL pageSize{0, 0};
    GpiSetPS(ps, &pageSize, PU_HIMETRIC);
    setPlotClip(ps, f);
    // Drawn with the same clip that paintPlot used, so the second drawing touches exactly the pels
    // of the first and the window must equal plain again.
    drawZoomBox(ps, view.zoomCorner1, view.zoomCorner2);
    resetPlotClip(ps);
    WinReleasePS(ps);
    EXPECT_EQ(windowPels(), plain);
}

TEST_F(RepaintTest, PaintBeforeTheFirstLayoutOnlyErases) {
    HPS ps = WinGetPS(client);
    const SIZEL pageSize{0, 0};
    GpiSetPS(ps, &pageSize, PU_HIMETRIC);
    GpiSetColor(ps, CLR_RED);
    const POINTL corner{1000, 1000};
    GpiBox(ps, DRO_FILL, &corner, 0, 0);
    // A default BackingBitmap and PlotFrame with a zoom box requested: paintPlot must only erase,
    // wiping the red square drawn just before.
    paintPlot(ps, BackingBitmap{}, view.clientSize, PlotFrame{}, true, POINTL{0, 0}, POINTL{500, 500});
    WinReleasePS(ps);
    for (ULONG pel : windowPels()) ASSERT_EQ(pel, WHITE);
}

TEST_F(RepaintTest, TinyAndEmptyClientsLayOutAndPaint) {
    resize(40, 30);
    EXPECT_TRUE(view.backing.valid);
    // On a 40 by 30 client the label font must come out below 400.
    EXPECT_LT(view.frame.labelFontSize, 400);
    EXPECT_EQ(windowPel(device(view.frame.leftMargin, view.frame.bottomMargin)), BLACK);

    // A zero-sized client cannot be made through the window manager; the
    // handlers get it from WM_SIZE all the same.
    view.clientSize = SIZEL{0, 0};
    // Every call from here on must simply not fail on a zero-sized client; the test passes if none
    // of them crashes.
    relayout(view.backing, client, view.clientSize, view.ranges, view.frame);
    EXPECT_TRUE(view.backing.valid);
    GpiSetColor(view.backing.hps, CLR_RED);
    const POINTL p{0, 0};
    GpiSetPel(view.backing.hps, &p);
    setPlotClip(view.backing.hps, view.frame);
    resetPlotClip(view.backing.hps);
    repaint();
    HPS ps = WinGetPS(client);
    paintPlot(ps, view.backing, view.clientSize, view.frame, true, POINTL{0, 0}, POINTL{100, 100});
    WinReleasePS(ps);
}

}  // namespace
