// Testing interface for the file dialog, PNG pictures and the progress
// dialog. Keys are Qt key codes as integers, as in platform/testing.h.
#pragma once

#include <functional>

#include <string>
#include <vector>

#include "platform/os2def.h"

// Every file dialog since the last clear, in order: what the program asked
// for and what the dialog answered (DID_OK with the path it gave, or
// DID_CANCEL).
struct TestFileDialog {
    std::string title;
    std::string suggested;  // szFullFile as the dialog got it
    ULONG flags;
    std::string type;
    std::string pattern;
    HWND owner;
    ULONG answer;
    std::string path;
    std::string folder;  // where it started
};
// Queues answers for the next file dialogs, which then are not shown: a path
// chooses it (a save dialog adds the pattern's extension to a name without
// one, as for a person), "" cancels. A dialog that finds the queue empty is
// not shown either and answers DID_CANCEL, unless keys were queued for a real
// one below.
void TestAnswerFileDialogs(const std::vector<std::string>& paths);
std::vector<TestFileDialog> TestFileDialogs();
// Forgets the record, the answers and the keys not used yet.
void TestClearFileDialogs();
size_t TestUnusedFileDialogAnswers();
// The next file dialog is shown for real and gets these keys (press and
// release), one after the other, each in the program's modal window of the
// moment: the dialog, or a question it asks (whether to replace a file, say).
// Keys left over once the dialog has ended are dropped.
void TestPressKeysInNextRealFileDialog(const std::vector<int>& qtKeys);
inline constexpr int TEST_KEY_Y = 0x59;

// Decodes a PNG file: its size and its pels, 0xRRGGBB, row by row from the
// bottom row up, as TestQueryWindowPel counts. False if it cannot be read.
bool TestReadPngPels(PCSZ path, LONG* width, LONG* height, std::vector<ULONG>* pels);

// Whether a progress dialog is on the screen now.
bool TestProgressShown();
// How many progress dialogs have appeared since the last clear.
size_t TestProgressDialogsShown();
void TestClearProgressDialogs();
// The next progress dialog that appears gets a click on its Cancel button,
// or, given a key, that key pressed in it (Esc cancels too).
void TestCancelNextProgress(int qtKey = 0);
// The next progress dialog that appears runs this action once it is on the
// screen, in the middle of the work it shows (before a Cancel asked for it).
void TestOnNextProgress(std::function<void()> action);
