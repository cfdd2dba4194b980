// The program's own tracer on the real window: the start/stop handshake, the
// clip of both surfaces during a run, and the restart on a focus change.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "tests/ui/viewer_fixture.h"

namespace viewer_test {
namespace {

// A handshake that does not come back must fail the test, not hang it.
template <class Call>
void returnsWithin(int seconds, const char* what, Call call) {
    std::atomic<bool> done{false};
    std::thread watchdog([&] {
        for (int i = 0; i < seconds * 100 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!done) {
            std::fprintf(stderr, "%s did not return within %d s\n", what, seconds);
            std::abort();
        }
    });
    call();
    done = true;
    watchdog.join();
}

ULONG postCount(HEV semaphore) {
    ULONG count = 0;
    DosQueryEventSem(semaphore, &count);
    return count;
}

void letItRun(int ms) {
    TestPumpUntil([] { return false; }, ms);
}

class TracerTest : public ViewerTest {
protected:
    // The number of pels of one surface that pass the test, inside or outside
    // the plot area (in device pels, its right and top edges outside).
    template <class Test>
    size_t countPels(bool window, bool insidePlot, Test test) {
        const PlotFrame& f = viewer.plotFrame;
        HPS ps = WinGetPS(client);
        const SIZEL pageSize{0, 0};
        GpiSetPS(ps, &pageSize, PU_HIMETRIC);
        POINTL corners[2] = {{f.leftMargin, f.bottomMargin},
                             {f.clientWidth - f.leftMargin, f.clientHeight - f.bottomMargin}};
        GpiConvert(ps, CVTC_PAGE, CVTC_DEVICE, 2, corners);
        WinReleasePS(ps);
        const SIZEL size = TestQueryWindowSurfaceSize(client);
        size_t n = 0;
        for (LONG y = 0; y < size.cy; ++y)
            for (LONG x = 0; x < size.cx; ++x) {
                const bool inside = x >= corners[0].x && x < corners[1].x && y >= corners[0].y && y < corners[1].y;
                if (inside != insidePlot) continue;
                n += test(window ? TestQueryWindowPel(client, x, y) : TestQueryBitmapPel(viewer.backing.hbm, x, y));
            }
        return n;
    }
    static bool isOrbitPel(ULONG pel) { return pel == BLUE; }
    static bool isNotBlank(ULONG pel) { return pel != WHITE; }

    size_t bitmapOrbitPels() { return countPels(false, true, isOrbitPel) + countPels(false, false, isOrbitPel); }
};

TEST_F(TracerTest, StopWhileIdlePostsNothingAndStartsNothing) {
    const OrbitPoint point{2.0, 4.0};
    viewer.orbitPoint = point;
    returnsWithin(10, "stopTracer while idle", [] { stopTracer(viewer.tracer); });
    EXPECT_FALSE(viewer.tracer.running);
    EXPECT_EQ(postCount(viewer.tracer.startSemaphore), 0u);
    EXPECT_EQ(postCount(viewer.tracer.ackSemaphore), 0u);
    // A post would have woken the idle tracer into a run of its own.
    letItRun(50);
    EXPECT_EQ(bitmapOrbitPels(), 0u);
    EXPECT_EQ(viewer.orbitPoint.j, point.j);
    EXPECT_EQ(viewer.orbitPoint.theta, point.theta);

    // The handshake is still in step: a start and a stop trace the orbit on.
    returnsWithin(10, "a run after the idle stop", [] {
        startTracer(viewer.tracer);
        letItRun(20);
        stopTracer(viewer.tracer);
    });
    EXPECT_GT(stepsBetween(point, viewer.orbitPoint, 0.85, 50'000'000), 0);
    EXPECT_GT(bitmapOrbitPels(), 0u);
}

TEST_F(TracerTest, StartWhileRunningLeavesTheRunAlone) {
    const OrbitPoint start = startOrbitAt(1.0, 2.0);
    returnsWithin(10, "startTracer while running", [] { startTracer(viewer.tracer); });
    EXPECT_TRUE(viewer.tracer.running);
    // A stop would have stored the reached point; the run has not stopped.
    EXPECT_EQ(viewer.orbitPoint.j, start.j);
    EXPECT_EQ(viewer.orbitPoint.theta, start.theta);
    EXPECT_EQ(postCount(viewer.tracer.startSemaphore), 0u);

    letItRun(20);
    returnsWithin(10, "stopTracer", [] { stopTracer(viewer.tracer); });
    EXPECT_GT(stepsBetween(start, viewer.orbitPoint, 0.85, 50'000'000), 0);
}

TEST_F(TracerTest, ShutdownWhileIdleEndsTheThreadWithoutDrawing) {
    const OrbitPoint point{2.0, 4.0};
    viewer.orbitPoint = point;
    returnsWithin(10, "shutdownTracer while idle", [] { shutdownTracer(viewer.tracer); });
    EXPECT_EQ(viewer.tracer.thread, TID{0});
    EXPECT_FALSE(viewer.tracer.running);
    EXPECT_EQ(viewer.orbitPoint.j, point.j);
    EXPECT_EQ(viewer.orbitPoint.theta, point.theta);
    EXPECT_EQ(bitmapOrbitPels(), 0u);
}

TEST_F(TracerTest, ShutdownDuringARunStoresTheReachedPoint) {
    const OrbitPoint start = startOrbitAt(1.0, 2.0);
    returnsWithin(10, "shutdownTracer during a run", [] { shutdownTracer(viewer.tracer); });
    EXPECT_EQ(viewer.tracer.thread, TID{0});
    EXPECT_FALSE(viewer.tracer.running);
    EXPECT_GT(stepsBetween(start, viewer.orbitPoint, 0.85, 50'000'000), 0);
}

TEST_F(TracerTest, PelsOutsideThePlotAreaReachNeitherSurface) {
    // The orbit of a point of the chaotic sea wanders far beyond this view,
    // and thousands of its pels would fall into the margins.
    drag(pelOf(1.0, 1.0), pelOf(3.0, 3.0));
    TestKey(client, TEST_KEY_LESS, TEST_SHIFT, "<");
    ASSERT_NEAR(viewer.ranges.thetaMin, 1.0, 0.02);
    startOrbitAt(1.5, 2.5);
    letItRun(100);
    TestKey(client, TEST_KEY_ESCAPE, 0);
    ASSERT_FALSE(viewer.tracer.running);

    EXPECT_GT(countPels(false, true, isOrbitPel), 0u);
    EXPECT_EQ(countPels(false, false, isNotBlank), 0u) << "bitmap";
    EXPECT_EQ(countPels(true, false, isOrbitPel), 0u) << "window";
}

TEST_F(TracerTest, AFocusChangeRestartsTheRunFromWhereItWas) {
    const OrbitPoint start = startOrbitAt(1.0, 2.0);
    TestFocusAway(client);
    // The stop of the restart stored the point the run had reached.
    const OrbitPoint away = viewer.orbitPoint;
    EXPECT_GT(stepsBetween(start, away, 0.85, 50'000'000), 0);
    TestFocusBack(client);
    // The run went on from there, however few steps it took before this stop.
    const OrbitPoint back = viewer.orbitPoint;
    EXPECT_GE(stepsBetween(away, back, 0.85, 50'000'000), 0);
    EXPECT_TRUE(viewer.tracer.running);
    EXPECT_FALSE(disabled(IDM_STOP));

    // Pels keep coming on both surfaces: wiped, they are drawn anew.
    DosEnterCritSec();
    HPS ps = WinGetPS(client);
    GpiErase(ps);
    WinReleasePS(ps);
    GpiErase(viewer.backing.hps);
    DosExitCritSec();
    letItRun(50);
    TestKey(client, TEST_KEY_ESCAPE, 0);
    EXPECT_GT(countPels(true, true, isOrbitPel), 0u) << "window";
    EXPECT_GT(countPels(false, true, isOrbitPel), 0u) << "bitmap";
    EXPECT_GT(stepsBetween(back, viewer.orbitPoint, 0.85, 50'000'000), 0);
}

}  // namespace
}  // namespace viewer_test
