// The off-screen copy of the client area that holds every orbit pel, and the
// clip that keeps orbit pels and the zoom rectangle inside the plot area.
#pragma once

#include "platform/os2def.h"
#include "plot/frame.h"

// The handles mean something only while valid is set; destroying the bitmap
// clears valid and leaves the stale handles in place.
struct BackingBitmap {
    HBITMAP hbm = NULLHANDLE;
    HPS hps = NULLHANDLE;
    HDC hdc = NULLHANDLE;
    BOOL valid = FALSE;
};

// Builds a bitmap of size pels in the display's own format, with a memory
// device context and a micro presentation space in page units of 0.01 mm.
// Its contents are undefined until erased. With client NULLHANDLE it takes
// the screen's format and resolution, for drawing without a window.
void createBackingBitmap(BackingBitmap& bitmap, HWND client, SIZEL size);
void destroyBackingBitmap(BackingBitmap& bitmap);
// Destroys, creates and erases: a blank bitmap of the new size.
void recreateBackingBitmap(BackingBitmap& bitmap, HWND client, SIZEL size);

// Clips hps to the plot area of the frame; the region belongs to hps until
// resetPlotClip or the next setPlotClip.
void setPlotClip(HPS hps, const PlotFrame& frame);
void resetPlotClip(HPS hps);
