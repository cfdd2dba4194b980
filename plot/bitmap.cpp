#include "plot/bitmap.h"

#include "platform/pmgpi.h"
#include "platform/pmwin.h"

void createBackingBitmap(BackingBitmap& bitmap, HWND client, SIZEL size) {
    HAB hab = WinQueryAnchorBlock(client);
    bitmap.hdc = DevOpenDC(hab, OD_MEMORY, "*", 0, nullptr, NULLHANDLE);
    const SIZEL pageSize{0, 0};
    bitmap.hps = GpiCreatePS(hab, bitmap.hdc, &pageSize, PU_HIMETRIC | GPIT_MICRO | GPIA_ASSOC);

    // A zero width or height is passed on as it is: the layer makes an empty
    // bitmap, on which every drawing call and the copy do nothing. Without a
    // client (a picture drawn with no window) the memory space stands for
    // the screen.
    HPS formatPs = client ? WinGetPS(client) : bitmap.hps;
    LONG formats[2] = {0, 0};
    GpiQueryDeviceBitmapFormats(formatPs, 2, formats);
    BITMAPINFOHEADER2 header{};
    header.cbFix = sizeof header;
    header.cx = static_cast<ULONG>(size.cx);
    header.cy = static_cast<ULONG>(size.cy);
    header.cPlanes = static_cast<USHORT>(formats[0]);
    header.cBitCount = static_cast<USHORT>(formats[1]);
    bitmap.hbm = GpiCreateBitmap(formatPs, &header, 0, nullptr, nullptr);
    if (client) WinReleasePS(formatPs);
    GpiSetBitmap(bitmap.hps, bitmap.hbm);
    bitmap.valid = TRUE;
}

void destroyBackingBitmap(BackingBitmap& bitmap) {
    if (bitmap.valid) {
        GpiDestroyPS(bitmap.hps);
        DevCloseDC(bitmap.hdc);
        GpiDeleteBitmap(bitmap.hbm);
    }
    bitmap.valid = FALSE;
}

void recreateBackingBitmap(BackingBitmap& bitmap, HWND client, SIZEL size) {
    destroyBackingBitmap(bitmap);
    createBackingBitmap(bitmap, client, size);
    GpiErase(bitmap.hps);
}

void setPlotClip(HPS hps, const PlotFrame& frame) {
    POINTL lowerLeft{frame.leftMargin, frame.bottomMargin};
    POINTL upperRight{frame.clientWidth - frame.leftMargin, frame.clientHeight - frame.bottomMargin};
    GpiConvert(hps, CVTC_PAGE, CVTC_DEVICE, 1, &lowerLeft);
    GpiConvert(hps, CVTC_PAGE, CVTC_DEVICE, 1, &upperRight);
    const RECTL area{lowerLeft.x, lowerLeft.y, upperRight.x, upperRight.y};
    HRGN region = GpiCreateRegion(hps, 1, &area);
    HRGN previous = NULLHANDLE;
    GpiSetClipRegion(hps, region, &previous);
    if (previous) GpiDestroyRegion(hps, previous);
}

void resetPlotClip(HPS hps) {
    HRGN previous = NULLHANDLE;
    GpiSetClipRegion(hps, NULLHANDLE, &previous);
    if (previous) GpiDestroyRegion(hps, previous);
}
