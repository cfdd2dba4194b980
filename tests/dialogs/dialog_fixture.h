// What the dialog tests share: opening a dialog from the program's templates
// with a script, and reading what the person would see.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/pmwin.h"
#include "platform/testing.h"

class DialogFixture : public ::testing::Test {
protected:
    void SetUp() override {
        TestClearDialogScripts();
        TestClearMessageBoxes();
        // A message box nobody expected is closed rather than left to block
        // the test; the record then shows it.
        TestPressKeyInNextRealMessageBox(TEST_KEY_ESCAPE);
    }
    void TearDown() override {
        EXPECT_EQ(TestUnusedMessageBoxAnswers(), 0u) << "an expected message box did not appear";
        TestClearDialogScripts();
        TestClearMessageBoxes();
    }

    // Opens a dialog of the program, without owner, and runs the script in
    // it; the script ends the dialog (the layer ends one it leaves open).
    static ULONG runDialog(ULONG dialogId, PFNWP proc, PVOID createParams, std::function<void(HWND)> script) {
        TestOnDialog(dialogId, std::move(script));
        return WinDlgBox(HWND_DESKTOP, NULLHANDLE, proc, NULLHANDLE, dialogId, createParams);
    }

    // The next n message boxes are answered with OK without being shown.
    static void answerBoxes(size_t n) { TestAnswerMessageBoxes(std::vector<ULONG>(n, MBID_OK)); }

    static std::vector<std::string> boxTexts() {
        std::vector<std::string> texts;
        for (const TestMessageBox& box : TestMessageBoxes()) texts.push_back(box.text);
        return texts;
    }

    static HWND item(HWND dialog, USHORT id) { return WinWindowFromID(dialog, id); }
    static std::string textOf(HWND dialog, USHORT id) { return TestQueryControlText(item(dialog, id)); }
    static USHORT focusId() {
        HWND focus = TestQueryFocusWindow();
        return focus ? WinQueryWindowUShort(focus, QWS_ID) : 0;
    }
};
