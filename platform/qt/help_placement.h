// Where the help window opens: beside the program's window, never over its
// menu bar, always on the screen. Free of Qt so that it can be tried on any
// screen without one.
#pragma once

// A rectangle in screen pixels, from the screen's top-left corner, y down.
struct HelpRect {
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    int right() const { return x + cx; }
    int bottom() const { return y + cy; }
};

// Space kept between the help window and the program's window.
inline constexpr int HELP_WINDOW_GAP = 8;

// The rectangle for a help window of the given size: right of the owner, else
// left of it, else below it, where the screen has room for the whole window.
// Where it has none, the help window covers the owner's right part and starts
// just below the owner's menu bar (menuBottom), so that the menus stay in
// reach; it is made lower if the screen is too low for it.
HelpRect placeHelpWindow(HelpRect owner, int menuBottom, int cx, int cy, HelpRect screen);
