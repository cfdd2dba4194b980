#include "platform/qt/help_placement.h"

#include <algorithm>

namespace {

// The start of a span of `size` that keeps it inside [low, high), or low when
// it cannot fit.
int clampStart(int start, int size, int low, int high) { return std::max(low, std::min(start, high - size)); }

}  // namespace

HelpRect placeHelpWindow(HelpRect owner, int menuBottom, int cx, int cy, HelpRect screen) {
    const int besideY = clampStart(owner.y, cy, screen.y, screen.bottom());
    if (owner.right() + HELP_WINDOW_GAP + cx <= screen.right() && cy <= screen.cy)
        return {owner.right() + HELP_WINDOW_GAP, besideY, cx, cy};
    if (owner.x - HELP_WINDOW_GAP - cx >= screen.x && cy <= screen.cy)
        return {owner.x - HELP_WINDOW_GAP - cx, besideY, cx, cy};
    if (owner.bottom() + HELP_WINDOW_GAP + cy <= screen.bottom() && cx <= screen.cx)
        return {clampStart(owner.x, cx, screen.x, screen.right()), owner.bottom() + HELP_WINDOW_GAP, cx, cy};

    const int x = clampStart(screen.right() - cx, cx, screen.x, screen.right());
    const int y = std::max(screen.y, menuBottom + HELP_WINDOW_GAP);
    // Too low a screen: the window gets shorter, but never so short that
    // nothing can be read; then it goes up over the menus after all.
    constexpr int MIN_HEIGHT = 160;
    const int room = screen.bottom() - y;
    if (room >= cy) return {x, y, cx, cy};
    if (room >= MIN_HEIGHT) return {x, y, cx, room};
    return {x, clampStart(y, cy, screen.y, screen.bottom()), cx, std::min(cy, screen.cy)};
}
