// Orbit pels may cover the left and bottom frame lines and the ticks, which
// lie inside the plot area's clip. The axes are drawn again when a run ends
// and, while one runs, often enough that no damage stays on screen for long.
#include <numbers>
#include <vector>

#include "dialogs/color.h"
#include "tests/ui/viewer_fixture.h"

namespace viewer_test {
namespace {

class AxesWholeTest : public ViewerTest {
protected:
    struct Pel {
        LONG x, y;
        ULONG rgb;
    };

    // Every pel of the axes as the blank window shows them.
    std::vector<Pel> axesPels() {
        std::vector<Pel> pels;
        const SIZEL size = TestQueryWindowSurfaceSize(client);
        for (LONG y = 0; y < size.cy; ++y)
            for (LONG x = 0; x < size.cx; ++x)
                if (const ULONG rgb = TestQueryWindowPel(client, x, y); rgb != WHITE) pels.push_back({x, y, rgb});
        return pels;
    }

    // How many axes pels the orbits covered in the bitmap, and how many of
    // them still differ on the window.
    int coveredInBitmap(const std::vector<Pel>& axes) {
        int n = 0;
        for (const Pel& p : axes) n += TestQueryBitmapPel(viewer.backing.hbm, p.x, p.y) == BLUE;
        return n;
    }
    int damagedOnWindow(const std::vector<Pel>& axes) {
        int n = 0;
        for (const Pel& p : axes) n += TestQueryWindowPel(client, p.x, p.y) != p.rgb;
        return n;
    }
};

// Around the island of (0, pi) the orbit crosses J = 0, where the left frame
// line and the theta ticks are, again and again.
TEST_F(AxesWholeTest, TheAxesAreWholeAfterEveryWayARunEnds) {
    const std::vector<Pel> axes = axesPels();
    ASSERT_FALSE(axes.empty());
    struct Case {
        const char* name;
        std::function<void()> stop;
    } cases[] = {
        {"Stop", [&] { TestKey(client, TEST_KEY_ESCAPE, 0); }},
        {"a refused click", [&] { click(POINTL{2, 2}); }},
        {"button 2",
         [&] {
             const POINTL p = pelOf(4.0, 4.0);
             TestMouse(client, TEST_PRESS, 2, p.x, p.y);
             TestMouse(client, TEST_RELEASE, 2, p.x, p.y);
         }},
        {"Colors OK",
         [&] {
             TestOnDialog(DLG_COLOR, [](HWND dialog) {
                 WinSendMsg(dialog, WM_COMMAND, MPFROMSHORT(IDD_COLOR_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
             });
             TestKey(client, TEST_KEY_C, 0, "c");
         }},
    };
    for (const Case& c : cases) {
        startOrbitAt(0.3, std::numbers::pi);
        ASSERT_TRUE(TestPumpUntil([&] { return coveredInBitmap(axes) > 0; })) << c.name;
        c.stop();
        ASSERT_FALSE(viewer.tracer.running) << c.name;
        EXPECT_EQ(damagedOnWindow(axes), 0) << c.name;
    }
}

// At K = 0 an orbit from theta = 0 with J just above pi alternates between
// two points that creep up by about 1e-9 a step: it covers one pel of the
// bottom frame line at first and then leaves it for minutes. The window must
// show that pel whole again while the orbit still runs.
TEST_F(AxesWholeTest, ARunningOrbitLeavesNoLastingDamage) {
    const std::vector<Pel> axes = axesPels();
    viewer.tracer.k.store(0.0);
    // A click cannot hit theta = 0 exactly, so the run starts as a click
    // inside the plot starts it.
    viewer.orbitPoint = OrbitPoint{std::numbers::pi + 1e-9, 0.0};
    enableMenuItem(client, IDM_STOP);
    startTracer(viewer.tracer);
    ASSERT_TRUE(TestPumpUntil([&] { return coveredInBitmap(axes) > 0; }));
    EXPECT_TRUE(TestPumpUntil([&] { return damagedOnWindow(axes) == 0; }, 30000));
    EXPECT_TRUE(viewer.tracer.running);
}

// A portrait's orbits cross the bottom frame line and its ticks as well: the
// axes are drawn again at its end, and repaired while it runs.
TEST_F(AxesWholeTest, APortraitLeavesTheAxesWholeAtItsEndAndWhileItRuns) {
    const std::vector<Pel> axes = axesPels();
    // Without the timer's repairs only the end can mend the axes.
    constexpr ULONG AXES_TIMER = 1;
    WinStopTimer(hab, client, AXES_TIMER);
    portraitByKey(PortraitSettings{2, 2, 300'000, false});
    ASSERT_TRUE(TestPumpUntil(
        [this] {
            dispatchPosted();
            return !viewer.portrait.running;
        },
        20000));
    ASSERT_GT(coveredInBitmap(axes), 0);
    EXPECT_EQ(damagedOnWindow(axes), 0) << "at the end";

    WinStartTimer(hab, client, AXES_TIMER, 100);
    TestKey(client, TEST_KEY_C, TEST_ALT, "c");
    portraitByKey(PortraitSettings{2, 2, PORTRAIT_MAX_ITERATES, false});
    ASSERT_TRUE(TestPumpUntil([&] { return damagedOnWindow(axes) > 0; }));
    // Its orbits cross the frame line thousands of times a second, so the
    // workers are held out of the critical section (this thread may enter it
    // again) while the timer's repair gets its turn.
    DosEnterCritSec();
    const bool repaired = TestPumpUntil([&] { return damagedOnWindow(axes) == 0; }, 5000);
    const BOOL running = viewer.portrait.running;
    DosExitCritSec();
    EXPECT_TRUE(repaired) << "while it runs";
    EXPECT_TRUE(running);
}

}  // namespace
}  // namespace viewer_test
