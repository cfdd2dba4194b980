// The ranges dialog: its fields, their check, the key filter and OK.
#include <cmath>

#include "dialog_fixture.h"
#include "dialogs/ranges.h"
#include "plot/world.h"
#include "resources/ids.h"

namespace {

// Text of the box the field check shows when the text parses as a number but lies outside the
// field's range; the tests compare it verbatim.
constexpr const char* OUT_OF_RANGE = "Input out of range, must be between 0.000 and 6.283.";
// Text of the box OK shows when a maximum is not strictly above its minimum; equal values get it
// too.
constexpr const char* NOT_LARGER = "Error: Maximum value must be larger than minimum.";
// The four entry fields in J minimum, J maximum, theta minimum, theta maximum order, which is also
// the order in which OK checks them.
constexpr USHORT FIELDS[] = {IDD_RANGES_JMIN, IDD_RANGES_JMAX, IDD_RANGES_THETAMIN, IDD_RANGES_THETAMAX};

// Key reports that reach the dialog itself, on their way to RangesDlgProc.
std::vector<USHORT> dialogVirtualKeys;
// Wraps the real dialog procedure: it logs the virtual-key code (the high short of mp2) of every
// WM_CHAR that carries KC_VIRTUALKEY and reaches the dialog window itself rather than a field. It
// then forwards every message unchanged, so the dialog behaves exactly as without the wrapper. The
// Enter test uses the log to prove that the field consumed the key.
MRESULT recordingRangesProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CHAR && (SHORT1FROMMP(mp1) & KC_VIRTUALKEY)) dialogVirtualKeys.push_back(SHORT2FROMMP(mp2));
    return RangesDlgProc(dialog, msg, mp1, mp2);
}

// Each test opens the real ranges dialog and drives it with a script that runs while the dialog is
// up; `ranges` is the object the dialog reads at open and writes on a successful OK.
class RangesDialogTest : public DialogFixture {
protected:
    // Clears the key log so each dialog session starts with an empty record. Returns the dialog's
    // result: the tests expect DID_OK from OK, 0 from the Cancel button, and DID_CANCEL from Esc
    // or closing the frame.
    ULONG run(std::function<void(HWND)> script) {
        dialogVirtualKeys.clear();
        // Passes the address of the fixture's member as creation data, so whatever OK stores lands
        // in `ranges`, where the test can inspect it after the dialog is gone.
        return runDialog(DLG_RANGES, recordingRangesProc, &ranges, std::move(script));
    }

    // Replaces a field's text as the person would: select all, delete, type.
    static void retype(HWND dialog, USHORT id, const char* text) {
        // WinSetDlgItemText bypasses the key filter, while the typed text goes through it.
        // Clearing first makes the typed characters the field's whole content, whatever the field
        // showed before.
        WinSetDlgItemText(dialog, id, "");
        TestTypeText(item(dialog, id), text);
    }
    // Both helpers click the real buttons, so the press takes the same WM_COMMAND path as a mouse
    // click.
    static void pressOk(HWND dialog) { TestClickControl(item(dialog, IDD_RANGES_OK)); }
    static void pressCancel(HWND dialog) { TestClickControl(item(dialog, IDD_RANGES_CANCEL)); }

    // A default-constructed ViewRanges holds 0, 0, TWO_PI, TWO_PI, which the first dialog test
    // shows the fields displaying.
    ViewRanges ranges;
};

// Arguments follow the member order (jMin, thetaMin, jMax, thetaMax), not the dialog's row order.
// Equality is exact because the dialog must store precisely the double it parsed.
void expectRanges(const ViewRanges& r, double jMin, double thetaMin, double jMax, double thetaMax) {
    EXPECT_EQ(r.jMin, jMin);
    EXPECT_EQ(r.thetaMin, thetaMin);
    EXPECT_EQ(r.jMax, jMax);
    EXPECT_EQ(r.thetaMax, thetaMax);
}

// formatRangeValue prints three decimals when that text reads back as the same double, and
// otherwise the shortest text that does. For example, 0.1 becomes "0.100", but 3.5122812 needs all
// its digits, and 1e-300 takes exponent form.
TEST(RangeText, ShowsThreeDecimalsWhereTheyAreExactAndOtherwiseTheShortestExactText) {
    struct Case {
        double value;
        const char* shown;
    } cases[] = {
        {0.0, "0.000"},           {3.125, "3.125"},
        {0.1, "0.100"},           {6.0, "6.000"},
        {TWO_PI, "6.283185307179586"}, {0.30000000000000004, "0.30000000000000004"},
        {3.5122812, "3.5122812"}, {1e-300, "1e-300"},
        {2.2250738585072014e-308, "2.2250738585072014e-308"},
    };
    // A fresh buffer of RANGE_TEXT_CAPACITY per case. The 23-character "2.2250738585072014e-308"
    // plus its terminator must fit in it.
    for (const Case& c : cases) {
        char text[RANGE_TEXT_CAPACITY];
        formatRangeValue(c.value, text);
        EXPECT_STREQ(text, c.shown);
    }
}

// With untouched fields, OK must parse "6.283185307179586" back to exactly TWO_PI. Otherwise
// simply opening and confirming the dialog would change the stored ranges.
TEST_F(RangesDialogTest, OpensOnTheDefaultRangesAndOkStoresThemUnchanged) {
    const ULONG result = run([](HWND d) {
        EXPECT_EQ(textOf(d, IDD_RANGES_JMIN), "0.000");
        EXPECT_EQ(textOf(d, IDD_RANGES_JMAX), "6.283185307179586");
        EXPECT_EQ(textOf(d, IDD_RANGES_THETAMIN), "0.000");
        EXPECT_EQ(textOf(d, IDD_RANGES_THETAMAX), "6.283185307179586");
        // The J minimum field holds the focus when the dialog opens.
        EXPECT_EQ(focusId(), IDD_RANGES_JMIN);
        pressOk(d);
    });
    EXPECT_EQ(result, ULONG{DID_OK});
    expectRanges(ranges, 0.0, 0.0, TWO_PI, TWO_PI);
    EXPECT_TRUE(TestMessageBoxes().empty());
}

TEST_F(RangesDialogTest, EachFieldShowsAndStoresItsOwnMember) {
    // Designated initialisers must follow the declaration order of ViewRanges, hence jMin,
    // thetaMin, jMax, thetaMax. Using four distinct values catches any field that shows or stores
    // the wrong member.
    ranges = {.jMin = 1.5, .thetaMin = 2.25, .jMax = 3.125, .thetaMax = 4.0};
    const ULONG result = run([](HWND d) {
        EXPECT_EQ(textOf(d, IDD_RANGES_JMIN), "1.500");
        EXPECT_EQ(textOf(d, IDD_RANGES_JMAX), "3.125");
        EXPECT_EQ(textOf(d, IDD_RANGES_THETAMIN), "2.250");
        EXPECT_EQ(textOf(d, IDD_RANGES_THETAMAX), "4.000");
        // These texts are already in canonical form, so OK stores them with no reformatting
        // concern; only the member each field maps to is under test.
        retype(d, IDD_RANGES_JMIN, "0.5");
        retype(d, IDD_RANGES_JMAX, "1.25");
        retype(d, IDD_RANGES_THETAMIN, "2.5");
        retype(d, IDD_RANGES_THETAMAX, "5.75");
        pressOk(d);
    });
    EXPECT_EQ(result, ULONG{DID_OK});
    expectRanges(ranges, 0.5, 2.5, 1.25, 5.75);
}

// The field check on typed and pasted texts: its verdict, its message, what
// the field shows afterwards and what reaches the destination.
TEST_F(RangesDialogTest, FieldCheckAcceptsNumbersWithinTheFullRangeOnly) {
    struct Case {
        const char* text;
        bool paste;
        bool accepted;
        const char* message;  // null: none
        const char* shown;
        double stored;  // for accepted texts
    };
    // An accepted text is rewritten in the stored value's format: "0" becomes "0.000", and "1-2"
    // becomes "1.000" because only the leading number is read. A refused text stays as typed.
    // "6.2832" is refused because it exceeds TWO_PI (6.28318…), while "6.283" is below it. The
    // invalid-input message ends with the offending text, which for an empty field leaves "Invalid
    // input: ".
    const Case cases[] = {
        {"6.2832", false, false, OUT_OF_RANGE, "6.2832", 0},
        {"6.283", false, true, nullptr, "6.283", 6.283},
        {"0", false, true, nullptr, "0.000", 0.0},
        {"6.283185307179586", false, true, nullptr, "6.283185307179586", TWO_PI},
        {"-0.001", false, false, OUT_OF_RANGE, "-0.001", 0},
        {"1e0", false, true, nullptr, "1.000", 1.0},
        {"1e5", false, false, OUT_OF_RANGE, "1e5", 0},
        {"", false, false, "Invalid input: ", "", 0},
        {"1-2", false, true, nullptr, "1.000", 1.0},
        {"3.14159", false, true, nullptr, "3.14159", 3.14159},
        {"-", false, false, "Invalid input: -", "-", 0},
        // Pasted text passes the key filter and is judged by the check alone.
        {"nan", true, false, OUT_OF_RANGE, "nan", 0},
        {"-nan", true, false, OUT_OF_RANGE, "-nan", 0},
        {"inf", true, false, OUT_OF_RANGE, "inf", 0},
        {"-infinity", true, false, OUT_OF_RANGE, "-infinity", 0},
        {"abc", true, false, "Invalid input: abc", "abc", 0},
        {" 2.5 x", true, true, nullptr, "2.500", 2.5},
        {"-0", true, true, nullptr, "0.000", 0.0},
    };
    // Each case opens its own dialog session, so the message boxes and the field start fresh every
    // time.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TestClearMessageBoxes();
        // One box answer is armed exactly when the case expects a message.
        answerBoxes(c.message ? 1 : 0);
        BOOL verdict = FALSE;
        // -7.0 lies outside every range the check accepts, so if it survives, the check wrote
        // nothing on refusal.
        double destination = -7.0;
        run([&](HWND d) {
            // Clears the field through the API so that only the typed or pasted text is in it.
            WinSetDlgItemText(d, IDD_RANGES_JMAX, "");
            if (c.paste) TestPasteText(item(d, IDD_RANGES_JMAX), c.text);
            else TestTypeText(item(d, IDD_RANGES_JMAX), c.text);
            // Confirms that the filter let the whole text through; otherwise the verdict would
            // judge a different text than the case names.
            ASSERT_EQ(textOf(d, IDD_RANGES_JMAX), c.text);
            // Calls the check directly with the same bounds OK uses for this field, without going
            // through the OK button.
            verdict = CheckRangeField(d, IDD_RANGES_JMAX, 0.0, TWO_PI, &destination);
            EXPECT_EQ(textOf(d, IDD_RANGES_JMAX), c.shown);
            pressCancel(d);
        });
        EXPECT_EQ(verdict, c.accepted ? TRUE : FALSE);
        if (c.accepted) {
            EXPECT_EQ(destination, c.stored);
            // "-0" is accepted, but it must be stored as +0, never as negative zero.
            EXPECT_FALSE(std::signbit(destination));
        } else {
            EXPECT_EQ(destination, -7.0);
        }
        EXPECT_EQ(boxTexts(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    }
}

// First OK: "9" fails the field check (above TWO_PI), so the dialog stays open with an
// out-of-range box. Then "0" passes the field check, but it equals theta minimum 0, which raises
// the min/max box. The two kinds of error carry different captions.
TEST_F(RangesDialogTest, ErrorsAreMovableErrorBoxesOwnedByTheDialog) {
    answerBoxes(2);
    HWND dialog = NULLHANDLE;
    run([&](HWND d) {
        dialog = d;
        retype(d, IDD_RANGES_THETAMAX, "9");
        pressOk(d);
        retype(d, IDD_RANGES_THETAMAX, "0");
        pressOk(d);
        // Both errors left the dialog open, so Cancel is needed to end the session.
        pressCancel(d);
    });
    const std::vector<TestMessageBox> boxes = TestMessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, OUT_OF_RANGE);
    EXPECT_EQ(boxes[0].caption, "PM Zorva");
    EXPECT_EQ(boxes[1].text, NOT_LARGER);
    EXPECT_EQ(boxes[1].caption, "PM Zorva: range");
    for (const TestMessageBox& box : boxes) {
        // The style is compared as a raw number. All boxes share the desktop as parent and the
        // dialog as owner.
        EXPECT_EQ(box.style, 0x4040u);
        EXPECT_EQ(box.parent, HWND_DESKTOP);
        EXPECT_EQ(box.owner, dialog);
        EXPECT_EQ(box.windowId, 0u);
    }
}

// Both rows are checked. For each, equal minimum and maximum is refused, then a minimum above the
// maximum is refused as well.
TEST_F(RangesDialogTest, AMinimumNotBelowItsMaximumKeepsTheDialogOpen) {
    struct Case {
        const char* name;
        USHORT minField, maxField;
    };
    const Case cases[] = {{"J", IDD_RANGES_JMIN, IDD_RANGES_JMAX}, {"theta", IDD_RANGES_THETAMIN, IDD_RANGES_THETAMAX}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestClearMessageBoxes();
        // The fixture persists across loop iterations, so the ranges are reset to the defaults
        // before each case.
        ranges = ViewRanges{};
        answerBoxes(2);
        const ULONG result = run([&](HWND d) {
            retype(d, c.minField, "2");
            retype(d, c.maxField, "2");
            pressOk(d);
            // Reversed is refused as well; the fields keep their new texts.
            retype(d, c.minField, "3");
            pressOk(d);
            // Both fields were reformatted ("3.000", "2.000"), which shows their field checks
            // passed before the order check refused them.
            EXPECT_EQ(textOf(d, c.minField), "3.000");
            EXPECT_EQ(textOf(d, c.maxField), "2.000");
            pressCancel(d);
        });
        EXPECT_EQ(result, 0u);
        EXPECT_EQ(boxTexts(), (std::vector<std::string>{NOT_LARGER, NOT_LARGER}));
        // Refusal stored nothing, so the defaults remain.
        expectRanges(ranges, 0.0, 0.0, TWO_PI, TWO_PI);
    }
}

// The J minimum passes first and is reformatted to "1.500". The J maximum is empty and stops OK
// with the invalid-input box. The theta fields are never checked, so "2.71828" keeps its text, and
// the out-of-range "9" raises no box.
TEST_F(RangesDialogTest, OkStopsAtTheFirstInvalidFieldInJMinJMaxThetaOrder) {
    answerBoxes(1);
    const ULONG result = run([](HWND d) {
        retype(d, IDD_RANGES_JMIN, "1.5");
        retype(d, IDD_RANGES_JMAX, "x");  // filtered away: the field is empty
        retype(d, IDD_RANGES_THETAMIN, "2.71828");
        retype(d, IDD_RANGES_THETAMAX, "9");
        pressOk(d);
        EXPECT_EQ(textOf(d, IDD_RANGES_JMIN), "1.500");
        EXPECT_EQ(textOf(d, IDD_RANGES_JMAX), "");
        EXPECT_EQ(textOf(d, IDD_RANGES_THETAMIN), "2.71828");
        EXPECT_EQ(textOf(d, IDD_RANGES_THETAMAX), "9");
        pressCancel(d);
    });
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Invalid input: "});
    expectRanges(ranges, 0.0, 0.0, TWO_PI, TWO_PI);
}

TEST_F(RangesDialogTest, EnterChecksAndReformatsTheFieldWithoutClosingTheDialog) {
    // Both the main Return key and the keypad Enter key are tested.
    for (int key : {TEST_KEY_RETURN, TEST_KEY_ENTER}) {
        SCOPED_TRACE(key);
        TestClearMessageBoxes();
        ranges = ViewRanges{};
        // The press and the release are each reported, so a bad text is
        // reported twice.
        answerBoxes(2);
        const ULONG result = run([&](HWND d) {
            // "7" exceeds TWO_PI, so Enter shows the box and leaves the text as typed.
            retype(d, IDD_RANGES_THETAMIN, "7");
            TestPressKey(item(d, IDD_RANGES_THETAMIN), key);
            EXPECT_EQ(textOf(d, IDD_RANGES_THETAMIN), "7");
            retype(d, IDD_RANGES_THETAMIN, "3.5");
            TestPressKey(item(d, IDD_RANGES_THETAMIN), key);
            EXPECT_EQ(textOf(d, IDD_RANGES_THETAMIN), "3.500");
            retype(d, IDD_RANGES_JMAX, "3.14159");
            pressOk(d);
        });
        EXPECT_EQ(result, ULONG{DID_OK});
        // An empty log means the field consumed both the press and the release, so the dialog's
        // own handling of Enter (its default button) never ran.
        EXPECT_TRUE(dialogVirtualKeys.empty()) << "Enter reached the dialog";
        EXPECT_EQ(boxTexts(), (std::vector<std::string>{OUT_OF_RANGE, OUT_OF_RANGE}));
        // Enter rewrote the field as it stores it; OK reads the typed one as
        // is, and the fields nobody touched give back what they showed.
        expectRanges(ranges, 0.0, 3.5, 3.14159, TWO_PI);
    }
}

// The exact values are longer than the fields are wide; a field the program
// fills, and one the person tabs into, shows the number from its first digit.
TEST_F(RangesDialogTest, FieldsTooNarrowForTheirValueShowItFromItsFirstDigit) {
    // Positional initialisation in member order. Each value needs about seventeen significant
    // digits, more than a field can show at once.
    ranges = ViewRanges{2.0354884952744317, 0.30000000000000004, 2.0354884952746521, 1.2345678901234567};
    // Checks that the field shows at least eight characters, and that they are the start of its
    // full text. That holds only if the field is scrolled to its first digit.
    const auto expectStartShown = [](HWND d, USHORT id, const char* when) {
        const std::string text = textOf(d, id);
        const std::string shown = TestQueryFieldVisibleText(item(d, id));
        EXPECT_GE(shown.size(), 8u) << when << ", field " << id << " shows \"" << shown << "\"";
        EXPECT_EQ(text.substr(0, shown.size()), shown) << when << ", field " << id << " holds \"" << text << "\"";
    };
    run([&](HWND d) {
        EXPECT_EQ(textOf(d, IDD_RANGES_JMIN), "2.0354884952744317");
        for (USHORT id : FIELDS) expectStartShown(d, id, "at open");
        // Typed to its end, then checked with Enter.
        retype(d, IDD_RANGES_JMAX, "2.03548849527465210");
        TestPressKey(item(d, IDD_RANGES_JMAX), TEST_KEY_RETURN);
        EXPECT_EQ(textOf(d, IDD_RANGES_JMAX), "2.035488495274652");
        expectStartShown(d, IDD_RANGES_JMAX, "after Enter");
        // Tab from the J maximum field moves the focus to the theta minimum field.
        TestPressKey(item(d, IDD_RANGES_JMAX), TEST_KEY_TAB);
        ASSERT_EQ(focusId(), IDD_RANGES_THETAMIN);
        expectStartShown(d, IDD_RANGES_THETAMIN, "after Tab");
        // Tab selects the whole text, so typing still replaces it.
        TestTypeText(item(d, IDD_RANGES_THETAMIN), "1");
        EXPECT_EQ(textOf(d, IDD_RANGES_THETAMIN), "1");
        pressCancel(d);
    });
}

// Enter checks and reformats the field only; nothing reaches `ranges` until OK succeeds.
TEST_F(RangesDialogTest, EnterAloneNeverStoresTheRanges) {
    const ULONG result = run([](HWND d) {
        retype(d, IDD_RANGES_JMAX, "3");
        TestPressKey(item(d, IDD_RANGES_JMAX), TEST_KEY_RETURN);
        pressCancel(d);
    });
    EXPECT_EQ(result, 0u);
    expectRanges(ranges, 0.0, 0.0, TWO_PI, TWO_PI);
}

TEST_F(RangesDialogTest, OnlyTheCharactersOfANumberCanBeTyped) {
    run([](HWND d) {
        // The filter passes digits, '.', '+', '-', 'e' and 'E', and drops everything else,
        // including non-ASCII bytes. It judges single characters, not syntax, so "12.5E+-e9" is
        // kept although it is no valid number.
        retype(d, IDD_RANGES_JMIN, "a1b,2 .5E+-x\xC3\xA9; e_9");
        EXPECT_EQ(textOf(d, IDD_RANGES_JMIN), "12.5E+-e9");
        // Editing keys still reach the field.
        TestPressKey(item(d, IDD_RANGES_JMIN), TEST_KEY_BACKSPACE);
        TestPressKey(item(d, IDD_RANGES_JMIN), TEST_KEY_HOME);
        TestTypeText(item(d, IDD_RANGES_JMIN), "0");
        EXPECT_EQ(textOf(d, IDD_RANGES_JMIN), "012.5E+-e");
        pressCancel(d);
    });
}

// Whatever the modifiers and however far beyond Latin-1 the character, a key
// that does not type a character of a number leaves the field as it was.
TEST_F(RangesDialogTest, NoModifierOrKeyboardLayoutLetsOtherCharactersThrough) {
    constexpr int CTRL = 0x04000000;
    constexpr int ALTGR = 0x40000000;  // how X11 reports AltGr
    struct Case {
        const char* name;
        int key;
        int modifiers;
        const char* text;
    };
    // Each key produces a character outside the number set. The Cyrillic cases show that the
    // filter judges the whole character, not just its low byte.
    const Case cases[] = {
        {"Alt+x", TEST_KEY_X, TEST_ALT, "x"},
        {"Alt+comma", ',', TEST_ALT, ","},
        {"AltGr+e as Ctrl+Alt", 'E', CTRL | TEST_ALT, "\u20AC"},
        {"AltGr+s as Ctrl+Alt", 'S', CTRL | TEST_ALT, "\u00DF"},
        {"AltGr+e", 'E', ALTGR, "\u20AC"},
        {"euro sign", 0x20AC, 0, "\u20AC"},
        // Cyrillic a and de have the digits 0 and 4 in their low bytes.
        {"Cyrillic a", 0x0410, 0, "\u0430"},
        {"Cyrillic de", 0x0414, 0, "\u0434"},
        {"Greek pi", 0x03A0, 0, "\u03C0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run([&](HWND d) {
            HWND field = item(d, IDD_RANGES_JMIN);
            retype(d, IDD_RANGES_JMIN, "1");
            // The press with its modifiers and produced text must insert nothing. The '5' typed
            // afterwards proves the field still accepts input, giving "15".
            TestPressKey(field, c.key, c.modifiers, c.text);
            TestTypeText(field, "5");
            EXPECT_EQ(textOf(d, IDD_RANGES_JMIN), "15");
            pressCancel(d);
        });
    }
}

// A person answers the message box of Enter with Enter and lets go of the key
// once the box is gone: the release of that Enter reaches the field, whose
// check must not open the box again.
TEST_F(RangesDialogTest, TheEnterThatClosesTheMessageBoxDoesNotCheckTheFieldAgain) {
    struct Case {
        const char* text;
        const char* message;
    };
    // Covers both refusal paths: an out-of-range number and an empty field.
    for (const Case& c : {Case{"7", OUT_OF_RANGE}, Case{"", "Invalid input: "}}) {
        SCOPED_TRACE(c.text);
        TestClearMessageBoxes();
        TestPressKeyInNextRealMessageBox(0);
        const ULONG result = run([&](HWND d) {
            HWND field = item(d, IDD_RANGES_THETAMIN);
            retype(d, IDD_RANGES_THETAMIN, c.text);
            // The key is held in the box, so its release arrives at the field only after the box
            // has closed.
            TestHoldKeyInNextRealMessageBox(TEST_KEY_RETURN);
            TestPressKey(field, TEST_KEY_RETURN);
            // Pumps events so that the delayed release is delivered before the boxes are counted.
            TestPumpEvents();
            EXPECT_EQ(boxTexts(), std::vector<std::string>{c.message});
            // The refused text stays in the field, unchanged.
            EXPECT_EQ(textOf(d, IDD_RANGES_THETAMIN), c.text);
            // The field goes on working: Enter checks it once more.
            retype(d, IDD_RANGES_THETAMIN, "3.5");
            TestPressKey(field, TEST_KEY_RETURN);
            EXPECT_EQ(textOf(d, IDD_RANGES_THETAMIN), "3.500");
            pressCancel(d);
        });
        EXPECT_EQ(result, 0u);
        // The total is still one box, with no second box from the release.
        EXPECT_EQ(boxTexts(), std::vector<std::string>{c.message});
    }
}

TEST_F(RangesDialogTest, LeavingWithoutOkKeepsTheRanges) {
    struct Case {
        const char* name;
        std::function<void(HWND)> leave;
        ULONG result;
    };
    // The Cancel button returns 0, while Esc and closing the frame return DID_CANCEL.
    const Case cases[] = {
        {"Cancel", [](HWND d) { pressCancel(d); }, 0},
        {"Esc", [](HWND d) { TestPressKey(item(d, IDD_RANGES_JMIN), TEST_KEY_ESCAPE); }, DID_CANCEL},
        {"close", [](HWND d) { TestCloseFrame(d); }, DID_CANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Non-default values show that leaving keeps the existing ranges rather than resetting
        // them.
        ranges = {.jMin = 1.0, .thetaMin = 2.0, .jMax = 3.0, .thetaMax = 4.0};
        const ULONG result = run([&](HWND d) {
            for (USHORT id : FIELDS) retype(d, id, "0.25");
            retype(d, IDD_RANGES_JMAX, "5");
            // Enter accepts "5" into the field only; leaving must still discard it.
            TestPressKey(item(d, IDD_RANGES_JMAX), TEST_KEY_RETURN);
            c.leave(d);
        });
        EXPECT_EQ(result, c.result);
        expectRanges(ranges, 1.0, 2.0, 3.0, 4.0);
    }
}

TEST_F(RangesDialogTest, TheHelpButtonAsksForHelpAndAHelpCommandApologises) {
    answerBoxes(1);
    HWND dialog = NULLHANDLE;
    MRESULT answer = nullptr;
    const ULONG result = run([&](HWND d) {
        dialog = d;
        // Without a help instance the request goes unanswered.
        TestClickControl(item(d, IDD_RANGES_HELP));
        EXPECT_TRUE(TestMessageBoxes().empty());
        // Sends the help command directly, as a non-button source. The dialog answers with the
        // apology box and a result of 1.
        answer = WinSendMsg(d, WM_COMMAND, MPFROMSHORT(IDD_RANGES_HELP), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
        pressCancel(d);
    });
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(LONGFROMMR(answer), 1u);
    const std::vector<TestMessageBox> boxes = TestMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Sorry, help interface not implemented yet");
    EXPECT_EQ(boxes[0].caption, "PM Zorva: help");
    // This box uses a plain OK button with the hand icon, unlike the error boxes.
    EXPECT_EQ(boxes[0].style, ULONG{MB_OK | MB_ICONHAND});
    EXPECT_EQ(boxes[0].owner, dialog);
}

}  // namespace
