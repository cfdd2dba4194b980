// Testing interface for the help window: what it shows, and the clicks and
// keys a person would use on it.
#pragma once

#include <string>

#include "platform/os2def.h"

enum TestHelpView { TEST_HELP_HIDDEN, TEST_HELP_PANEL, TEST_HELP_INDEX, TEST_HELP_USING };

// What the help window of an instance shows; hidden when it is closed.
TestHelpView TestHelpQueryView(HWND helpInstance);
// The number of the panel shown; 0 when the window is hidden or shows the
// index or the panel on using help.
ULONG TestHelpQueryPanel(HWND helpInstance);
bool TestHelpIsVisible(HWND helpInstance);
// The window title, and the text of the page as a person reads it.
std::string TestHelpQueryTitle(HWND helpInstance);
std::string TestHelpQueryText(HWND helpInstance);

// Clicks the first link of the page that leads to the panel; false if the page
// has none.
bool TestHelpFollowLink(HWND helpInstance, ULONG panel);
// Presses the Back button; false if it is disabled.
bool TestHelpBack(HWND helpInstance);
// Presses the Index and the Using help buttons.
void TestHelpShowIndex(HWND helpInstance);
void TestHelpShowUsing(HWND helpInstance);
// Sends a key to the help window (Qt key code and modifiers).
void TestHelpKey(HWND helpInstance, int qtKey, int qtModifiers = 0);
// Closes the help window as its close button does.
void TestHelpClose(HWND helpInstance);

// Where the help window lies on the screen, beside a frame and its menu bar:
// rectangles in screen pixels from the screen's top-left corner, y down, the
// windows with their window manager's frames. The help window's rectangle is
// empty while it is hidden.
struct TestScreenRect {
    LONG x = 0, y = 0, cx = 0, cy = 0;
};
struct TestHelpGeometry {
    TestScreenRect screen;  // the part of the frame's screen that windows may use
    TestScreenRect frame;
    TestScreenRect menuBar;
    TestScreenRect help;
};
TestHelpGeometry TestHelpQueryGeometry(HWND helpInstance, HWND frame);

// Opens the frame's menus down to a menu item and points at it, as a person
// does with the mouse before pressing F1 (a click on the menu bar's title, the
// pointer moved onto the item); false when the item did not become the
// highlighted one. TestHelpCloseMenus closes the menus.
bool TestHelpHighlightMenuItem(HWND frame, USHORT itemId);
void TestHelpCloseMenus();

// Raises a help request from a stand-in dialog with the given template id,
// owned by `owner`: F1 on one of its controls (controlId) or its help-style
// button (button true). Returns whether a help instance served it.
bool TestHelpRequestFromDialog(HWND owner, USHORT dialogId, USHORT controlId, bool button);
