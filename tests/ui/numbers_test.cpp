// Orbit Info and Export Orbit in the window: they take the picture's last
// orbit, a running one as far as it has come, which goes on running; with no
// orbit they say so.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "dialogs/orbitinfo.h"
#include "platform/testing_file.h"
#include "tests/ui/viewer_fixture.h"

namespace viewer_test {
namespace {

using NumbersTest = ViewerTest;

TEST_F(NumbersTest, WithoutAnOrbitBothCommandsSaySoAndOpenNothing) {
    TestAnswerMessageBoxes({MBID_OK, MBID_OK});
    bool dialogShown = false;
    TestOnDialog(DLG_ORBITINFO, [&](HWND dialog) {
        dialogShown = true;
        WinDismissDlg(dialog, DID_OK);
    });
    TestClearFileDialogs();
    TestKey(client, 'I', 0, "i");
    WinSendMsg(client, WM_COMMAND, MPFROMSHORT(IDM_EXPORTORBIT), MPVOID);
    ASSERT_EQ(TestMessageBoxes().size(), 2u);
    for (const TestMessageBox& box : TestMessageBoxes())
        EXPECT_EQ(box.text, "The picture holds no orbit yet. Click a point of the plot to draw one.");
    EXPECT_FALSE(dialogShown);
    EXPECT_TRUE(TestFileDialogs().empty());
    TestClearDialogScripts();
}

TEST_F(NumbersTest, TheRunningOrbitIsTakenAsFarAsItHasComeAndGoesOn) {
    const OrbitPoint start = startOrbitAt(1.0, 2.0);
    std::string shownStart, shownIterates;
    TestOnDialog(DLG_ORBITINFO, [&](HWND dialog) {
        shownStart = TestQueryControlText(WinWindowFromID(dialog, IDD_ORBITINFO_START));
        shownIterates = TestQueryControlText(WinWindowFromID(dialog, IDD_ORBITINFO_ITERATES));
        WinDismissDlg(dialog, DID_OK);
    });
    TestKey(client, 'I', 0, "i");
    TestClearDialogScripts();
    char expected[96];
    std::snprintf(expected, sizeof expected, "J = %.17g, theta = %.17g", start.j, start.theta);
    EXPECT_EQ(shownStart, expected);
    EXPECT_GT(std::stoull(shownIterates), 0u);
    EXPECT_TRUE(viewer.tracer.running);

    // Stopped, the orbit's iterates are fixed: the export's rows are the
    // orbit stepped from the start, one per pel drawn.
    TestKey(client, TEST_KEY_ESCAPE, 0);
    ASSERT_FALSE(viewer.tracer.running);
    const uint64_t drawn = viewer.picture.runs.back().iterates;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("dezorir-numbers-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    TestAnswerFileDialogs({(folder / "orbit").string()});
    WinSendMsg(client, WM_COMMAND, MPFROMSHORT(IDM_EXPORTORBIT), MPVOID);
    std::ifstream csv(folder / "orbit.csv");
    std::string line;
    ASSERT_TRUE(std::getline(csv, line));
    EXPECT_EQ(line, "n,J,theta");
    OrbitPoint p = start;
    uint64_t rows = 0;
    while (std::getline(csv, line)) {
        std::snprintf(expected, sizeof expected, "%llu,%.17g,%.17g", static_cast<unsigned long long>(rows), p.j,
                      p.theta);
        ASSERT_EQ(line, expected);
        p = stepStandardMap(p, viewer.tracer.k.load());
        ++rows;
    }
    EXPECT_EQ(rows, drawn);
    EXPECT_GE(drawn, std::stoull(shownIterates));
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace viewer_test
