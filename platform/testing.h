// What a person would see or hear, for tests: pels of surfaces, beeps, real
// input injected into windows, and an event pump with a time-out.
#pragma once

#include <functional>
#include <vector>

#include "platform/os2def.h"

// Colours are 0xRRGGBB. Positions are device pels from the bottom-left corner.
ULONG TestQueryWindowPel(HWND hwnd, LONG x, LONG y);
ULONG TestQueryBitmapPel(HBITMAP hbm, LONG x, LONG y);
// The size of a window's surface in device pels.
SIZEL TestQueryWindowSurfaceSize(HWND hwnd);

// Every DosBeep since the last clear, in order.
struct TestBeep {
    ULONG frequencyHz;
    ULONG durationMs;
};
std::vector<TestBeep> TestBeeps();
void TestClearBeeps();

// Real Qt input delivered to a window's widget. Buttons are 1 (left) and 2
// (right); keys are Qt key codes with Qt keyboard modifiers, as integers so that
// tests need no Qt header.
enum TestMouseAction { TEST_PRESS, TEST_RELEASE, TEST_MOVE, TEST_CLICK };
void TestMouse(HWND hwnd, TestMouseAction action, int button, LONG x, LONG y);
void TestKey(HWND hwnd, int qtKey, int qtModifiers, const char* text = nullptr);
// Moves the keyboard focus away from every window of the program and back.
void TestFocusAway(HWND hwnd);
void TestFocusBack(HWND hwnd);
// Resizes a frame so that its client gets the given size in device pels.
void TestResizeClient(HWND client, LONG cx, LONG cy);
// Closes a frame as the window manager's close button does.
void TestCloseFrame(HWND frame);

// Processes events until the condition holds; false if timeoutMs passed first.
bool TestPumpUntil(const std::function<bool()>& condition, int timeoutMs = 5000);
// Processes the events that are pending now.
void TestPumpEvents();

// Dialogs, message boxes and the help window.
#include "platform/testing_dialog.h"
#include "platform/testing_help.h"
