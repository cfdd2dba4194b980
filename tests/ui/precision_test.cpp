// Precision at every depth: the ranges dialog gives back exactly the view it
// was opened on, and no view narrower than doubles resolve is accepted.
#include <algorithm>
#include <cstring>
#include <string>

#include "dialogs/kexact.h"
#include "dialogs/kfactor.h"
#include "dialogs/ranges.h"
#include "dialogs/startorbit.h"
#include "plot/resolution.h"
#include "tests/ui/viewer_fixture.h"

namespace viewer_test {
namespace {

// Sends OK as a push-button WM_COMMAND, the same message a click on the button gives, so the
// dialog takes whatever text its fields hold at that moment.
void pressOk(HWND dialog) {
    WinSendMsg(dialog, WM_COMMAND, MPFROMSHORT(IDD_RANGES_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
}

// Compares the whole object byte for byte, so a value one double step away, or 0.0 against -0.0,
// counts as a change where == would miss the latter.
bool sameBits(const ViewRanges& a, const ViewRanges& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Sets the view as an accepted Set Ranges would.
void showRanges(HWND client, const ViewRanges& r) {
    viewer.ranges = r;
    clearView(client);
}

TEST_F(ViewerTest, RangesOkWithoutTypingKeepsTheViewAtEveryDepth) {
    // One centre below 1 and one near the top of the 0 to TWO_PI range, where neighbouring doubles
    // lie much further apart.
    for (const double centre : {0.3, 6.0}) {
        // Width has no lower bound here; the only exit is the break below, once 640 pels can no
        // longer be told apart across the span.
        for (double width = 1.0;; width /= 10) {
            // Awkward values, as zooming leaves them, on each side of the centre.
            const double lo = centre - width * 0.9, hi = lo + width;
            if (!rangeResolvable(lo, hi, 640)) break;
            // The same span on the J and theta axes, giving a square view.
            const ViewRanges view{lo, lo, hi, hi};
            showRanges(client, view);
            TestClearMessageBoxes();
            // Registered before the key that opens the dialog, so it runs when the dialog appears;
            // no field is edited, and the text the dialog filled in is all it parses back.
            TestOnDialog(DLG_RANGES, pressOk);
            TestKey(client, TEST_KEY_R, 0, "r");
            // No box means the dialog accepted its own text; the bit check then shows that the
            // text brought back exactly the view it showed.
            EXPECT_TRUE(TestMessageBoxes().empty()) << centre << " width " << width;
            EXPECT_TRUE(sameBits(viewer.ranges, view)) << centre << " width " << width;
        }
    }
}

// Tenfold zooms around a point, by real drags, until one is refused: every
// view on the way resolves the window's pels, the refusal is the floor's
// own, and it comes when a tenth of the view would no longer resolve them.
TEST_F(ViewerTest, ZoomInStopsAtTheFloorForEachWindowAndPlace) {
    for (const SIZEL size : {SIZEL{640, 480}, SIZEL{1000, 700}}) {
        for (const double centre : {0.3, 6.0}) {
            const std::string where = std::to_string(size.cx) + " pels at " + std::to_string(centre);
            TestResizeClient(client, size.cx, size.cy);
            // Waits until the viewer has handled the resize, so pelOf and the floor use the new
            // client size.
            ASSERT_TRUE(TestPumpUntil([&] { return viewer.clientSize.cx == size.cx; })) << where;
            showRanges(client, ViewRanges{0, 0, TWO_PI, TWO_PI});
            bool refused = false;
            // Tenfold zooms from 2π reach 2π·1e-40 by level 40, far below double spacing, so a
            // refusal must come well before the cap; the cap only keeps a failing case from
            // looping forever.
            for (int level = 0; level < 40 && !refused; ++level) {
                const POINTL lowest = pelOf(viewer.ranges.jMin, viewer.ranges.thetaMin);
                const POINTL highest = pelOf(viewer.ranges.jMax, viewer.ranges.thetaMax);
                const POINTL c = pelOf(centre, centre);
                // A twentieth of the view's span in pels on each side, so the drag covers a tenth
                // of it; e.g. 600 pels across gives hw 30 and a 60-pel drag. Integer division
                // rounds down.
                const LONG hw = (highest.x - lowest.x) / 20, hh = (highest.y - lowest.y) / 20;
                drag(POINTL{c.x - hw, c.y - hh}, POINTL{c.x + hw, c.y + hh});
                // Taken after the drag and before the zoom key, so a refusal can be checked
                // against it.
                const ViewRanges before = viewer.ranges;
                TestClearMessageBoxes();
                // Queues an OK answer so a refusal box closes instead of blocking the key press.
                TestAnswerMessageBoxes({MBID_OK});
                TestKey(client, TEST_KEY_LESS, TEST_SHIFT, "<");
                refused = !TestMessageBoxes().empty();
                if (refused) {
                    EXPECT_EQ(TestMessageBoxes()[0].text, RANGE_TOO_NARROW_TEXT) << where;
                    EXPECT_TRUE(sameBits(viewer.ranges, before)) << where;
                    // Doubles per pel on each axis, the fewer taken. With 20 a pel, a tenfold zoom
                    // would leave about 2, so refusing while 20 or more remain would stop too
                    // early.
                    const uint64_t fewest = std::min(doublesBetween(before.jMin, before.jMax) / size.cx,
                                                     doublesBetween(before.thetaMin, before.thetaMax) / size.cy);
                    EXPECT_LT(fewest, 20u) << where << ": refused with " << fewest << " doubles a pel";
                } else {
                    // Each accepted view must still resolve on both axes, each against its own pel
                    // count.
                    EXPECT_TRUE(rangeResolvable(viewer.ranges.jMin, viewer.ranges.jMax, size.cx)) << where;
                    EXPECT_TRUE(rangeResolvable(viewer.ranges.thetaMin, viewer.ranges.thetaMax, size.cy)) << where;
                }
            }
            EXPECT_TRUE(refused) << where;
        }
    }
}

TEST_F(ViewerTest, TypedRangesBelowTheFloorAreRefusedInTheDialog) {
    struct Case {
        const char* jMin;
        const char* jMax;
    } cases[] = {{"0", "5e-324"}, {"0", "1e-310"}, {"1", "1.0000000000000002"}, {"3", "3.0000000000001"}};
    for (const Case& c : cases) {
        TestClearMessageBoxes();
        TestAnswerMessageBoxes({MBID_OK});
        TestOnDialog(DLG_RANGES, [&](HWND d) {
            WinSetDlgItemText(d, IDD_RANGES_JMIN, c.jMin);
            WinSetDlgItemText(d, IDD_RANGES_JMAX, c.jMax);
            pressOk(d);
            // Ends the dialog after OK whether or not OK closed it, so TestKey returns for the
            // next case.
            WinDismissDlg(d, 0);
        });
        TestKey(client, TEST_KEY_R, 0, "r");
        // Boxes were cleared at the top of the loop, so exactly one box means this case alone
        // produced it.
        ASSERT_EQ(TestMessageBoxes().size(), 1u) << c.jMax;
        EXPECT_EQ(TestMessageBoxes()[0].text, RANGE_TOO_NARROW_TEXT) << c.jMax;
        EXPECT_EQ(TestMessageBoxes()[0].caption, "PM Zorva: range") << c.jMax;
        EXPECT_TRUE(sameBits(viewer.ranges, ViewRanges{0, 0, TWO_PI, TWO_PI})) << c.jMax;
    }
}

void command(HWND client, USHORT id) {
    WinSendMsg(client, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_MENU, FALSE));
}

void pressButton(HWND dialog, USHORT id) {
    WinSendMsg(dialog, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
}

TEST_F(ViewerTest, AnOrbitStartedAtATypedPointIsTheMapsOrbitFromIt) {
    // Parsed from the same text that is typed below, so it is the exact double the dialog should
    // get.
    const OrbitPoint typed{2.0000000000000004, 1.6000000000000001};
    TestOnDialog(DLG_STARTORBIT, [](HWND d) {
        WinSetDlgItemText(d, IDD_START_J, "2.0000000000000004");
        WinSetDlgItemText(d, IDD_START_THETA, "1.6000000000000001");
        pressButton(d, IDD_START_OK);
    });
    command(client, IDM_STARTORBIT);
    ASSERT_TRUE(viewer.tracer.running);
    EXPECT_FALSE(disabled(IDM_STOP));
    // A predicate that is never true just pumps messages for the whole wait, letting the orbit
    // run.
    TestPumpUntil([] { return false; }, 50);
    TestKey(client, TEST_KEY_ESCAPE, 0);
    // Counts the map steps from the typed start to where Escape stopped the run; a positive count
    // shows that the run was the map's orbit from that exact point.
    const long steps = stepsBetween(typed, viewer.orbitPoint, viewer.tracer.k.load());
    EXPECT_GT(steps, 0);
    const POINTL start = pelOf(typed.j, typed.theta);
    EXPECT_EQ(TestQueryBitmapPel(viewer.backing.hbm, start.x, start.y), BLUE);
}

TEST_F(ViewerTest, ATypedStartOutsideTheViewIsRefusedAsAClickThereIs) {
    // A view from 1 to 2 on both axes; the J of 3 typed below lies outside it.
    showRanges(client, ViewRanges{1.0, 1.0, 2.0, 2.0});
    TestClearBeeps();
    TestOnDialog(DLG_STARTORBIT, [](HWND d) {
        WinSetDlgItemText(d, IDD_START_J, "3");
        WinSetDlgItemText(d, IDD_START_THETA, "1.5");
        pressButton(d, IDD_START_OK);
    });
    command(client, IDM_STARTORBIT);
    // Refused the way a click outside the plot is: a beep, no run, and Stop left disabled.
    EXPECT_TRUE(sawRefusalBeep());
    EXPECT_FALSE(viewer.tracer.running);
    EXPECT_TRUE(disabled(IDM_STOP));
}

TEST_F(ViewerTest, KTypedExactlyActsAsSetKAndTheKDialogShowsIt) {
    startOrbitAt(1.0, 2.0);
    const POINTL pel = pelOf(1.0, 2.0);
    TestOnDialog(DLG_KEXACT, [](HWND d) {
        WinSetDlgItemText(d, IDD_KEXACT_FIELD, "0.971635");
        pressButton(d, IDD_KEXACT_OK);
    });
    command(client, IDM_SETKEXACT);
    // Exact equality: the typed text must reach the tracer as that very double.
    EXPECT_EQ(viewer.tracer.k.load(), 0.971635);
    EXPECT_FALSE(viewer.tracer.running);
    EXPECT_TRUE(disabled(IDM_STOP));
    // Setting K stops the orbit and clears the plot, so the orbit's start pel is white again.
    EXPECT_EQ(TestQueryBitmapPel(viewer.backing.hbm, pel.x, pel.y), WHITE);

    std::string text;
    LONG arm = -1;
    TestOnDialog(DLG_KFACTOR, [&](HWND d) {
        text = TestQueryControlText(WinWindowFromID(d, IDD_KFACTOR_TEXT));
        const MRESULT info = WinSendDlgItemMsg(d, IDD_KFACTOR_SLIDER, SLM_QUERYSLIDERINFO,
                                               MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE), MPVOID);
        // The low short of the reply holds the arm's position as an increment index.
        arm = SHORT1FROMMR(info);
        // Cancel must leave K as typed; the check at the end confirms it.
        pressButton(d, IDD_KFACTOR_CANCEL);
    });
    TestKey(client, TEST_KEY_K, 0, "k");
    EXPECT_EQ(text, "K = 0.971635");
    EXPECT_EQ(arm, 97);
    EXPECT_EQ(viewer.tracer.k.load(), 0.971635);
}

}  // namespace
}  // namespace viewer_test

namespace viewer_test {
namespace {

// F1 in the new dialogs and on the new menu items shows their own panels.
TEST_F(ViewerTest, TheNewDialogsAndItemsHaveTheirHelp) {
    HWND help = viewer.helpInstance;
    ASSERT_NE(help, NULLHANDLE);
    struct Case {
        ULONG dialog;
        USHORT item;
        ULONG panel;
    } cases[] = {{DLG_KEXACT, IDM_SETKEXACT, 225}, {DLG_STARTORBIT, IDM_STARTORBIT, 306},
                 {DLG_PICTURESIZE, IDM_SAVEPICTURE, 304}};
    for (const Case& c : cases) {
        // Closing help first keeps a panel left over from the last check from passing this one.
        TestHelpClose(help);
        ULONG shown = 0;
        TestOnDialog(c.dialog, [&](HWND dialog) {
            TestPressKey(dialog, TEST_KEY_F1);
            shown = TestHelpQueryPanel(help);
            WinDismissDlg(dialog, DID_CANCEL);
        });
        WinSendMsg(client, WM_COMMAND, MPFROMSHORT(c.item), MPFROM2SHORT(CMDSRC_MENU, FALSE));
        EXPECT_EQ(shown, c.panel) << c.dialog;

        TestHelpClose(help);
        // Second route: F1 on the highlighted menu item itself, with no dialog open.
        ASSERT_TRUE(TestHelpHighlightMenuItem(frame, c.item));
        TestKey(client, TEST_KEY_F1, 0);
        TestPumpEvents();
        TestHelpCloseMenus();
        EXPECT_EQ(TestHelpQueryPanel(help), c.panel) << c.item;
    }
    TestHelpClose(help);
    // Open Picture has no dialog in the table, so only its menu help is checked.
    ASSERT_TRUE(TestHelpHighlightMenuItem(frame, IDM_OPENPICTURE));
    TestKey(client, TEST_KEY_F1, 0);
    TestPumpEvents();
    TestHelpCloseMenus();
    EXPECT_EQ(TestHelpQueryPanel(help), 305u);
    TestHelpClose(help);
}

}  // namespace
}  // namespace viewer_test
