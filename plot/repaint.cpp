/*
 * Sets up and repaints the plot window from an off-screen bitmap. relayout builds a new bitmap for
 * the client size, lays the plot frame out on that bitmap's presentation space, and then
 * invalidates the client. The repaint that follows runs paintPlot, which copies the bitmap and
 * draws the axes and zoom box over it. Both layout and painting put the presentation space in
 * HIMETRIC page units, so the frame's coordinates mean the same thing in both places.
 */
#include "plot/repaint.h"

#include "platform/doscalls.h"
#include "platform/pmgpi.h"
#include "platform/pmwin.h"
#include "plot/axes.h"
#include "plot/layout.h"

void layoutSurface(HPS hps, SIZEL size, const ViewRanges& ranges, PlotFrame& frame) {
    const SIZEL pageSize{0, 0};
    GpiSetPS(hps, &pageSize, PU_HIMETRIC);
    // The client size arrives in device pels; layoutPlot works in page units, so the extent is
    // converted before it is used.
    POINTL extent{size.cx, size.cy};
    GpiConvert(hps, CVTC_DEVICE, CVTC_PAGE, 1, &extent);
    layoutPlot(hps, extent.x, extent.y, ranges.jMin, ranges.jMax, ranges.thetaMin, ranges.thetaMax, frame);
}

// The order matters: the bitmap is recreated first so that layoutSurface measures with the new
// bitmap's presentation space, and the client is invalidated last so that the repaint copies the
// new bitmap.
void relayout(BackingBitmap& bitmap, HWND client, SIZEL size, const ViewRanges& ranges, PlotFrame& frame) {
    recreateBackingBitmap(bitmap, client, size);
    layoutSurface(bitmap.hps, size, ranges, frame);
    WinInvalidateRegion(client, NULLHANDLE, FALSE);
}

void paintPlot(HPS ps, const BackingBitmap& bitmap, SIZEL clientSize, const PlotFrame& frame, bool zoomBoxShown,
               POINTL corner1, POINTL corner2) {
    const SIZEL pageSize{0, 0};
    GpiSetPS(ps, &pageSize, PU_HIMETRIC);
    // For GpiBitBlt, the first two points are the target rectangle's corners and the third is the
    // source's lower-left corner; with three points the copy is not stretched.
    const POINTL points[3] = {{0, 0}, {clientSize.cx, clientSize.cy}, {0, 0}};
    // DosEnterCritSec suspends the process's other threads until DosExitCritSec, so nothing else
    // runs while the bitmap is copied and drawn over.
    DosEnterCritSec();
    GpiErase(ps);
    // Before the first relayout there is no bitmap to copy and the frame is
    // all zero, so a blank client is all there is to show.
    if (bitmap.valid) {
        GpiBitBlt(ps, bitmap.hps, 3, points, ROP_SRCCOPY, BBO_OR);
        drawAxes(ps, frame);
        if (zoomBoxShown) {
            // The clip is set only around the zoom box and reset straight after, so the axes and
            // later drawing are never clipped to the plot area.
            setPlotClip(ps, frame);
            drawZoomBox(ps, corner1, corner2);
            resetPlotClip(ps);
        }
    }
    DosExitCritSec();
}
