// Outline fonts: logical fonts resolved through the font database, character
// boxes, text boxes, font metrics and text drawing.
//
// Measurements scale the face's design metrics linearly with the character
// box, so they do not depend on the resolution or on hinting; drawn glyphs are
// placed at the same design advances, so text fills exactly its text box.
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QRegion>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/doscalls.h"
#include "platform/qt/gpi_internal.h"

// One resolved face, shared by every logical font that asked for it.
struct FontFace {
    // Can differ from the requested family, since the font database may substitute another face;
    // familyMatches compares the two to decide between FONT_MATCH and FONT_DEFAULT.
    QString family;  // as the font database resolved it
    bool bold = false;
    bool italic = false;
    // Fractions of the em.
    double ascent = 0, descent = 0, xHeight = 0, averageWidth = 0, maxWidth = 0, leading = 0;
    double underlinePosition = 0, lineThickness = 0;
    // Metrics and advances taken from this font are divided by its pixel size, which turns them
    // into fractions of the em.
    QRawFont design;  // at DESIGN_PIXELS, for advances
    // Guards the glyph queries on design and the bySize map, because one face is shared by every
    // presentation space that selected it.
    std::mutex mutex;
    // For example, 12.3 pels gives the key 787. rawAtSize keeps at most 32 sizes here.
    std::map<long, QRawFont> bySize;  // key: pixel size in 1/64 pel
};

namespace {

constexpr double DESIGN_PIXELS = 1000.0;
// Ems outside this range in device pels are not drawn: too small to see, or
// too large to be anything but a mistake.
constexpr double MIN_DRAWN_EM = 0.5;
constexpr double MAX_DRAWN_EM = 4096.0;

// Families that fontconfig offers as metric-compatible stand-ins; getting one
// of them for the family on the left counts as an exact match.
const struct {
    const char* family;
    // Each row fills five of the six slots, so the sixth is null; familyMatches skips null slots.
    const char* twins[6];
} METRIC_TWINS[] = {
    {"Times New Roman", {"Liberation Serif", "Tinos", "Nimbus Roman", "Nimbus Roman No9 L", "TeX Gyre Termes"}},
    {"Times", {"Liberation Serif", "Tinos", "Nimbus Roman", "Nimbus Roman No9 L", "TeX Gyre Termes"}},
    {"Arial", {"Liberation Sans", "Arimo", "Nimbus Sans", "Nimbus Sans L", "TeX Gyre Heros"}},
    {"Helvetica", {"Liberation Sans", "Arimo", "Nimbus Sans", "Nimbus Sans L", "TeX Gyre Heros"}},
    {"Courier New", {"Liberation Mono", "Cousine", "Nimbus Mono PS", "Nimbus Mono L", "TeX Gyre Cursor"}},
    {"Courier", {"Liberation Mono", "Cousine", "Nimbus Mono PS", "Nimbus Mono L", "TeX Gyre Cursor"}},
};

bool sameFamily(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

// True on a case-insensitive equal name, or when the resolved family is a listed twin of the
// requested one. For example, requested "arial" and resolved "Liberation Sans" match, but
// requested "Liberation Sans" and resolved "Arial" do not.
bool familyMatches(const QString& requested, const QString& resolved) {
    if (requested.compare(resolved, Qt::CaseInsensitive) == 0) return true;
    for (const auto& entry : METRIC_TWINS) {
        if (!sameFamily(requested, entry.family)) continue;
        for (const char* twin : entry.twins)
            if (twin && sameFamily(resolved, twin)) return true;
    }
    return false;
}

std::mutex faceCacheMutex;

// The cache key uses the lowercased family, so "Arial" and "ARIAL" share one face. An empty family
// asks for the system's general font.
std::shared_ptr<FontFace> loadFace(const QString& family, bool bold, bool italic) {
    std::lock_guard lock(faceCacheMutex);
    // Never freed: font engines must not be released after the application
    // object is gone, which is when static destructors run.
    static auto& cache = *new std::map<std::tuple<QString, bool, bool>, std::shared_ptr<FontFace>>;
    auto key = std::make_tuple(family.toLower(), bold, italic);
    if (auto it = cache.find(key); it != cache.end()) return it->second;

    QFont font = family.isEmpty() ? QFontDatabase::systemFont(QFontDatabase::GeneralFont) : QFont(family);
    font.setBold(bold);
    font.setItalic(italic);
    // A fixed size with no hinting means the design font's advances are unhinted design values,
    // whatever the caller's size.
    font.setPixelSize(int(DESIGN_PIXELS));
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferOutline);
    auto face = std::make_shared<FontFace>();
    // QFontInfo reports the family that the database actually chose, which may not be the one
    // asked for.
    face->family = QFontInfo(font).family();
    face->bold = bold;
    face->italic = italic;
    face->design = QRawFont::fromFont(font);
    if (face->design.isValid()) {
        const QRawFont& r = face->design;
        // Guards against a pixel size of zero, so the divisions below cannot divide by zero.
        const double em = r.pixelSize() > 0 ? r.pixelSize() : DESIGN_PIXELS;
        face->ascent = r.ascent() / em;
        face->descent = r.descent() / em;
        face->xHeight = r.xHeight() / em;
        face->averageWidth = r.averageCharWidth() / em;
        face->maxWidth = r.maxCharWidth() / em;
        face->leading = r.leading() / em;
        face->underlinePosition = r.underlinePosition() / em;
        face->lineThickness = r.lineThickness() / em;
    }
    // A face whose design font is invalid is cached too, with all metrics zero, so later requests
    // return it without loading again.
    cache.emplace(std::move(key), face);
    return face;
}

FontFace& defaultFace() {
    static FontFace* const face = loadFace(QString(), false, false).get();  // kept alive by the cache
    return *face;
}

// The face of the selected logical font, or the default face when charSet is LCID_DEFAULT or names
// no created font.
FontFace& currentFace(const PresentationSpace& ps) {
    if (auto it = ps.fonts.find(ps.attrs.charSet); it != ps.fonts.end()) return *it->second;
    return defaultFace();
}

// The em height and width in page units.
double emHeight(const PresentationSpace& ps) { return std::abs(ps.attrs.charBox.cy / 65536.0); }
// The char box is 16.16 fixed point, so 786432 gives 12.0 units; abs makes a negative box
// component measure the same as a positive one.
double emWidth(const PresentationSpace& ps) { return std::abs(ps.attrs.charBox.cx / 65536.0); }

// NaN and values at or below the low limit give INT32_MIN, values at or above the high limit give
// INT32_MAX, and the rest round half away from zero, so 2.5 gives 3 and -2.5 gives -3.
LONG roundToLong(double v) {
    if (!(v > -2147483648.0)) return INT32_MIN;
    if (v >= 2147483647.0) return INT32_MAX;
    return static_cast<LONG>(std::lround(v));
}

// A string as glyphs with their design advances, as fractions of the em.
struct Shaped {
    QList<quint32> glyphs;
    QList<double> offsets;  // of each glyph from the start
    double width = 0;
};

Shaped shape(FontFace& face, PCSZ text, LONG count) {
    Shaped shaped;
    // A zero or negative count, or a face without a valid design font, gives no glyphs and zero
    // width.
    if (count <= 0 || !face.design.isValid()) return shaped;
    // Each byte becomes one character through Latin-1, so count is a byte count.
    const QString string = QString::fromLatin1(text, count);
    std::lock_guard lock(face.mutex);
    shaped.glyphs = face.design.glyphIndexesForString(string);
    const QList<QPointF> advances = face.design.advancesForGlyphIndexes(
        shaped.glyphs, QRawFont::LayoutFlags(QRawFont::UseDesignMetrics | QRawFont::KernedAdvances));
    const double em = face.design.pixelSize() > 0 ? face.design.pixelSize() : DESIGN_PIXELS;
    shaped.offsets.reserve(advances.size());
    // Each offset is the running width before its own advance. For example, advances 600 and 400
    // at em 1000 give offsets 0 and 0.6 and a width of 1.0.
    for (const QPointF& a : advances) {
        shaped.offsets.push_back(shaped.width);
        shaped.width += a.x() / em;
    }
    return shaped;
}

// Call with the face's mutex held.
QRawFont rawAtSize(FontFace& face, double pixels) {
    // Sizes are quantised to 1/64 pel, so nearby sizes share one raw font.
    const long key = std::lround(pixels * 64.0);
    if (auto it = face.bySize.find(key); it != face.bySize.end()) return it->second;
    // Once 32 sizes are held, the whole map is dropped rather than one entry evicted.
    if (face.bySize.size() >= 32) face.bySize.clear();
    QRawFont raw = face.design;
    // Set from the key, not from pixels, so a cached font's size is exactly what its key says.
    raw.setPixelSize(key / 64.0);
    face.bySize.emplace(key, raw);
    return raw;
}

// Truncates to FACESIZE - 1 Latin-1 bytes and zero-fills the rest, so the target always ends with
// a terminating zero.
void copyName(CHAR* target, const QString& name) {
    const QByteArray bytes = name.toLatin1().left(FACESIZE - 1);
    std::memset(target, 0, FACESIZE);
    std::memcpy(target, bytes.constData(), size_t(bytes.size()));
}

}  // namespace

// Drops only this presentation space's references; the faces stay in loadFace's cache.
void releaseFonts(PresentationSpace& ps) {
    ps.fonts.clear();
    ps.attrs.charSet = LCID_DEFAULT;
}

LONG GpiCreateLogFont(HPS hps, const char* name, LONG lcid, const FATTRS* attrs) {
    (void)name;  // logical-font names are not used
    // The record must be at least as long as FATTRS, and ids run from 1 to 254.
    if (!hps || !attrs || attrs->usRecordLength < sizeof(FATTRS) || lcid < 1 || lcid > 254) return GPI_ERROR;
    // An id already in use is refused, so it must be deleted with GpiDeleteSetId before it is
    // reused.
    if (hps->fonts.count(lcid)) return GPI_ERROR;
    // strnlen bounds the read because the face name may fill FACESIZE with no terminating zero.
    QString family = QString::fromLatin1(attrs->szFacename, qsizetype(strnlen(attrs->szFacename, FACESIZE)));
    bool bold = attrs->fsSelection & FATTR_SEL_BOLD;
    bool italic = attrs->fsSelection & FATTR_SEL_ITALIC;
    // "Times New Roman Bold": the style words follow the family.
    for (bool more = true; more;) {
        family = family.trimmed();
        more = false;
        for (const char* suffix : {" Bold", " Italic", " Oblique"}) {
            if (family.endsWith(QLatin1String(suffix), Qt::CaseInsensitive)) {
                (suffix[1] == 'B' ? bold : italic) = true;
                family.chop(qsizetype(std::strlen(suffix)));
                more = true;
            }
        }
    }
    // A name that was empty, or held only style words, gets the system default face; the call
    // still succeeds but reports FONT_DEFAULT.
    if (family.isEmpty()) {
        hps->fonts[lcid] = loadFace(QString(), bold, italic);
        return FONT_DEFAULT;
    }
    auto face = loadFace(family, bold, italic);
    // FONT_MATCH needs a valid design font and a resolved family equal to the request or one of
    // its metric twins; the font is stored either way.
    const bool match = face->design.isValid() && familyMatches(family, face->family);
    hps->fonts[lcid] = std::move(face);
    return match ? FONT_MATCH : FONT_DEFAULT;
}

BOOL GpiSetCharSet(HPS hps, LONG lcid) {
    // LCID_DEFAULT is always accepted; any other id must have been created on this presentation
    // space.
    if (!hps || (lcid != LCID_DEFAULT && !hps->fonts.count(lcid))) return FALSE;
    hps->attrs.charSet = lcid;
    return TRUE;
}

LONG GpiQueryCharSet(HPS hps) { return hps ? hps->attrs.charSet : GPI_ALTERROR; }

BOOL GpiDeleteSetId(HPS hps, LONG lcid) {
    if (!hps) return FALSE;
    // LCID_ALL releases every logical font and resets the selection to the default.
    if (lcid == LCID_ALL) {
        releaseFonts(*hps);
        return TRUE;
    }
    if (!hps->fonts.erase(lcid)) return FALSE;
    // Deleting the selected font falls back to the default, so currentFace never reaches a
    // released face.
    if (hps->attrs.charSet == lcid) hps->attrs.charSet = LCID_DEFAULT;
    return TRUE;
}

BOOL GpiSetCharBox(HPS hps, const SIZEF* box) {
    if (!hps || !box) return FALSE;
    // Stored as given; measuring and drawing use the absolute values. A zero box measures as zero
    // and draws nothing, because its em falls below MIN_DRAWN_EM.
    hps->attrs.charBox = *box;
    return TRUE;
}

BOOL GpiQueryCharBox(HPS hps, SIZEF* box) {
    if (!hps || !box) return FALSE;
    *box = hps->attrs.charBox;
    return TRUE;
}

BOOL GpiQueryTextBox(HPS hps, LONG count, PCSZ text, LONG pointCount, POINTL* points) {
    // A zero count with a null text is accepted and measures an empty string.
    if (!hps || count < 0 || (count > 0 && !text) || pointCount < 0 || (pointCount > 0 && !points)) return FALSE;
    FontFace& face = currentFace(*hps);
    const Shaped shaped = shape(face, text, count);
    // Design width in ems times the em width in page units; for example, 2.5 ems with a 12-unit em
    // give 30.
    const LONG width = roundToLong(shaped.width * emWidth(*hps));
    const LONG ascent = roundToLong(face.ascent * emHeight(*hps));
    const LONG descent = roundToLong(face.descent * emHeight(*hps));
    // The four corners of the text, from the top left down to the bottom right, then the point on
    // the baseline where the text ends.
    const POINTL box[TXTBOX_COUNT] = {{0, ascent}, {0, -descent}, {width, ascent}, {width, -descent}, {width, 0}};
    // Copies at most TXTBOX_COUNT points; a smaller pointCount gets only the leading entries, and
    // 0 copies nothing.
    std::copy_n(box, std::min<LONG>(pointCount, TXTBOX_COUNT), points);
    return TRUE;
}

BOOL GpiQueryFontMetrics(HPS hps, LONG length, FONTMETRICS* metrics) {
    if (!hps || length <= 0 || !metrics) return FALSE;
    // Every measure below is the face's em fraction times the char box, in page units.
    const FontFace& face = currentFace(*hps);
    const double emY = emHeight(*hps), emX = emWidth(*hps);
    FONTMETRICS m{};
    copyName(m.szFamilyname, face.family);
    QString faceName = face.family;
    if (face.bold) faceName += QLatin1String(" Bold");
    if (face.italic) faceName += QLatin1String(" Italic");
    copyName(m.szFacename, faceName);
    m.usCodePage = 850;
    m.lEmHeight = roundToLong(emY);
    m.lXHeight = roundToLong(face.xHeight * emY);
    m.lMaxAscender = roundToLong(face.ascent * emY);
    m.lMaxDescender = roundToLong(face.descent * emY);
    m.lLowerCaseAscent = m.lXHeight;
    m.lLowerCaseDescent = m.lMaxDescender;
    // With ascent 0.9, descent 0.2 and a 10-unit em, the extent is 9 + 2 = 11 and the internal
    // leading 1; the leading never goes below zero.
    m.lMaxBaselineExt = m.lMaxAscender + m.lMaxDescender;
    m.lInternalLeading = std::max<LONG>(0, m.lMaxBaselineExt - m.lEmHeight);
    m.lExternalLeading = roundToLong(face.leading * emY);
    m.lAveCharWidth = roundToLong(face.averageWidth * emX);
    m.lMaxCharInc = roundToLong(face.maxWidth * emX);
    m.lEmInc = roundToLong(emX);
    // Weight and width classes come only from the bold flag and a fixed value, not from the face.
    m.usWeightClass = face.bold ? 700 : 400;
    m.usWidthClass = 5;
    // scaleOf may rewrite the presentation space's scale, so reading it is held in the critical
    // section that drawing also uses.
    DosEnterCritSec();
    const PageScale& scale = scaleOf(*hps);
    const double ppm = scale.pelsPerMetre;
    const double emPels = pageLengthToDevice(scale, emY);
    DosExitCritSec();
    // Pels per metre times 0.0254 gives pels per inch, so 3780 gives 96.
    m.sXDeviceRes = m.sYDeviceRes = SHORT(std::lround(ppm * 0.0254));
    m.sFirstChar = 32;
    m.sLastChar = 255;
    m.sDefaultChar = '?';
    m.sBreakChar = ' ';
    // Em in inches times 720 gives tenths of a point; a 16-pel em at 96 pels per inch gives 120,
    // and the result is clamped to the SHORT range.
    m.sNominalPointSize = SHORT(std::clamp<double>(std::lround(emPels / ppm / 0.0254 * 720.0), 0, 32767));
    m.sMaximumPointSize = 32767;
    m.fsSelection = USHORT((face.bold ? FATTR_SEL_BOLD : 0) | (face.italic ? FATTR_SEL_ITALIC : 0));
    m.lUnderscoreSize = roundToLong(face.lineThickness * emY);
    m.lUnderscorePosition = roundToLong(face.underlinePosition * emY);
    m.lStrikeoutSize = m.lUnderscoreSize;
    // The strikeout sits at half the x-height.
    m.lStrikeoutPosition = roundToLong(face.xHeight * emY / 2);
    // Copies only length bytes, so a shorter buffer gets a leading part of the record.
    std::memcpy(metrics, &m, std::min<size_t>(size_t(length), sizeof m));
    return TRUE;
}

// Null unless set; while set, every GpiCharStringAt call appends its text and start point.
std::vector<DrawnString>* drawnStrings = nullptr;

LONG GpiCharStringAt(HPS hps, const POINTL* point, LONG count, PCSZ text) {
    if (!hps || !point || count < 0 || (count > 0 && !text)) return GPI_ERROR;
    // Recorded before shaping, so strings that draw nothing are recorded too.
    if (drawnStrings) drawnStrings->push_back(DrawnString{std::string(text, size_t(count)), *point});
    FontFace& face = currentFace(*hps);
    const Shaped shaped = shape(face, text, count);
    // The current position moves by the text width along x only, even when nothing is drawn.
    hps->attrs.position = POINTL{roundToLong(double(point->x) + shaped.width * emWidth(*hps)), point->y};
    // An empty string, or a face without a design font, moves the position but draws nothing.
    if (shaped.glyphs.isEmpty()) return GPI_OK;

    // The critical section spans scale lookup, painting and markDirty, so the surface and clip
    // cannot change in between.
    DosEnterCritSec();
    Surface* s = hps->target();
    const PageScale& scale = scaleOf(*hps);
    const double emYPels = pageLengthToDevice(scale, emHeight(*hps));
    const double emXPels = pageLengthToDevice(scale, emWidth(*hps));
    // Drawing needs an image and both em dimensions between MIN_DRAWN_EM and MAX_DRAWN_EM device
    // pels.
    if (s && !s->image.isNull() && emYPels >= MIN_DRAWN_EM && emYPels <= MAX_DRAWN_EM && emXPels >= MIN_DRAWN_EM &&
        emXPels <= MAX_DRAWN_EM) {
        const int64_t x0 = pageToDevice(scale, point->x), y0 = pageToDevice(scale, point->y);
        const int64_t h = s->image.height();
        // Device pels the text may touch, with room for overhangs.
        int64_t left = x0 - int64_t(emXPels) - 1, right = x0 + int64_t((shaped.width + 1) * emXPels) + 1;
        // A quarter em of slack below the descent and above the ascent.
        int64_t bottom = y0 - int64_t((face.descent + 0.25) * emYPels) - 1;
        int64_t top = y0 + int64_t((face.ascent + 0.25) * emYPels) + 1;
        left = std::max<int64_t>(left, 0);
        bottom = std::max<int64_t>(bottom, 0);
        right = std::min<int64_t>(right, s->image.width() - 1);
        top = std::min<int64_t>(top, h - 1);
        QRegion clip;
        // Clip rectangles are device pels counted up from the bottom, while image rows count down
        // from the top. For example, with h = 100, a rectangle from b = 10 to t = 30 becomes rows
        // 70 to 89.
        if (hps->clip) {
            for (const RECTL& r : hps->clip->rects) {
                const int64_t l = std::max<int64_t>(r.xLeft, 0), b = std::max<int64_t>(r.yBottom, 0);
                const int64_t rr = std::min<int64_t>(r.xRight, s->image.width()), t = std::min<int64_t>(r.yTop, h);
                if (l < rr && b < t) clip += QRect(int(l), int(h - t), int(rr - l), int(t - b));
            }
        } else {
            clip = QRegion(s->image.rect());
        }
        // The reach's top edge maps to image row h - 1 - top, because top is an inclusive pel row.
        const QRect reach(int(left), int(h - 1 - top), int(right - left + 1), int(top - bottom + 1));
        clip &= reach;
        // Nothing is painted when the text lies wholly outside the image or the clip.
        if (left <= right && bottom <= top && !clip.isEmpty()) {
            std::lock_guard lock(face.mutex);
            QGlyphRun run;
            // The raw font is sized to the em height only; the painter's horizontal scale supplies
            // the em width.
            run.setRawFont(rawAtSize(face, emYPels));
            run.setGlyphIndexes(shaped.glyphs);
            QList<QPointF> positions;
            positions.reserve(shaped.offsets.size());
            // Offsets are scaled by the em height because the painter then multiplies x by emXPels
            // / emYPels; for example, 0.6 with emY 10 and emX 20 ends at 12 pels.
            for (double offset : shaped.offsets) positions.push_back(QPointF(offset * emYPels, 0));
            run.setPositions(positions);
            QPainter painter(&s->image);
            painter.setRenderHint(QPainter::TextAntialiasing);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setClipRegion(clip);
            painter.setPen(QColor::fromRgb(hps->attrs.rgb));
            // The baseline runs along the bottom edge of the start pel's row.
            painter.translate(double(x0), double(h - y0));
            // Stretches the glyphs to the char box's aspect; an em 20 pels wide and 10 high draws
            // them twice as wide as tall.
            painter.scale(emXPels / emYPels, 1.0);
            painter.drawGlyphRun(QPointF(0, 0), run);
            painter.end();
            // The whole clipped reach is marked dirty, converted back to bottom-up rows.
            const QRect changed = clip.boundingRect();
            markDirty(*s, changed.left(), LONG(h - 1 - changed.bottom()), changed.right(),
                      LONG(h - 1 - changed.top()));
        }
    }
    DosExitCritSec();
    return GPI_OK;
}
