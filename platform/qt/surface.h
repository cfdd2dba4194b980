// Retained surfaces: every window the program draws into, and every memory
// bitmap, owns a 32-bit image in device pels. Presentation spaces draw into
// these images from any thread; the GUI thread only copies them to the screen.
#pragma once

#include <QImage>
#include <QRect>

#include "platform/os2def.h"

// Pels per metre when the screen says nothing better: 96 dots per inch.
inline constexpr double DEFAULT_PELS_PER_METRE = 96.0 / 0.0254;

struct Surface {
    QImage image;  // QImage::Format_RGB32; row 0 is the top row of the window
    double pelsPerMetre = DEFAULT_PELS_PER_METRE;
    HWND window = NULLHANDLE;  // the window this surface is shown in, if any
    // Image coordinates changed since the last flush, bounds included:
    // left, top, right, bottom; empty while right < left.
    int dirty[4] = {0, 0, -1, -1};

    // The image's pels as the pel writer sees them. Only resizeSurface replaces
    // the image, so these stay valid until it runs again; the image is never
    // copied, so writing through them never meets a shared buffer.
    QRgb* pels = nullptr;
    int width = 0;
    int height = 0;
    qsizetype stride = 0;  // in pels
    uint32_t generation = 0;  // counts the replacements of the image
};

inline void setDirty(Surface& s, const QRect& r) {
    s.dirty[0] = r.left();
    s.dirty[1] = r.top();
    s.dirty[2] = r.right();
    s.dirty[3] = r.bottom();
}

// Each of these takes the critical section itself.

// Gives the surface a new size in device pels, filled with the background colour.
void resizeSurface(Surface& surface, int width, int height, double pelsPerMetre);
// Hands over and clears the rectangle changed since the last call.
QRect takeDirtyRect(Surface& surface);

// A presentation space on a window's surface with default attributes, as
// WinGetPS and WinBeginPaint give it; released with destroySurfacePS.
HPS createSurfacePS(Surface* surface, HWND window);
void destroySurfacePS(HPS hps);

// The background colour that GpiErase and a fresh surface show.
QRgb backgroundRgb();

// The screen's pels per metre: DEFAULT_PELS_PER_METRE times the primary
// screen's device pixel ratio. Memory bitmaps get it, and window surfaces should
// too, so that a page point falls on the same pel in both.
double screenPelsPerMetre();
// The colour 0xRRGGBB of a device pel (bottom-up), 0xFFFFFFFF outside the
// surface; takes the critical section.
ULONG surfacePel(Surface& surface, LONG x, LONG y);
