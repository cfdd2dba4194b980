// Graphics services: presentation spaces, page units, colours and mixes,
// lines, boxes and pels, clip regions, outline fonts, memory bitmaps and the
// bitmap copy, spelled as the platform spells them.
#pragma once

#include "platform/os2def.h"

// Results.
#define GPI_ERROR 0L
#define GPI_OK 1L
#define GPI_HITS 2L
#define GPI_ALTERROR (-1L)

// Presentation-space options: page units, type and association.
#define PU_ARBITRARY 0x0004UL
#define PU_PELS 0x0008UL
#define PU_LOMETRIC 0x000CUL
#define PU_HIMETRIC 0x0010UL
#define PU_LOENGLISH 0x0014UL
#define PU_HIENGLISH 0x0018UL
#define PU_TWIPS 0x001CUL
#define GPIF_DEFAULT 0x0000UL
#define GPIT_NORMAL 0x0000UL
#define GPIT_MICRO 0x1000UL
#define GPIA_NOASSOC 0x0000UL
#define GPIA_ASSOC 0x4000UL

// Coordinate spaces of GpiConvert. Without transforms, world, model and
// default page coordinates are page coordinates.
#define CVTC_WORLD 1L
#define CVTC_MODEL 2L
#define CVTC_DEFAULTPAGE 3L
#define CVTC_PAGE 4L
#define CVTC_DEVICE 5L

// Indices of the default colour table.
#define CLR_ERROR (-255L)
#define CLR_NOINDEX (-254L)
#define CLR_DEFAULT (-3L)
#define CLR_WHITE (-2L)
#define CLR_BLACK (-1L)
#define CLR_BACKGROUND 0L
#define CLR_BLUE 1L
#define CLR_RED 2L
#define CLR_PINK 3L
#define CLR_GREEN 4L
#define CLR_CYAN 5L
#define CLR_YELLOW 6L
#define CLR_NEUTRAL 7L
#define CLR_DARKGRAY 8L
#define CLR_DARKBLUE 9L
#define CLR_DARKRED 10L
#define CLR_DARKPINK 11L
#define CLR_DARKGREEN 12L
#define CLR_DARKCYAN 13L
#define CLR_BROWN 14L
#define CLR_PALEGRAY 15L

// Line types. Every line is drawn solid; the others are accepted and kept.
#define LINETYPE_ERROR (-1L)
#define LINETYPE_DEFAULT 0L
#define LINETYPE_DOT 1L
#define LINETYPE_SHORTDASH 2L
#define LINETYPE_DASHDOT 3L
#define LINETYPE_DOUBLEDOT 4L
#define LINETYPE_LONGDASH 5L
#define LINETYPE_DASHDOUBLEDOT 6L
#define LINETYPE_SOLID 7L
#define LINETYPE_INVISIBLE 8L
#define LINETYPE_ALTERNATE 9L

// Foreground mixes: how the drawing colour meets the pel already there.
#define FM_ERROR (-1L)
#define FM_DEFAULT 0L
#define FM_OR 1L
#define FM_OVERPAINT 2L
#define FM_XOR 4L
#define FM_LEAVEALONE 5L
#define FM_AND 6L
#define FM_SUBTRACT 7L
#define FM_MASKSRCNOT 8L
#define FM_ZERO 9L
#define FM_NOTMERGESRC 10L
#define FM_NOTXORSRC 11L
#define FM_INVERT 12L
#define FM_MERGESRCNOT 13L
#define FM_NOTCOPYSRC 14L
#define FM_MERGENOTSRC 15L
#define FM_NOTMASKSRC 16L
#define FM_ONE 17L

// GpiBox.
#define DRO_FILL 1L
#define DRO_OUTLINE 2L
#define DRO_OUTLINEFILL 3L

// Clip regions.
#define HRGN_ERROR (reinterpret_cast<HRGN>(~uintptr_t{0}))
#define RGN_ERROR 0L
#define RGN_NULL 1L
#define RGN_RECT 2L
#define RGN_COMPLEX 3L

// Fonts.
#define FONT_DEFAULT 1L
#define FONT_MATCH 2L
#define LCID_ALL (-1L)
#define LCID_DEFAULT 0L
#define FATTR_SEL_ITALIC 0x0001
#define FATTR_SEL_BOLD 0x0020
#define FATTR_FONTUSE_NOMIX 0x0002
#define FATTR_FONTUSE_OUTLINE 0x0004
#define FATTR_FONTUSE_TRANSFORMABLE 0x0008
#define FACESIZE 32

struct FATTRS {
    USHORT usRecordLength;
    USHORT fsSelection;
    LONG lMatch;
    CHAR szFacename[FACESIZE];  // a trailing " Bold" or " Italic" names the style
    USHORT idRegistry;
    USHORT usCodePage;
    LONG lMaxBaselineExt;
    LONG lAveCharWidth;
    USHORT fsType;
    USHORT fsFontUse;
};
static_assert(sizeof(FATTRS) == 56);

struct SIZEF {
    FIXED cx;
    FIXED cy;
};

#define MAKEFIXED(intpart, fractpart) (static_cast<FIXED>((static_cast<ULONG>(intpart) << 16) + (fractpart)))

struct PANOSE {
    BYTE bFamilyType;
    BYTE bSerifStyle;
    BYTE bWeight;
    BYTE bProportion;
    BYTE bContrast;
    BYTE bStrokeVariation;
    BYTE bArmStyle;
    BYTE bLetterform;
    BYTE bMidline;
    BYTE bXHeight;
    BYTE fbPassedISO;
    BYTE fbFailedISO;
};

// Lengths are page units of the presentation space that was asked.
struct FONTMETRICS {
    CHAR szFamilyname[FACESIZE];
    CHAR szFacename[FACESIZE];
    USHORT idRegistry;
    USHORT usCodePage;
    LONG lEmHeight;
    LONG lXHeight;
    LONG lMaxAscender;
    LONG lMaxDescender;
    LONG lLowerCaseAscent;
    LONG lLowerCaseDescent;
    LONG lInternalLeading;
    LONG lExternalLeading;
    LONG lAveCharWidth;
    LONG lMaxCharInc;
    LONG lEmInc;
    LONG lMaxBaselineExt;  // lMaxAscender + lMaxDescender
    SHORT sCharSlope;
    SHORT sInlineDir;
    SHORT sCharRot;
    USHORT usWeightClass;
    USHORT usWidthClass;
    SHORT sXDeviceRes;
    SHORT sYDeviceRes;
    SHORT sFirstChar;
    SHORT sLastChar;
    SHORT sDefaultChar;
    SHORT sBreakChar;
    SHORT sNominalPointSize;
    SHORT sMinimumPointSize;
    SHORT sMaximumPointSize;
    USHORT fsType;
    USHORT fsDefn;
    USHORT fsSelection;
    USHORT fsCapabilities;
    LONG lSubscriptXSize;
    LONG lSubscriptYSize;
    LONG lSubscriptXOffset;
    LONG lSubscriptYOffset;
    LONG lSuperscriptXSize;
    LONG lSuperscriptYSize;
    LONG lSuperscriptXOffset;
    LONG lSuperscriptYOffset;
    LONG lUnderscoreSize;
    LONG lUnderscorePosition;
    LONG lStrikeoutSize;
    LONG lStrikeoutPosition;
    SHORT sKerningPairs;
    SHORT sFamilyClass;
    LONG lMatch;
    LONG FamilyNameAtom;
    LONG FaceNameAtom;
    PANOSE panose;
};
static_assert(sizeof(FONTMETRICS) == 228);

// GpiQueryTextBox points, relative to the start of the string on its baseline.
#define TXTBOX_TOPLEFT 0L
#define TXTBOX_BOTTOMLEFT 1L
#define TXTBOX_TOPRIGHT 2L
#define TXTBOX_BOTTOMRIGHT 3L
#define TXTBOX_CONCAT 4L
#define TXTBOX_COUNT 5L

// Bitmaps and device contexts.
#define HBM_ERROR (reinterpret_cast<HBITMAP>(~uintptr_t{0}))
#define CBM_INIT 0x0004UL
#define OD_QUEUED 2L
#define OD_DIRECT 5L
#define OD_INFO 6L
#define OD_METAFILE 7L
#define OD_MEMORY 8L
#define ROP_SRCCOPY 0x00CCL
#define BBO_OR 0L
#define BBO_AND 1L
#define BBO_IGNORE 2L

struct BITMAPINFOHEADER2 {
    ULONG cbFix;
    ULONG cx;
    ULONG cy;
    USHORT cPlanes;
    USHORT cBitCount;
    ULONG ulCompression;
    ULONG cbImage;
    ULONG cxResolution;
    ULONG cyResolution;
    ULONG cclrUsed;
    ULONG cclrImportant;
    USHORT usUnits;
    USHORT usReserved;
    USHORT usRecording;
    USHORT usRendering;
    ULONG cSize1;
    ULONG cSize2;
    ULONG ulColorEncoding;
    ULONG ulIdentifier;
};
static_assert(sizeof(BITMAPINFOHEADER2) == 64);

// Presentation spaces. A window's presentation space starts in PU_PELS; one
// made by GpiCreatePS uses the units its options name. GpiSetPS changes the
// units (only the default page size, 0 by 0, is supported) and resets the
// character box to the default of the new units: 4 mm, 400 x 400 in PU_HIMETRIC.
HPS GpiCreatePS(HAB hab, HDC hdc, const SIZEL* pageSize, ULONG options);
BOOL GpiDestroyPS(HPS hps);
BOOL GpiSetPS(HPS hps, const SIZEL* pageSize, ULONG options);
BOOL GpiConvert(HPS hps, LONG source, LONG target, LONG count, POINTL* points);
// Saves every attribute (colour, mix, line type, current position, character
// set and box); the result identifies the save. GpiRestorePS takes such an
// identifier, or a negative number counting back from the latest save (-1).
LONG GpiSavePS(HPS hps);
BOOL GpiRestorePS(HPS hps, LONG id);

// Attributes.
BOOL GpiSetColor(HPS hps, LONG color);
LONG GpiQueryColor(HPS hps);
// The RGB value (0xRRGGBB) of a colour index.
LONG GpiQueryRGBColor(HPS hps, ULONG options, LONG color);
BOOL GpiSetLineType(HPS hps, LONG lineType);
LONG GpiQueryLineType(HPS hps);
BOOL GpiSetMix(HPS hps, LONG mix);
LONG GpiQueryMix(HPS hps);
BOOL GpiMove(HPS hps, const POINTL* point);
BOOL GpiQueryCurrentPosition(HPS hps, POINTL* point);

// Drawing, in page units and inside the clip region.
LONG GpiLine(HPS hps, const POINTL* point);
LONG GpiBox(HPS hps, LONG control, const POINTL* corner, LONG hRound, LONG vRound);
LONG GpiSetPel(HPS hps, const POINTL* point);
// The colour index of a pel, CLR_NOINDEX if its colour is not in the table.
LONG GpiQueryPel(HPS hps, const POINTL* point);
LONG GpiCharStringAt(HPS hps, const POINTL* point, LONG count, PCSZ text);
// Fills the whole surface, clip or not, with the background colour.
BOOL GpiErase(HPS hps);

// Clip regions are rectangles in device pels. A region selected as the clip
// belongs to the presentation space until another selection hands it back.
HRGN GpiCreateRegion(HPS hps, LONG count, const RECTL* rects);
LONG GpiSetClipRegion(HPS hps, HRGN region, HRGN* previous);
BOOL GpiDestroyRegion(HPS hps, HRGN region);

// Fonts. Character boxes are 16.16 fixed-point page units; the height is the em.
LONG GpiCreateLogFont(HPS hps, const char* name, LONG lcid, const FATTRS* attrs);
BOOL GpiSetCharSet(HPS hps, LONG lcid);
LONG GpiQueryCharSet(HPS hps);
BOOL GpiDeleteSetId(HPS hps, LONG lcid);
BOOL GpiSetCharBox(HPS hps, const SIZEF* box);
BOOL GpiQueryCharBox(HPS hps, SIZEF* box);
BOOL GpiQueryTextBox(HPS hps, LONG count, PCSZ text, LONG pointCount, POINTL* points);
BOOL GpiQueryFontMetrics(HPS hps, LONG length, FONTMETRICS* metrics);

// Memory bitmaps and the copy between surfaces, in device pels.
BOOL GpiQueryDeviceBitmapFormats(HPS hps, LONG count, LONG* formats);
HBITMAP GpiCreateBitmap(HPS hps, const BITMAPINFOHEADER2* header, ULONG options, const BYTE* data,
                        const void* info);
BOOL GpiDeleteBitmap(HBITMAP hbm);
HBITMAP GpiSetBitmap(HPS hps, HBITMAP hbm);
HDC DevOpenDC(HAB hab, LONG type, PCSZ token, LONG count, void* data, HDC compatible);
BOOL DevCloseDC(HDC hdc);
// Points: target lower-left, target upper-right (exclusive), source lower-left.
LONG GpiBitBlt(HPS target, HPS source, LONG count, const POINTL* points, LONG rop, ULONG options);

// Page units to device pels, as every drawing call converts them: the pel
// whose span contains the page coordinate. Results are kept within
// +-PEL_LIMIT so that no sum or product of two of them can overflow.
inline constexpr int64_t PEL_LIMIT = int64_t{1} << 29;
inline LONG GpiPageToPel(LONG page, double pelsPerUnit, bool identity) {
    if (identity) return static_cast<LONG>(page < -PEL_LIMIT ? -PEL_LIMIT : page > PEL_LIMIT ? PEL_LIMIT : page);
    double v = page * pelsPerUnit;
    if (v > PEL_LIMIT) v = PEL_LIMIT;
    if (v < -PEL_LIMIT) v = -PEL_LIMIT;
    int64_t t = static_cast<int64_t>(v);
    if (static_cast<double>(t) > v) --t;
    return static_cast<LONG>(t);
}

// Direct pel writing, for a loop that sets millions of pels: a writer sets a
// pel exactly as GpiSetPel does on the presentation space it was queried from
// (the same conversion, clip and colour) without a call into the layer per
// pel. It holds while that space keeps its units, clip region and colour.
//
// Writing happens inside the critical section, in spells: on entering it, ask
// GpiPelWriterValid (a resized surface invalidates the writer; query it anew),
// write, and call GpiFlushPelWriter before leaving, so that the screen shows
// what was written.
struct PELWRITER {
    uint32_t* pels;
    intptr_t stride;  // in pels
    LONG height;
    double pelsPerUnit;
    bool identity;
    LONG clipLeft, clipBottom, clipRight, clipTop;  // device pels within the surface; right and top excluded
    uint32_t rgb;
    // The pels set since the last flush: device columns and image rows, bounds
    // included; empty while right < left.
    LONG setLeft, setTop, setRight, setBottom;
    int* dirty;  // the surface's changed rectangle, as the set box; empty while right < left
    const uint32_t* generation;
    uint32_t queriedGeneration;
};

// FALSE when the space draws with another mix than overpaint, has a clip of
// more than one rectangle, or has no surface: GpiSetPel serves it then.
BOOL GpiQueryPelWriter(HPS hps, PELWRITER* writer);

// FALSE once the writer's surface has been replaced, or for a writer that was
// never given. Ask inside the critical section.
inline BOOL GpiPelWriterValid(const PELWRITER& w) {
    return w.generation && *w.generation == w.queriedGeneration ? TRUE : FALSE;
}

// The device column and image row a writer gives a page position, or FALSE
// when its clip refuses it. Writers whose units, clip and height agree
// (GpiPelWritersAgree) give every position the same place, so a loop that
// sets each pel on two surfaces places it once.
struct PELPLACE {
    LONG x;
    LONG row;
};
inline bool GpiPlacePel(const PELWRITER& w, LONG pageX, LONG pageY, PELPLACE* place) {
    // GpiPageToPel, shortened for a clip that never reaches below pel 0 and
    // a positive scale small enough that no product overflows 64 bits. A
    // negative page position falls on a negative pel, which the clip refuses;
    // for the others flooring is truncating; and the clip refuses whatever
    // the conversion's clamp would have moved. So the same pels come out.
    if (pageX < 0 || pageY < 0) return false;
    int64_t x = pageX, y = pageY;
    if (!w.identity) {
        x = static_cast<int64_t>(pageX * w.pelsPerUnit);
        y = static_cast<int64_t>(pageY * w.pelsPerUnit);
    }
    if (x < w.clipLeft || x >= w.clipRight || y < w.clipBottom || y >= w.clipTop) return false;
    *place = PELPLACE{static_cast<LONG>(x), static_cast<LONG>(w.height - 1 - y)};
    return true;
}

inline bool GpiPelWritersAgree(const PELWRITER& a, const PELWRITER& b) {
    return a.identity == b.identity && (a.identity || a.pelsPerUnit == b.pelsPerUnit) && a.height == b.height &&
           a.clipLeft == b.clipLeft && a.clipBottom == b.clipBottom && a.clipRight == b.clipRight &&
           a.clipTop == b.clipTop;
}

// Sets the pel at a place the writer gave.
inline void GpiSetPlacedPel(PELWRITER& w, PELPLACE place) {
    w.pels[place.row * w.stride + place.x] = w.rgb;
    w.setLeft = place.x < w.setLeft ? place.x : w.setLeft;
    w.setRight = place.x > w.setRight ? place.x : w.setRight;
    w.setTop = place.row < w.setTop ? place.row : w.setTop;
    w.setBottom = place.row > w.setBottom ? place.row : w.setBottom;
}

inline void GpiWritePel(PELWRITER& w, LONG pageX, LONG pageY) {
    PELPLACE place;
    if (GpiPlacePel(w, pageX, pageY, &place)) GpiSetPlacedPel(w, place);
}

// Adds the pels set since the last flush to the surface's changed rectangle;
// a writer whose surface has been replaced since adds nothing.
inline void GpiFlushPelWriter(PELWRITER& w) {
    if (w.setLeft <= w.setRight && GpiPelWriterValid(w)) {
        int* d = w.dirty;
        if (d[2] < d[0]) {
            d[0] = w.setLeft;
            d[1] = w.setTop;
            d[2] = w.setRight;
            d[3] = w.setBottom;
        } else {
            if (w.setLeft < d[0]) d[0] = w.setLeft;
            if (w.setTop < d[1]) d[1] = w.setTop;
            if (w.setRight > d[2]) d[2] = w.setRight;
            if (w.setBottom > d[3]) d[3] = w.setBottom;
        }
    }
    w.setLeft = w.setTop = INT32_MAX;
    w.setRight = w.setBottom = INT32_MIN;
}
