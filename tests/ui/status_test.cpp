// The status line and Zoom Back: the pointer's readout at several zooms, the
// run's count against an orbit of known length, the rate, how the parts share
// the line, and the views that Zoom Back walks through.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "dialogs/ranges.h"
#include "platform/pmstatus.h"
#include "plot/resolution.h"
#include "tests/ui/viewer_fixture.h"

namespace viewer_test {
namespace {

class StatusTest : public ViewerTest {
protected:
    std::string part(ULONG index) { return TestQueryStatusText(frame, index); }

    // The pointer part after a real move of the mouse to a pel.
    std::string readout(POINTL pel) {
        TestMouse(client, TEST_MOVE, 0, pel.x, pel.y);
        return part(STATUS_POINTER);
    }

    // The decimals of the J and theta values a readout shows.
    static std::pair<int, int> decimals(const std::string& text) {
        auto count = [&](size_t from) {
            const size_t dot = text.find('.', from);
            size_t end = dot + 1;
            while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
            return std::pair{static_cast<int>(end - dot - 1), end};
        };
        const auto [j, end] = count(0);
        return {j, count(end).first};
    }

    // The number of iterates a run or picture text tells.
    static uint64_t count(const std::string& text) {
        const size_t colon = text.rfind(": ");
        std::string digits;
        for (size_t i = colon + 2; i < text.size() && text[i] != ' '; ++i)
            if (text[i] != ',') digits += text[i];
        return std::strtoull(digits.c_str(), nullptr, 10);
    }

    void setView(const ViewRanges& r) {
        viewer.ranges = r;
        clearView(client);
    }

    void zoomTo(double j1, double t1, double j2, double t2) {
        drag(pelOf(j1, t1), pelOf(j2, t2));
        TestKey(client, TEST_KEY_LESS, TEST_SHIFT, "<");
    }

    void pressBackspace() { TestKey(client, TEST_KEY_BACKSPACE, 0); }

    void resizeClient(SIZEL size) {
        TestResizeClient(client, size.cx, size.cy);
        ASSERT_TRUE(TestPumpUntil([&] { return viewer.clientSize.cx == size.cx && viewer.clientSize.cy == size.cy; }));
    }

    // Each part shows its text whole or cut to fit, and the parts lie in
    // order along the frame's width, none over another.
    void expectPartsApart(const std::string& where) {
        RECTL frameRect;
        WinQueryWindowRect(frame, &frameRect);
        LONG end = 0;
        for (ULONG i = 0; i < STATUS_PART_COUNT; ++i) {
            const TestStatusPart p = TestQueryStatusPart(frame, i);
            EXPECT_GE(p.place.xLeft, end) << where << ": part " << i << " covers the one before";
            EXPECT_LE(p.textWidth, p.place.xRight - p.place.xLeft) << where << ": \"" << p.shown << "\" is cut";
            end = p.place.xRight;
        }
        EXPECT_LE(end, frameRect.xRight) << where;
    }

    // A text cut short ends in an ellipsis.
    static bool cut(const std::string& shown) { return shown.ends_with("\xe2\x80\xa6"); }
};

TEST(StatusText, DecimalsTellAStepApartAndNeverFallBelowThree) {
    const struct {
        double step;
        int decimals;
    } cases[] = {{0.5, 3}, {0.01, 3}, {0.001, 3}, {0.0009, 4}, {1e-6, 6}, {3e-9, 9}, {0.0, 3}, {NAN, 3}};
    for (const auto& c : cases) EXPECT_EQ(decimalsToTell(c.step), c.decimals) << c.step;
}

TEST(StatusText, SettingsNameKAndTheColour) {
    EXPECT_EQ(settingsText(0.85, 1), "K 0.85  blue");
    EXPECT_EQ(settingsText(0.971635, 15), "K 0.971635  pale grey");
    EXPECT_EQ(settingsText(2.0, -2), "K 2.00  white");
    EXPECT_EQ(groupedDigits(0), "0");
    EXPECT_EQ(groupedDigits(999), "999");
    EXPECT_EQ(groupedDigits(1234567), "1,234,567");
}

TEST_F(StatusTest, ReadoutGainsDigitsWithTheZoomAndIsBlankInTheMargins) {
    const struct {
        ViewRanges ranges;
        int minimum;  // the decimals at least, J and theta alike
    } zooms[] = {
        {{0.0, 0.0, TWO_PI, TWO_PI}, 3},
        {{1.0, 2.0, 1.01, 2.01}, 5},
        {{1.0, 2.0, 1.0 + 1e-6, 2.0 + 1e-6}, 9},
        {{1.0, 2.0, 1.0 + 1e-9, 2.0 + 1e-9}, 12},
    };
    int previous = 0;
    for (const auto& z : zooms) {
        setView(z.ranges);
        const ViewRanges& r = z.ranges;
        const double jMid = (r.jMin + r.jMax) / 2, tMid = (r.thetaMin + r.thetaMax) / 2;
        const POINTL pel = pelOf(jMid, tMid);
        const std::string here = readout(pel);
        ASSERT_FALSE(here.empty()) << r.jMax;
        const auto [jDigits, tDigits] = decimals(here);
        EXPECT_GE(jDigits, z.minimum) << here;
        EXPECT_GE(tDigits, z.minimum) << here;
        EXPECT_LE(jDigits, z.minimum + 2) << here;
        EXPECT_GT(jDigits, previous) << here;
        previous = jDigits;
        // The value shown is the pel's, to within a pel.
        const double pelWidth = (r.jMax - r.jMin) / (pelOf(r.jMax, tMid).x - pelOf(r.jMin, tMid).x);
        const double shownJ = std::strtod(here.c_str() + 2, nullptr);
        EXPECT_NEAR(shownJ, jMid, 1.5 * pelWidth) << here;
        // Neighbouring pels, either way, read differently.
        EXPECT_NE(readout(POINTL{pel.x + 1, pel.y}), here);
        EXPECT_NE(readout(POINTL{pel.x, pel.y + 1}), here);
        // The margins, left of and below the plot, show nothing.
        const POINTL corner = pelOf(r.jMin, r.thetaMin);
        EXPECT_EQ(readout(POINTL{corner.x - 3, pel.y}), "") << r.jMax;
        EXPECT_EQ(readout(POINTL{pel.x, corner.y - 3}), "") << r.jMax;
        EXPECT_EQ(readout(POINTL{1, 1}), "");
    }
}

// Tenfold zooms down to the floor, in a small, a middling and a large
// window: the readout keeps the digits that tell pels apart, whole, the
// colour's name stays whole, and no part covers another.
TEST_F(StatusTest, ThePartsShareTheLineAtEveryWidthAndDepth) {
    const double centre = 3.13302766837712;
    for (const SIZEL size : {SIZEL{240, 170}, SIZEL{640, 480}, SIZEL{1280, 800}}) {
        resizeClient(size);
        for (double width = TWO_PI;; width /= 10) {
            const double lo = std::clamp(centre - width / 2, 0.0, TWO_PI - width), hi = lo + width;
            if (!rangeResolvable(lo, hi, size.cx) || !rangeResolvable(lo, hi, size.cy)) break;
            setView(ViewRanges{lo, lo, hi, hi});
            const std::string where = std::to_string(size.cx) + " pels wide, " + std::to_string(width);
            const POINTL pel = pelOf((lo + hi) / 2, (lo + hi) / 2);
            const std::string here = readout(pel);
            ASSERT_FALSE(here.empty()) << where;
            const TestStatusPart pointer = TestQueryStatusPart(frame, STATUS_POINTER);
            EXPECT_FALSE(cut(pointer.shown)) << where << ": " << pointer.shown;
            // Where the line has room for it, the readout is the full one.
            if (size.cx >= 640) {
                EXPECT_EQ(pointer.shown, here) << where;
            }
            for (const POINTL next : {POINTL{pel.x + 1, pel.y}, POINTL{pel.x, pel.y + 1}}) {
                readout(next);
                EXPECT_NE(TestQueryStatusPart(frame, STATUS_POINTER).shown, pointer.shown) << where;
            }
            EXPECT_EQ(TestQueryStatusPart(frame, STATUS_SETTINGS).shown, "K 0.85  blue") << where;
            expectPartsApart(where);
            // Blank, the readout keeps its place: the other parts stay put.
            const LONG settingsAt = TestQueryStatusPart(frame, STATUS_SETTINGS).place.xLeft;
            readout(POINTL{1, 1});
            EXPECT_EQ(TestQueryStatusPart(frame, STATUS_SETTINGS).place.xLeft, settingsAt) << where;
        }
    }
}

// A running orbit deep in a zoom, and a large portrait at the viewer's first
// size: the run's text gives way to a shorter form that still ends with the
// rate, instead of being cut.
TEST_F(StatusTest, RunningTextsTakeAShorterFormAndKeepTheRate) {
    const double lo = 3.1330276680, hi = lo + TWO_PI * 1e-10;
    setView(ViewRanges{lo, lo, hi, hi});
    startOrbitAt((lo + hi) / 2, (lo + hi) / 2);
    ASSERT_TRUE(TestPumpUntil([&] { return count(part(STATUS_RUN)) > 1000; }));
    TestPumpUntil([] { return false; }, 120);
    TestStatusPart run = TestQueryStatusPart(frame, STATUS_RUN);
    EXPECT_TRUE(run.shown.ends_with(" M/s")) << run.shown;
    EXPECT_NE(run.shown, part(STATUS_RUN)) << "the full text fits; the case shows nothing";
    expectPartsApart("orbit");
    TestKey(client, TEST_KEY_ESCAPE, 0);

    resizeClient(SIZEL{900, 600});
    setView(ViewRanges{0.0, 0.0, TWO_PI, TWO_PI});
    portraitByKey(PortraitSettings{256, 256, PORTRAIT_MAX_ITERATES, true});
    ASSERT_TRUE(viewer.portrait.running);
    TestPumpUntil([] { return false; }, 250);
    run = TestQueryStatusPart(frame, STATUS_RUN);
    EXPECT_EQ(part(STATUS_RUN).rfind("Portrait 256 x 256: ", 0), 0u) << part(STATUS_RUN);
    EXPECT_TRUE(run.shown.ends_with(" M/s")) << run.shown;
    expectPartsApart("portrait");
    TestKey(client, TEST_KEY_ESCAPE, 0);
    ASSERT_TRUE(TestPumpUntil([this] {
        dispatchPosted();
        return !viewer.portrait.running;
    }));
}

TEST_F(StatusTest, CountAndRateFollowTheRunAndTheCountMatchesTheOrbit) {
    EXPECT_EQ(part(STATUS_SETTINGS), "K 0.85  blue");
    EXPECT_EQ(part(STATUS_RUN), "Picture: 0 iterates");
    const OrbitPoint start = startOrbitAt(1.0, 2.0);
    ASSERT_TRUE(TestPumpUntil([&] { return count(part(STATUS_RUN)) > 0; }));
    const std::string early = part(STATUS_RUN);
    EXPECT_EQ(early.rfind("Orbit from (", 0), 0u) << early;
    EXPECT_NE(early.find(" M/s"), std::string::npos) << early;
    // The count grows while the orbit runs.
    ASSERT_TRUE(TestPumpUntil([&] { return count(part(STATUS_RUN)) > count(early); }));
    EXPECT_NE(part(STATUS_RUN).find(" M/s"), std::string::npos);

    TestKey(client, TEST_KEY_ESCAPE, 0);
    ASSERT_FALSE(viewer.tracer.running);
    const std::string stopped = part(STATUS_RUN);
    EXPECT_EQ(stopped.find("M/s"), std::string::npos) << stopped;
    EXPECT_EQ(stopped.rfind("Picture: ", 0), 0u) << stopped;
    // The orbit drew every point from its start up to where it stopped.
    const long steps = stepsBetween(start, viewer.orbitPoint, viewer.tracer.k.load());
    ASSERT_GT(steps, 0);
    EXPECT_EQ(count(stopped), static_cast<uint64_t>(steps));
    // And stays so: the timer finds nothing new.
    TestPumpUntil([] { return false; }, 250);
    EXPECT_EQ(part(STATUS_RUN), stopped);

    // A run that a focus change interrupts goes on counting from where it was.
    const OrbitPoint again = startOrbitAt(3.0, 0.5);
    ASSERT_TRUE(TestPumpUntil([&] { return count(part(STATUS_RUN)) > 0; }));
    TestFocusAway(client);
    const uint64_t beforeFocusChange = count(part(STATUS_RUN));
    TestFocusBack(client);
    ASSERT_TRUE(viewer.tracer.running);
    refreshStatus(client);
    EXPECT_GE(count(part(STATUS_RUN)), beforeFocusChange);
    TestPumpUntil([] { return false; }, 150);
    TestKey(client, TEST_KEY_ESCAPE, 0);
    const long interrupted = stepsBetween(again, viewer.orbitPoint, viewer.tracer.k.load());
    ASSERT_GT(interrupted, 0);
    EXPECT_EQ(count(part(STATUS_RUN)), static_cast<uint64_t>(steps + interrupted));

    // A second orbit counts on to the whole picture's.
    startOrbitAt(4.0, 5.0);
    TestKey(client, TEST_KEY_ESCAPE, 0);
    EXPECT_EQ(count(part(STATUS_RUN)), pictureIterates(viewer.picture));
    EXPECT_GT(count(part(STATUS_RUN)), static_cast<uint64_t>(steps));
}

// From the click on, the status line shows the new run's own count, never
// the count that the run before it ended with. The tracer's thread takes up a
// run after a rest, so runs are started again and again after one.
TEST_F(StatusTest, ANewRunCountsFromNothingFromTheClickOn) {
    for (int n = 0; n < 16; ++n) {
        click(pelOf(n % 2 ? 1.0 : 3.0, 2.0));
        ASSERT_TRUE(viewer.tracer.running);
        // The count shown is the new run's (never more than it has drawn by
        // now), and the rate is one a core can reach: the previous run's count,
        // or a start time taken after the run began, would show millions of
        // M/s here.
        const std::string text = part(STATUS_RUN);
        EXPECT_LE(count(text), viewer.tracer.iterates.load()) << "run " << n << ": " << text;
        const size_t rate = text.rfind(", ");
        ASSERT_NE(rate, std::string::npos) << text;
        EXPECT_LT(std::strtod(text.c_str() + rate + 2, nullptr), 2000.0) << "run " << n << ": " << text;
        TestPumpUntil([] { return false; }, 20);
        TestKey(client, TEST_KEY_ESCAPE, 0);
        TestPumpUntil([] { return false; }, 60);
    }
}

TEST_F(StatusTest, ZoomBackWalksTheViewsBackInOrderAndDisablesItselfAtTheEnd) {
    const ViewRanges full{0.0, 0.0, TWO_PI, TWO_PI};
    EXPECT_TRUE(disabled(IDM_ZOOMBACK));
    // Zoom Out on the full view changes nothing and is not remembered.
    TestKey(client, TEST_KEY_GREATER, TEST_SHIFT, ">");
    EXPECT_TRUE(disabled(IDM_ZOOMBACK));

    zoomTo(1.0, 1.0, 4.0, 4.5);
    const ViewRanges first = viewer.ranges;
    ASSERT_FALSE(sameRanges(first, full));
    EXPECT_FALSE(disabled(IDM_ZOOMBACK));
    TestOnDialog(DLG_RANGES, [](HWND dialog) {
        WinSetDlgItemText(dialog, IDD_RANGES_JMIN, "2");
        WinSetDlgItemText(dialog, IDD_RANGES_JMAX, "3");
        WinSendMsg(dialog, WM_COMMAND, MPFROMSHORT(IDD_RANGES_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
    });
    TestKey(client, TEST_KEY_R, 0, "r");
    const ViewRanges typed = viewer.ranges;
    ASSERT_EQ(typed.jMin, 2.0);
    // OK on the same ranges is no change of view.
    TestOnDialog(DLG_RANGES, [](HWND dialog) {
        WinSendMsg(dialog, WM_COMMAND, MPFROMSHORT(IDD_RANGES_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
    });
    TestKey(client, TEST_KEY_R, 0, "r");
    zoomTo(2.2, 2.0, 2.6, 3.0);
    const ViewRanges deep = viewer.ranges;
    TestKey(client, TEST_KEY_GREATER, TEST_SHIFT, ">");
    ASSERT_TRUE(sameRanges(viewer.ranges, full));

    // Each Zoom Back stops the run and clears the plot, like every view change.
    for (const ViewRanges& expected : {deep, typed, first, full}) {
        EXPECT_FALSE(disabled(IDM_ZOOMBACK));
        const POINTL orbitPel = pelOf((viewer.ranges.jMin + viewer.ranges.jMax) / 2,
                                      (viewer.ranges.thetaMin + viewer.ranges.thetaMax) / 2);
        startOrbitAt((viewer.ranges.jMin + viewer.ranges.jMax) / 2, (viewer.ranges.thetaMin + viewer.ranges.thetaMax) / 2);
        pressBackspace();
        EXPECT_FALSE(viewer.tracer.running);
        EXPECT_TRUE(disabled(IDM_STOP));
        EXPECT_TRUE(sameRanges(viewer.ranges, expected)) << expected.jMin << " " << expected.jMax;
        EXPECT_EQ(viewer.plotFrame.jMin, expected.jMin);
        EXPECT_EQ(viewer.plotFrame.thetaMax, expected.thetaMax);
        EXPECT_EQ(TestQueryBitmapPel(viewer.backing.hbm, orbitPel.x, orbitPel.y), WHITE);
    }
    EXPECT_TRUE(disabled(IDM_ZOOMBACK));
    // A disabled accelerator does nothing.
    pressBackspace();
    EXPECT_TRUE(sameRanges(viewer.ranges, full));
}

TEST_F(StatusTest, ZoomBackRemembersTheLatestSixtyFourViews) {
    std::vector<ViewRanges> views;
    for (size_t i = 0; i < VIEW_HISTORY_DEPTH + 6; ++i) {
        views.push_back(viewer.ranges);
        const double j = 0.01 * (i + 1);
        viewer.ranges = ViewRanges{j, 0.0, j + 1.0, 1.0};
        rememberView(client, views.back());
    }
    for (size_t i = 0; i < VIEW_HISTORY_DEPTH; ++i) {
        ASSERT_FALSE(disabled(IDM_ZOOMBACK)) << i;
        pressBackspace();
        EXPECT_TRUE(sameRanges(viewer.ranges, views[views.size() - 1 - i])) << i;
    }
    EXPECT_TRUE(disabled(IDM_ZOOMBACK));
}

TEST_F(StatusTest, ZoomBackDuringADragIsRefusedWithTheBeep) {
    zoomTo(1.0, 1.0, 4.0, 4.5);
    const ViewRanges zoomed = viewer.ranges;
    const POINTL a = pelOf(2.0, 2.0), b = pelOf(3.0, 3.0);
    TestMouse(client, TEST_PRESS, 2, a.x, a.y);
    TestMouse(client, TEST_MOVE, 2, b.x, b.y);
    TestClearBeeps();
    pressBackspace();
    EXPECT_TRUE(sawRefusalBeep());
    EXPECT_TRUE(sameRanges(viewer.ranges, zoomed));
    EXPECT_FALSE(disabled(IDM_ZOOMBACK));
    TestMouse(client, TEST_RELEASE, 2, b.x, b.y);
    // After the drag it works.
    pressBackspace();
    EXPECT_TRUE(sameRanges(viewer.ranges, ViewRanges{0.0, 0.0, TWO_PI, TWO_PI}));
}

TEST_F(StatusTest, TheStatusLineTakesItsHeightFromTheClient) {
    RECTL frameRect, clientRect;
    ASSERT_TRUE(WinQueryWindowRect(frame, &frameRect));
    ASSERT_TRUE(WinQueryWindowRect(client, &clientRect));
    EXPECT_EQ(viewer.clientSize.cy, clientRect.yTop);
    EXPECT_FALSE(part(STATUS_SETTINGS).empty());
    // The frame holds the menu bar, the client and the status line, which is
    // at least a line of text high.
    EXPECT_GE(frameRect.yTop - clientRect.yTop, 2 * 10);
    EXPECT_FALSE(WinCreateStatusLine(frame, STATUS_PART_COUNT));
    EXPECT_FALSE(WinSetStatusText(frame, STATUS_PART_COUNT, "beyond"));
}

// An orbit inside the island chain of period 2 around J = pi at K = 0.9: its
// rotation number tends to 1/2, and the decimals the status line shows, while
// it runs and once it has stopped, hold that value to one unit of the last.
TEST_F(StatusTest, TheOrbitsRotationNumberShowsTheDecimalsThatHold) {
    viewer.tracer.k.store(0.9);
    TestKey(client, TEST_KEY_GREATER, TEST_SHIFT, ">");
    ASSERT_EQ(viewer.picture.k, 0.9);
    startOrbitAt(M_PI, 0.2);
    ASSERT_TRUE(TestPumpUntil([&] { return count(part(STATUS_RUN)) > STATUS_ROTATION_POINTS; }));
    TestPumpUntil([] { return false; }, 150);
    const auto rotationIn = [](const std::string& text) {
        const size_t at = text.find("rotation number ");
        EXPECT_NE(at, std::string::npos) << text;
        return at == std::string::npos ? std::string() : text.substr(at + 16);
    };
    const std::string running = rotationIn(part(STATUS_RUN));
    ASSERT_FALSE(running.empty());
    const size_t point = running.find('.');
    ASSERT_NE(point, std::string::npos) << running;
    const size_t decimals = running.size() - point - 1;
    EXPECT_GE(decimals, 3u) << running;
    EXPECT_LE(std::fabs(std::stod(running) - 0.5), std::pow(10.0, -static_cast<double>(decimals))) << running;

    TestKey(client, TEST_KEY_ESCAPE, 0);
    ASSERT_FALSE(viewer.tracer.running);
    const std::string stopped = part(STATUS_RUN);
    EXPECT_EQ(stopped.rfind("Picture: ", 0), 0u) << stopped;
    EXPECT_NE(stopped.find(" iterates, last orbit's rotation number "), std::string::npos) << stopped;
    EXPECT_EQ(rotationIn(stopped), running);
}

}  // namespace
}  // namespace viewer_test
