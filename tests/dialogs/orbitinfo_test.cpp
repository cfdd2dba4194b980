// The Orbit Info dialog: the numbers it shows for an orbit whose numbers are
// known, Recompute with another count, its refusal of a bad count, and Copy.
#include <cmath>
#include <cstdio>
#include <string>

#include "dialog_fixture.h"
#include "dialogs/orbitinfo.h"
#include "platform/pmclipboard.h"
#include "resources/ids.h"

namespace {

class OrbitInfoDialogTest : public DialogFixture {
protected:
    static void press(HWND dialog, USHORT button) { TestClickControl(item(dialog, button)); }
    static void typeLimit(HWND dialog, const char* text) {
        WinSetDlgItemText(dialog, IDD_ORBITINFO_LIMIT, "");
        TestTypeText(item(dialog, IDD_ORBITINFO_LIMIT), text);
    }
};

// At K = 0 J never changes: from J = 2 pi 0.3 the rotation number is 0.3 to
// every digit. The map is a shear, which takes the tangent (1, 0) to (1, N)
// in N steps: the exponent is ln(sqrt(1 + N^2)) / N. The end point shown is
// the record's.
OrbitInfoRequest stillOrbit(uint64_t iterates) {
    OrbitInfoRequest request;
    request.run.start = {2.0 * M_PI * 0.3, 1.0};
    request.run.iterates = iterates;
    request.run.end = {2.0 * M_PI * 0.3, 4.5};
    request.k = 0.0;
    return request;
}

TEST_F(OrbitInfoDialogTest, ShowsTheOrbitsNumbersAndRecomputesOverTheCountTyped) {
    OrbitInfoRequest request = stillOrbit(5'000);
    runDialog(DLG_ORBITINFO, OrbitInfoDlgProc, &request, [&](HWND d) {
        EXPECT_EQ(textOf(d, IDD_ORBITINFO_START), "J = 1.8849555921538759, theta = 1");
        EXPECT_EQ(textOf(d, IDD_ORBITINFO_END), "J = 1.8849555921538759, theta = 4.5");
        EXPECT_EQ(textOf(d, IDD_ORBITINFO_ITERATES), "5000");
        EXPECT_EQ(textOf(d, IDD_ORBITINFO_COUNTED), "all 5000");
        EXPECT_EQ(textOf(d, IDD_ORBITINFO_ROTATION).substr(0, 16), "0.30000000000000");
        char shear[32];
        std::snprintf(shear, sizeof shear, "%.6g per iterate", std::log(std::hypot(1.0, 5000.0)) / 5000.0);
        EXPECT_EQ(textOf(d, IDD_ORBITINFO_LYAPUNOV), shear);
        EXPECT_EQ(textOf(d, IDD_ORBITINFO_JRANGE), "1.8849555921538759 to 1.8849555921538759");
        EXPECT_EQ(textOf(d, IDD_ORBITINFO_REGIME), "regular (the exponent is at most 0.01)");
        EXPECT_EQ(textOf(d, IDD_ORBITINFO_LIMIT), "1000000");
        // Fewer iterates than drawn, by the button and by Enter.
        typeLimit(d, "10");
        press(d, IDD_ORBITINFO_RECOMPUTE);
        EXPECT_EQ(textOf(d, IDD_ORBITINFO_COUNTED), "the first 10 of them");
        EXPECT_EQ(textOf(d, IDD_ORBITINFO_REGIME), "regular (the exponent is at most 1.15)");
        typeLimit(d, "2");
        TestPressKey(item(d, IDD_ORBITINFO_LIMIT), TEST_KEY_RETURN);
        EXPECT_EQ(textOf(d, IDD_ORBITINFO_COUNTED), "the first 2 of them");
        press(d, IDD_ORBITINFO_CLOSE);
    });
    EXPECT_EQ(request.limit, 2u) << "the count is offered again next time";
}

TEST_F(OrbitInfoDialogTest, ACountThatIsNoWholeNumberInItsBoundsIsRefusedAndChangesNothing) {
    answerBoxes(3);
    OrbitInfoRequest request = stillOrbit(100);
    runDialog(DLG_ORBITINFO, OrbitInfoDlgProc, &request, [&](HWND d) {
        for (const char* typed : {"0", "10000000001", "1e3"}) {
            typeLimit(d, typed);
            press(d, IDD_ORBITINFO_RECOMPUTE);
            EXPECT_EQ(textOf(d, IDD_ORBITINFO_COUNTED), "all 100") << typed;
            EXPECT_EQ(focusId(), IDD_ORBITINFO_LIMIT);
        }
        press(d, IDD_ORBITINFO_CLOSE);
    });
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{
                              "Input out of range: Count at most must be from 1 to 10,000,000,000.",
                              "Input out of range: Count at most must be from 1 to 10,000,000,000.",
                              "Invalid input for Count at most: \"1e3\". Type a whole number from 1 to 10,000,000,000.",
                          }));
    EXPECT_EQ(request.limit, ORBITINFO_DEFAULT_LIMIT);
}

TEST_F(OrbitInfoDialogTest, CopyPutsEveryLineOnTheClipboardAndAnUnknownEndIsSaidSo) {
    // The hyperbolic fixed point at K = 1: the exponent is ln((3 + sqrt 5) / 2).
    OrbitInfoRequest request;
    request.run.start = {0.0, 0.0};
    request.run.iterates = 200'000;
    request.k = 1.0;
    request.sine = MapSine::System;
    runDialog(DLG_ORBITINFO, OrbitInfoDlgProc, &request, [&](HWND d) {
        EXPECT_EQ(textOf(d, IDD_ORBITINFO_END), "not known (a picture of record version 1, until drawn again)");
        EXPECT_EQ(textOf(d, IDD_ORBITINFO_REGIME), "chaotic (the exponent is above 0.01)");
        WinSetClipboardText("before");
        press(d, IDD_ORBITINFO_COPY);
        press(d, IDD_ORBITINFO_CLOSE);
    });
    const std::string copied = WinQueryClipboardText();
    EXPECT_EQ(copied.rfind("K: 1\nStart: J = 0, theta = 0\nEnd point: not known", 0), 0u) << copied;
    const size_t at = copied.find("\nLyapunov exponent: ");
    ASSERT_NE(at, std::string::npos) << copied;
    EXPECT_NEAR(std::stod(copied.substr(at + 20)), std::log((3.0 + std::sqrt(5.0)) / 2.0), 1e-5);
    EXPECT_NE(copied.find("\nRegime: chaotic (the exponent is above 0.01)\n"), std::string::npos) << copied;
}

}  // namespace
