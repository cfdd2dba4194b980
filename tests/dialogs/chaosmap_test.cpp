// The Chaos Map dialog: what OK stores, and its refusals of numbers outside
// a field's bounds, only for the fields the choices read.
#include "dialog_fixture.h"
#include "dialogs/chaosmap.h"
#include "resources/ids.h"

namespace {

// Compares every stored field. scaleTop is compared exactly with ==, so each case's expected top
// must be the exact value its typed text parses to, such as 2.5 or 1e9.
bool operator==(const ChaosMapSettings& a, const ChaosMapSettings& b) {
    return a.perPel == b.perPel && a.columns == b.columns && a.rows == b.rows && a.iterates == b.iterates &&
           a.indicator == b.indicator && a.scaleTop == b.scaleTop;
}

class ChaosMapDialogTest : public DialogFixture {
protected:
    // Empties the field before typing, so the typed text replaces what the dialog showed instead
    // of being added to it.
    static void put(HWND dialog, USHORT id, const char* text) {
        WinSetDlgItemText(dialog, id, "");
        TestTypeText(item(dialog, id), text);
    }
    static void press(HWND dialog, USHORT button) { TestClickControl(item(dialog, button)); }
    // Any nonzero answer to BM_QUERYCHECK counts as checked.
    static bool checked(HWND dialog, USHORT id) {
        return SHORT1FROMMR(WinSendDlgItemMsg(dialog, id, BM_QUERYCHECK, MPVOID, MPVOID)) != 0;
    }
};

TEST_F(ChaosMapDialogTest, ShowsItsSettingsAndOkStoresWhatWasTypedAndChosen) {
    struct Case {
        USHORT grid, indicator, top;
        const char *columns, *rows, *iterates, *topText;
        bool enter;
        ChaosMapSettings stored;
    } cases[] = {
        // One start per pel leaves the columns and rows as they were, even
        // when they hold nonsense; so does the automatic top with its field.
        {IDD_CHAOS_PERPEL, IDD_CHAOS_FTLE, IDD_CHAOS_AUTOTOP, "0", "x", "1", "-3", false,
         {true, 256, 256, 1, ChaosIndicator::Ftle, 0.0}},
        {IDD_CHAOS_GRID, IDD_CHAOS_FLI, IDD_CHAOS_FIXEDTOP, "4096", "1", "10000000", "2.5", true,
         {false, 4096, 1, 10'000'000, ChaosIndicator::Fli, 2.5}},
        {IDD_CHAOS_GRID, IDD_CHAOS_FTLE, IDD_CHAOS_FIXEDTOP, "640", "480", "1000", "1e9", false,
         {false, 640, 480, 1000, ChaosIndicator::Ftle, 1e9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iterates);
        // Default-constructed settings. The first case stores 256, 256 and 0.0, the fields it
        // leaves untouched, so these are the starting values the dialog must hand back unchanged.
        ChaosMapSettings settings;
        const ULONG result = runDialog(DLG_CHAOSMAP, ChaosMapDlgProc, &settings, [&](HWND d) {
            // The defaults: one start per pel, 1,000 iterates, the FTLE, the top automatic.
            EXPECT_TRUE(checked(d, IDD_CHAOS_PERPEL));
            EXPECT_TRUE(checked(d, IDD_CHAOS_FTLE));
            EXPECT_TRUE(checked(d, IDD_CHAOS_AUTOTOP));
            EXPECT_EQ(textOf(d, IDD_CHAOS_ITERATES), "1000");
            // The radio buttons are chosen before any field is typed into. Every field is then
            // filled whatever the choices are, so a field the choices ignore still holds its typed
            // text when OK is pressed.
            TestClickControl(item(d, c.grid));
            TestClickControl(item(d, c.indicator));
            TestClickControl(item(d, c.top));
            put(d, IDD_CHAOS_COLUMNS, c.columns);
            put(d, IDD_CHAOS_ROWS, c.rows);
            put(d, IDD_CHAOS_TOP, c.topText);
            put(d, IDD_CHAOS_ITERATES, c.iterates);
            // Enter in the iterates field must act as OK. The second case expects the same DID_OK
            // and stored settings that clicking OK gives.
            if (c.enter) TestPressKey(item(d, IDD_CHAOS_ITERATES), TEST_KEY_RETURN);
            else press(d, IDD_CHAOS_OK);
        });
        EXPECT_EQ(result, ULONG{DID_OK});
        EXPECT_TRUE(settings == c.stored);
    }
}

// A refusal names the field and its bounds, keeps the dialog open with the
// focus in that field, and stores nothing.
TEST_F(ChaosMapDialogTest, RefusesNumbersOutsideTheBoundsOfTheFieldsItReads) {
    // The top's bounds appear in both messages. A range refusal says "must be from", while
    // unreadable text gets "Type a number", and the whole-number fields say "Type a whole number".
    const std::string topBounds = "0.001 to 1,000,000,000";
    struct Case {
        USHORT field;
        const char* text;
        std::string message;
    } cases[] = {
        {IDD_CHAOS_COLUMNS, "0", "Input out of range: Columns must be from 1 to 4096."},
        {IDD_CHAOS_ROWS, "4097", "Input out of range: Rows must be from 1 to 4096."},
        {IDD_CHAOS_ROWS, "", "Invalid input for Rows: \"\". Type a whole number from 1 to 4096."},
        {IDD_CHAOS_ITERATES, "10000001", "Input out of range: Iterates per start must be from 1 to 10,000,000."},
        {IDD_CHAOS_ITERATES, "2.5",
         "Invalid input for Iterates per start: \"2.5\". Type a whole number from 1 to 10,000,000."},
        {IDD_CHAOS_TOP, "0", "Input out of range: Scale top must be from " + topBounds + "."},
        {IDD_CHAOS_TOP, "2e9", "Input out of range: Scale top must be from " + topBounds + "."},
        {IDD_CHAOS_TOP, "", "Invalid input for Scale top: \"\". Type a number from " + topBounds + "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TestClearMessageBoxes();
        // Grid mode is chosen here, so Columns and Rows are read, and every value differs from the
        // defaults. An unchanged result therefore shows that nothing was written.
        const ChaosMapSettings before{false, 5, 6, 7, ChaosIndicator::Ftle, 3.0};
        ChaosMapSettings settings = before;
        // Answers in advance the one refusal box that pressing OK raises, so the script goes on
        // past press.
        answerBoxes(1);
        const ULONG result = runDialog(DLG_CHAOSMAP, ChaosMapDlgProc, &settings, [&](HWND d) {
            put(d, c.field, c.text);
            press(d, IDD_CHAOS_OK);
            // Once the box is answered, the dialog is still open and the focus is back in the
            // refused field.
            EXPECT_EQ(focusId(), c.field);
            // Cancel is what ends the dialog, and it returns 0 rather than DID_CANCEL.
            press(d, IDD_CHAOS_CANCEL);
        });
        EXPECT_EQ(result, 0u);
        EXPECT_TRUE(settings == before);
        ASSERT_EQ(TestMessageBoxes().size(), 1u);
        EXPECT_EQ(TestMessageBoxes()[0].text, c.message);
        EXPECT_EQ(TestMessageBoxes()[0].caption, "PM Zorva");
        // The refusal box must use the program's caption, have only an OK button, show the error
        // icon and be moveable.
        EXPECT_EQ(TestMessageBoxes()[0].style, ULONG{MB_OK | MB_ERROR | MB_MOVEABLE});
    }
}

}  // namespace
