// The K-factor dialog: the slider's position, ticks and labels, the K text,
// and what OK and the other endings store.
#include <atomic>

#include "dialog_fixture.h"
#include "dialogs/kfactor.h"
#include "resources/ids.h"

namespace {

// The K text each time the slider reports that its arm is being dragged.
std::vector<std::string> textsWhileDragged;
MRESULT recordingKFactorProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
    const MRESULT result = KFactorDlgProc(dialog, msg, mp1, mp2);
    if (msg == WM_CONTROL && SHORT1FROMMP(mp1) == IDD_KFACTOR_SLIDER && SHORT2FROMMP(mp1) == SLN_SLIDERTRACK)
        textsWhileDragged.push_back(TestQueryControlText(WinWindowFromID(dialog, IDD_KFACTOR_TEXT)));
    return result;
}

class KFactorDialogTest : public DialogFixture {
protected:
    ULONG run(std::function<void(HWND)> script) { return runDialog(DLG_KFACTOR, KFactorDlgProc, &k, std::move(script)); }

    static LONG armPosition(HWND d) {
        return SHORT1FROMMR(WinSendDlgItemMsg(d, IDD_KFACTOR_SLIDER, SLM_QUERYSLIDERINFO,
                                              MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE), MPVOID));
    }
    static std::string kText(HWND d) { return textOf(d, IDD_KFACTOR_TEXT); }
    static void pressOk(HWND d) { TestClickControl(item(d, IDD_KFACTOR_OK)); }

    std::atomic<double> k{0.85};
};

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
    const Case cases[] = {{0.0, 0, 0.0}, {3.0, 300, 3.0}, {0.125, 13, 0.13}, {0.994, 99, 0.99}, {2.996, 300, 3.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.received);
        k = c.received;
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
    textsWhileDragged.clear();
    runDialog(DLG_KFACTOR, recordingKFactorProc, &k, [](HWND d) {
        TestMoveSliderArm(item(d, IDD_KFACTOR_SLIDER), 200);
        EXPECT_EQ(kText(d), "K = 2.00");
        pressOk(d);
    });
    ASSERT_FALSE(textsWhileDragged.empty());
    for (const std::string& text : textsWhileDragged) EXPECT_EQ(text, "K = 0.85");
    EXPECT_EQ(k.load(), 2.0);
}

TEST_F(KFactorDialogTest, TheKeyboardMovesTheArmToo) {
    run([](HWND d) {
        HWND slider = item(d, IDD_KFACTOR_SLIDER);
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
            const LONG expected = t % 100 == 0 ? 11 : t % 50 == 0 ? 7 : t % 10 == 0 ? 4 : 0;
            EXPECT_EQ(LONG(LONGFROMMR(WinSendDlgItemMsg(d, IDD_KFACTOR_SLIDER, SLM_QUERYTICKSIZE, MPFROMSHORT(t), MPVOID))),
                      expected)
                << t;
            char text[16] = "?";
            WinSendDlgItemMsg(d, IDD_KFACTOR_SLIDER, SLM_QUERYSCALETEXT, MPFROM2SHORT(t, sizeof text), MPFROMP(text));
            const char* expectedText = t == 0 ? "0.0" : t == 100 ? "1.0" : t == 200 ? "2.0" : t == 300 ? "3.0" : "";
            EXPECT_STREQ(text, expectedText) << t;
        }
        TestClickControl(item(d, IDD_KFACTOR_CANCEL));
    });
}

TEST_F(KFactorDialogTest, AHelpCommandApologisesAndLeavesTheDialogOpen) {
    answerBoxes(1);
    MRESULT answer = MRFROMLONG(99);
    const ULONG result = run([&](HWND d) {
        TestClickControl(item(d, IDD_KFACTOR_HELP));
        EXPECT_TRUE(TestMessageBoxes().empty());
        answer = WinSendMsg(d, WM_COMMAND, MPFROMSHORT(IDD_KFACTOR_HELP), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
        pressOk(d);
    });
    EXPECT_EQ(result, ULONG{DID_OK});
    EXPECT_EQ(LONGFROMMR(answer), 0u);
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Sorry, help interface not implemented yet"});
}

}  // namespace
