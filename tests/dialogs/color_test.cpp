// The colour dialog: the button checked at the start, the faces, and the
// colour index that OK stores.
#include <atomic>

#include "dialog_fixture.h"
#include "dialogs/color.h"
#include "platform/pmgpi.h"
#include "resources/ids.h"

namespace {

// A button id, the RGB its face must show, and the colour index that OK stores when it is checked.
struct Swatch {
    USHORT button;
    ULONG rgb;
    LONG index;
};
// The sixteen buttons in template order: left column top down, then right.
constexpr Swatch SWATCHES[] = {
    {127, 0xFFFFFF, CLR_WHITE},    {128, 0x000000, CLR_BLACK},    {129, 0x0000FF, CLR_BLUE},
    {130, 0xFF0000, CLR_RED},      {131, 0xFF00FF, CLR_PINK},     {132, 0x00FF00, CLR_GREEN},
    {133, 0x00FFFF, CLR_CYAN},     {134, 0xFFFF00, CLR_YELLOW},   {135, 0xCCCCCC, CLR_PALEGRAY},
    {136, 0x808080, CLR_DARKGRAY}, {137, 0x000080, CLR_DARKBLUE}, {138, 0x800000, CLR_DARKRED},
    {139, 0x800080, CLR_DARKPINK}, {140, 0x008000, CLR_DARKGREEN}, {141, 0x008080, CLR_DARKCYAN},
    {142, 0x808000, CLR_BROWN},
};

class ColorDialogTest : public DialogFixture {
protected:
    // Every run shares the fixture's color. The dialog reads it to choose the checked button, and
    // OK writes it back.
    ULONG run(std::function<void(HWND)> script) { return runDialog(DLG_COLOR, ColorDlgProc, &color, std::move(script)); }

    static bool checked(HWND d, USHORT id) { return LONGFROMMR(WinSendDlgItemMsg(d, id, BM_QUERYCHECK, MPVOID, MPVOID)) != 0; }
    // OK shares its id with the group box, so it is reached as a person
    // reaches it: Tab leaves the colour group for it.
    static void pressOk(HWND) {
        // Tab from the checked colour button leaves the group for OK. The two asserts check the
        // focused window's id and text, so a Tab that lands elsewhere fails before any click.
        TestPressKey(TestQueryFocusWindow(), TEST_KEY_TAB);
        HWND ok = TestQueryFocusWindow();
        ASSERT_EQ(WinQueryWindowUShort(ok, QWS_ID), IDD_COLOR_OK);
        ASSERT_EQ(TestQueryControlText(ok), "OK");
        TestClickControl(ok);
    }

    // Starts as blue, and each test sets it before a run.
    std::atomic<LONG> color{CLR_BLUE};
};

TEST_F(ColorDialogTest, OpensOnTheCurrentColourOrOnWhite) {
    struct Case {
        LONG current;
        USHORT button;
        LONG storedByOk;
    };
    // An index that is not among the sixteen, such as CLR_BACKGROUND, CLR_DEFAULT or 99, checks
    // and focuses button 127. OK then stores CLR_WHITE, not the index the dialog was given.
    const Case cases[] = {
        {CLR_BLUE, 129, CLR_BLUE},          {CLR_WHITE, 127, CLR_WHITE},   {CLR_PALEGRAY, 135, CLR_PALEGRAY},
        {CLR_BROWN, 142, CLR_BROWN},        {CLR_BACKGROUND, 127, CLR_WHITE}, {CLR_NEUTRAL, 127, CLR_WHITE},
        {CLR_DEFAULT, 127, CLR_WHITE},      {99, 127, CLR_WHITE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        color = c.current;
        const ULONG result = run([&](HWND d) {
            // Exactly one button is checked, the case's button, and the focus is on it.
            for (const Swatch& s : SWATCHES) EXPECT_EQ(checked(d, s.button), s.button == c.button) << s.button;
            EXPECT_EQ(focusId(), c.button);
            pressOk(d);
        });
        EXPECT_EQ(result, ULONG{DID_OK});
        EXPECT_EQ(color.load(), c.storedByOk);
    }
}

TEST_F(ColorDialogTest, OkStoresTheIndexOfTheClickedButton) {
    for (const Swatch& s : SWATCHES) {
        SCOPED_TRACE(s.button);
        // The starting colour always differs from the clicked one. Button 129 is blue, so its case
        // starts on red, and a matching stored index can only come from the click.
        color = s.button == 129 ? CLR_RED : CLR_BLUE;
        run([&](HWND d) {
            TestClickControl(item(d, s.button));
            EXPECT_TRUE(checked(d, s.button));
            pressOk(d);
        });
        EXPECT_EQ(color.load(), s.index);
    }
}

TEST_F(ColorDialogTest, EachButtonIsPaintedInItsColour) {
    run([](HWND d) {
        for (const Swatch& s : SWATCHES) {
            HWND button = item(d, s.button);
            const SIZEL size = TestQueryControlSize(button);
            // The face is sampled at three quarters of the width and half the height. For a button
            // 40 by 20, that is the pel at x 30, y 10.
            EXPECT_EQ(TestQueryControlPel(button, size.cx * 3 / 4, size.cy / 2), s.rgb) << s.button;
        }
        TestClickControl(item(d, IDD_COLOR_CANCEL));
    });
}

TEST_F(ColorDialogTest, TheArrowKeysMoveTheCheckThroughBothColumns) {
    color = CLR_YELLOW;  // the last of the left column
    run([](HWND d) {
        // Down from 134, the last of the left column, checks 135, the top of the right column. OK
        // then stores CLR_PALEGRAY.
        TestPressKey(item(d, 134), TEST_KEY_DOWN);
        EXPECT_TRUE(checked(d, 135));
        pressOk(d);
    });
    EXPECT_EQ(color.load(), CLR_PALEGRAY);
}

TEST_F(ColorDialogTest, EnterOnAColourButtonPressesOk) {
    const ULONG result = run([](HWND d) {
        TestClickControl(item(d, 140));
        // Enter on a colour button ends the dialog with DID_OK and stores the checked colour, here
        // dark green.
        TestPressKey(item(d, 140), TEST_KEY_RETURN);
    });
    EXPECT_EQ(result, ULONG{DID_OK});
    EXPECT_EQ(color.load(), CLR_DARKGREEN);
}

TEST_F(ColorDialogTest, LeavingWithoutOkStoresNothing) {
    struct Case {
        const char* name;
        std::function<void(HWND)> leave;
        ULONG result;
    };
    // The Cancel button ends with 0 and Esc with DID_CANCEL. In both cases the earlier click on
    // 140 is discarded and blue stays.
    const Case cases[] = {
        {"Cancel", [](HWND d) { TestClickControl(item(d, IDD_COLOR_CANCEL)); }, 0},
        {"Esc", [](HWND d) { TestPressKey(item(d, 140), TEST_KEY_ESCAPE); }, DID_CANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        color = CLR_BLUE;
        const ULONG result = run([&](HWND d) {
            TestClickControl(item(d, 140));
            c.leave(d);
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(color.load(), CLR_BLUE);
    }
}

TEST_F(ColorDialogTest, AHelpCommandApologisesAndLeavesTheDialogOpen) {
    answerBoxes(1);
    // 99 is a placeholder, so a 0 read afterwards can only be the answer to the sent command.
    MRESULT answer = MRFROMLONG(99);
    const ULONG result = run([&](HWND d) {
        // Clicking the Help button raises no box. Only the WM_COMMAND sent straight to the dialog
        // with IDD_COLOR_HELP gives the apology.
        TestClickControl(item(d, IDD_COLOR_HELP));
        EXPECT_TRUE(TestMessageBoxes().empty());
        answer = WinSendMsg(d, WM_COMMAND, MPFROMSHORT(IDD_COLOR_HELP), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
        TestClickControl(item(d, IDD_COLOR_CANCEL));
    });
    EXPECT_EQ(result, 0u);
    // The help command is answered with 0 and leaves the dialog open. Cancel is still needed to
    // end it, which gives the result of 0.
    EXPECT_EQ(LONGFROMMR(answer), 0u);
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Sorry, help interface not implemented yet"});
}

}  // namespace
