// A memory bitmap with its presentation space in page units, for tests that
// lay out and draw without a window.
#pragma once

#include <vector>

#include "platform/pmgpi.h"
#include "platform/pmwin.h"
#include "platform/testing.h"
#include "plot/frame.h"
#include "plot/layout.h"

// RGB values in the 0xRRGGBB form that the test pel queries return.
inline constexpr ULONG WHITE = 0xFFFFFF;
inline constexpr ULONG BLACK = 0x000000;
inline constexpr ULONG RED = 0xFF0000;

class MemorySurface {
public:
    // Memory device context, a micro presentation space in HIMETRIC page units associated with it,
    // and a 32-bit bitmap selected into it and erased, so the surface starts all white.
    MemorySurface(LONG cx, LONG cy) : size_{cx, cy} {
        const SIZEL pageSize{0, 0};
        hdc_ = DevOpenDC(WinInitialize(0), OD_MEMORY, "*", 0, nullptr, NULLHANDLE);
        hps_ = GpiCreatePS(WinInitialize(0), hdc_, &pageSize, PU_HIMETRIC | GPIT_MICRO | GPIA_ASSOC);
        BITMAPINFOHEADER2 header{};
        header.cbFix = sizeof header;
        header.cx = static_cast<ULONG>(cx);
        header.cy = static_cast<ULONG>(cy);
        header.cPlanes = 1;
        header.cBitCount = 32;
        hbm_ = GpiCreateBitmap(hps_, &header, 0, nullptr, nullptr);
        GpiSetBitmap(hps_, hbm_);
        GpiErase(hps_);
    }
    // The bitmap is deselected before it is deleted, then the presentation space and device
    // context are freed in the reverse of their creation.
    ~MemorySurface() {
        GpiSetBitmap(hps_, NULLHANDLE);
        GpiDeleteBitmap(hbm_);
        GpiDestroyPS(hps_);
        DevCloseDC(hdc_);
    }
    // Copying is deleted because the destructor frees the handles; a copy would free them twice.
    MemorySurface(const MemorySurface&) = delete;
    MemorySurface& operator=(const MemorySurface&) = delete;

    HPS hps() const { return hps_; }

    // What the relayout does on the bitmap, without a window.
    PlotFrame layout(const ViewRanges& r, PlotFrame frame = {}) {
        const SIZEL pageSize{0, 0};
        GpiSetPS(hps_, &pageSize, PU_HIMETRIC);
        // The pel size converted to page units, the extent that layoutPlot lays out in.
        const POINTL extent = pageExtent();
        layoutPlot(hps_, extent.x, extent.y, r.jMin, r.jMax, r.thetaMin, r.thetaMax, frame);
        return frame;
    }

    POINTL pageExtent() const {
        POINTL extent{size_.cx, size_.cy};
        GpiConvert(hps_, CVTC_DEVICE, CVTC_PAGE, 1, &extent);
        return extent;
    }
    POINTL toDevice(LONG x, LONG y) const {
        POINTL p{x, y};
        GpiConvert(hps_, CVTC_PAGE, CVTC_DEVICE, 1, &p);
        return p;
    }
    ULONG pel(POINTL device) const { return TestQueryBitmapPel(hbm_, device.x, device.y); }
    ULONG pagePel(LONG x, LONG y) const { return pel(toDevice(x, y)); }
    std::vector<ULONG> pels() const {
        std::vector<ULONG> all;
        for (LONG y = 0; y < size_.cy; ++y)
            for (LONG x = 0; x < size_.cx; ++x) all.push_back(TestQueryBitmapPel(hbm_, x, y));
        return all;
    }

private:
    SIZEL size_;
    HDC hdc_ = NULLHANDLE;
    HPS hps_ = NULLHANDLE;
    HBITMAP hbm_ = NULLHANDLE;
};

// ViewRanges is ordered jMin, thetaMin, jMax, thetaMax, so this spans the given J range against
// theta from 0 to TWO_PI.
inline ViewRanges jRange(double jMin, double jMax) { return ViewRanges{jMin, 0.0, jMax, TWO_PI}; }
