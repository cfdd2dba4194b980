// A seeded stream of random actions on the real window: clicks, drags, zooms,
// resizes, colour and K changes, ranges and focus changes. After every step the
// promises of the viewer must hold. DEZORIR_STRESS_SECONDS sets the length
// (a few seconds by default; a minute by hand), DEZORIR_STRESS_SEED the seed.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

#include "dialogs/color.h"
#include "dialogs/kfactor.h"
#include "dialogs/ranges.h"
#include "tests/ui/viewer_fixture.h"

namespace viewer_test {
namespace {

long envNumber(const char* name, long fallback) {
    const char* text = std::getenv(name);
    return text ? std::strtol(text, nullptr, 10) : fallback;
}

// Ends the process if a step does not finish: a deadlock must fail the run,
// not hang it.
class Watchdog {
public:
    Watchdog() : thread_([this] { watch(); }) {}
    ~Watchdog() {
        done_ = true;
        thread_.join();
    }
    void stepDone() { steps_.fetch_add(1); }

private:
    void watch() {
        long last = -1;
        int quiet = 0;
        while (!done_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const long now = steps_.load();
            quiet = now == last ? quiet + 1 : 0;
            last = now;
            if (quiet > 300) {
                std::fprintf(stderr, "stress: no step finished for 30 s after step %ld\n", now);
                std::abort();
            }
        }
    }
    std::atomic<bool> done_{false};
    std::atomic<long> steps_{0};
    std::thread thread_;
};

class StressTest : public ViewerTest {
protected:
    std::mt19937 rng;
    const char* action = "";

    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

    // Anywhere in the client and a little beyond its sides and bottom; above it
    // lies the menu bar, where a click opens a menu that takes the keys.
    POINTL randomPel() {
        const SIZEL size = TestQueryWindowSurfaceSize(client);
        return POINTL{uniform(-5, size.cx + 5), uniform(-5, size.cy - 1)};
    }

    void press(HWND dialog, USHORT button) {
        WinSendMsg(dialog, WM_COMMAND, MPFROMSHORT(button), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
    }

    // A sample of the bitmap's pels: none may be an orbit pel right after a
    // view change.
    bool bitmapBlank() {
        const SIZEL size = TestQueryWindowSurfaceSize(client);
        for (LONG y = 0; y < size.cy; y += 7)
            for (LONG x = 0; x < size.cx; x += 7)
                if (TestQueryBitmapPel(viewer.backing.hbm, x, y) != WHITE) return false;
        return true;
    }

    // Returns true if the step changed the view, which must clear the plot.
    bool randomStep() {
        // Every step may meet a message box; answer it.
        TestClearMessageBoxes();
        TestAnswerMessageBoxes({MBID_OK, MBID_OK, MBID_OK, MBID_OK});
        switch (uniform(0, 13)) {
        case 0:
        case 1:
        case 2: {
            action = "click";
            const POINTL p = randomPel();
            TestMouse(client, TEST_CLICK, 1, p.x, p.y);
            return false;
        }
        case 3: {
            action = "drag";
            const POINTL a = randomPel(), b = randomPel();
            TestMouse(client, TEST_PRESS, 2, a.x, a.y);
            TestMouse(client, TEST_MOVE, 2, (a.x + b.x) / 2, (a.y + b.y) / 2);
            TestMouse(client, TEST_MOVE, 2, b.x, b.y);
            if (uniform(0, 3) > 0) TestMouse(client, TEST_RELEASE, 2, b.x, b.y);
            return false;
        }
        case 4: {
            action = "zoom in";
            const bool shown = viewer.zoomBoxShown;
            TestKey(client, TEST_KEY_LESS, TEST_SHIFT, "<");
            // A rectangle without area is refused with a message and changes nothing.
            return shown && TestMessageBoxes().empty();
        }
        case 5: {
            action = "zoom out";
            const bool drag = viewer.dragActive;
            TestKey(client, TEST_KEY_GREATER, TEST_SHIFT, ">");
            return !drag;
        }
        case 6: {
            action = "clear";
            const bool drag = viewer.dragActive;
            TestKey(client, TEST_KEY_C, TEST_ALT, "c");
            return !drag;
        }
        case 7:
            action = "stop";
            TestKey(client, TEST_KEY_ESCAPE, 0);
            return false;
        case 8: {
            // A resize draws the picture again: it stops a run but keeps the plot.
            action = "resize";
            TestResizeClient(client, uniform(120, 900), uniform(90, 700));
            TestPumpEvents();
            return false;
        }
        case 9: {
            action = "colour";
            const bool ok = uniform(0, 1) == 1;
            const USHORT button = ColorButtonIds[uniform(0, COLOR_COUNT - 1)];
            TestOnDialog(DLG_COLOR, [&](HWND dialog) {
                TestClickControl(WinWindowFromID(dialog, button));
                press(dialog, ok ? IDD_COLOR_OK : IDD_COLOR_CANCEL);
            });
            TestKey(client, TEST_KEY_C, 0, "c");
            return false;
        }
        case 10: {
            action = "set K";
            const bool ok = uniform(0, 1) == 1;
            const int moves = uniform(0, 5);
            const int key = uniform(0, 1) ? TEST_KEY_LEFT : TEST_KEY_RIGHT;
            TestOnDialog(DLG_KFACTOR, [&](HWND dialog) {
                for (int i = 0; i < moves; ++i) TestPressKey(WinWindowFromID(dialog, IDD_KFACTOR_SLIDER), key);
                press(dialog, ok ? IDD_KFACTOR_OK : IDD_KFACTOR_CANCEL);
            });
            TestKey(client, TEST_KEY_K, 0, "k");
            return ok;
        }
        case 11: {
            action = "set ranges";
            const bool drag = viewer.dragActive;
            const char* texts[] = {"0", "1", "2.5", "6.283", "3", "-1", "7", "x", "0.5", "1e0"};
            const char* low = texts[uniform(0, 9)];
            const char* high = texts[uniform(0, 9)];
            bool accepted = false;
            TestOnDialog(DLG_RANGES, [&](HWND dialog) {
                WinSetDlgItemText(dialog, IDD_RANGES_THETAMIN, low);
                WinSetDlgItemText(dialog, IDD_RANGES_THETAMAX, high);
                press(dialog, IDD_RANGES_OK);
                // A refused range leaves the dialog open: give up on it.
                if (WinIsWindow(WinQueryAnchorBlock(dialog), dialog) && TestMessageBoxes().empty()) accepted = true;
                else press(dialog, IDD_RANGES_CANCEL);
            });
            TestKey(client, TEST_KEY_R, 0, "r");
            TestClearDialogScripts();
            return !drag && accepted;
        }
        case 12:
            action = "focus";
            TestFocusAway(client);
            TestFocusBack(client);
            return false;
        default:
            action = "help";
            TestKey(client, TEST_KEY_F1, 0);
            return false;
        }
    }

    void checkPromises(long step, bool viewChanged) {
        SCOPED_TRACE("step " + std::to_string(step) + ": " + action);
        ASSERT_EQ(!disabled(IDM_STOP), static_cast<bool>(viewer.tracer.running));
        ASSERT_EQ(!disabled(IDM_ZOOMIN), static_cast<bool>(viewer.zoomBoxShown));
        const ViewRanges& r = viewer.ranges;
        for (double v : {r.jMin, r.jMax, r.thetaMin, r.thetaMax}) {
            ASSERT_TRUE(std::isfinite(v));
            ASSERT_GE(v, 0.0);
            ASSERT_LE(v, TWO_PI);
        }
        ASSERT_LT(r.jMin, r.jMax);
        ASSERT_LT(r.thetaMin, r.thetaMax);
        if (viewChanged) {
            ASSERT_FALSE(viewer.tracer.running);
            ASSERT_TRUE(bitmapBlank());
        }
    }
};

TEST_F(StressTest, RandomActionsKeepThePromises) {
    const long seconds = envNumber("DEZORIR_STRESS_SECONDS", 5);
    const long seed = envNumber("DEZORIR_STRESS_SEED", 20261212);
    rng.seed(static_cast<unsigned>(seed));
    Watchdog watchdog;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    long step = 0;
    while (std::chrono::steady_clock::now() < end) {
        const bool viewChanged = randomStep();
        checkPromises(step, viewChanged);
        if (HasFatalFailure()) {
            std::fprintf(stderr, "stress: seed %ld failed at step %ld\n", seed, step);
            return;
        }
        watchdog.stepDone();
        ++step;
    }
    if (viewer.dragActive) TestMouse(client, TEST_RELEASE, 2, 10, 10);
    std::printf("stress: %ld steps with seed %ld\n", step, seed);
}

}  // namespace
}  // namespace viewer_test
