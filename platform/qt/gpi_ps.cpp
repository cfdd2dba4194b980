// Presentation spaces: page units and the conversion, attributes with their
// save stack, and clip regions.
#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>
#include <unordered_set>

#include "platform/doscalls.h"
#include "platform/qt/gpi_internal.h"

namespace {

// Guards the set of live handles, which calls on any thread may reach.
std::mutex handleMutex;
// Built on first use, so registering a handle never depends on static initialisation order.
std::unordered_set<const void*>& liveHandles() {
    static std::unordered_set<const void*> handles;
    return handles;
}

// Page units per metre; 0 for units that are device pels.
double unitsPerMetre(ULONG units) {
    // For example, PU_LOMETRIC counts tenths of a millimetre, so there are 10000 per metre; the
    // English units and twips divide their per-inch counts by 0.0254.
    switch (units) {
        case PU_LOMETRIC: return 10000.0;
        case PU_HIMETRIC: return 100000.0;
        case PU_LOENGLISH: return 100.0 / 0.0254;
        case PU_HIENGLISH: return 1000.0 / 0.0254;
        case PU_TWIPS: return 1440.0 / 0.0254;
        default: return 0.0;
    }
}

// Truncates toward zero, unlike roundToLong; NaN gives INT32_MIN.
LONG clampToLong(double v) {
    if (!(v > double{INT32_MIN})) return INT32_MIN;
    if (v >= double{INT32_MAX}) return INT32_MAX;
    return static_cast<LONG>(v);
}

bool validMix(LONG mix) { return mix >= FM_DEFAULT && mix <= FM_ONE && mix != 3; }

// Selects or clears the clip; the region handed back is no longer the
// presentation space's.
HRGN swapClip(PresentationSpace& ps, RegionRec* region) {
    // Only the pointer swap is under the critical section, so drawing sees either the old clip or
    // the new one; selectedIn is updated afterwards.
    RegionRec* old = ps.clip;
    DosEnterCritSec();
    ps.clip = region;
    DosExitCritSec();
    if (region) region->selectedIn = &ps;
    if (old) old->selectedIn = NULLHANDLE;
    return old;
}

// Unregistered first, so the freed address is refused by isLiveHandle from then on.
void freeRegion(RegionRec* region) {
    unregisterHandle(region);
    delete region;
}

}  // namespace

void registerHandle(const void* handle) {
    std::lock_guard lock(handleMutex);
    liveHandles().insert(handle);
}

// Reports whether the handle was live, which lets freePresentationSpace refuse a second free.
bool unregisterHandle(const void* handle) {
    std::lock_guard lock(handleMutex);
    return liveHandles().erase(handle) == 1;
}

bool isLiveHandle(const void* handle) {
    if (!handle) return false;
    std::lock_guard lock(handleMutex);
    return liveHandles().count(handle) == 1;
}

double pelsPerMetreOf(const PresentationSpace& ps) {
    const Surface* s = ps.target();
    if (s && s->pelsPerMetre > 0) return s->pelsPerMetre;
    return screenPelsPerMetre();
}

// Screen pels at 3780 per metre with PU_LOMETRIC give 0.378 pels per unit and about 2.65 units per
// pel; PU_PELS keeps both at 1 and sets identity.
void updateScale(PresentationSpace& ps, double pelsPerMetre) {
    const double upm = unitsPerMetre(ps.units);
    ps.scale.pelsPerMetre = pelsPerMetre;
    ps.scale.identity = upm == 0.0;
    ps.scale.pelsPerUnit = upm == 0.0 ? 1.0 : pelsPerMetre / upm;
    ps.scale.unitsPerPel = upm == 0.0 ? 1.0 : upm / pelsPerMetre;
}

LONG deviceToPage(const PageScale& s, LONG pel) {
    if (s.identity) return pel;
    // Maps the pel's centre, for example pel 3 at 2.5 units per pel: floor(3.5 * 2.5 + 0.5) = 9.
    return clampToLong(std::floor((pel + 0.5) * s.unitsPerPel + 0.5));
}

LONG deviceLengthToPage(const PageScale& s, double length) {
    // Rounds half up in page units before clamping to the LONG range.
    return clampToLong(std::floor(length * s.unitsPerPel + 0.5));
}

SIZEF defaultCharBox(PresentationSpace& ps) {
    // Four millimetres, about an 11-point face.
    constexpr double EM_METRES = 0.004;
    double units;
    // Metric and English units give an exact length, such as 40 units for PU_LOMETRIC. Pels are
    // rounded to a whole pel, such as 3780 per metre giving 15.12, then 15.
    if (const double upm = unitsPerMetre(ps.units); upm != 0.0) {
        units = EM_METRES * upm;
    } else {
        DosEnterCritSec();
        units = std::round(EM_METRES * pelsPerMetreOf(ps));
        DosExitCritSec();
    }
    const FIXED f = static_cast<FIXED>(std::lround(units * 65536.0));
    return SIZEF{f, f};
}

void freePresentationSpace(HPS hps) {
    // Returns early for a handle that is not live, so a second call does nothing.
    if (!unregisterHandle(hps)) return;
    // The owned clip region is detached and freed along with the presentation space.
    if (RegionRec* clip = swapClip(*hps, nullptr)) freeRegion(clip);
    releaseFonts(*hps);
    DosEnterCritSec();
    if (hps->bitmap) hps->bitmap->selectedIn = NULLHANDLE;
    hps->bitmap = nullptr;
    DosExitCritSec();
    // Unlinks the device context only if it still points at this presentation space.
    if (hps->dc && hps->dc->associated == hps) hps->dc->associated = NULLHANDLE;
    delete hps;
}

BOOL GpiSetPS(HPS hps, const SIZEL* pageSize, ULONG options) {
    (void)pageSize;  // only the default page size exists
    if (!hps) return FALSE;
    // Keeps only the bits it treats as the unit choice; none set means pels.
    const ULONG units = options & 0x001CUL;
    hps->units = units == 0 ? PU_PELS : units;
    // No real resolution equals -1, so scaleOf recomputes the scale for the new units.
    hps->scale.pelsPerMetre = -1.0;  // converts anew at the next use
    // The char box is reset to the default length expressed in the new units.
    hps->attrs.charBox = defaultCharBox(*hps);
    return TRUE;
}

BOOL GpiConvert(HPS hps, LONG source, LONG target, LONG count, POINTL* points) {
    if (!hps || count < 0 || (count > 0 && !points)) return FALSE;
    if (source < CVTC_WORLD || source > CVTC_DEVICE || target < CVTC_WORLD || target > CVTC_DEVICE) return FALSE;
    const bool fromDevice = source == CVTC_DEVICE;
    // Only device and non-device coordinates differ; any two non-device spaces, or device to
    // device, leave the points unchanged.
    if (fromDevice == (target == CVTC_DEVICE)) return TRUE;
    DosEnterCritSec();
    const PageScale& s = scaleOf(*hps);
    for (LONG i = 0; i < count; ++i) {
        POINTL& p = points[i];
        p = fromDevice ? POINTL{deviceToPage(s, p.x), deviceToPage(s, p.y)}
                       : POINTL{pageToDevice(s, p.x), pageToDevice(s, p.y)};
    }
    DosExitCritSec();
    return TRUE;
}

LONG GpiSavePS(HPS hps) {
    if (!hps) return GPI_ERROR;
    hps->saved.push_back(hps->attrs);
    // Ids start at 1 and equal the stack depth after the push.
    return static_cast<LONG>(hps->saved.size());
}

BOOL GpiRestorePS(HPS hps, LONG id) {
    if (!hps || id == 0) return FALSE;
    const LONG depth = static_cast<LONG>(hps->saved.size());
    // A positive id is absolute and a negative one counts back from the top: with depth 3, id -1
    // gives index 2 and id 2 gives index 1.
    const LONG index = id > 0 ? id - 1 : depth + id;
    if (index < 0 || index >= depth) return FALSE;
    hps->attrs = hps->saved[index];
    // Truncating to the index also pops the restored entry.
    hps->saved.resize(index);
    // A character set released since the save falls back to the default.
    if (hps->attrs.charSet != LCID_DEFAULT && !hps->fonts.count(hps->attrs.charSet))
        hps->attrs.charSet = LCID_DEFAULT;
    return TRUE;
}

BOOL GpiSetColor(HPS hps, LONG color) {
    bool valid = false;
    // Looked up before the handle check; an unknown colour index fails the call.
    const QRgb rgb = colorTableRgb(color, &valid);
    if (!hps || !valid) return FALSE;
    hps->attrs.color = color;
    hps->attrs.rgb = rgb;
    return TRUE;
}

LONG GpiQueryColor(HPS hps) { return hps ? hps->attrs.color : CLR_ERROR; }

LONG GpiQueryRGBColor(HPS hps, ULONG options, LONG color) {
    (void)options;
    bool valid = false;
    const QRgb rgb = colorTableRgb(color, &valid);
    if (!hps || !valid) return GPI_ALTERROR;
    // Only the low 24 bits are returned, with alpha dropped.
    return static_cast<LONG>(rgb & 0xFFFFFF);
}

BOOL GpiSetLineType(HPS hps, LONG lineType) {
    if (!hps || lineType < LINETYPE_DEFAULT || lineType > LINETYPE_ALTERNATE) return FALSE;
    hps->attrs.lineType = lineType;
    return TRUE;
}

LONG GpiQueryLineType(HPS hps) { return hps ? hps->attrs.lineType : LINETYPE_ERROR; }

BOOL GpiSetMix(HPS hps, LONG mix) {
    if (!hps || !validMix(mix)) return FALSE;
    hps->attrs.mix = mix;
    return TRUE;
}

LONG GpiQueryMix(HPS hps) { return hps ? hps->attrs.mix : FM_ERROR; }

BOOL GpiMove(HPS hps, const POINTL* point) {
    if (!hps || !point) return FALSE;
    hps->attrs.position = *point;
    return TRUE;
}

BOOL GpiQueryCurrentPosition(HPS hps, POINTL* point) {
    if (!hps || !point) return FALSE;
    *point = hps->attrs.position;
    return TRUE;
}

HRGN GpiCreateRegion(HPS hps, LONG count, const RECTL* rects) {
    // On success the region is registered, so it counts as a live handle.
    if (!hps || count < 0 || (count > 0 && !rects)) return HRGN_ERROR;
    auto* region = new RegionRec;
    for (LONG i = 0; i < count; ++i) {
        const RECTL& r = rects[i];
        // An inverted rectangle encloses nothing.
        if (r.xRight <= r.xLeft || r.yTop <= r.yBottom) continue;
        if (region->rects.empty()) {
            region->bounds = r;
        } else {
            region->bounds.xLeft = std::min(region->bounds.xLeft, r.xLeft);
            region->bounds.yBottom = std::min(region->bounds.yBottom, r.yBottom);
            region->bounds.xRight = std::max(region->bounds.xRight, r.xRight);
            region->bounds.yTop = std::max(region->bounds.yTop, r.yTop);
        }
        region->rects.push_back(r);
    }
    registerHandle(region);
    return region;
}

LONG GpiSetClipRegion(HPS hps, HRGN region, HRGN* previous) {
    if (!hps) return RGN_ERROR;
    // A region must be live and not selected into another presentation space.
    if (region && (!isLiveHandle(region) || (region->selectedIn && region->selectedIn != hps))) return RGN_ERROR;
    // Selecting the current clip again swaps nothing and hands back no previous region.
    if (region && region == hps->clip) {
        if (previous) *previous = NULLHANDLE;
        return region->rects.size() <= 1 ? (region->rects.empty() ? RGN_NULL : RGN_RECT) : RGN_COMPLEX;
    }
    HRGN old = swapClip(*hps, region);
    if (previous) {
        *previous = old;
    } else if (old) {
        freeRegion(old);  // nobody could release it otherwise
    }
    // No clip region means drawing is clipped nowhere, which is reported as a rectangle.
    if (!region) return RGN_RECT;
    if (region->rects.empty()) return RGN_NULL;
    return region->rects.size() == 1 ? RGN_RECT : RGN_COMPLEX;
}

BOOL GpiDestroyRegion(HPS hps, HRGN region) {
    (void)hps;
    // A region still selected into a presentation space cannot be destroyed; hps is not consulted.
    if (!isLiveHandle(region) || region->selectedIn) return FALSE;
    freeRegion(region);
    return TRUE;
}
