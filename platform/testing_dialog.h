// Testing interface for dialogs and message boxes: scripted answers for
// message boxes, scripts that run inside a dialog once it is initialised, and
// real input for its controls. Keys are Qt key codes and modifiers as
// integers, as in platform/testing.h.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/os2def.h"

// Every message box since the last clear, in order, with the answer it gave.
struct TestMessageBox {
    std::string text;
    std::string caption;
    ULONG style;
    HWND parent;
    HWND owner;
    ULONG windowId;
    ULONG answer;
};
// Queues answers (MBID_*) for the next message boxes, which then are not
// shown. A box that finds the queue empty is shown for real.
void TestAnswerMessageBoxes(const std::vector<ULONG>& answers);
std::vector<TestMessageBox> TestMessageBoxes();
// Forgets the record and the answers not used yet.
void TestClearMessageBoxes();
size_t TestUnusedMessageBoxAnswers();
// The next message box shown for real gets this key (press and release)
// once it is open.
void TestPressKeyInNextRealMessageBox(int qtKey);
// The next message box shown for real gets the press of this key once it is
// open; the release goes to the box's owner once the box is gone, as when a
// person holds the key a moment.
void TestHoldKeyInNextRealMessageBox(int qtKey);

// Runs the script once, right after WM_INITDLG of the next dialog with this
// id, inside its modal loop. The script ends the dialog (a button, a key,
// WinDismissDlg); a dialog that it leaves open, or that has no script, ends
// with DID_ERROR rather than wait for a person. Scripts for one id run for
// successive dialogs in order.
void TestOnDialog(ULONG dialogId, std::function<void(HWND dialog)> script);
void TestClearDialogScripts();

// Real input for a control; keys first give it the focus. A key types its
// own character unless text says what it types.
void TestTypeText(HWND control, const char* text);
void TestPressKey(HWND control, int qtKey, int qtModifiers = 0, const char* text = nullptr);
// Puts the text on the clipboard and presses Ctrl+V in the field.
void TestPasteText(HWND entryField, const char* text);
// A mouse click in the middle of a button.
void TestClickControl(HWND control);
// Drags the arm from where it is to the position (in increments): press on
// the arm, several moves, release.
void TestMoveSliderArm(HWND slider, LONG position);
// Clicks the slider's arrow button: direction < 0 the one that points left.
void TestClickSliderArrow(HWND slider, int direction);
// Presses the arrow button, holds it for holdMs while events are processed,
// and releases it.
void TestHoldSliderArrow(HWND slider, int direction, int holdMs);
// Where the tick mark of a slider position meets the arm's track: the pel of
// the mark nearest the shaft, device pels from the control's bottom-left
// corner. The mark runs from there away from the shaft.
POINTL TestQuerySliderTickBase(HWND slider, LONG position);

// What a control shows: the text of a field, button or static text.
std::string TestQueryControlText(HWND control);
// The part of an entry field's text that shows between its edges, as the
// field is painted now.
std::string TestQueryFieldVisibleText(HWND entryField);
// The window that has the keyboard focus, controls and menu bars included.
HWND TestQueryFocusWindow();
// A pel of what a control or a menu bar shows, 0xRRGGBB, device pels from its
// bottom-left corner.
ULONG TestQueryControlPel(HWND control, LONG x, LONG y);
// The size of a control or a dialog in device pels.
SIZEL TestQueryControlSize(HWND hwnd);
