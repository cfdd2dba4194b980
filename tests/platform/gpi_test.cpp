// Graphics services on memory bitmaps and window surfaces: units, pels,
// lines, boxes, clipping, the bitmap copy, fonts and the attribute stack.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "platform/doscalls.h"
#include "platform/pmgpi.h"
#include "platform/pmwin.h"
#include "platform/testing.h"

namespace {

// The RGB value of an erased pel as TestQueryBitmapPel reports it; inked() counts every other
// value as drawn.
constexpr ULONG WHITE = 0xFFFFFF;
constexpr SIZEL DEFAULT_PAGE{0, 0};

using Pel = std::pair<LONG, LONG>;

// A memory bitmap as the viewer builds it: memory device context, micro
// presentation space in 0.01 mm, the bitmap selected, erased.
class MemoryBitmap {
public:
    // Builds the bitmap in a fixed order: memory DC, associated micro presentation space, bitmap
    // created and selected, then erased to WHITE. When a compatible presentation space is given,
    // the plane count and bit count come from it, so a bitmap made for the window test has the
    // window's own pel format and its pels can be compared one for one.
    MemoryBitmap(LONG cx, LONG cy, HPS compatible = NULLHANDLE) : cx_(cx), cy_(cy) {
        hdc = DevOpenDC(NULLHANDLE, OD_MEMORY, "*", 0, nullptr, NULLHANDLE);
        hps = GpiCreatePS(NULLHANDLE, hdc, &DEFAULT_PAGE, PU_HIMETRIC | GPIT_MICRO | GPIA_ASSOC);
        LONG formats[2] = {0, 0};
        GpiQueryDeviceBitmapFormats(compatible ? compatible : hps, 2, formats);
        BITMAPINFOHEADER2 header;
        std::memset(&header, 0, sizeof header);
        header.cbFix = sizeof header;
        header.cx = ULONG(cx);
        header.cy = ULONG(cy);
        header.cPlanes = USHORT(formats[0]);
        header.cBitCount = USHORT(formats[1]);
        hbm = GpiCreateBitmap(compatible ? compatible : hps, &header, 0, nullptr, nullptr);
        GpiSetBitmap(hps, hbm);
        GpiSetPS(hps, &DEFAULT_PAGE, PU_HIMETRIC);
        GpiErase(hps);
    }
    // The presentation space goes first: HandlesAreReleasedInOrderAndOnlyOnce shows that a DC
    // still associated cannot be closed and a bitmap still selected cannot be deleted.
    ~MemoryBitmap() {
        GpiDestroyPS(hps);
        DevCloseDC(hdc);
        GpiDeleteBitmap(hbm);
    }
    MemoryBitmap(const MemoryBitmap&) = delete;
    MemoryBitmap& operator=(const MemoryBitmap&) = delete;

    ULONG pel(LONG x, LONG y) const { return TestQueryBitmapPel(hbm, x, y); }
    // Row-major, bottom row first: pel (x, y) is at index y * cx + x, which is how
    // InvertedBoxDrawnTwiceLeavesNoTrace maps indices back to pels.
    std::vector<ULONG> snapshot() const {
        std::vector<ULONG> pels;
        for (LONG y = 0; y < cy_; ++y)
            for (LONG x = 0; x < cx_; ++x) pels.push_back(pel(x, y));
        return pels;
    }
    std::set<Pel> inked() const {
        std::set<Pel> pels;
        for (LONG y = 0; y < cy_; ++y)
            for (LONG x = 0; x < cx_; ++x)
                if (pel(x, y) != WHITE) pels.insert({x, y});
        return pels;
    }
    // The page point at the centre of a device pel.
    POINTL page(LONG x, LONG y) const {
        POINTL p{x, y};
        GpiConvert(hps, CVTC_DEVICE, CVTC_PAGE, 1, &p);
        return p;
    }
    // The inverse of page(): a page point maps to the pel whose span holds it, rounding towards
    // minus infinity for negative points.
    Pel device(POINTL p) const {
        GpiConvert(hps, CVTC_PAGE, CVTC_DEVICE, 1, &p);
        return {p.x, p.y};
    }
    // GpiSetClipRegion takes ownership of the new region and hands back the one it replaces, which
    // the caller must then destroy itself.
    void setClip(RECTL rect) {
        HRGN previous = NULLHANDLE;
        GpiSetClipRegion(hps, GpiCreateRegion(hps, 1, &rect), &previous);
        if (previous) GpiDestroyRegion(hps, previous);
    }
    void resetClip() {
        HRGN previous = NULLHANDLE;
        GpiSetClipRegion(hps, NULLHANDLE, &previous);
        if (previous) GpiDestroyRegion(hps, previous);
    }

    HDC hdc = NULLHANDLE;
    HPS hps = NULLHANDLE;
    HBITMAP hbm = NULLHANDLE;

private:
    // Kept only so snapshot() and inked() know how far to scan.
    LONG cx_, cy_;
};

// Leaves the current position at the far end, which the line test reads back.
void line(HPS hps, POINTL from, POINTL to) {
    GpiMove(hps, &from);
    GpiLine(hps, &to);
}

// Outline only, with square corners (both rounding sizes zero).
void box(HPS hps, POINTL corner1, POINTL corner2) {
    GpiMove(hps, &corner1);
    GpiBox(hps, DRO_OUTLINE, &corner2, 0, 0);
}

TEST(GpiUnits, PageUnitsAreHundredthsOfAMillimetreOnA96DpiScreen) {
    MemoryBitmap bm(10, 10);
    // One pel is 100000 / 3779.527... = 26.458 page units; a page point lies
    // in the pel whose span contains it.
    const struct {
        LONG page;
        LONG pel;
    } cases[] = {{0, 0}, {26, 0}, {27, 1}, {-1, -1}, {-26, -1}, {-27, -2}, {26458, 999}, {26459, 1000}};
    for (const auto& c : cases) {
        EXPECT_EQ(bm.device({c.page, c.page}), Pel(c.pel, c.pel)) << c.page;
    }
    // Round trip over thousands of pels, negative ones included, with y mirrored so both axes are
    // checked in both directions.
    for (LONG pel = -50; pel < 5000; ++pel) {
        const POINTL p = bm.page(pel, -pel);
        ASSERT_EQ(bm.device(p), Pel(pel, -pel)) << pel;
    }
    EXPECT_EQ(bm.page(0, 1).x, 13);  // the centre of pel 0
}

TEST(GpiUnits, ExtremePageCoordinatesConvertWithoutOverflow) {
    MemoryBitmap bm(10, 10);
    // The conversion must not wrap: the extremes keep their sign and land far off the surface.
    const Pel low = bm.device({INT32_MIN, INT32_MIN});
    const Pel high = bm.device({INT32_MAX, INT32_MAX});
    EXPECT_LT(low.first, -1000000);
    EXPECT_GT(high.first, 1000000);
    // These pels lie beyond what a LONG page point can hold, so the result is expected to saturate
    // at the limits.
    const POINTL back = bm.page(INT32_MAX, INT32_MIN);
    EXPECT_EQ(back.x, INT32_MAX);
    EXPECT_EQ(back.y, INT32_MIN);
}

TEST(GpiDrawing, PelsLandOnTheConvertedPelOnly) {
    MemoryBitmap bm(120, 90);
    GpiSetColor(bm.hps, CLR_BLUE);
    const POINTL points[] = {{0, 0}, {26, 26}, {27, 27}, {1234, 567}, {3148, 2354}, {-1, 100}, {100, 2381}};
    for (const POINTL& p : points) {
        // Erased before each point, so the ink from one point cannot hide a stray pel from
        // another.
        GpiErase(bm.hps);
        GpiSetPel(bm.hps, &p);
        const Pel d = bm.device(p);
        const bool inside = d.first >= 0 && d.first < 120 && d.second >= 0 && d.second < 90;
        // An empty set is expected when the converted pel is off the 120 by 90 surface, as (-1,
        // 100) is with pel x -1.
        const std::set<Pel> expected = inside ? std::set<Pel>{d} : std::set<Pel>{};
        EXPECT_EQ(bm.inked(), expected) << p.x << "," << p.y;
        if (inside) {
            EXPECT_EQ(bm.pel(d.first, d.second), 0x0000FFu);
            // GpiQueryPel gives back the colour index, not the RGB value that was stored.
            EXPECT_EQ(GpiQueryPel(bm.hps, &p), CLR_BLUE);
        }
    }
}

TEST(GpiDrawing, ColoursComeFromTheDefaultTable) {
    MemoryBitmap bm(4, 4);
    const struct {
        LONG index;
        ULONG rgb;
    } cases[] = {{CLR_DEFAULT, 0x000000}, {CLR_RED, 0xFF0000},      {CLR_DARKCYAN, 0x008080},
                 {CLR_BROWN, 0x808000}, {CLR_PALEGRAY, 0xCCCCCC}, {CLR_NEUTRAL, 0x000000}};
    for (const auto& c : cases) {
        ASSERT_TRUE(GpiSetColor(bm.hps, c.index));
        const POINTL p = bm.page(1, 2);
        GpiSetPel(bm.hps, &p);
        EXPECT_EQ(bm.pel(1, 2), c.rgb) << c.index;
        EXPECT_EQ(GpiQueryRGBColor(bm.hps, 0, c.index), LONG(c.rgb));
    }
    // Index 16 is refused and the colour stays CLR_NEUTRAL, the last one set.
    EXPECT_FALSE(GpiSetColor(bm.hps, 16));
    EXPECT_EQ(GpiQueryColor(bm.hps), CLR_NEUTRAL);
    // Erase paints white whatever colour is current.
    GpiErase(bm.hps);
    EXPECT_EQ(bm.pel(0, 0), WHITE);
    EXPECT_EQ(bm.pel(3, 3), WHITE);
}

TEST(GpiDrawing, LinesIncludeBothEndsAndSetOnePelPerStep) {
    MemoryBitmap bm(40, 40);
    // Inversion makes a pel drawn twice turn white again, so a line that touches any pel twice
    // shows up as too few inked pels.
    GpiSetMix(bm.hps, FM_INVERT);
    const struct {
        Pel from, to;
    } cases[] = {{{5, 5}, {30, 12}}, {{30, 12}, {5, 5}}, {{20, 3}, {14, 35}}, {{14, 35}, {20, 3}},
                 {{3, 30}, {33, 2}}, {{7, 7}, {7, 30}}, {{2, 9}, {38, 9}},  {{17, 17}, {17, 17}},
                 {{0, 0}, {39, 39}}};
    for (const auto& c : cases) {
        GpiErase(bm.hps);
        line(bm.hps, bm.page(c.from.first, c.from.second), bm.page(c.to.first, c.to.second));
        const std::set<Pel> pels = bm.inked();
        // A step moves one pel along the major axis: from (5, 5) to (30, 12) is max(25, 7) = 25
        // steps and so 26 pels.
        const LONG steps = std::max(std::abs(c.to.first - c.from.first), std::abs(c.to.second - c.from.second));
        // Under inversion a pel visited twice would turn white again.
        EXPECT_EQ(LONG(pels.size()), steps + 1);
        EXPECT_TRUE(pels.count(c.from));
        EXPECT_TRUE(pels.count(c.to));
        POINTL position{};
        GpiQueryCurrentPosition(bm.hps, &position);
        EXPECT_EQ(bm.device(position), c.to);
        // Each pel lies within half a pel of the exact line.
        for (const Pel& p : pels) {
            const double dx = c.to.first - c.from.first, dy = c.to.second - c.from.second;
            // The cross product divided by the major-axis length is the distance from the exact
            // line measured along the minor axis, not the perpendicular distance.
            const double cross = (p.first - c.from.first) * dy - (p.second - c.from.second) * dx;
            const double length = std::max(std::abs(dx), std::abs(dy));
            // The single-pel case has no direction and is skipped.
            if (length > 0) {
                EXPECT_LE(std::abs(cross) / length, 0.5 + 1e-9);
            }
        }
    }
}

TEST(GpiDrawing, ClipRegionKeepsPelsAndLinesInsideAndIsHandedBack) {
    MemoryBitmap bm(100, 80);
    const RECTL rect{10, 20, 50, 60};  // right and top excluded
    HRGN region = GpiCreateRegion(bm.hps, 1, &rect);
    // Starts as HRGN_ERROR so the test can see that the call really wrote NULLHANDLE back.
    HRGN previous = HRGN_ERROR;
    GpiSetClipRegion(bm.hps, region, &previous);
    EXPECT_EQ(previous, NULLHANDLE);
    EXPECT_FALSE(GpiDestroyRegion(bm.hps, region)) << "a selected region belongs to the presentation space";

    // The two inside corners, then one pel just past each of the four edges; only the corners may
    // stay inked.
    for (const Pel& p : {Pel{10, 20}, Pel{49, 59}, Pel{50, 30}, Pel{30, 60}, Pel{9, 30}, Pel{30, 19}}) {
        const POINTL page = bm.page(p.first, p.second);
        GpiSetPel(bm.hps, &page);
    }
    EXPECT_EQ(bm.inked(), (std::set<Pel>{{10, 20}, {49, 59}}));

    line(bm.hps, bm.page(0, 0), bm.page(99, 79));
    // Crosses the whole page range on row 40; the clip must cut it at both edges, which the two
    // checks on row 40 below confirm are black.
    line(bm.hps, {INT32_MIN, bm.page(0, 40).y}, {INT32_MAX, bm.page(0, 40).y});
    const POINTL textStart = bm.page(60, 5);
    // Text starting at pel (60, 5) lies wholly outside the clip and must leave no ink.
    GpiCharStringAt(bm.hps, &textStart, 3, "888");
    for (const Pel& p : bm.inked()) {
        EXPECT_TRUE(p.first >= 10 && p.first < 50 && p.second >= 20 && p.second < 60) << p.first << "," << p.second;
    }
    EXPECT_EQ(bm.pel(10, 40), 0u);
    EXPECT_EQ(bm.pel(49, 40), 0u);

    // Deselecting hands ownership back to the caller: it can be destroyed once, and a second
    // destroy fails.
    GpiSetClipRegion(bm.hps, NULLHANDLE, &previous);
    EXPECT_EQ(previous, region);
    EXPECT_TRUE(GpiDestroyRegion(bm.hps, previous));
    EXPECT_FALSE(GpiDestroyRegion(bm.hps, previous));
    const POINTL outside = bm.page(70, 70);
    GpiSetPel(bm.hps, &outside);
    EXPECT_EQ(bm.pel(70, 70), 0u);
}

// The pels of a box outline, computed by brute force.
std::set<Pel> outline(Pel a, Pel b, LONG cx, LONG cy, const RECTL* clip) {
    const LONG l = std::min(a.first, b.first), r = std::max(a.first, b.first);
    const LONG lo = std::min(a.second, b.second), hi = std::max(a.second, b.second);
    std::set<Pel> pels;
    for (LONG y = 0; y < cy; ++y) {
        for (LONG x = 0; x < cx; ++x) {
            const bool onEdge = x >= l && x <= r && y >= lo && y <= hi && (x == l || x == r || y == lo || y == hi);
            const bool clipped = clip && (x < clip->xLeft || x >= clip->xRight || y < clip->yBottom || y >= clip->yTop);
            if (onEdge && !clipped) pels.insert({x, y});
        }
    }
    return pels;
}

TEST(GpiDrawing, InvertedBoxDrawnTwiceLeavesNoTrace) {
    const RECTL clip{8, 6, 30, 25};
    const struct {
        Pel a, b;
        bool clipped;
    } cases[] = {
        {{5, 4}, {30, 20}, false},   {{30, 20}, {5, 4}, false},  {{30, 4}, {5, 20}, false},
        {{12, 12}, {12, 12}, false}, {{3, 10}, {30, 10}, false}, {{9, 2}, {9, 33}, false},
        {{-5, -5}, {44, 34}, false}, {{2, 3}, {20, 16}, true},   {{0, 0}, {39, 29}, true},
        {{10, 8}, {11, 9}, true},
    };
    for (const auto& c : cases) {
        // A fresh bitmap per case, so neither the clip nor the mix carries over between cases.
        MemoryBitmap bm(40, 30);
        // Some picture underneath, so that inversion is not just black on white.
        GpiSetColor(bm.hps, CLR_DARKCYAN);
        // Columns 0 to 19 are filled, so the outline crosses both dark cyan and white.
        const POINTL fillFrom = bm.page(0, 0), fillTo = bm.page(19, 29);
        GpiMove(bm.hps, &fillFrom);
        GpiBox(bm.hps, DRO_FILL, &fillTo, 0, 0);
        // The fill is drawn before the clip is set, so the picture itself is never clipped.
        if (c.clipped) bm.setClip(clip);
        const std::vector<ULONG> before = bm.snapshot();

        GpiSetMix(bm.hps, FM_INVERT);
        box(bm.hps, bm.page(c.a.first, c.a.second), bm.page(c.b.first, c.b.second));
        const std::vector<ULONG> once = bm.snapshot();
        std::set<Pel> changed;
        for (LONG i = 0; i < LONG(once.size()); ++i) {
            if (once[i] != before[i]) {
                changed.insert({i % 40, i / 40});
                // Inversion flips every RGB bit of the pel beneath it.
                EXPECT_EQ(once[i], before[i] ^ 0xFFFFFFu);
            }
        }
        // A pel the outline touched twice would have flipped back and would be absent from
        // changed, so this check also catches outlines that overlap themselves.
        EXPECT_EQ(changed, outline(c.a, c.b, 40, 30, c.clipped ? &clip : nullptr)) << c.a.first << "," << c.a.second;

        // Drawing the same outline again flips every changed pel back.
        box(bm.hps, bm.page(c.a.first, c.a.second), bm.page(c.b.first, c.b.second));
        EXPECT_EQ(bm.snapshot(), before);
    }
}

TEST(GpiDrawing, ExtremePageCoordinatesDrawNothingAndFinish) {
    MemoryBitmap bm(50, 40);
    const POINTL corners[] = {{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MIN}, {INT32_MIN, INT32_MAX},
                              {INT32_MAX, INT32_MAX}, {INT32_MIN, 100},       {100, INT32_MAX}};
    for (const POINTL& p : corners) {
        GpiSetPel(bm.hps, &p);
        GpiCharStringAt(bm.hps, &p, 4, "1234");
    }
    // Lines and boxes whose ends all lie far outside the surface must finish and leave it white.
    line(bm.hps, {INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MIN});
    line(bm.hps, {INT32_MAX, INT32_MIN}, {INT32_MAX, INT32_MAX});
    box(bm.hps, {INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX});
    GpiSetMix(bm.hps, FM_INVERT);
    box(bm.hps, {INT32_MIN, INT32_MAX}, {INT32_MAX, INT32_MIN});
    // Blit points are the target's lower-left, its exclusive upper-right, then the source's
    // lower-left, all in pels; here a self-copy with an extreme target.
    const POINTL blt[] = {{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}, {0, 0}};
    GpiBitBlt(bm.hps, bm.hps, 3, blt, ROP_SRCCOPY, BBO_OR);
    EXPECT_TRUE(bm.inked().empty());

    // A line between far-away points still draws the part that is on the surface.
    const LONG y = bm.page(0, 17).y;
    line(bm.hps, {INT32_MIN, y}, {INT32_MAX, y});
    const std::set<Pel> row = bm.inked();
    EXPECT_EQ(row.size(), 50u);
    EXPECT_TRUE(std::all_of(row.begin(), row.end(), [](const Pel& p) { return p.second == 17; }));
}

TEST(GpiBitmaps, BitBltCopiesUnstretchedInsideTheTargetClip) {
    MemoryBitmap source(30, 20);
    MemoryBitmap target(60, 50);
    const struct {
        Pel at;
        LONG color;
        ULONG rgb;
    } marks[] = {{{0, 0}, CLR_RED, 0xFF0000}, {{29, 19}, CLR_GREEN, 0x00FF00}, {{5, 7}, CLR_BLUE, 0x0000FF}};
    for (const auto& m : marks) {
        GpiSetColor(source.hps, m.color);
        const POINTL p = source.page(m.at.first, m.at.second);
        GpiSetPel(source.hps, &p);
    }
    // The target rectangle has the source's 30 by 20 size, so every source pel moves by (10, 12)
    // without stretching.
    const POINTL points[] = {{10, 12}, {40, 32}, {0, 0}};
    EXPECT_EQ(GpiBitBlt(target.hps, source.hps, 3, points, ROP_SRCCOPY, BBO_OR), GPI_OK);
    std::set<Pel> expected;
    for (const auto& m : marks) {
        EXPECT_EQ(target.pel(m.at.first + 10, m.at.second + 12), m.rgb);
        expected.insert({m.at.first + 10, m.at.second + 12});
    }
    EXPECT_EQ(target.inked(), expected);

    // A target rectangle larger than the source copies what the source has;
    // the clip keeps the rest of the target as it was.
    GpiErase(target.hps);
    target.setClip({0, 0, 20, 50});
    // This target is wider than the source, but the copy is not stretched: source pel (5, 7) lands
    // at (0, 7), red at (0, 0) goes to (-5, 0) off the surface, and green at (29, 19) goes to (24,
    // 19), outside the clip's columns 0 to 19.
    const POINTL shifted[] = {{-5, 0}, {60, 50}, {0, 0}};
    GpiBitBlt(target.hps, source.hps, 3, shifted, ROP_SRCCOPY, BBO_OR);
    EXPECT_EQ(target.inked(), (std::set<Pel>{{0, 7}}));
    EXPECT_EQ(target.pel(0, 7), 0x0000FFu);
}

TEST(GpiBitmaps, ZeroSizedBitmapsDrawNothingAndCopyNothing) {
    MemoryBitmap other(10, 10);
    for (const SIZEL size : {SIZEL{0, 10}, SIZEL{10, 0}, SIZEL{0, 0}}) {
        MemoryBitmap empty(size.cx, size.cy);
        // A bitmap with a zero width or height is still created and gets a handle.
        ASSERT_NE(empty.hbm, NULLHANDLE);
        const POINTL p = empty.page(0, 0), q = empty.page(5, 5);
        GpiSetPel(empty.hps, &p);
        line(empty.hps, p, q);
        box(empty.hps, p, q);
        GpiCharStringAt(empty.hps, &p, 2, "42");
        const POINTL points[] = {{0, 0}, {10, 10}, {0, 0}};
        GpiBitBlt(other.hps, empty.hps, 3, points, ROP_SRCCOPY, BBO_OR);
        GpiBitBlt(empty.hps, other.hps, 3, points, ROP_SRCCOPY, BBO_OR);
        // There is no pel to read, and the query returns 0xFFFFFFFF rather than WHITE.
        EXPECT_EQ(empty.pel(0, 0), 0xFFFFFFFFu);
    }
    EXPECT_TRUE(other.inked().empty());
}

TEST(GpiBitmaps, HandlesAreReleasedInOrderAndOnlyOnce) {
    // The same set-up as MemoryBitmap, done by hand so each release can be checked.
    HDC hdc = DevOpenDC(NULLHANDLE, OD_MEMORY, "*", 0, nullptr, NULLHANDLE);
    HPS hps = GpiCreatePS(NULLHANDLE, hdc, &DEFAULT_PAGE, PU_HIMETRIC | GPIT_MICRO | GPIA_ASSOC);
    BITMAPINFOHEADER2 header{};
    header.cbFix = sizeof header;
    header.cx = 8;
    header.cy = 8;
    HBITMAP hbm = GpiCreateBitmap(hps, &header, 0, nullptr, nullptr);
    // No bitmap was selected before, so the previous one is NULLHANDLE.
    EXPECT_EQ(GpiSetBitmap(hps, hbm), NULLHANDLE);
    // Each refusal here must leave the handle usable, so that the right order afterwards succeeds.
    EXPECT_FALSE(GpiDeleteBitmap(hbm)) << "still selected";
    EXPECT_FALSE(DevCloseDC(hdc)) << "still associated";
    EXPECT_TRUE(GpiDestroyPS(hps));
    EXPECT_TRUE(DevCloseDC(hdc));
    EXPECT_TRUE(GpiDeleteBitmap(hbm));
    // Each handle is released once; a second release fails.
    EXPECT_FALSE(GpiDeleteBitmap(hbm));
    EXPECT_FALSE(GpiDestroyPS(hps));
}

TEST(GpiFonts, FaceNamesMatchThemselvesOrTheirMetricTwins) {
    MemoryBitmap bm(10, 10);
    const struct {
        const char* face;
        LONG expected;
    } cases[] = {{"Times New Roman Bold", FONT_MATCH},
                 {"Times New Roman", FONT_MATCH},
                 {"Liberation Serif Bold", FONT_MATCH},
                 {"Arial", FONT_MATCH},
                 {"Courier New Italic", FONT_MATCH},
                 {"No Such Face Anywhere", FONT_DEFAULT}};
    for (const auto& c : cases) {
        FATTRS attrs{};
        attrs.usRecordLength = sizeof attrs;
        // The record is zeroed first, so copying one byte short of the field keeps the name
        // terminated.
        std::strncpy(attrs.szFacename, c.face, sizeof attrs.szFacename - 1);
        attrs.usCodePage = 850;
        attrs.lMaxBaselineExt = 12;
        attrs.lAveCharWidth = 12;
        attrs.fsFontUse = FATTR_FONTUSE_OUTLINE | FATTR_FONTUSE_TRANSFORMABLE;
        EXPECT_EQ(GpiCreateLogFont(bm.hps, nullptr, 1, &attrs), c.expected) << c.face;
        // Identifier 1 is still in use, so a second create fails until GpiDeleteSetId frees it for
        // the next case.
        EXPECT_EQ(GpiCreateLogFont(bm.hps, nullptr, 1, &attrs), GPI_ERROR) << "the identifier is taken";
        EXPECT_TRUE(GpiDeleteSetId(bm.hps, 1));
    }
}

class GpiText : public ::testing::Test {
protected:
    // Each text test starts with font 1 selected in a fresh 200 by 100 bitmap.
    void SetUp() override {
        FATTRS attrs{};
        attrs.usRecordLength = sizeof attrs;
        std::strcpy(attrs.szFacename, "Times New Roman Bold");
        attrs.usCodePage = 850;
        attrs.fsFontUse = FATTR_FONTUSE_OUTLINE | FATTR_FONTUSE_TRANSFORMABLE;
        ASSERT_EQ(GpiCreateLogFont(bm.hps, nullptr, 1, &attrs), FONT_MATCH);
        GpiSetCharSet(bm.hps, 1);
    }
    void setBox(LONG cx, LONG cy) {
        const SIZEF box{MAKEFIXED(cx, 0), MAKEFIXED(cy, 0)};
        GpiSetCharBox(bm.hps, &box);
    }
    // The points are page offsets from the string's start point, with the baseline at y = 0.
    std::vector<POINTL> textBox(const char* text) {
        std::vector<POINTL> points(TXTBOX_COUNT);
        GpiQueryTextBox(bm.hps, LONG(std::strlen(text)), text, TXTBOX_COUNT, points.data());
        return points;
    }
    FONTMETRICS metrics() {
        FONTMETRICS m{};
        GpiQueryFontMetrics(bm.hps, sizeof m, &m);
        return m;
    }

    MemoryBitmap bm{200, 100};
};

TEST_F(GpiText, FreshPresentationSpaceHasA400By400CharBox) {
    MemoryBitmap fresh(4, 4);
    SIZEF box{};
    ASSERT_TRUE(GpiQueryCharBox(fresh.hps, &box));
    // Both sides are 400 page units, that is 4 mm.
    EXPECT_EQ(box.cx, MAKEFIXED(400, 0));
    EXPECT_EQ(box.cy, MAKEFIXED(400, 0));
    // The default font measures too.
    std::vector<POINTL> points(TXTBOX_COUNT);
    GpiQueryTextBox(fresh.hps, 2, "42", TXTBOX_COUNT, points.data());
    EXPECT_GT(points[TXTBOX_TOPRIGHT].x, 200);
    EXPECT_GT(points[TXTBOX_TOPLEFT].y, 200);
}

TEST_F(GpiText, TextBoxesAndMetricsFollowTheCharBox) {
    setBox(400, 400);
    const std::vector<POINTL> small = textBox("6.28 ");
    const FONTMETRICS m = metrics();
    // Doubling only cx must double the width and leave the height alone, which shows that the char
    // box scales each axis separately.
    setBox(800, 800);
    const std::vector<POINTL> large = textBox("6.28 ");
    setBox(800, 400);
    const std::vector<POINTL> wide = textBox("6.28 ");

    for (const auto& box : {small, large, wide}) {
        EXPECT_EQ(box[TXTBOX_TOPLEFT].x, 0);
        EXPECT_EQ(box[TXTBOX_BOTTOMLEFT].x, 0);
        EXPECT_EQ(box[TXTBOX_TOPRIGHT].x, box[TXTBOX_CONCAT].x);
        EXPECT_EQ(box[TXTBOX_BOTTOMRIGHT].x, box[TXTBOX_CONCAT].x);
        EXPECT_EQ(box[TXTBOX_CONCAT].y, 0);
        EXPECT_GT(box[TXTBOX_TOPLEFT].y, 0);
        EXPECT_LT(box[TXTBOX_BOTTOMLEFT].y, 0);
    }
    const LONG width = small[TXTBOX_TOPRIGHT].x, height = small[TXTBOX_TOPLEFT].y - small[TXTBOX_BOTTOMLEFT].y;
    EXPECT_GT(width, 4 * 150);  // five characters of a 4 mm face
    EXPECT_LT(width, 5 * 400);
    EXPECT_NEAR(large[TXTBOX_TOPRIGHT].x, 2 * width, 2);
    EXPECT_NEAR(large[TXTBOX_TOPLEFT].y - large[TXTBOX_BOTTOMLEFT].y, 2 * height, 2);
    EXPECT_NEAR(wide[TXTBOX_TOPRIGHT].x, 2 * width, 2);
    EXPECT_EQ(wide[TXTBOX_TOPLEFT].y - wide[TXTBOX_BOTTOMLEFT].y, height);

    EXPECT_EQ(m.lMaxBaselineExt, height);
    EXPECT_EQ(m.lMaxAscender, small[TXTBOX_TOPLEFT].y);
    EXPECT_EQ(m.lEmHeight, 400);
    EXPECT_GT(m.lLowerCaseAscent, 100);
    EXPECT_LT(m.lLowerCaseAscent, m.lMaxAscender);
    EXPECT_GT(m.lAveCharWidth, 100);
    EXPECT_LT(m.lAveCharWidth, 400);
    // The metrics name the family that was actually used for the requested face.
    EXPECT_STREQ(m.szFamilyname, "Liberation Serif");
}

TEST_F(GpiText, TextIsDrawnInsideItsBoxAndTheClip) {
    setBox(600, 600);
    GpiSetColor(bm.hps, CLR_BLACK);
    const POINTL start = bm.page(20, 30);
    const std::vector<POINTL> points = textBox("0123");
    GpiCharStringAt(bm.hps, &start, 4, "0123");

    // The text box shifted to the start point, then converted to pels; the bounds below allow one
    // pel on each side for rounding.
    const Pel low = bm.device({start.x, start.y + points[TXTBOX_BOTTOMLEFT].y});
    const Pel high = bm.device({start.x + points[TXTBOX_TOPRIGHT].x, start.y + points[TXTBOX_TOPLEFT].y});
    const std::set<Pel> pels = bm.inked();
    EXPECT_GT(pels.size(), 40u);
    for (const Pel& p : pels) {
        EXPECT_TRUE(p.first >= low.first - 1 && p.first <= high.first + 1 && p.second >= low.second - 1 &&
                    p.second <= high.second + 1)
            << p.first << "," << p.second;
    }
    // Digits stand on the baseline: ink reaches it but not far below it.
    const auto lowest = std::min_element(pels.begin(), pels.end(), [](const Pel& a, const Pel& b) {
        return a.second < b.second;
    });
    // Start is pel row 30, so the lowest ink must lie within one pel of it.
    EXPECT_NEAR(lowest->second, 30, 1);
    POINTL position{};
    GpiQueryCurrentPosition(bm.hps, &position);
    // Drawing leaves the current position at the concatenation point of the text box.
    EXPECT_EQ(position.x, start.x + points[TXTBOX_CONCAT].x);
    EXPECT_EQ(position.y, start.y);

    GpiErase(bm.hps);
    // Columns 100 to 199 only: the string is expected to lie left of column 100, so nothing must
    // be drawn.
    bm.setClip({100, 0, 200, 100});
    GpiCharStringAt(bm.hps, &start, 4, "0123");
    EXPECT_TRUE(bm.inked().empty());
}

TEST_F(GpiText, SaveAndRestoreBringBackEveryAttribute) {
    struct State {
        LONG color, mix, lineType, charSet;
        POINTL position;
        SIZEF box;
        bool operator==(const State& o) const {
            return color == o.color && mix == o.mix && lineType == o.lineType && charSet == o.charSet &&
                   position.x == o.position.x && position.y == o.position.y && box.cx == o.box.cx &&
                   box.cy == o.box.cy;
        }
    };
    const auto query = [&] {
        // Color, mix, line type and char set come from their query calls; position and box are
        // filled in right after.
        State s{GpiQueryColor(bm.hps), GpiQueryMix(bm.hps), GpiQueryLineType(bm.hps), GpiQueryCharSet(bm.hps), {}, {}};
        GpiQueryCurrentPosition(bm.hps, &s.position);
        GpiQueryCharBox(bm.hps, &s.box);
        return s;
    };
    const auto change = [&](LONG color, LONG mix, LONG lineType, LONG charSet, POINTL at, LONG size) {
        GpiSetColor(bm.hps, color);
        GpiSetMix(bm.hps, mix);
        GpiSetLineType(bm.hps, lineType);
        GpiSetCharSet(bm.hps, charSet);
        GpiMove(bm.hps, &at);
        setBox(size, size);
    };

    change(CLR_RED, FM_OVERPAINT, LINETYPE_SOLID, 1, {5, 6}, 300);
    const State first = query();
    // The identifier of this first save; restoring it later also drops the saves made after it.
    const LONG firstId = GpiSavePS(bm.hps);
    change(CLR_GREEN, FM_INVERT, LINETYPE_DOT, LCID_DEFAULT, {7, 8}, 500);
    const State second = query();
    GpiSavePS(bm.hps);
    change(CLR_BLUE, FM_XOR, LINETYPE_LONGDASH, 1, {9, 10}, 700);

    // -1 restores the most recent save only.
    EXPECT_TRUE(GpiRestorePS(bm.hps, -1));
    EXPECT_TRUE(query() == second);
    // Moves away from the second state again, so that restoring the first save has something to
    // undo.
    change(CLR_BLUE, FM_XOR, LINETYPE_LONGDASH, 1, {9, 10}, 700);
    EXPECT_TRUE(GpiRestorePS(bm.hps, firstId));
    EXPECT_TRUE(query() == first);
    EXPECT_FALSE(GpiRestorePS(bm.hps, firstId)) << "a restored save is gone";

    // Releasing the current font falls back to the default one, also when a
    // save named it.
    GpiSavePS(bm.hps);
    EXPECT_TRUE(GpiDeleteSetId(bm.hps, 1));
    EXPECT_EQ(GpiQueryCharSet(bm.hps), LCID_DEFAULT);
    GpiRestorePS(bm.hps, -1);
    EXPECT_EQ(GpiQueryCharSet(bm.hps), LCID_DEFAULT);
}

// A client window whose surface the tests draw into; it paints nothing itself.
MRESULT quietProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_PAINT) {
        // Beginning and ending the paint with nothing drawn answers WM_PAINT without touching the
        // ink the tests leave on the surface.
        WinEndPaint(WinBeginPaint(hwnd, NULLHANDLE, nullptr));
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class GpiWindow : public ::testing::Test {
protected:
    void SetUp() override {
        hab = WinInitialize(0);
        hmq = WinCreateMsgQueue(hab, 0);
        WinRegisterClass(hab, "GpiTestClient", quietProc, 0, 0);
        ULONG flags = FCF_TITLEBAR | FCF_SIZEBORDER;
        frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "GpiTestClient", "Gpi", 0, NULLHANDLE, 1,
                                   &client);
        ASSERT_NE(client, NULLHANDLE);
        TestResizeClient(client, 160, 120);
        // Waits until the surface really has the new size before a presentation space is taken for
        // it.
        ASSERT_TRUE(TestPumpUntil([&] {
            const SIZEL size = TestQueryWindowSurfaceSize(client);
            return size.cx == 160 && size.cy == 120;
        }));
        TestPumpEvents();
        hps = WinGetPS(client);
        GpiSetPS(hps, &DEFAULT_PAGE, PU_HIMETRIC);
        GpiErase(hps);
    }
    // Releases in reverse order of creation.
    void TearDown() override {
        WinReleasePS(hps);
        WinDestroyWindow(frame);
        WinDestroyMsgQueue(hmq);
    }

    HAB hab = NULLHANDLE;
    HMQ hmq = NULLHANDLE;
    HWND frame = NULLHANDLE;
    HWND client = NULLHANDLE;
    HPS hps = NULLHANDLE;
};

TEST_F(GpiWindow, APagePointFallsOnTheSamePelInTheWindowAndItsBitmap) {
    // Made compatible with the window's presentation space, so its pels read back in the same
    // format as the window's.
    MemoryBitmap bm(160, 120, hps);
    GpiSetColor(hps, CLR_RED);
    GpiSetColor(bm.hps, CLR_RED);
    // 4232 is about 159.95 pels, the last column; 4240 is about 160.3, just past the window's 160
    // columns, so its colour check is skipped.
    const POINTL points[] = {{0, 0}, {26, 27}, {27, 26}, {2000, 1500}, {4232, 3174}, {4240, 3000}};
    for (const POINTL& p : points) {
        GpiSetPel(hps, &p);
        GpiSetPel(bm.hps, &p);
        POINTL windowPel = p;
        GpiConvert(hps, CVTC_PAGE, CVTC_DEVICE, 1, &windowPel);
        EXPECT_EQ(bm.device(p), Pel(windowPel.x, windowPel.y));
        if (windowPel.x < 160) {
            EXPECT_EQ(TestQueryWindowPel(client, windowPel.x, windowPel.y), 0xFF0000u);
        }
    }
    // Drawn the same way, the whole window and the whole bitmap must match pel for pel.
    for (LONG y = 0; y < 120; ++y)
        for (LONG x = 0; x < 160; ++x) ASSERT_EQ(TestQueryWindowPel(client, x, y), bm.pel(x, y)) << x << "," << y;
}

TEST_F(GpiWindow, BitBltCopiesBetweenWindowAndBitmapBothWays) {
    MemoryBitmap bm(160, 120, hps);
    GpiSetColor(bm.hps, CLR_GREEN);
    const POINTL a = bm.page(3, 4), b = bm.page(150, 110);
    box(bm.hps, a, b);
    const POINTL all[] = {{0, 0}, {160, 120}, {0, 0}};
    GpiBitBlt(hps, bm.hps, 3, all, ROP_SRCCOPY, BBO_OR);
    EXPECT_EQ(TestQueryWindowPel(client, 3, 4), 0x00FF00u);
    EXPECT_EQ(TestQueryWindowPel(client, 150, 110), 0x00FF00u);
    // Just inside the outline's corner, so the copy must carry the white interior too.
    EXPECT_EQ(TestQueryWindowPel(client, 4, 5), WHITE);

    GpiErase(bm.hps);
    const POINTL part[] = {{10, 10}, {20, 20}, {0, 0}};  // window (0..9, 0..9) lands at (10..19, 10..19)
    GpiBitBlt(bm.hps, hps, 3, part, ROP_SRCCOPY, BBO_OR);
    std::set<Pel> corner;
    // Only the outline's bottom-left corner (row 4 from x 3, column 3 from y 4) lies in the copied
    // window area, shifted by (10, 10).
    for (LONG x = 3; x < 10; ++x) corner.insert({x + 10, 14});
    for (LONG y = 4; y < 10; ++y) corner.insert({13, y + 10});
    EXPECT_EQ(bm.inked(), corner);
}

// The direct pel writer must set exactly the pels GpiSetPel sets, clip
// included, in page units and in pels; placing once for two writers that
// agree must give the same pels as writing through each.
TEST(PelWriter, SetsWhatGpiSetPelSets) {
    // Page units are 0.01 mm in one pass and pels in the other.
    for (const ULONG units : {ULONG(PU_HIMETRIC), ULONG(PU_PELS)}) {
        SCOPED_TRACE(units);
        MemoryBitmap byCall(60, 40), byWriter(60, 40), byPlace(60, 40);
        const RECTL clipRect{5, 4, 50, 30};
        for (MemoryBitmap* b : {&byCall, &byWriter, &byPlace}) {
            GpiSetPS(b->hps, &DEFAULT_PAGE, units);
            HRGN old = NULLHANDLE;
            // Each bitmap gets the same clip, so the three writers must clip alike.
            GpiSetClipRegion(b->hps, GpiCreateRegion(b->hps, 1, &clipRect), &old);
            GpiSetColor(b->hps, CLR_RED);
        }
        PELWRITER writer, placing;
        ASSERT_TRUE(GpiQueryPelWriter(byWriter.hps, &writer));
        ASSERT_TRUE(GpiQueryPelWriter(byPlace.hps, &placing));
        ASSERT_TRUE(GpiPelWritersAgree(writer, placing));
        // A fixed seed gives the same points on every run.
        std::mt19937 rng(7);
        // Beyond 32-bit pels too, where GpiSetPel clamps and the writer does not.
        std::uniform_int_distribution<LONG> page(-300, 2000);
        // The writer is checked and used only while DosEnterCritSec keeps the other threads of
        // this process from running.
        DosEnterCritSec();
        ASSERT_TRUE(GpiPelWriterValid(writer));
        for (int i = 0; i < 5000; ++i) {
            // Every 50th point is the extreme corner, which all three paths must handle the same
            // way.
            const POINTL p = i % 50 == 0 ? POINTL{INT32_MAX, INT32_MIN} : POINTL{page(rng), page(rng)};
            GpiSetPel(byCall.hps, &p);
            GpiWritePel(writer, p.x, p.y);
            PELPLACE place;
            // Only a placement the writer reports as made is passed on to the second writer.
            if (GpiPlacePel(writer, p.x, p.y, &place)) GpiSetPlacedPel(placing, place);
        }
        // Both writers are flushed before the bitmaps are compared.
        GpiFlushPelWriter(writer);
        GpiFlushPelWriter(placing);
        DosExitCritSec();
        EXPECT_EQ(byWriter.snapshot(), byCall.snapshot());
        EXPECT_EQ(byPlace.snapshot(), byCall.snapshot());
        EXPECT_FALSE(byWriter.inked().empty());
    }

    // An inverting mix has no writer, and a writer never given is not valid.
    MemoryBitmap inverting(10, 10);
    GpiSetMix(inverting.hps, FM_INVERT);
    PELWRITER writer{};
    // The query fails, and the zero-initialised writer is not valid either.
    EXPECT_FALSE(GpiQueryPelWriter(inverting.hps, &writer));
    EXPECT_FALSE(GpiPelWriterValid(writer));
}

// A resize replaces the window's surface; the old writer says so, and a new
// one writes into the new surface.
TEST_F(GpiWindow, AResizeInvalidatesThePelWriter) {
    PELWRITER writer;
    // This writer belongs to the surface that exists before the resize.
    ASSERT_TRUE(GpiQueryPelWriter(hps, &writer));
    TestResizeClient(client, 100, 80);
    ASSERT_TRUE(TestPumpUntil([&] { return TestQueryWindowSurfaceSize(client).cx == 100; }));
    DosEnterCritSec();
    EXPECT_FALSE(GpiPelWriterValid(writer));
    // The colour is set before a new writer is taken, and the write below must appear in red.
    GpiSetColor(hps, CLR_RED);
    ASSERT_TRUE(GpiQueryPelWriter(hps, &writer));
    EXPECT_TRUE(GpiPelWriterValid(writer));
    POINTL p{70, 60};
    // Device pel (70, 60), inside the new 100 by 80 surface, converted to the page point the
    // writer takes.
    GpiConvert(hps, CVTC_DEVICE, CVTC_PAGE, 1, &p);
    GpiWritePel(writer, p.x, p.y);
    GpiFlushPelWriter(writer);
    DosExitCritSec();
    EXPECT_EQ(TestQueryWindowPel(client, 70, 60), 0xFF0000u);
}

}  // namespace
