// Periodic Orbits in the main window: the dialog's fields and their messages,
// the marks of the orbits found on the plot, the manifolds drawn in the
// background until Esc, and the picture record that draws them again.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "dialogs/color.h"
#include "dialogs/periodic.h"
#include "dialogs/startorbit.h"
#include "engine/periodic_drawing.h"
#include "platform/pmclipboard.h"
#include "platform/testing_dialog.h"
#include "tests/ui/viewer_fixture.h"

namespace viewer_test {
namespace {

constexpr int TEST_KEY_B = 0x42;

class PeriodicTest : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        viewer.tracer.k.store(1.5);
        clearView(client);
    }

    // Opens the dialog with B, types p and q, presses Find (or Enter in the
    // q field), then runs `then` in the dialog.
    void find(const std::string& p, const std::string& q, std::function<void(HWND)> then, bool enter = false) {
        TestOnDialog(DLG_PERIODIC, [=](HWND dialog) {
            for (const auto& [id, text] : {std::pair{IDD_PERIODIC_P, p}, std::pair{IDD_PERIODIC_Q, q}}) {
                WinSetDlgItemText(dialog, id, "");
                TestTypeText(WinWindowFromID(dialog, id), text.c_str());
            }
            if (enter)
                TestPressKey(WinWindowFromID(dialog, IDD_PERIODIC_Q), TEST_KEY_RETURN);
            else
                TestClickControl(WinWindowFromID(dialog, IDD_PERIODIC_FIND));
            then(dialog);
        });
        TestKey(client, TEST_KEY_B, 0, "b");
        TestClearDialogScripts();
    }

    static void close(HWND dialog) { TestClickControl(WinWindowFromID(dialog, IDD_PERIODIC_CLOSE)); }

    ULONG rgbOf(LONG color) {
        HPS ps = WinGetPS(client);
        const ULONG rgb = static_cast<ULONG>(GpiQueryRGBColor(ps, 0, color));
        WinReleasePS(ps);
        return rgb;
    }

    ULONG bitmapPel(POINTL pel) { return TestQueryBitmapPel(viewer.backing.hbm, pel.x, pel.y); }
};

TEST_F(PeriodicTest, TheFieldsAreCheckedWithMessagesThatSayWhatIsWrong) {
    struct Case {
        const char* p;
        const char* q;
        const char* message;
        const char* pAfter;  // the fields after the message
        const char* qAfter;
    };
    const Case cases[] = {
        {"1", "0", "Input out of range: q must be from 1 to 10,000.", "1", "0"},
        {"1", "10001", "Input out of range: q must be from 1 to 10,000.", "1", "10001"},
        {"", "3", "Invalid input for p: \"\". Type a whole number from 0 to q.", "", "3"},
        {"4", "3", "Input out of range: p must be from 0 to q (3).", "4", "3"},
        {"2", "4",
         "2/4 is not in lowest terms: its symmetric orbits are those of 1/2, gone round more than once. The fields "
         "now hold that fraction; press Find to find them.",
         "1", "2"},
        {"0", "10", "0/10 is not in lowest terms: its symmetric orbits are those of 0/1, gone round more than once. "
                    "The fields now hold that fraction; press Find to find them.",
         "0", "1"},
    };
    for (const Case& c : cases) {
        TestClearMessageBoxes();
        TestAnswerMessageBoxes({MBID_OK});
        std::string p, q, first;
        find(c.p, c.q, [&](HWND dialog) {
            p = TestQueryControlText(WinWindowFromID(dialog, IDD_PERIODIC_P));
            q = TestQueryControlText(WinWindowFromID(dialog, IDD_PERIODIC_Q));
            first = TestQueryControlText(WinWindowFromID(dialog, IDD_PERIODIC_FIRST));
            close(dialog);
        });
        ASSERT_EQ(TestMessageBoxes().size(), 1u) << c.p << "/" << c.q;
        EXPECT_EQ(TestMessageBoxes()[0].text, c.message);
        EXPECT_EQ(p, c.pAfter);
        EXPECT_EQ(q, c.qAfter);
        EXPECT_EQ(first, "") << "nothing was searched for";
    }
    EXPECT_TRUE(viewer.picture.periodic.empty());
}

// At K = 1.5 the 1/2 orbits are {(pi, 0), (pi, pi)}, residue K^2 / 4 = 0.5625
// (stable: circles), and a hyperbolic one (crosses). Both are marked in the
// current colour, on the bitmap as on the window, and enter the record.
TEST_F(PeriodicTest, FoundOrbitsAreMarkedCirclesForStableCrossesForUnstable) {
    viewer.tracer.colorIndex.store(CLR_RED);
    std::string first, second, copied;
    find(
        "1", "2",
        [&](HWND dialog) {
            first = TestQueryControlText(WinWindowFromID(dialog, IDD_PERIODIC_FIRST));
            second = TestQueryControlText(WinWindowFromID(dialog, IDD_PERIODIC_SECOND));
            TestClickControl(WinWindowFromID(dialog, IDD_PERIODIC_COPY));
            copied = WinQueryClipboardText();
            close(dialog);
        },
        true);
    EXPECT_EQ(first, "Orbit 1: residue 0.5625, stable, mean J / 2 pi = 0.5");
    EXPECT_EQ(second.rfind("Orbit 2: residue -0.58", 0), 0u) << second;
    EXPECT_NE(copied.find("\n3.1415926535897931 3.1415926535897931\n"), std::string::npos) << copied;
    ASSERT_EQ(viewer.picture.periodic.size(), 1u);
    EXPECT_EQ(viewer.picture.periodic[0],
              (PeriodicDrawing{PeriodicDrawing::Kind::Marks, 1, 2, CLR_RED, 0, 0, 0}));

    const ULONG red = rgbOf(CLR_RED);
    // A circle round (pi, pi): its centre is left blank, its rim is red.
    const POINTL circle = pelOf(M_PI, M_PI);
    EXPECT_EQ(bitmapPel(circle), WHITE);
    EXPECT_EQ(bitmapPel({circle.x + PERIODIC_MARK_RADIUS, circle.y}), red);
    EXPECT_EQ(bitmapPel({circle.x, circle.y - PERIODIC_MARK_RADIUS}), red);
    EXPECT_EQ(TestQueryWindowPel(client, circle.x + PERIODIC_MARK_RADIUS, circle.y), red);
    // A cross on a point of the hyperbolic orbit: red at the centre and on
    // the diagonals, blank straight beside it.
    const PeriodicOrbitSearch search = findPeriodicOrbits(1.5, 1, 2);
    const OrbitPoint h = search.orbits[1].points[0];
    const POINTL cross = pelOf(h.j, h.theta);
    EXPECT_EQ(bitmapPel(cross), red);
    EXPECT_EQ(bitmapPel({cross.x + 2, cross.y + 2}), red);
    EXPECT_EQ(bitmapPel({cross.x - 2, cross.y + 2}), red);
    EXPECT_EQ(bitmapPel({cross.x + PERIODIC_MARK_RADIUS, cross.y}), WHITE);
    EXPECT_EQ(TestQueryWindowPel(client, cross.x, cross.y), red);
    expectPelsOfTheRecord();
}

// Each orbit's list holds every one of its q points, "n: (J, theta)" with
// %.17g, as findPeriodicOrbits gives them; a second Find in the same dialog
// replaces the rows, and Copy still gives every point.
TEST_F(PeriodicTest, TheListsHoldEveryPointAndAnotherFindReplacesThem) {
    const double k = 0.9;
    viewer.tracer.k.store(k);
    auto g17 = [](double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%.17g", v);
        return std::string(text);
    };
    auto rowsOf = [](HWND dialog, USHORT id) {
        std::vector<std::string> rows;
        const LONG count = static_cast<LONG>(LONGFROMMR(WinSendDlgItemMsg(dialog, id, LM_QUERYITEMCOUNT, MPVOID, MPVOID)));
        for (LONG i = 0; i < count; ++i) {
            char buffer[128];
            WinSendDlgItemMsg(dialog, id, LM_QUERYITEMTEXT, MPFROM2SHORT(i, sizeof buffer), MPFROMP(buffer));
            rows.emplace_back(buffer);
        }
        return rows;
    };
    struct Shown {
        std::vector<std::string> rows[2];
        std::string copied;
        LONG top = 0;
    };
    std::vector<Shown> shown;
    auto look = [&](HWND dialog) {
        Shown now;
        now.rows[0] = rowsOf(dialog, IDD_PERIODIC_FIRSTPOINTS);
        now.rows[1] = rowsOf(dialog, IDD_PERIODIC_SECONDPOINTS);
        TestClickControl(WinWindowFromID(dialog, IDD_PERIODIC_COPY));
        now.copied = WinQueryClipboardText();
        now.top = static_cast<LONG>(LONGFROMMR(WinSendDlgItemMsg(dialog, IDD_PERIODIC_SECONDPOINTS, LM_QUERYTOPINDEX, MPVOID, MPVOID)));
        shown.push_back(now);
    };
    const std::pair<int64_t, int64_t> types[] = {{5, 13}, {144, 377}};
    find("5", "13", [&](HWND dialog) {
        look(dialog);
        // Scrolled to its end, the list shows the next orbits from their start.
        WinSendDlgItemMsg(dialog, IDD_PERIODIC_SECONDPOINTS, LM_SETTOPINDEX, MPFROMSHORT(12), MPVOID);
        for (const auto& [id, text] : {std::pair{IDD_PERIODIC_P, "144"}, std::pair{IDD_PERIODIC_Q, "377"}}) {
            WinSetDlgItemText(dialog, id, "");
            TestTypeText(WinWindowFromID(dialog, id), text);
        }
        TestClickControl(WinWindowFromID(dialog, IDD_PERIODIC_FIND));
        look(dialog);
        close(dialog);
    });
    ASSERT_EQ(shown.size(), 2u);
    for (size_t t = 0; t < 2; ++t) {
        const auto [p, q] = types[t];
        const PeriodicOrbitSearch search = findPeriodicOrbits(k, p, q);
        ASSERT_TRUE(search.found) << p << "/" << q << ": " << search.reason;
        EXPECT_EQ(shown[t].top, 0) << p << "/" << q;
        std::vector<std::string> copiedLines;
        for (size_t start = 0, end; (end = shown[t].copied.find('\n', start)) != std::string::npos; start = end + 1)
            copiedLines.push_back(shown[t].copied.substr(start, end - start));
        // The title, then for each orbit its numbers, a heading and q points.
        ASSERT_EQ(copiedLines.size(), 1 + 2 * (2 + static_cast<size_t>(q))) << p << "/" << q;
        for (int o = 0; o < 2; ++o) {
            const std::vector<OrbitPoint>& points = search.orbits[o].points;
            ASSERT_EQ(points.size(), static_cast<size_t>(q));
            ASSERT_EQ(shown[t].rows[o].size(), points.size()) << p << "/" << q << " orbit " << o + 1;
            for (size_t n = 0; n < points.size(); ++n) {
                EXPECT_EQ(shown[t].rows[o][n],
                          std::to_string(n + 1) + ": (" + g17(points[n].j) + ", " + g17(points[n].theta) + ")");
                EXPECT_EQ(copiedLines[1 + o * (2 + q) + 2 + n], g17(points[n].j) + " " + g17(points[n].theta));
            }
        }
    }
}

// With Wrap J the marks stand at J mod 2 pi only: the 1/1 orbits, at J = 2 pi,
// are marked on the left edge and not on the right one; unwrapped, every copy
// J + 2 pi m in the view is marked, on both edges.
TEST_F(PeriodicTest, MarksFollowWrapJ) {
    viewer.tracer.colorIndex.store(CLR_RED);
    const ULONG red = rgbOf(CLR_RED);
    for (const bool wrap : {false, true}) {
        if (wrap) TestKey(client, 'W', 0, "w");
        ASSERT_EQ(viewer.picture.plotJ, wrap ? PlotJ::Wrapped : PlotJ::AsIs);
        find("1", "1", close);
        const POINTL left = pelOf(0.0, M_PI), right = pelOf(TWO_PI, M_PI);
        EXPECT_EQ(bitmapPel({left.x + PERIODIC_MARK_RADIUS, left.y}), red) << wrap;
        EXPECT_EQ(bitmapPel({right.x - PERIODIC_MARK_RADIUS, right.y}), wrap ? WHITE : red) << wrap;
        expectPelsOfTheRecord();
    }
}

// An orbit continued from its end after marks were made is a new run after
// them, so that its pels cover the marks in the replay as on the window.
TEST_F(PeriodicTest, AnOrbitContinuedAfterTheMarksIsANewRunAfterThem) {
    // A regular orbit round the 1/2 island at (pi, pi), which stays inside
    // the ranges: one that wanders out of them, as round the island of
    // (0, pi), may not start a run where it stopped.
    startOrbitAt(M_PI, M_PI + 0.3);
    TestKey(client, TEST_KEY_ESCAPE, 0);
    ASSERT_EQ(viewer.picture.runs.size(), 1u);
    find("0", "1", close);
    TestOnDialog(DLG_STARTORBIT, [](HWND d) {
        WinSendMsg(d, WM_COMMAND, MPFROMSHORT(IDD_START_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
    });
    WinSendMsg(client, WM_COMMAND, MPFROMSHORT(IDM_STARTORBIT), MPFROM2SHORT(CMDSRC_MENU, FALSE));
    TestClearDialogScripts();
    EXPECT_TRUE(viewer.tracer.running);
    // A loaded machine may not run the tracer within a fixed time: wait for
    // its first iterates, so that the continued orbit has something drawn.
    EXPECT_TRUE(TestPumpUntil([] { return viewer.tracer.iterates.load() > 1000; }));
    TestKey(client, TEST_KEY_ESCAPE, 0);
    ASSERT_EQ(viewer.picture.runs.size(), 2u);
    EXPECT_EQ(viewer.picture.runs[1].start.j, viewer.picture.runs[0].end.j);
    EXPECT_EQ(viewer.picture.periodic[0].afterRuns, 1u);
    expectPelsOfTheRecord();
}

// The manifolds run in the background with Stop enabled and their sweeps in
// the status line; Esc stops them at once, the record counts the sweeps drawn,
// and its replay gives the pels shown.
TEST_F(PeriodicTest, EscStopsTheManifoldsAndTheRecordDrawsWhatWasShown) {
    find("0", "1", [](HWND dialog) { TestClickControl(WinWindowFromID(dialog, IDD_PERIODIC_MANIFOLDS)); });
    ASSERT_TRUE(viewer.manifolds.running);
    EXPECT_FALSE(disabled(IDM_STOP));
    ASSERT_TRUE(TestPumpUntil([] { return viewer.manifolds.sweeps.load() >= 3; }, 10000));
    refreshStatus(client);
    const std::string status = TestQueryStatusText(frame, STATUS_RUN);
    EXPECT_EQ(status.rfind("Manifolds of 0/1: ", 0), 0u) << status;

    TestKey(client, TEST_KEY_ESCAPE, 0);
    EXPECT_FALSE(viewer.manifolds.running);
    EXPECT_TRUE(disabled(IDM_STOP));
    ASSERT_EQ(viewer.picture.periodic.size(), 2u);
    const PeriodicDrawing& line = viewer.picture.periodic[1];
    EXPECT_EQ(line.kind, PeriodicDrawing::Kind::Manifolds);
    EXPECT_EQ(line.sweeps, viewer.manifolds.sweeps.load());
    EXPECT_GE(line.sweeps, 3u);
    // Stopped well before they settle at K = 1.5 (some hundreds of sweeps).
    EXPECT_LT(line.sweeps, 200u);
    const uint64_t sweeps = line.sweeps;
    TestPumpUntil([] { return false; }, 100);
    EXPECT_EQ(viewer.picture.periodic[1].sweeps, sweeps) << "nothing drawn after Esc";
    expectPelsOfTheRecord();

    // A saved record reads back with both lines.
    PictureRecord read;
    std::string error;
    ASSERT_TRUE(parsePicture(formatPicture(viewer.picture), ColorIndexTable, &read, &error)) << error;
    EXPECT_EQ(read.periodic, viewer.picture.periodic);

    // A resize draws them again, at the new size, from the record alone.
    TestResizeClient(client, 500, 400);
    ASSERT_TRUE(TestPumpUntil([] { return viewer.clientSize.cx == 500 && viewer.clientSize.cy == 400; }));
    dispatchPosted();
    EXPECT_FALSE(viewer.pictureUndrawn);
    EXPECT_EQ(viewer.picture.periodic, read.periodic);
    const POINTL mark = pelOf(0.0, M_PI);
    EXPECT_EQ(bitmapPel({mark.x + PERIODIC_MARK_RADIUS, mark.y}), rgbOf(viewer.picture.periodic[0].colorIndex));
    expectPelsOfTheRecord();
}

}  // namespace
}  // namespace viewer_test
