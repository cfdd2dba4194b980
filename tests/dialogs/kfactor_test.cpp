// The K-factor dialog: the slider's position, ticks and labels, the K text,
// and what OK and the other endings store.
#include <atomic>
#include <cstdio>

#include "dialog_fixture.h"
#include "dialogs/kfactor.h"
#include "resources/ids.h"

namespace {

// The K text each time the slider reports that its arm is being dragged.
std::vector<std::string> textsWhileDragged;
// Lets KFactorDlgProc handle each message first. Then, for a tracking notice from the slider, it
// records the K text as it stands after that handling. The drag test uses this record to show that
// dragging leaves the text alone.
MRESULT recordingKFactorProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
    const MRESULT result = KFactorDlgProc(dialog, msg, mp1, mp2);
    if (msg == WM_CONTROL && SHORT1FROMMP(mp1) == IDD_KFACTOR_SLIDER && SHORT2FROMMP(mp1) == SLN_SLIDERTRACK)
        textsWhileDragged.push_back(TestQueryControlText(WinWindowFromID(dialog, IDD_KFACTOR_TEXT)));
    return result;
}

// gtest builds a new fixture for each test, so every test starts with k at 0.85. run passes the
// address of k as the dialog's create parameters.
class KFactorDialogTest : public DialogFixture {
protected:
    ULONG run(std::function<void(HWND)> script) { return runDialog(DLG_KFACTOR, KFactorDlgProc, &k, std::move(script)); }

    // Reads the arm's position in increments. The positions run from 0 to 300, one per hundredth
    // of K.
    static LONG armPosition(HWND d) {
        return SHORT1FROMMR(WinSendDlgItemMsg(d, IDD_KFACTOR_SLIDER, SLM_QUERYSLIDERINFO,
                                              MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE), MPVOID));
    }
    static std::string kText(HWND d) { return textOf(d, IDD_KFACTOR_TEXT); }
    static void pressOk(HWND d) { TestClickControl(item(d, IDD_KFACTOR_OK)); }

    // Tests that loop over cases reassign k before each run, because one fixture serves every
    // case.
    std::atomic<double> k{0.85};
};

// At 0.85 the arm sits at 85 and the text shows two decimals; the slider gets the first focus.
TEST_F(KFactorDialogTest, OpensAtTheDefaultKAndOkStoresItAgain) {
    const ULONG result = run([](HWND d) {
        EXPECT_EQ(armPosition(d), 85);
        EXPECT_EQ(kText(d), "K = 0.85");
        EXPECT_EQ(focusId(), IDD_KFACTOR_SLIDER);
        pressOk(d);
    });
    EXPECT_EQ(result, ULONG{DID_OK});
    EXPECT_EQ(k.load(), 0.85);
}

// Checks the mapping both ways for all 301 positions. Every n / 100.0 must come back as n,
// including values such as 0.29 whose double lies just below the hundredth.
TEST_F(KFactorDialogTest, EveryHundredthMapsToItsOwnPositionAndBack) {
    for (int n = 0; n <= 300; ++n) {
        EXPECT_EQ(KFactorPosition(n / 100.0), n) << n;
        EXPECT_EQ(KFactorOfPosition(static_cast<USHORT>(n)), n / 100.0) << n;
    }
}

// OK stores the value of the arm's position, so a K between hundredths comes
// back as the nearest one, halves going up.
TEST_F(KFactorDialogTest, OkStoresTheNearestHundredthOfTheReceivedK) {
    struct Case {
        double received;
        LONG position;
        double stored;
    };
    // 0.125 lies halfway between 12 and 13 and goes up to 13. 0.994 goes down to 99, and 2.996
    // rounds to 300, the slider's end.
    const Case cases[] = {{0.0, 0, 0.0}, {3.0, 300, 3.0}, {0.125, 13, 0.13}, {0.994, 99, 0.99}, {2.996, 300, 3.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.received);
        k = c.received;
        // The -1 stays if the script never ran, so the comparison below then fails.
        LONG position = -1;
        EXPECT_EQ(run([&](HWND d) {
                      position = armPosition(d);
                      pressOk(d);
                  }),
                  ULONG{DID_OK});
        EXPECT_EQ(position, c.position);
        EXPECT_EQ(k.load(), c.stored);
    }
}

// The first text shows the received K itself, exactly, not the value of the
// arm's position; a K beyond the slider's end keeps its position, so that OK gives
// it back unchanged.
TEST_F(KFactorDialogTest, TheFirstTextShowsTheReceivedK) {
    struct Case {
        double received;
        const char* text;
        LONG arm;
        double stored;
    };
    // 0.015 is expected at arm 2, a half going up. 3.5 lies past the 3.0 end, so its arm sits at
    // 300 and its text gets two decimals.
    const Case cases[] = {
        {0.125, "K = 0.125", 13, 0.13},
        {1.125, "K = 1.125", 113, 1.13},
        {0.015, "K = 0.015", 2, 0.02},
        {0.971635, "K = 0.971635", 97, 0.97},
        {3.5, "K = 3.50", 300, 3.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.received);
        k = c.received;
        EXPECT_EQ(run([&](HWND d) {
                      EXPECT_EQ(kText(d), c.text);
                      EXPECT_EQ(armPosition(d), c.arm);
                      pressOk(d);
                  }),
                  ULONG{DID_OK});
        // Within the range, OK stores the arm's hundredth rather than the received K, so 0.971635
        // comes back as 0.97. The out-of-range 3.5 is the only value that comes back unchanged.
        EXPECT_EQ(k.load(), c.stored);
    }
}

// A K typed exactly has more digits than the text was made for; the text
// grows with them instead of cutting them off.
TEST_F(KFactorDialogTest, TheTextGrowsForALongK) {
    LONG widths[2] = {0, 0};
    const double ks[2] = {0.85, 0.97163499999999998};
    for (int i = 0; i < 2; ++i) {
        k = ks[i];
        run([&](HWND d) {
            widths[i] = TestQueryControlSize(item(d, IDD_KFACTOR_TEXT)).cx;
            TestClickControl(item(d, IDD_KFACTOR_CANCEL));
        });
    }
    // The long K's text must be at least 20 percent wider, in integer arithmetic. For example, a
    // width of 100 needs 120 or more.
    EXPECT_GE(widths[1], widths[0] * 12 / 10);
}

// Enter confirms the dialog from the slider; on another push button it
// presses that one.
TEST_F(KFactorDialogTest, EnterOnTheSliderPressesOk) {
    // Right moves the arm from 85 to 86 before Enter, so a stored 0.86 shows that Enter ended the
    // dialog through OK.
    const ULONG result = run([](HWND d) {
        TestPressKey(item(d, IDD_KFACTOR_SLIDER), TEST_KEY_RIGHT);
        TestPressKey(item(d, IDD_KFACTOR_SLIDER), TEST_KEY_RETURN);
    });
    EXPECT_EQ(result, ULONG{DID_OK});
    EXPECT_EQ(k.load(), 0.86);

    // k is not reset here. Enter on Cancel presses Cancel, which returns 0 and leaves the 0.86
    // that the first run stored.
    EXPECT_EQ(run([](HWND d) {
                  TestPressKey(item(d, IDD_KFACTOR_SLIDER), TEST_KEY_RIGHT);
                  TestPressKey(item(d, IDD_KFACTOR_CANCEL), TEST_KEY_ENTER);
              }),
              0u);
    EXPECT_EQ(k.load(), 0.86);
}

// A held arrow button steps once, waits, and then repeats at the keyboard's
// auto-repeat rate.
TEST_F(KFactorDialogTest, AHeldArrowButtonRepeatsQuicklyAfterAPause) {
    run([](HWND d) {
        HWND slider = item(d, IDD_KFACTOR_SLIDER);
        // 150 ms is shorter than the first delay, so only the step at the press happens, from 85
        // to 86.
        TestHoldSliderArrow(slider, 1, 150);
        EXPECT_EQ(armPosition(d), 86) << "repeats before the first delay";
        // Held for a second: a step at the press, one after the delay of
        // 400 ms, then one every 60 ms, some 12 in all; at 400 ms a step it
        // would be 3.
        TestHoldSliderArrow(slider, -1, 1000);
        const LONG arm = armPosition(d);
        // 86 - 6 = 80 leaves slack for timing. About 12 steps are expected, while 3 steps at 400
        // ms each would stop the arm at 83.
        EXPECT_LE(arm, 86 - 6);
        char text[16];
        // The text follows the arm in two decimals, so 80 gives "K = 0.80".
        std::snprintf(text, sizeof text, "K = %.2f", arm / 100.0);
        EXPECT_EQ(kText(d), text);
        TestClickControl(item(d, IDD_KFACTOR_CANCEL));
    });
}

// Each click moves the arm one position: from 85 up to 86, then two down to 84.
TEST_F(KFactorDialogTest, TheArrowButtonsMoveOneStepAndTheTextFollows) {
    const ULONG result = run([](HWND d) {
        TestClickSliderArrow(item(d, IDD_KFACTOR_SLIDER), 1);
        EXPECT_EQ(armPosition(d), 86);
        EXPECT_EQ(kText(d), "K = 0.86");
        TestClickSliderArrow(item(d, IDD_KFACTOR_SLIDER), -1);
        TestClickSliderArrow(item(d, IDD_KFACTOR_SLIDER), -1);
        EXPECT_EQ(armPosition(d), 84);
        EXPECT_EQ(kText(d), "K = 0.84");
        pressOk(d);
    });
    EXPECT_EQ(result, ULONG{DID_OK});
    EXPECT_EQ(k.load(), 0.84);
}

TEST_F(KFactorDialogTest, DraggingTheArmToEitherEndStoresThatEnd) {
    struct Case {
        LONG position;
        const char* text;
        double stored;
    };
    // 150 checks a middle position besides the two ends.
    for (const Case& c : {Case{300, "K = 3.00", 3.0}, Case{0, "K = 0.00", 0.0}, Case{150, "K = 1.50", 1.5}}) {
        SCOPED_TRACE(c.position);
        k = 0.85;
        run([&](HWND d) {
            TestMoveSliderArm(item(d, IDD_KFACTOR_SLIDER), c.position);
            EXPECT_EQ(armPosition(d), c.position);
            EXPECT_EQ(kText(d), c.text);
            pressOk(d);
        });
        EXPECT_EQ(k.load(), c.stored);
    }
}

TEST_F(KFactorDialogTest, TheTextChangesOnlyWhenTheArmComesToRest) {
    // The record is a namespace-level vector that outlives each test, so it must be emptied first.
    textsWhileDragged.clear();
    // Runs the recording procedure in place of run, but still passes the fixture's k.
    runDialog(DLG_KFACTOR, recordingKFactorProc, &k, [](HWND d) {
        TestMoveSliderArm(item(d, IDD_KFACTOR_SLIDER), 200);
        EXPECT_EQ(kText(d), "K = 2.00");
        pressOk(d);
    });
    // An empty record would mean no tracking notice came, and the loop below would prove nothing.
    ASSERT_FALSE(textsWhileDragged.empty());
    // Every text seen during the drag still reads the opening "K = 0.85"; only once the arm rests
    // at 200 does it read "K = 2.00".
    for (const std::string& text : textsWhileDragged) EXPECT_EQ(text, "K = 0.85");
    EXPECT_EQ(k.load(), 2.0);
}

TEST_F(KFactorDialogTest, TheKeyboardMovesTheArmToo) {
    run([](HWND d) {
        HWND slider = item(d, IDD_KFACTOR_SLIDER);
        // Home sends the arm to position 0.
        TestPressKey(slider, TEST_KEY_HOME);
        EXPECT_EQ(kText(d), "K = 0.00");
        pressOk(d);
    });
    EXPECT_EQ(k.load(), 0.0);
}

TEST_F(KFactorDialogTest, LeavingWithoutOkStoresNothing) {
    struct Case {
        const char* name;
        std::function<void(HWND)> leave;
        ULONG result;
    };
    // Cancel ends the dialog with 0 and Esc with DID_CANCEL. In both cases the arm moved to 200,
    // yet k must stay at 0.85.
    const Case cases[] = {
        {"Cancel", [](HWND d) { TestClickControl(item(d, IDD_KFACTOR_CANCEL)); }, 0},
        {"Esc", [](HWND d) { TestPressKey(item(d, IDD_KFACTOR_SLIDER), TEST_KEY_ESCAPE); }, DID_CANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        k = 0.85;
        const ULONG result = run([&](HWND d) {
            TestMoveSliderArm(item(d, IDD_KFACTOR_SLIDER), 200);
            EXPECT_EQ(kText(d), "K = 2.00");
            c.leave(d);
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(k.load(), 0.85);
    }
}

TEST_F(KFactorDialogTest, TicksAndScaleTextsMarkTheTenthsHalvesAndWholes) {
    run([](HWND d) {
        for (USHORT t = 0; t < KFACTOR_POSITIONS; ++t) {
            // Ticks by position: wholes (every 100) have size 11, halves (every 50) size 7, tenths
            // (every 10) size 4, and all others none. The wholes are tested first, so 300 gets 11;
            // 250 gets 7 and 290 gets 4.
            const LONG expected = t % 100 == 0 ? 11 : t % 50 == 0 ? 7 : t % 10 == 0 ? 4 : 0;
            EXPECT_EQ(LONG(LONGFROMMR(WinSendDlgItemMsg(d, IDD_KFACTOR_SLIDER, SLM_QUERYTICKSIZE, MPFROMSHORT(t), MPVOID))),
                      expected)
                << t;
            // The "?" prefill makes a query that writes nothing fail against both the empty and
            // the labelled expectations.
            char text[16] = "?";
            WinSendDlgItemMsg(d, IDD_KFACTOR_SLIDER, SLM_QUERYSCALETEXT, MPFROM2SHORT(t, sizeof text), MPFROMP(text));
            const char* expectedText = t == 0 ? "0.0" : t == 100 ? "1.0" : t == 200 ? "2.0" : t == 300 ? "3.0" : "";
            EXPECT_STREQ(text, expectedText) << t;
        }
        TestClickControl(item(d, IDD_KFACTOR_CANCEL));
    });
}

// A tick of size n covers n pels, counted from the arm's track up.
TEST_F(KFactorDialogTest, TickMarksAreAsLongAsTheirSizes) {
    run([](HWND d) {
        HWND slider = item(d, IDD_KFACTOR_SLIDER);
        const auto pel = [slider](POINTL p, LONG up) { return TestQueryControlPel(slider, p.x, p.y + up); };
        const POINTL origin = TestQuerySliderTickBase(slider, 0);
        // The colour at the base of tick 0 is taken as the colour of every mark.
        const ULONG mark = pel(origin, 0);
        // Position 5 has no tick, so its base must show another colour; otherwise the counts below
        // could be counting the background.
        EXPECT_NE(pel(TestQuerySliderTickBase(slider, 5), 0), mark) << "a tick between the tenths";
        struct Case {
            LONG tick;
            LONG size;
        };
        for (const Case& c : {Case{0, 11}, Case{100, 11}, Case{300, 11}, Case{50, 7}, Case{250, 7}, Case{10, 4}, Case{290, 4}}) {
            const POINTL base = TestQuerySliderTickBase(slider, c.tick);
            // Counts pels of the mark's colour upward from the base. The cap of 30 ends the loop
            // for a column whose colour never changes.
            LONG length = 0;
            while (length < 30 && pel(base, length) == mark) ++length;
            EXPECT_EQ(length, c.size) << c.tick;
        }
        TestClickControl(item(d, IDD_KFACTOR_CANCEL));
    });
}

TEST_F(KFactorDialogTest, AHelpCommandApologisesAndLeavesTheDialogOpen) {
    answerBoxes(1);
    // 99 is a sentinel that the procedure's answer must replace with 0.
    MRESULT answer = MRFROMLONG(99);
    const ULONG result = run([&](HWND d) {
        // A click on the Help button must show no box. The apology comes only from the WM_COMMAND
        // with the help id that is sent next.
        TestClickControl(item(d, IDD_KFACTOR_HELP));
        EXPECT_TRUE(TestMessageBoxes().empty());
        answer = WinSendMsg(d, WM_COMMAND, MPFROMSHORT(IDD_KFACTOR_HELP), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
        pressOk(d);
    });
    EXPECT_EQ(result, ULONG{DID_OK});
    EXPECT_EQ(LONGFROMMR(answer), 0u);
    // Exactly one box appears in all, the one answered in advance.
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Sorry, help interface not implemented yet"});
}

}  // namespace
