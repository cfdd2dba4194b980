// The About box.
#include "dialog_fixture.h"
#include "dialogs/about.h"
#include "resources/ids.h"

namespace {

class AboutDialogTest : public DialogFixture {};

// The script runs while the dialog is up. The focus must start on OK, the title must read as
// given, and clicking OK must end the dialog with DID_OK as runDialog's result.
TEST_F(AboutDialogTest, OpensWithTheFocusOnOkAndOkReturnsOne) {
    const ULONG result = runDialog(DLG_ABOUT, AboutDlgProc, nullptr, [](HWND d) {
        EXPECT_EQ(focusId(), IDD_ABOUT_OK);
        EXPECT_EQ(textOf(d, IDD_ABOUT_TITLE), "PM Zorva");
        TestClickControl(item(d, IDD_ABOUT_OK));
    });
    EXPECT_EQ(result, ULONG{DID_OK});
}

// Each key is pressed on the OK button rather than sent as a command, so the dialog ends through
// the default handling of the key: Enter gives DID_OK and Esc gives DID_CANCEL.
TEST_F(AboutDialogTest, EnterAndEscEndItThroughTheDefaultProcessing) {
    struct Case {
        int key;
        ULONG result;
    };
    for (const Case& c : {Case{TEST_KEY_RETURN, DID_OK}, Case{TEST_KEY_ESCAPE, DID_CANCEL}}) {
        SCOPED_TRACE(c.key);
        const ULONG result = runDialog(DLG_ABOUT, AboutDlgProc, nullptr, [&](HWND d) {
            TestPressKey(item(d, IDD_ABOUT_OK), c.key);
        });
        EXPECT_EQ(result, c.result);
    }
}

}  // namespace
