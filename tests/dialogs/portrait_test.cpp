// The Portrait dialog: what it shows, what OK stores, and its refusals of
// text that is no whole number within a field's bounds.
#include "dialog_fixture.h"
#include "dialogs/color.h"
#include "dialogs/portrait.h"
#include "platform/pmgpi.h"
#include "resources/ids.h"

namespace {

// Compares the four settings the dialog edits, field by field. It is used through EXPECT_TRUE, so
// on a mismatch the test prints the fields itself.
bool operator==(const PortraitSettings& a, const PortraitSettings& b) {
    return a.columns == b.columns && a.rows == b.rows && a.iterates == b.iterates && a.palette == b.palette;
}

class PortraitDialogTest : public DialogFixture {
protected:
    // Types into a field as a person would; pasted text skips the key filter.
    static void put(HWND dialog, USHORT id, const char* text, bool paste = false) {
        WinSetDlgItemText(dialog, id, "");
        if (paste) TestPasteText(item(dialog, id), text);
        else TestTypeText(item(dialog, id), text);
    }
    static void press(HWND dialog, USHORT button) { TestClickControl(item(dialog, button)); }
    // Reads a radio button's state; any nonzero answer counts as checked.
    static bool checked(HWND dialog, USHORT id) {
        return SHORT1FROMMR(WinSendDlgItemMsg(dialog, id, BM_QUERYCHECK, MPVOID, MPVOID)) != 0;
    }
};

TEST_F(PortraitDialogTest, ShowsTheSettingsItIsGivenAndOkWithoutTypingKeepsThem) {
    // The defaults show as 16, 16 and 20000 with the current colour. The second setting tries the
    // largest iterates count, 1,000,000,000, and the palette.
    const PortraitSettings given[] = {PortraitSettings{}, PortraitSettings{3, 200, 1'000'000'000, true}};
    const char* shown[][3] = {{"16", "16", "20000"}, {"3", "200", "1000000000"}};
    for (int i = 0; i < 2; ++i) {
        PortraitSettings settings = given[i];
        const ULONG result = runDialog(DLG_PORTRAIT, PortraitDlgProc, &settings, [&](HWND d) {
            EXPECT_EQ(textOf(d, IDD_PORTRAIT_COLUMNS), shown[i][0]);
            EXPECT_EQ(textOf(d, IDD_PORTRAIT_ROWS), shown[i][1]);
            EXPECT_EQ(textOf(d, IDD_PORTRAIT_ITERATES), shown[i][2]);
            // The two radio buttons exclude each other: current is checked exactly when palette is
            // not.
            EXPECT_EQ(checked(d, IDD_PORTRAIT_CURRENT), !given[i].palette);
            EXPECT_EQ(checked(d, IDD_PORTRAIT_PALETTE), given[i].palette);
            EXPECT_EQ(focusId(), IDD_PORTRAIT_COLUMNS);
            press(d, IDD_PORTRAIT_OK);
        });
        EXPECT_EQ(result, ULONG{DID_OK});
        EXPECT_TRUE(settings == given[i]) << i;
    }
}

TEST_F(PortraitDialogTest, OkAndEnterInAFieldStoreWhatWasTypedAndChosen) {
    // The third case pastes its texts so that leading zeros, a plus sign and spaces reach the
    // field; they still parse as 7, 12 and 300.
    struct Case {
        const char* columns;
        const char* rows;
        const char* iterates;
        bool paste;
        USHORT colouring;
        bool enter;  // Enter in the iterates field rather than OK
        PortraitSettings stored;
    } cases[] = {
        {"1", "256", "1000000000", false, IDD_PORTRAIT_PALETTE, false, {1, 256, 1'000'000'000, true}},
        {"256", "1", "1", false, IDD_PORTRAIT_CURRENT, true, {256, 1, 1, false}},
        {"007", "+12", " 300 ", true, IDD_PORTRAIT_PALETTE, true, {7, 12, 300, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.columns) + " x " + c.rows + ", " + c.iterates);
        // The setting starts at the opposite of the colouring the case clicks, so the stored flag
        // shows the click took effect.
        PortraitSettings settings{16, 16, 20'000, !(c.colouring == IDD_PORTRAIT_PALETTE)};
        const ULONG result = runDialog(DLG_PORTRAIT, PortraitDlgProc, &settings, [&](HWND d) {
            put(d, IDD_PORTRAIT_COLUMNS, c.columns, c.paste);
            put(d, IDD_PORTRAIT_ROWS, c.rows, c.paste);
            TestClickControl(item(d, c.colouring));
            put(d, IDD_PORTRAIT_ITERATES, c.iterates, c.paste);
            // Enter in the iterates field ends the dialog with DID_OK, just as OK does.
            if (c.enter) TestPressKey(item(d, IDD_PORTRAIT_ITERATES), TEST_KEY_RETURN);
            else press(d, IDD_PORTRAIT_OK);
        });
        EXPECT_EQ(result, ULONG{DID_OK});
        EXPECT_TRUE(settings == c.stored) << settings.columns << " x " << settings.rows << ", " << settings.iterates
                                          << (settings.palette ? ", palette" : ", current");
    }
}

// A refusal names the field and its bounds, leaves the dialog open with the
// focus in that field, and stores nothing; the fields are checked in order.
TEST_F(PortraitDialogTest, RefusesWhatIsNoWholeNumberWithinTheFieldsBounds) {
    const std::string columnsOut = "Input out of range: Columns must be from 1 to 256.";
    const std::string rowsOut = "Input out of range: Rows must be from 1 to 256.";
    const std::string iteratesOut = "Input out of range: Iterates per orbit must be from 1 to 1,000,000,000.";
    struct Case {
        USHORT field;
        const char* text;
        bool paste;
        const char* shown;  // the field's text once typed
        std::string message;
    } cases[] = {
        {IDD_PORTRAIT_COLUMNS, "", false, "", "Invalid input for Columns: \"\". Type a whole number from 1 to 256."},
        {IDD_PORTRAIT_COLUMNS, "0", false, "0", columnsOut},
        {IDD_PORTRAIT_COLUMNS, "257", false, "257", columnsOut},
        {IDD_PORTRAIT_COLUMNS, "-4", false, "-4", columnsOut},
        {IDD_PORTRAIT_ROWS, "1e3", false, "1e3", "Invalid input for Rows: \"1e3\". Type a whole number from 1 to 256."},
        {IDD_PORTRAIT_ROWS, "2.5", false, "2.5", "Invalid input for Rows: \"2.5\". Type a whole number from 1 to 256."},
        {IDD_PORTRAIT_ROWS, "16 rows", true, "16 rows",
         "Invalid input for Rows: \"16 rows\". Type a whole number from 1 to 256."},
        // The key filter drops the commas, and the number left is too large.
        {IDD_PORTRAIT_ITERATES, "1,000,000,001", false, "1000000001", iteratesOut},
        {IDD_PORTRAIT_ITERATES, "99999999999999999999999", false, "99999999999999999999999", iteratesOut},
        {IDD_PORTRAIT_ITERATES, "20,000", true, "20,000",
         "Invalid input for Iterates per orbit: \"20,000\". Type a whole number from 1 to 1,000,000,000."},
        {IDD_PORTRAIT_ITERATES, "-", false, "-",
         "Invalid input for Iterates per orbit: \"-\". Type a whole number from 1 to 1,000,000,000."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TestClearMessageBoxes();
        // The distinct values 5, 6 and 7, with no palette, make any partial store visible.
        const PortraitSettings before{5, 6, 7, false};
        PortraitSettings settings = before;
        // Each bad text is tried twice, ending once with OK and once with Enter in the columns
        // field; both endings must refuse it.
        for (bool enter : {false, true}) {
            answerBoxes(1);
            const ULONG result = runDialog(DLG_PORTRAIT, PortraitDlgProc, &settings, [&](HWND d) {
                // The palette click would change settings.palette if anything were stored, so
                // equality with before shows that nothing was.
                TestClickControl(item(d, IDD_PORTRAIT_PALETTE));
                put(d, c.field, c.text, c.paste);
                EXPECT_EQ(textOf(d, c.field), c.shown);
                // Enter in the columns field still checks every field, so a bad rows or iterates
                // text is caught too.
                if (enter) TestPressKey(item(d, IDD_PORTRAIT_COLUMNS), TEST_KEY_RETURN);
                else press(d, IDD_PORTRAIT_OK);
                // The focus moves to the refused field, which can differ from the field Enter was
                // pressed in.
                EXPECT_EQ(focusId(), c.field);
                EXPECT_EQ(textOf(d, c.field), c.shown);
                press(d, IDD_PORTRAIT_CANCEL);
            });
            EXPECT_EQ(result, 0u);
            EXPECT_TRUE(settings == before);
        }
        // Enter's release does not check the fields again.
        ASSERT_EQ(TestMessageBoxes().size(), 2u);
        // Each box carries the same text, caption and error style, one box for each ending.
        for (const TestMessageBox& box : TestMessageBoxes()) {
            EXPECT_EQ(box.text, c.message);
            EXPECT_EQ(box.caption, "PM Zorva");
            EXPECT_EQ(box.style, ULONG{MB_OK | MB_ERROR | MB_MOVEABLE});
        }
    }
}

// Without the palette the list is the current colour alone. With it, the list holds every entry of
// ColorIndexTable after the first.
TEST(PortraitColors, TheCurrentColourAloneOrThePaletteWithoutWhite) {
    EXPECT_EQ(portraitColors(PortraitSettings{}, CLR_DARKRED), std::vector<LONG>{CLR_DARKRED});
    const std::vector<LONG> palette = portraitColors(PortraitSettings{.palette = true}, CLR_DARKRED);
    std::vector<LONG> expected(ColorIndexTable + 1, ColorIndexTable + COLOR_COUNT);
    // The expectation skips exactly one entry, so the test stops here if that first entry is not
    // white.
    ASSERT_EQ(ColorIndexTable[0], CLR_WHITE);
    EXPECT_EQ(palette, expected);
}

}  // namespace
