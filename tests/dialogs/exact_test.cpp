// The dialogs that take K and a start point typed exactly: what they show,
// what OK stores, and the ranges dialog's messages for what is not a number
// within the limits.
#include <atomic>

#include "dialog_fixture.h"
#include "dialogs/kexact.h"
#include "dialogs/startorbit.h"
#include "plot/world.h"
#include "resources/ids.h"

namespace {

// Adds typing and clicking helpers to the shared fixture. Each test opens a dialog through
// runDialog and ends it from its script with OK or Cancel.
class ExactDialogTest : public DialogFixture {
protected:
    // Types into a field as a person would; pasted text skips the key filter.
    static void put(HWND dialog, USHORT id, const char* text, bool paste = false) {
        // Emptying the field first makes its text exactly the typed text. The refusal check
        // compares the field against c.text as typed.
        WinSetDlgItemText(dialog, id, "");
        // The K cases paste "nan" and "K", the texts the key filter would not let through.
        if (paste) TestPasteText(item(dialog, id), text);
        else TestTypeText(item(dialog, id), text);
    }
    static void press(HWND dialog, USHORT button) { TestClickControl(item(dialog, button)); }
};

TEST_F(ExactDialogTest, KTakesAnyFiniteNumberFromZeroToTenAsTyped) {
    struct Case {
        const char* text;
        bool paste;
        const char* message;  // null: accepted
        // The value K must hold after OK; it is ignored when the case is refused.
        double stored;
    } cases[] = {
        {"0.971635", false, nullptr, 0.971635},
        {"10", false, nullptr, 10.0},
        {"0", false, nullptr, 0.0},
        {"3.14159265358979", false, nullptr, 3.14159265358979},
        {"10.0001", false, "Input out of range, must be between 0.000 and 10.000.", 0},
        {"-0.5", false, "Input out of range, must be between 0.000 and 10.000.", 0},
        {"1e400", false, "Input out of range, must be between 0.000 and 10.000.", 0},
        {"nan", true, "Input out of range, must be between 0.000 and 10.000.", 0},
        {"K", true, "Invalid input: K", 0},
        {"", false, "Invalid input: ", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Clearing the record for each case makes boxTexts hold only this case's message.
        TestClearMessageBoxes();
        // The dialog's create parameter points to this atomic double. 0.85 is the starting K that
        // every case checks against.
        std::atomic<double> k{0.85};
        // A refused case expects exactly one error box, answered with OK in advance so it does not
        // block. TearDown fails the test if an expected box never appears.
        answerBoxes(c.message ? 1 : 0);
        std::string shown;
        const ULONG result = runDialog(DLG_KEXACT, KExactDlgProc, &k, [&](HWND d) {
            shown = textOf(d, IDD_KEXACT_FIELD);
            put(d, IDD_KEXACT_FIELD, c.text, c.paste);
            press(d, IDD_KEXACT_OK);
            // A refused text leaves the dialog open and the field as typed.
            if (c.message) {
                EXPECT_EQ(textOf(d, IDD_KEXACT_FIELD), c.text);
                // The dialog is still open after the refusal, and Cancel ends it with result 0.
                press(d, IDD_KEXACT_CANCEL);
            }
        });
        // 0.85 is shown with three decimals as "0.850", while 0.9716354 in the next test is shown
        // in full.
        EXPECT_EQ(shown, "0.850");
        if (c.message) {
            EXPECT_EQ(result, 0u);
            EXPECT_EQ(boxTexts(), std::vector<std::string>{c.message});
            // A refused text must leave K exactly at the value the dialog received.
            EXPECT_EQ(k.load(), 0.85);
        } else {
            EXPECT_EQ(result, ULONG{DID_OK});
            // Exact equality with the literal shows that OK stores the typed text at full double
            // precision, for example 3.14159265358979, not the shorter form that is shown.
            EXPECT_EQ(k.load(), c.stored);
        }
    }
}

// The received 0.9716354 is shown with all its digits, so Enter in the field followed by OK must
// store the very same double.
TEST_F(ExactDialogTest, KShowsTheReceivedKExactlyAndOkWithoutTypingKeepsIt) {
    std::atomic<double> k{0.9716354};
    std::string shown;
    EXPECT_EQ(runDialog(DLG_KEXACT, KExactDlgProc, &k,
                        [&](HWND d) {
                            shown = textOf(d, IDD_KEXACT_FIELD);
                            TestPressKey(item(d, IDD_KEXACT_FIELD), TEST_KEY_RETURN);
                            press(d, IDD_KEXACT_OK);
                        }),
              ULONG{DID_OK});
    EXPECT_EQ(shown, "0.9716354");
    EXPECT_EQ(k.load(), 0.9716354);
}

// A value longer than its field shows from its first digit, as the program
// fills the field at open and after Enter.
TEST_F(ExactDialogTest, AValueLongerThanItsFieldShowsFromItsFirstDigit) {
    // Checks that the visible part of a field too long to show whole is a prefix of its text, at
    // least 8 characters long, so the field is scrolled to its start.
    const auto expectStartShown = [](HWND d, USHORT id, const char* when) {
        const std::string text = textOf(d, id);
        const std::string shown = TestQueryFieldVisibleText(item(d, id));
        // ASSERT returns only from the lambda, so a value that fits skips the prefix checks for
        // that field.
        ASSERT_LT(shown.size(), text.size()) << when << ": \"" << text << "\" fits the field and tells nothing";
        EXPECT_GE(shown.size(), 8u) << when << ": the field shows \"" << shown << "\"";
        EXPECT_EQ(text.substr(0, shown.size()), shown) << when << ": the field holds \"" << text << "\"";
    };
    // The K field is wide enough for every K it can show, digits and exponent.
    for (const double value : {0.97163500000000003, 9.9999999999999982, 1.2345678901234567e-300, 4.9406564584124654e-324}) {
        // Each value, down to the smallest subnormal double, must appear whole in the K field.
        std::atomic<double> k{value};
        runDialog(DLG_KEXACT, KExactDlgProc, &k, [&](HWND d) {
            EXPECT_EQ(TestQueryFieldVisibleText(item(d, IDD_KEXACT_FIELD)), textOf(d, IDD_KEXACT_FIELD));
            press(d, IDD_KEXACT_CANCEL);
        });
    }
    // Values with long exponent forms overflow the two start-point fields, which must then show
    // their first digits.
    OrbitPoint point{1.2345678901234567e-300, 2.2250738585072014e-308};
    runDialog(DLG_STARTORBIT, StartOrbitDlgProc, &point, [&](HWND d) {
        expectStartShown(d, IDD_START_J, "J at open");
        expectStartShown(d, IDD_START_THETA, "theta at open");
        press(d, IDD_START_CANCEL);
    });
}

// "6.2832" is refused while 6.283185307179586 is accepted, so the 6.283 in the message is a bound
// rounded for display.
TEST_F(ExactDialogTest, StartPointTakesBothCoordinatesWithinTheFullRange) {
    struct Case {
        const char* j;
        const char* theta;
        const char* message;  // null: accepted
        OrbitPoint stored;
    } cases[] = {
        {"2.0000000000000004", "1.6", nullptr, {2.0000000000000004, 1.6}},
        {"0", "6.283185307179586", nullptr, {0.0, TWO_PI}},
        {"7", "1", "Input out of range, must be between 0.000 and 6.283.", {}},
        {"1", "6.2832", "Input out of range, must be between 0.000 and 6.283.", {}},
        {"1", "", "Invalid input: ", {}},
        {"-", "1", "Invalid input: -", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.j) + ", " + c.theta);
        TestClearMessageBoxes();
        // Starting at (0.5, 0.25) gives the "0.500" and "0.250" texts checked after each run.
        OrbitPoint point{0.5, 0.25};
        answerBoxes(c.message ? 1 : 0);
        std::string shownJ, shownTheta;
        const ULONG result = runDialog(DLG_STARTORBIT, StartOrbitDlgProc, &point, [&](HWND d) {
            shownJ = textOf(d, IDD_START_J);
            shownTheta = textOf(d, IDD_START_THETA);
            // The J field has the focus when the dialog opens.
            EXPECT_EQ(focusId(), IDD_START_J);
            put(d, IDD_START_J, c.j);
            put(d, IDD_START_THETA, c.theta);
            press(d, IDD_START_OK);
            // A refused pair leaves the dialog open, and Cancel ends it with result 0.
            if (c.message) press(d, IDD_START_CANCEL);
        });
        EXPECT_EQ(shownJ, "0.500");
        EXPECT_EQ(shownTheta, "0.250");
        if (c.message) {
            EXPECT_EQ(result, 0u);
            EXPECT_EQ(boxTexts(), std::vector<std::string>{c.message});
            // Neither coordinate changes on a refusal, even when only one is bad, as in ("1", "").
            EXPECT_EQ(point.j, 0.5);
            EXPECT_EQ(point.theta, 0.25);
        } else {
            EXPECT_EQ(result, ULONG{DID_OK});
            // The second case passes only if TWO_PI equals the parsed 6.283185307179586 exactly.
            EXPECT_EQ(point.j, c.stored.j);
            EXPECT_EQ(point.theta, c.stored.theta);
        }
    }
}

}  // namespace
