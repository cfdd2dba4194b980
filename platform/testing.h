// What a person would see or hear, for tests: pels of surfaces, beeps, real
// input injected into windows, and an event pump with a time-out.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/os2def.h"

// Colours are 0xRRGGBB. Positions are device pels from the bottom-left corner.
ULONG TestQueryWindowPel(HWND hwnd, LONG x, LONG y);
ULONG TestQueryBitmapPel(HBITMAP hbm, LONG x, LONG y);
// The size of a window's surface in device pels.
SIZEL TestQueryWindowSurfaceSize(HWND hwnd);
// The strings drawn with GpiCharStringAt, on any surface, since recording
// was last turned on, with the page point each started at; turning it on or
// off forgets them.
struct TestDrawnString {
    std::string text;
    POINTL at;
};
void TestRecordStrings(bool on);
std::vector<TestDrawnString> TestDrawnStrings();

// Every DosBeep since the last clear, in order.
struct TestBeep {
    ULONG frequencyHz;
    ULONG durationMs;
};
std::vector<TestBeep> TestBeeps();
void TestClearBeeps();
// Passes a warning through Qt's message handling, as Qt's own modules report.
void TestQtWarning(const char* text);

// Real Qt input delivered to a window's widget. Buttons are 1 (left) and 2
// (right); keys are Qt key codes with Qt keyboard modifiers, as integers so that
// tests need no Qt header.
enum TestMouseAction { TEST_PRESS, TEST_RELEASE, TEST_MOVE, TEST_CLICK };
void TestMouse(HWND hwnd, TestMouseAction action, int button, LONG x, LONG y);
void TestKey(HWND hwnd, int qtKey, int qtModifiers, const char* text = nullptr);
// The Qt key codes and modifiers the tests use.
inline constexpr int TEST_KEY_ESCAPE = 0x01000000;
inline constexpr int TEST_KEY_TAB = 0x01000001;
inline constexpr int TEST_KEY_BACKTAB = 0x01000002;
inline constexpr int TEST_KEY_BACKSPACE = 0x01000003;
inline constexpr int TEST_KEY_RETURN = 0x01000004;
inline constexpr int TEST_KEY_ENTER = 0x01000005;
inline constexpr int TEST_KEY_HOME = 0x01000010;
inline constexpr int TEST_KEY_END = 0x01000011;
inline constexpr int TEST_KEY_LEFT = 0x01000012;
inline constexpr int TEST_KEY_UP = 0x01000013;
inline constexpr int TEST_KEY_RIGHT = 0x01000014;
inline constexpr int TEST_KEY_DOWN = 0x01000015;
inline constexpr int TEST_KEY_F1 = 0x01000030;
inline constexpr int TEST_KEY_LESS = 0x3c;
inline constexpr int TEST_KEY_GREATER = 0x3e;
inline constexpr int TEST_KEY_C = 0x43;
inline constexpr int TEST_KEY_K = 0x4b;
inline constexpr int TEST_KEY_R = 0x52;
inline constexpr int TEST_KEY_X = 0x58;
inline constexpr int TEST_SHIFT = 0x02000000;
inline constexpr int TEST_CTRL = 0x04000000;
inline constexpr int TEST_ALT = 0x08000000;
// Whether a person sees the pointer over the window (a client, the menu bar,
// a dialog): the pointer that applies to the whole program, or else the one
// of the window's own widget or of the nearest parent that has one.
bool TestPointerShownOver(HWND hwnd, HPOINTER pointer);
// Moves the keyboard focus away from every window of the program and back.
void TestFocusAway(HWND hwnd);
void TestFocusBack(HWND hwnd);
// Resizes a frame so that its client gets the given size in device pels.
void TestResizeClient(HWND client, LONG cx, LONG cy);
// Closes a frame as the window manager's close button does.
void TestCloseFrame(HWND frame);
// Destroys a frame's window under the program, as the window system does
// when another program destroys it.
void TestDestroyFrameWindow(HWND frame);

// Where the title of a submenu lies on a frame's menu bar: device pels from
// the bar's bottom-left corner, as TestQueryControlPel reads the bar (the menu
// window, FID_MENU). Empty when the bar has no such title.
RECTL TestQueryMenuTitleRect(HWND frame, USHORT submenuId);

// The full text of a part of a frame's status line, its fullest form; empty
// without such a part.
std::string TestQueryStatusText(HWND frame, ULONG part);
// What the part shows: the form that fits, cut short where even the shortest
// does not; the part's place in the frame in logical pels from the frame's
// bottom-left corner; and the width of the text shown.
struct TestStatusPart {
    std::string shown;
    RECTL place{0, 0, 0, 0};
    LONG textWidth = 0;
};
TestStatusPart TestQueryStatusPart(HWND frame, ULONG part);

// Processes events until the condition holds; false if timeoutMs passed first.
bool TestPumpUntil(const std::function<bool()>& condition, int timeoutMs = 5000);
// Processes the events that are pending now.
void TestPumpEvents();

// Dialogs, message boxes, the help window, files and progress.
#include "platform/testing_dialog.h"
#include "platform/testing_file.h"
#include "platform/testing_help.h"
