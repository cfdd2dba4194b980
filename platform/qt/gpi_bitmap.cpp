// Memory device contexts, their presentation spaces, bitmaps and the copy
// between surfaces.
#include <algorithm>
#include <cstring>

#include "platform/doscalls.h"
#include "platform/qt/gpi_internal.h"

namespace {

// Larger bitmaps are refused rather than attempted.
constexpr ULONG MAX_BITMAP_SIDE = 32767;

// A rectangle in device pels, half-open on both axes. It uses int64_t so that differences of LONG
// coordinates cannot overflow. An intersection with nothing in common comes out with left >= right
// or bottom >= top, which empty() reports.
struct Span {
    int64_t left, bottom, right, top;  // [left, right) x [bottom, top)
    bool empty() const { return left >= right || bottom >= top; }
    Span intersect(const Span& o) const {
        return {std::max(left, o.left), std::max(bottom, o.bottom), std::min(right, o.right), std::min(top, o.top)};
    }
};

}  // namespace

// Only memory device contexts are made; any other type gets NULLHANDLE. Registering the context is
// what lets isLiveHandle accept it later.
HDC DevOpenDC(HAB hab, LONG type, PCSZ token, LONG count, void* data, HDC compatible) {
    (void)hab;
    (void)token;
    (void)count;
    (void)data;
    (void)compatible;
    if (type != OD_MEMORY) return NULLHANDLE;
    auto* dc = new DeviceContext;
    registerHandle(dc);
    return dc;
}

// A context is refused while a presentation space is still associated with it.
BOOL DevCloseDC(HDC hdc) {
    if (!isLiveHandle(hdc) || hdc->associated) return FALSE;
    unregisterHandle(hdc);
    delete hdc;
    return TRUE;
}

HPS GpiCreatePS(HAB hab, HDC hdc, const SIZEL* pageSize, ULONG options) {
    (void)hab;
    (void)pageSize;  // only the default page size exists
    if (hdc && !isLiveHandle(hdc)) return NULLHANDLE;
    // A null hdc gives a space with no device context. With GPIA_ASSOC, a context takes at most
    // one associated space.
    const bool associate = hdc && (options & GPIA_ASSOC);
    if (associate && hdc->associated) return NULLHANDLE;
    auto* ps = new PresentationSpace;
    ps->dc = hdc;
    // Only the unit bits of the options are kept. Zero among them means pels.
    const ULONG units = options & 0x001CUL;
    ps->units = units == 0 ? PU_PELS : units;
    ps->attrs.charBox = defaultCharBox(*ps);
    if (associate) hdc->associated = ps;
    registerHandle(ps);
    return ps;
}

BOOL GpiDestroyPS(HPS hps) {
    // A window's presentation space goes back through WinReleasePS or WinEndPaint.
    if (!isLiveHandle(hps) || hps->windowSurface) return FALSE;
    freePresentationSpace(hps);
    return TRUE;
}

BOOL GpiQueryDeviceBitmapFormats(HPS hps, LONG count, LONG* formats) {
    if (!hps || count < 2 || !formats) return FALSE;
    formats[0] = 1;   // planes
    formats[1] = 32;  // bits per pel
    return TRUE;
}

HBITMAP GpiCreateBitmap(HPS hps, const BITMAPINFOHEADER2* header, ULONG options, const BYTE* data,
                        const void* info) {
    (void)options;  // the contents start as the background, whatever was asked
    (void)data;
    (void)info;
    // Headers with cbFix below 16 are refused. A side of zero is allowed and gives a bitmap with
    // an empty image.
    if (!hps || !header || header->cbFix < 16) return NULLHANDLE;
    if (header->cx > MAX_BITMAP_SIDE || header->cy > MAX_BITMAP_SIDE) return NULLHANDLE;
    // The bitmap converts like the surface of the presentation space it was
    // made for, so that a page point falls on the same pel in both.
    DosEnterCritSec();
    const double ppm = pelsPerMetreOf(*hps);
    DosExitCritSec();
    auto* bitmap = new BitmapRec;
    resizeSurface(bitmap->surface, int(header->cx), int(header->cy), ppm);
    // For a non-zero size, a null image means the surface could not be made, so nothing is
    // registered.
    if (header->cx > 0 && header->cy > 0 && bitmap->surface.image.isNull()) {
        delete bitmap;
        return NULLHANDLE;
    }
    registerHandle(bitmap);
    return bitmap;
}

BOOL GpiDeleteBitmap(HBITMAP hbm) {
    if (!isLiveHandle(hbm) || hbm->selectedIn) return FALSE;
    unregisterHandle(hbm);
    delete hbm;
    return TRUE;
}

// Only a memory space (one with a dc and no window surface) takes a bitmap. A bitmap is selected
// into at most one space at a time; selecting it again into the same space is allowed, and a null
// hbm deselects. Returns the bitmap selected before, or null.
HBITMAP GpiSetBitmap(HPS hps, HBITMAP hbm) {
    if (!isLiveHandle(hps) || hps->windowSurface || !hps->dc) return HBM_ERROR;
    if (hbm && (!isLiveHandle(hbm) || (hbm->selectedIn && hbm->selectedIn != hps))) return HBM_ERROR;
    DosEnterCritSec();
    BitmapRec* previous = hps->bitmap;
    if (previous) previous->selectedIn = NULLHANDLE;
    hps->bitmap = hbm;
    if (hbm) hbm->selectedIn = hps;
    DosExitCritSec();
    return previous;
}

LONG GpiBitBlt(HPS target, HPS source, LONG count, const POINTL* points, LONG rop, ULONG options) {
    (void)options;  // only matters when stretching, which is not done
    // points[0] and points[1] give the target rectangle, with the upper-right corner excluded.
    // points[2] gives the source's lower-left corner. Only ROP_SRCCOPY is done.
    if (!target || !source || !points || count < 3 || rop != ROP_SRCCOPY) return GPI_ERROR;
    const Span wanted{points[0].x, points[0].y, points[1].x, points[1].y};
    // A target pel x reads source pel x + dx. Example: target (10,10)-(20,20) with source corner
    // (0,0) gives dx = dy = -10, so target (10,10) reads source (0,0).
    const int64_t dx = int64_t{points[2].x} - wanted.left, dy = int64_t{points[2].y} - wanted.bottom;
    // A fourth point must give a source of the same size, since no stretching is done.
    if (count >= 4 && (int64_t{points[3].x} - points[2].x != wanted.right - wanted.left ||
                       int64_t{points[3].y} - points[2].y != wanted.top - wanted.bottom))
        return GPI_ERROR;
    DosEnterCritSec();
    Surface* to = target->target();
    Surface* from = source->target();
    if (to && from && !to->image.isNull() && !from->image.isNull()) {
        // A shallow copy keeps the source as it was should it be the target.
        const QImage src = from->image;
        const int64_t th = to->image.height(), sh = src.height();
        // The whole source placed in target coordinates. In the example above it starts at
        // (10,10).
        const Span sourceInTarget{-dx, -dy, src.width() - dx, sh - dy};
        const Span area =
            wanted.intersect({0, 0, to->image.width(), th}).intersect(sourceInTarget);
        std::vector<Span> parts;
        // With a clip, each clip rectangle cuts the area on its own, and each piece is copied
        // separately.
        if (!target->clip) {
            parts.push_back(area);
        } else {
            for (const RECTL& r : target->clip->rects)
                parts.push_back(area.intersect({r.xLeft, r.yBottom, r.xRight, r.yTop}));
        }
        uchar* bits = nullptr;
        for (const Span& p : parts) {
            if (p.empty()) continue;
            // bits() detaches the target from the shared src copy, so when source and target are
            // the same image, the copy reads unchanged pels.
            if (!bits) bits = to->image.bits();
            const qsizetype bpl = to->image.bytesPerLine();
            for (int64_t y = p.bottom; y < p.top; ++y) {
                // Device rows count up from the bottom and image rows down from the top, so both
                // rows are flipped.
                const QRgb* s = reinterpret_cast<const QRgb*>(src.constScanLine(int(sh - 1 - (y + dy)))) + (p.left + dx);
                QRgb* d = reinterpret_cast<QRgb*>(bits + (th - 1 - y) * bpl) + p.left;
                std::memcpy(d, s, size_t(p.right - p.left) * sizeof(QRgb));
            }
            // markDirty takes inclusive corners, hence right - 1 and top - 1.
            markDirty(*to, LONG(p.left), LONG(p.bottom), LONG(p.right - 1), LONG(p.top - 1));
        }
    }
    DosExitCritSec();
    // Success is reported even when either side has no surface and nothing was copied.
    return GPI_OK;
}
