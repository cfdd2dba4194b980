// Pels, lines, boxes and the erase, rasterised here in device pels so that
// each pel of a figure is touched exactly once and an inverted figure drawn
// twice leaves no trace.
#include <algorithm>
#include <climits>

#include "platform/doscalls.h"
#include "platform/qt/gpi_internal.h"

namespace {

constexpr QRgb OPAQUE = 0xFF000000u;

// The default colour table, indices -3 to 15.
constexpr QRgb COLOR_TABLE[] = {
    0xFF000000,  // CLR_DEFAULT: the default foreground
    0xFFFFFFFF,  // CLR_WHITE
    0xFF000000,  // CLR_BLACK
    0xFFFFFFFF,  // CLR_BACKGROUND
    0xFF0000FF,  // CLR_BLUE
    0xFFFF0000,  // CLR_RED
    0xFFFF00FF,  // CLR_PINK
    0xFF00FF00,  // CLR_GREEN
    0xFF00FFFF,  // CLR_CYAN
    0xFFFFFF00,  // CLR_YELLOW
    0xFF000000,  // CLR_NEUTRAL
    0xFF808080,  // CLR_DARKGRAY
    0xFF000080,  // CLR_DARKBLUE
    0xFF800000,  // CLR_DARKRED
    0xFF800080,  // CLR_DARKPINK
    0xFF008000,  // CLR_DARKGREEN
    0xFF008080,  // CLR_DARKCYAN
    0xFF808000,  // CLR_BROWN
    0xFFCCCCCC,  // CLR_PALEGRAY
};

inline QRgb applyMix(LONG mix, QRgb src, QRgb dst) {
    switch (mix) {
        case FM_OR: return dst | src;
        case FM_XOR: return (dst ^ src) | OPAQUE;
        case FM_LEAVEALONE: return dst;
        case FM_AND: return dst & src;
        case FM_SUBTRACT: return (dst & ~src) | OPAQUE;
        case FM_MASKSRCNOT: return (src & ~dst) | OPAQUE;
        case FM_ZERO: return OPAQUE;
        case FM_NOTMERGESRC: return ~(src | dst) | OPAQUE;
        case FM_NOTXORSRC: return ~(src ^ dst) | OPAQUE;
        case FM_INVERT: return dst ^ 0x00FFFFFFu;
        case FM_MERGESRCNOT: return src | ~dst | OPAQUE;
        case FM_NOTCOPYSRC: return ~src | OPAQUE;
        case FM_MERGENOTSRC: return ~src | dst | OPAQUE;
        case FM_NOTMASKSRC: return ~(src & dst) | OPAQUE;
        case FM_ONE: return 0xFFFFFFFFu;
        default: return src;  // FM_OVERPAINT, FM_DEFAULT
    }
}

// Writes pels of one drawing call into a surface, inside the clip and the
// surface, and reports what it changed as dirty. Lives inside the critical
// section.
class Canvas {
public:
    Canvas(const PresentationSpace& ps, Surface& surface)
        : surface_(surface), clip_(ps.clip), rgb_(ps.attrs.rgb),
          mix_(ps.attrs.mix == FM_DEFAULT ? FM_OVERPAINT : ps.attrs.mix) {
        width_ = surface.image.width();
        height_ = surface.image.height();
        if (width_ <= 0 || height_ <= 0) {
            right_ = top_ = 0;
            return;
        }
        bits_ = surface.image.bits();
        bytesPerLine_ = surface.image.bytesPerLine();
        right_ = width_;
        top_ = height_;
        if (clip_) {
            left_ = std::max<int64_t>(left_, clip_->bounds.xLeft);
            bottom_ = std::max<int64_t>(bottom_, clip_->bounds.yBottom);
            right_ = std::min<int64_t>(right_, clip_->bounds.xRight);
            top_ = std::min<int64_t>(top_, clip_->bounds.yTop);
            multi_ = clip_->rects.size() > 1;
        }
    }
    ~Canvas() {
        if (dirtyLeft_ <= dirtyRight_) markDirty(surface_, dirtyLeft_, dirtyBottom_, dirtyRight_, dirtyTop_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // The effective drawing area, [left, right) x [bottom, top).
    int64_t left() const { return left_; }
    int64_t bottom() const { return bottom_; }
    int64_t right() const { return right_; }
    int64_t top() const { return top_; }

    void plot(int64_t x, int64_t y) {
        if (x < left_ || x >= right_ || y < bottom_ || y >= top_) return;
        if (multi_ && !insideClip(clip_, LONG(x), LONG(y))) return;
        put(row(y) + x);
        extend(x, y, x, y);
    }

    // Pels (x0..x1, y), both ends included.
    void hspan(int64_t y, int64_t x0, int64_t x1) {
        if (y < bottom_ || y >= top_) return;
        x0 = std::max(x0, left_);
        x1 = std::min(x1, right_ - 1);
        if (x0 > x1) return;
        QRgb* line = row(y);
        for (int64_t x = x0; x <= x1; ++x)
            if (!multi_ || insideClip(clip_, LONG(x), LONG(y))) put(line + x);
        extend(x0, y, x1, y);
    }

    // Pels (x, y0..y1), both ends included.
    void vspan(int64_t x, int64_t y0, int64_t y1) {
        if (x < left_ || x >= right_) return;
        y0 = std::max(y0, bottom_);
        y1 = std::min(y1, top_ - 1);
        if (y0 > y1) return;
        for (int64_t y = y0; y <= y1; ++y) {
            if (multi_ && !insideClip(clip_, LONG(x), LONG(y))) continue;
            put(row(y) + x);
        }
        extend(x, y0, x, y1);
    }

private:
    // Overpaint, by far the most common mix, need not read the pel first.
    void put(QRgb* p) const { *p = mix_ == FM_OVERPAINT ? rgb_ : applyMix(mix_, rgb_, *p); }
    QRgb* row(int64_t y) const { return reinterpret_cast<QRgb*>(bits_ + (height_ - 1 - y) * bytesPerLine_); }
    void extend(int64_t l, int64_t b, int64_t r, int64_t t) {
        dirtyLeft_ = std::min(dirtyLeft_, LONG(l));
        dirtyBottom_ = std::min(dirtyBottom_, LONG(b));
        dirtyRight_ = std::max(dirtyRight_, LONG(r));
        dirtyTop_ = std::max(dirtyTop_, LONG(t));
    }

    Surface& surface_;
    const RegionRec* clip_;
    QRgb rgb_;
    LONG mix_;
    uchar* bits_ = nullptr;
    qsizetype bytesPerLine_ = 0;
    int64_t width_ = 0, height_ = 0;
    int64_t left_ = 0, bottom_ = 0, right_ = 0, top_ = 0;
    bool multi_ = false;
    LONG dirtyLeft_ = INT32_MAX, dirtyBottom_ = INT32_MAX, dirtyRight_ = INT32_MIN, dirtyTop_ = INT32_MIN;
};

// The pels of the line from (x0, y0) to (x1, y1), both ends included: one pel
// per step along the longer axis, the other coordinate rounded from the exact
// line. Only the steps that fall inside the drawing area are visited, so a
// line between far-away points costs no more than one across the surface.
void rasterLine(Canvas& c, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    const bool xMajor = std::abs(x1 - x0) >= std::abs(y1 - y0);
    const int64_t a0 = xMajor ? x0 : y0, a1 = xMajor ? x1 : y1;
    const int64_t b0 = xMajor ? y0 : x0, b1 = xMajor ? y1 : x1;
    const int64_t n = std::abs(a1 - a0), m = std::abs(b1 - b0);
    const int64_t sa = a1 >= a0 ? 1 : -1, sb = b1 >= b0 ? 1 : -1;
    const int64_t lo = xMajor ? c.left() : c.bottom(), hi = (xMajor ? c.right() : c.top()) - 1;
    int64_t first = sa > 0 ? lo - a0 : a0 - hi;
    int64_t last = sa > 0 ? hi - a0 : a0 - lo;
    first = std::max<int64_t>(first, 0);
    last = std::min(last, n);
    for (int64_t i = first; i <= last; ++i) {
        const int64_t a = a0 + sa * i;
        const int64_t b = n == 0 ? b0 : b0 + sb * ((2 * i * m + n) / (2 * n));
        if (xMajor) {
            c.plot(a, b);
        } else {
            c.plot(b, a);
        }
    }
}

}  // namespace

QRgb colorTableRgb(LONG index, bool* valid) {
    const bool ok = index >= CLR_DEFAULT && index <= CLR_PALEGRAY;
    if (valid) *valid = ok;
    return ok ? COLOR_TABLE[index - CLR_DEFAULT] : OPAQUE;
}

void markDirty(Surface& surface, LONG l, LONG b, LONG r, LONG t) {
    // Device rows count up from the bottom, image rows down from the top.
    const int h = surface.image.height();
    const int top = h - 1 - t, bottom = h - 1 - b;
    int* d = surface.dirty;
    if (d[2] < d[0]) {
        d[0] = l;
        d[1] = top;
        d[2] = r;
        d[3] = bottom;
        return;
    }
    if (l < d[0]) d[0] = l;
    if (r > d[2]) d[2] = r;
    if (top < d[1]) d[1] = top;
    if (bottom > d[3]) d[3] = bottom;
}

LONG GpiSetPel(HPS hps, const POINTL* point) {
    if (!hps || !point) return GPI_ERROR;
    // The tracer's hot path: no canvas, no painter, only the pel and the
    // dirty rectangle.
    DosEnterCritSec();
    if (Surface* s = hps->target()) {
        const PageScale& scale = scaleOf(*hps);
        const LONG x = pageToDevice(scale, point->x), y = pageToDevice(scale, point->y);
        const int w = s->width, h = s->height;
        if (x >= 0 && y >= 0 && x < w && y < h && insideClip(hps->clip, x, y)) {
            QRgb* p = s->pels + (h - 1 - y) * s->stride + x;
            const LONG mix = hps->attrs.mix;
            if (mix == FM_OVERPAINT || mix == FM_DEFAULT) {
                *p = hps->attrs.rgb;
            } else {
                *p = applyMix(mix, hps->attrs.rgb, *p);
            }
            const int* d = s->dirty;
            const int row = h - 1 - y;
            if (x < d[0] || x > d[2] || row < d[1] || row > d[3]) markDirty(*s, x, y, x, y);
        }
    }
    DosExitCritSec();
    return GPI_OK;
}

LONG GpiQueryPel(HPS hps, const POINTL* point) {
    if (!hps || !point) return CLR_ERROR;
    LONG result = CLR_ERROR;
    DosEnterCritSec();
    if (Surface* s = hps->target()) {
        const PageScale& scale = scaleOf(*hps);
        const LONG x = pageToDevice(scale, point->x), y = pageToDevice(scale, point->y);
        if (insideClip(hps->clip, x, y)) {
            const ULONG rgb = surfacePel(*s, x, y);
            if (rgb != 0xFFFFFFFFu) {
                result = CLR_NOINDEX;
                for (LONG i = CLR_BACKGROUND; i <= CLR_PALEGRAY; ++i) {
                    if ((colorTableRgb(i) & 0xFFFFFF) == rgb) {
                        result = i;
                        break;
                    }
                }
            }
        }
    }
    DosExitCritSec();
    return result;
}

LONG GpiLine(HPS hps, const POINTL* point) {
    if (!hps || !point) return GPI_ERROR;
    const POINTL from = hps->attrs.position;
    hps->attrs.position = *point;
    if (hps->attrs.lineType == LINETYPE_INVISIBLE) return GPI_OK;
    DosEnterCritSec();
    if (Surface* s = hps->target()) {
        const PageScale& scale = scaleOf(*hps);
        Canvas c(*hps, *s);
        rasterLine(c, pageToDevice(scale, from.x), pageToDevice(scale, from.y), pageToDevice(scale, point->x),
                   pageToDevice(scale, point->y));
    }
    DosExitCritSec();
    return GPI_OK;
}

LONG GpiBox(HPS hps, LONG control, const POINTL* corner, LONG hRound, LONG vRound) {
    (void)hRound;  // corners are always square
    (void)vRound;
    if (!hps || !corner || control < DRO_FILL || control > DRO_OUTLINEFILL) return GPI_ERROR;
    const POINTL from = hps->attrs.position;
    DosEnterCritSec();
    if (Surface* s = hps->target()) {
        const PageScale& scale = scaleOf(*hps);
        const int64_t x0 = pageToDevice(scale, from.x), y0 = pageToDevice(scale, from.y);
        const int64_t x1 = pageToDevice(scale, corner->x), y1 = pageToDevice(scale, corner->y);
        const int64_t l = std::min(x0, x1), r = std::max(x0, x1);
        const int64_t b = std::min(y0, y1), t = std::max(y0, y1);
        Canvas c(*hps, *s);
        if (control & DRO_FILL) {
            for (int64_t y = std::max(b, c.bottom()); y <= std::min(t, c.top() - 1); ++y) c.hspan(y, l, r);
        } else if (hps->attrs.lineType != LINETYPE_INVISIBLE) {
            // Bottom and top rows whole, the sides without them, so that no
            // pel is visited twice.
            c.hspan(b, l, r);
            if (t != b) c.hspan(t, l, r);
            if (t - b >= 2) {
                c.vspan(l, b + 1, t - 1);
                if (r != l) c.vspan(r, b + 1, t - 1);
            }
        }
    }
    DosExitCritSec();
    return GPI_OK;
}

BOOL GpiErase(HPS hps) {
    if (!hps) return FALSE;
    DosEnterCritSec();
    if (Surface* s = hps->target(); s && !s->image.isNull()) {
        s->image.fill(backgroundRgb());
        setDirty(*s, s->image.rect());
    }
    DosExitCritSec();
    return TRUE;
}

BOOL GpiQueryPelWriter(HPS hps, PELWRITER* writer) {
    if (!hps || !writer) return FALSE;
    DosEnterCritSec();
    Surface* s = hps->target();
    const RegionRec* clip = hps->clip;
    const bool plain = hps->attrs.mix == FM_OVERPAINT || hps->attrs.mix == FM_DEFAULT;
    // A writer places pels without the conversion's clamp and floor, which
    // needs a positive scale far below any real one.
    const PageScale& scale = scaleOf(*hps);
    const bool ok = s && s->pels && plain && (!clip || clip->rects.size() <= 1) &&
                    (scale.identity || (scale.pelsPerUnit > 0.0 && scale.pelsPerUnit <= double(1 << 20)));
    if (ok) {
        RECTL area{0, 0, s->width, s->height};
        if (clip) {
            const RECTL r = clip->rects.empty() ? RECTL{0, 0, 0, 0} : clip->rects.front();
            area = RECTL{std::max(area.xLeft, r.xLeft), std::max(area.yBottom, r.yBottom),
                         std::min(area.xRight, r.xRight), std::min(area.yTop, r.yTop)};
        }
        *writer = PELWRITER{s->pels, static_cast<intptr_t>(s->stride), s->height, scale.pelsPerUnit, scale.identity,
                            area.xLeft, area.yBottom, area.xRight, area.yTop, hps->attrs.rgb,
                            INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN, s->dirty, &s->generation, s->generation};
    }
    DosExitCritSec();
    return ok ? TRUE : FALSE;
}
