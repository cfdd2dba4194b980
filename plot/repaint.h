// The relayout after every change of size or view, and the drawing part of the
// main window's repaint. The window procedure owns the records and calls these.
#pragma once

#include "platform/os2def.h"
#include "plot/bitmap.h"
#include "plot/frame.h"

// Lays the plot out on a surface of size pels: hps in page units, and the
// frame laid out for the ranges with hps's fonts.
void layoutSurface(HPS hps, SIZEL size, const ViewRanges& ranges, PlotFrame& frame);

// A new blank bitmap of size pels, a new frame for the ranges, and the whole
// client invalidated. The tracer must be stopped, since its bitmap goes away.
void relayout(BackingBitmap& bitmap, HWND client, SIZEL size, const ViewRanges& ranges, PlotFrame& frame);

// Draws a repaint onto ps, a presentation space of the client: the bitmap
// copied pel for pel, the axes on top and, when shown, the zoom rectangle
// clipped to the plot area. Before the first relayout there is no bitmap and
// the client is only erased.
void paintPlot(HPS ps, const BackingBitmap& bitmap, SIZEL clientSize, const PlotFrame& frame, bool zoomBoxShown,
               POINTL corner1, POINTL corner2);
