// The records behind the graphics handles, the page-to-device conversion and
// the pel writer shared by the drawing calls.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/pmgpi.h"
#include "platform/qt/surface.h"

struct FontFace;

struct RegionRec {
    std::vector<RECTL> rects;  // non-empty rectangles, device pels
    RECTL bounds{0, 0, 0, 0};  // their union's bounding box
    HPS selectedIn = NULLHANDLE;
};

struct BitmapRec {
    Surface surface;
    HPS selectedIn = NULLHANDLE;
};

struct DeviceContext {
    LONG type = OD_MEMORY;
    HPS associated = NULLHANDLE;
};

// Everything that GpiSavePS saves.
struct GpiAttributes {
    LONG color = CLR_DEFAULT;
    QRgb rgb = 0xFF000000;
    LONG mix = FM_OVERPAINT;
    LONG lineType = LINETYPE_SOLID;
    POINTL position{0, 0};
    LONG charSet = LCID_DEFAULT;
    SIZEF charBox{0, 0};
};

// Page units to device pels and back, for one resolution.
struct PageScale {
    double pelsPerMetre = -1.0;
    bool identity = true;  // PU_PELS
    double pelsPerUnit = 1.0;
    double unitsPerPel = 1.0;
};

struct PresentationSpace {
    Surface* windowSurface = nullptr;  // a window's presentation space
    HWND window = NULLHANDLE;
    DeviceContext* dc = nullptr;  // a presentation space made by GpiCreatePS
    BitmapRec* bitmap = nullptr;  // selected with GpiSetBitmap
    ULONG units = PU_PELS;
    PageScale scale;
    GpiAttributes attrs;
    std::vector<GpiAttributes> saved;
    RegionRec* clip = nullptr;
    std::map<LONG, std::shared_ptr<FontFace>> fonts;

    Surface* target() const { return bitmap ? &bitmap->surface : windowSurface; }
};

// Device coordinates are kept within this bound so that no later sum or
// product of two of them can overflow 64 bits.
inline constexpr int64_t DEVICE_LIMIT = PEL_LIMIT;

// The resolution that a presentation space converts with: its surface's, or
// the screen's when it draws into nothing yet.
double pelsPerMetreOf(const PresentationSpace& ps);
void updateScale(PresentationSpace& ps, double pelsPerMetre);
inline const PageScale& scaleOf(PresentationSpace& ps) {
    const Surface* s = ps.target();
    const double ppm = s && s->pelsPerMetre > 0 ? s->pelsPerMetre : pelsPerMetreOf(ps);
    if (ppm != ps.scale.pelsPerMetre) updateScale(ps, ppm);
    return ps.scale;
}

// A page coordinate lies in the pel whose span contains it.
inline LONG pageToDevice(const PageScale& s, LONG page) { return GpiPageToPel(page, s.pelsPerUnit, s.identity); }

// A pel maps to the page coordinate at its centre, so that converting back
// gives the same pel.
LONG deviceToPage(const PageScale& s, LONG pel);
// Lengths, unrounded.
inline double pageLengthToDevice(const PageScale& s, double length) { return length * s.pelsPerUnit; }
LONG deviceLengthToPage(const PageScale& s, double length);

// The clip test for device pels; no clip region means everywhere.
inline bool insideClip(const RegionRec* clip, LONG x, LONG y) {
    if (!clip) return true;
    if (x < clip->bounds.xLeft || x >= clip->bounds.xRight || y < clip->bounds.yBottom || y >= clip->bounds.yTop)
        return false;
    if (clip->rects.size() == 1) return true;
    for (const RECTL& r : clip->rects)
        if (x >= r.xLeft && x < r.xRight && y >= r.yBottom && y < r.yTop) return true;
    return false;
}

// Extends the surface's dirty rectangle by device rectangle [l, r] x [b, t].
void markDirty(Surface& surface, LONG l, LONG b, LONG r, LONG t);

QRgb colorTableRgb(LONG index, bool* valid = nullptr);

// Handle bookkeeping, so that a stale or foreign handle is refused instead of
// followed.
void registerHandle(const void* handle);
bool unregisterHandle(const void* handle);
bool isLiveHandle(const void* handle);

// Releases every logical font of a presentation space.
void releaseFonts(PresentationSpace& ps);
// The default character box of a presentation space in its current units.
SIZEF defaultCharBox(PresentationSpace& ps);
// Frees a presentation space and the clip region it owns.
void freePresentationSpace(HPS hps);

// Where the tests want the strings drawn with GpiCharStringAt written down;
// null when they do not.
struct DrawnString {
    std::string text;
    POINTL at;
};
extern std::vector<DrawnString>* drawnStrings;
