// The zoom rectangle on the window: a drag leaves only its last rectangle,
// and a repaint draws the rectangle over the axes.
#include <algorithm>
#include <iterator>
#include <vector>

#include "plot/axes.h"
#include "tests/ui/viewer_fixture.h"

namespace viewer_test {
namespace {

constexpr ULONG BLACK = 0x000000;
constexpr ULONG RED = 0xff0000;

class ZoomBoxTest : public ViewerTest {
protected:
    static size_t differingPels(const std::vector<ULONG>& a, const std::vector<ULONG>& b) {
        size_t n = a.size() == b.size() ? 0 : std::max(a.size(), b.size());
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
        return n;
    }

    // The device pel of a page point of the client.
    POINTL deviceOf(POINTL page) {
        HPS ps = clientPageSpace();
        GpiConvert(ps, CVTC_PAGE, CVTC_DEVICE, 1, &page);
        WinReleasePS(ps);
        return page;
    }

    HPS clientPageSpace() {
        HPS ps = WinGetPS(client);
        const SIZEL pageSize{0, 0};
        GpiSetPS(ps, &pageSize, PU_HIMETRIC);
        return ps;
    }

    // Draws the shown rectangle once more, as the mouse handlers erase it.
    void invertShownRectangle() {
        HPS ps = clientPageSpace();
        setPlotClip(ps, viewer.plotFrame);
        drawZoomBox(ps, viewer.zoomCorner1, viewer.zoomCorner2);
        resetPlotClip(ps);
        WinReleasePS(ps);
    }

    // Invalidates the whole client and waits until it has been repainted: a
    // red pel set in the right margin, where nothing is drawn, is gone.
    void repaintWholeClient() {
        const PlotFrame& f = viewer.plotFrame;
        const POINTL mark{f.clientWidth - f.leftMargin / 2, f.clientHeight / 2};
        HPS ps = clientPageSpace();
        GpiSetColor(ps, CLR_RED);
        GpiSetPel(ps, &mark);
        WinReleasePS(ps);
        const POINTL pel = deviceOf(mark);
        ASSERT_EQ(TestQueryWindowPel(client, pel.x, pel.y), RED);
        WinInvalidateRegion(client, NULLHANDLE, FALSE);
        ASSERT_TRUE(TestPumpUntil([&] { return TestQueryWindowPel(client, pel.x, pel.y) == WHITE; }));
    }
};

TEST_F(ZoomBoxTest, ADragThatLeavesThePlotLeavesOnlyItsLastRectangle) {
    startOrbitAt(1.0, 2.0);
    TestKey(client, TEST_KEY_ESCAPE, 0);
    const std::vector<ULONG> before = windowPels();

    // Out into the left margin, out of the client altogether (the capture
    // still reports it), across the plot to the right margin, and back.
    const SIZEL size = TestQueryWindowSurfaceSize(client);
    const POINTL path[] = {pelOf(3.0, 3.0), POINTL{3, pelOf(0.0, 4.0).y}, POINTL{-30, -20},
                           POINTL{size.cx - 3, pelOf(0.0, 5.0).y}, pelOf(5.0, 1.0), pelOf(4.0, 4.5)};
    const POINTL anchor = pelOf(2.0, 2.0);
    TestMouse(client, TEST_PRESS, 2, anchor.x, anchor.y);
    for (const POINTL& p : path) {
        TestMouse(client, TEST_MOVE, 2, p.x, p.y);
        if (p.x < 0) {
            ASSERT_LT(viewer.zoomCorner2.x, 0) << "the move outside the client arrived";
        }
    }
    const POINTL end = path[std::size(path) - 1];
    TestMouse(client, TEST_RELEASE, 2, end.x, end.y);
    ASSERT_TRUE(viewer.zoomBoxShown);

    EXPECT_GT(differingPels(windowPels(), before), 0u) << "the last rectangle is shown";
    // Erasing the last rectangle must give back the picture from before the
    // drag: any rectangle left over from a move would remain.
    invertShownRectangle();
    EXPECT_EQ(differingPels(windowPels(), before), 0u);
}

TEST_F(ZoomBoxTest, ARepaintDrawsTheRectangleOverTheAxes) {
    const PlotFrame& f = viewer.plotFrame;
    // The left frame line, and the major tick of theta = 3 that points from it
    // into the plot area.
    const LONG frameX = deviceOf(POINTL{f.leftMargin, f.bottomMargin}).x;
    const PagePoint tickPage = worldToPage(f, f.jMin, 3.0);
    const LONG tickY = deviceOf(POINTL{tickPage.x, tickPage.y}).y;
    ASSERT_EQ(TestQueryWindowPel(client, frameX, tickY + 5), BLACK);
    ASSERT_EQ(TestQueryWindowPel(client, frameX + 2, tickY), BLACK);
    ASSERT_EQ(TestQueryWindowPel(client, frameX + 2, tickY + 5), WHITE);

    // From the left margin into the plot area: both horizontal edges cross
    // the frame line, and the right edge crosses the tick.
    drag(POINTL{frameX - 8, pelOf(0.0, 2.45).y}, POINTL{frameX + 2, pelOf(0.0, 3.55).y});
    ASSERT_TRUE(viewer.zoomBoxShown);
    // The drag inverted the rectangle over the painted axes; a repaint must
    // give the same picture.
    const std::vector<ULONG> dragged = windowPels();
    repaintWholeClient();
    EXPECT_EQ(differingPels(windowPels(), dragged), 0u);

    const POINTL c1 = deviceOf(viewer.zoomCorner1), c2 = deviceOf(viewer.zoomCorner2);
    ASSERT_EQ(c2.x, frameX + 2);
    struct Pel {
        const char* where;
        LONG x, y;
        ULONG colour;
    } pels[] = {
        {"lower edge on the frame line", frameX, c1.y, WHITE},
        {"upper edge on the frame line", frameX, c2.y, WHITE},
        {"right edge on the tick", c2.x, tickY, WHITE},
        {"right edge on the background", c2.x, tickY + 5, BLACK},
        {"lower edge on the background", frameX + 1, c1.y, BLACK},
    };
    for (const Pel& p : pels) EXPECT_EQ(TestQueryWindowPel(client, p.x, p.y), p.colour) << p.where;
}

}  // namespace
}  // namespace viewer_test
