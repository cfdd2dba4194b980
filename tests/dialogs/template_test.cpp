// The four dialog templates, item by item: ids, classes, texts, styles,
// places, sizes, presentation parameters and the slider's control data, as
// the dialogs were designed. A slip here moves, hides or renames a control
// without any dialog test noticing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pmwin.h"
#include "resources/ids.h"
#include "resources/module.h"

namespace {

// Expected presentation parameter. When `font` is set, the item's text is compared with it;
// otherwise `rgb` is compared.
struct PresParam {
    ULONG id;
    ULONG rgb;
    const char* font;
};

struct Item {
    USHORT id;
    const char* className;
    const char* text;  // null: the implementer's own, any text but empty
    ULONG style;
    SHORT x, y, cx, cy;
    // Defaults to none, so most items can omit this member.
    std::vector<PresParam> presParams = {};
};

// Expected dialog template. Items are compared by position, so their order here must match the
// template's order.
struct Dialog {
    ULONG id;
    const char* title;
    SHORT x, y, cx, cy;
    std::vector<Item> items;
};

// Every template must carry exactly this frame style and these frame flags.
constexpr ULONG FRAME_STYLE = WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS | FS_DLGBORDER;
constexpr ULONG FRAME_FLAGS = FCF_TITLEBAR | FCF_SYSMENU;
constexpr ULONG VISIBLE = WS_VISIBLE;
// Style of the ranges dialog's entry fields.
constexpr ULONG FIELD = VISIBLE | WS_TABSTOP | ES_MARGIN | ES_AUTOSCROLL;
constexpr ULONG TEXT = VISIBLE | WS_GROUP | SS_TEXT;
constexpr ULONG BUTTON = VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
constexpr ULONG HELP_BUTTON = BUTTON | BS_HELP | BS_NOPOINTERFOCUS;
constexpr ULONG RADIO = VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON;
// The single style the K slider must have, with every bit checked.
constexpr ULONG SLIDER = VISIBLE | WS_TABSTOP | WS_GROUP | SLS_HORIZONTAL | SLS_BOTTOM | SLS_SNAPTOINCREMENT |
                         SLS_BUTTONSLEFT | SLS_RIBBONSTRIP | SLS_HOMELEFT | SLS_PRIMARYSCALE1;

// Four entry fields in two rows, labels on the left and across the top, and three buttons along
// the bottom.
Dialog rangesDialog() {
    return {200, "PM Zorva: ranges", 96, 45, 189, 78,
            {
                {201, WC_ENTRYFIELD, "", FIELD, 44, 53, 62, 8},
                {202, WC_ENTRYFIELD, "", FIELD, 122, 53, 62, 8},
                {203, WC_ENTRYFIELD, "", FIELD, 44, 32, 62, 8},
                {204, WC_ENTRYFIELD, "", FIELD, 122, 32, 62, 8},
                {105, WC_STATIC, "J", TEXT | DT_RIGHT, 9, 54, 27, 8},
                {106, WC_STATIC, "Theta", TEXT | DT_RIGHT, 9, 33, 27, 8},
                {107, WC_STATIC, "Min", TEXT | DT_LEFT, 63, 66, 20, 8},
                {108, WC_STATIC, "Max", TEXT | DT_LEFT, 144, 66, 20, 8},
                {209, WC_BUTTON, "OK", BUTTON, 12, 6, 40, 14},
                {210, WC_BUTTON, "Cancel", BUTTON, 72, 6, 40, 14},
                {211, WC_BUTTON, "Help", HELP_BUTTON, 135, 6, 40, 14},
            }};
}

Dialog kFactorDialog() {
    // The K label (305) precedes the slider (304) in the template, and the group box (306) comes
    // last. The test checks this order.
    return {300, "PM Zorva: K factor", 24, 36, 252, 84,
            {
                {301, WC_BUTTON, "OK", BUTTON, 36, 6, 40, 14},
                {302, WC_BUTTON, "Cancel", BUTTON, 105, 6, 40, 14},
                {303, WC_BUTTON, "Help", HELP_BUTTON, 174, 6, 40, 14},
                {305, WC_STATIC, "K = 0.0000", TEXT | DT_LEFT, 54, 63, 45, 8},
                {304, WC_SLIDER, "K", SLIDER, 8, 33, 234, 28},
                {306, WC_STATIC, "", VISIBLE | WS_GROUP | SS_GROUPBOX, 6, 24, 242, 57},
            }};
}

Dialog colorDialog() {
    // Left column top down, then the right one; the face colour is the label.
    const ULONG faces[16] = {0xFFFFFF, 0x000000, 0x0000FF, 0xFF0000, 0xFF00FF, 0x00FF00, 0x00FFFF, 0xFFFF00,
                             0xCCCCCC, 0x808080, 0x000080, 0x800000, 0x800080, 0x008000, 0x008080, 0x808000};
    // The group box is the first item, ahead of the radio buttons.
    Dialog d{100, "PM Zorva: color", 96, 9, 111, 132, {{122, WC_STATIC, "Color", VISIBLE | WS_GROUP | SS_GROUPBOX, 6, 18, 99, 109}}};
    // For example, i = 0 gives id 127 at x 12, y 108; i = 7 gives y 24; i = 8 starts the right
    // column with id 135 at x 57, y 108. Only the first radio button carries WS_GROUP, so all
    // sixteen form one group.
    for (int i = 0; i < 16; ++i) {
        const SHORT x = i < 8 ? 12 : 57;
        const SHORT y = static_cast<SHORT>(108 - 12 * (i % 8));
        d.items.push_back({static_cast<USHORT>(127 + i), WC_BUTTON, "", static_cast<ULONG>(i == 0 ? RADIO | WS_GROUP : RADIO), x, y, 39, 10,
                           {{PP_BACKGROUNDCOLOR, faces[i], nullptr}}});
    }
    // WS_GROUP on OK ends the radio group, so the arrow keys cannot move from the colours onto the
    // buttons.
    d.items.push_back({122, WC_BUTTON, "OK", BUTTON | WS_GROUP, 3, 0, 33, 14});
    d.items.push_back({123, WC_BUTTON, "Cancel", BUTTON, 39, 0, 33, 14});
    d.items.push_back({124, WC_BUTTON, "Help", HELP_BUTTON, 75, 0, 33, 14});
    return d;
}

Dialog aboutDialog() {
    // Black foreground text for the two left-aligned lines.
    const std::vector<PresParam> black = {{PP_FOREGROUNDCOLOR, 0x000000, nullptr}};
    return {800, "About PM Zorva", 57, 21, 223, 102,
            {
                {801, WC_STATIC, "PM Zorva", TEXT | DT_CENTER | DT_VCENTER, 78, 78, 63, 15,
                 {{PP_FOREGROUNDCOLOR, 0xFFFFFF, nullptr},
                  {PP_BACKGROUNDCOLOR, 0x7F7F7F, nullptr},
                  {PP_FONTNAMESIZE, 0, "12.System Proportional"}}},
                {802, WC_STATIC, nullptr, TEXT | DT_CENTER, 30, 66, 160, 8},
                {803, WC_STATIC, nullptr, TEXT | DT_CENTER, 41, 57, 139, 8},
                {804, WC_STATIC, nullptr, TEXT | DT_LEFT, 4, 39, 218, 8, black},
                {805, WC_STATIC, nullptr, TEXT | DT_LEFT, 4, 30, 175, 8, black},
                {806, WC_STATIC, "#1", VISIBLE | WS_GROUP | SS_ICON, 6, 81, 20, 16},
                {807, WC_BUTTON, "OK", BUTTON, 87, 9, 40, 14},
            }};
}

// Linear scan of MAIN_DIALOGS. Returns the first template with this id, or null, which fails the
// ASSERT below.
const DialogTemplate* findTemplate(ULONG id) {
    for (const DialogTemplate& t : MAIN_DIALOGS)
        if (t.id == id) return &t;
    return nullptr;
}

// Maps a null pointer to "(null)", so that a missing string compares unequal instead of
// constructing std::string from null.
std::string textOf(const char* text) { return text ? text : "(null)"; }

TEST(DialogTemplates, HoldEveryControlWhereTheDesignPutsIt) {
    for (const Dialog& want : {rangesDialog(), kFactorDialog(), colorDialog(), aboutDialog()}) {
        SCOPED_TRACE(want.id);
        const DialogTemplate* got = findTemplate(want.id);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(textOf(got->title), want.title);
        EXPECT_EQ(got->style, FRAME_STYLE);
        EXPECT_EQ(got->frameFlags, FRAME_FLAGS);
        // Comparing vectors prints all four numbers when any of them differs.
        EXPECT_EQ((std::vector<SHORT>{got->x, got->y, got->cx, got->cy}), (std::vector<SHORT>{want.x, want.y, want.cx, want.cy}));
        // ASSERT stops the dialog before the items are indexed out of range.
        ASSERT_EQ(got->items.size(), want.items.size());
        for (size_t i = 0; i < want.items.size(); ++i) {
            const Item& w = want.items[i];
            const DialogItemResource& g = got->items[i];
            SCOPED_TRACE(w.id);
            EXPECT_EQ(g.id, w.id);
            EXPECT_EQ(textOf(g.className), w.className);
            if (w.text) EXPECT_EQ(textOf(g.text), w.text);
            else EXPECT_TRUE(g.text && *g.text);
            // The styles are printed in hex so that the differing bits are easy to read.
            EXPECT_EQ(g.style, w.style) << std::hex << g.style << " != " << w.style;
            EXPECT_EQ((std::vector<SHORT>{g.x, g.y, g.cx, g.cy}), (std::vector<SHORT>{w.x, w.y, w.cx, w.cy}));
            // Checks the count before indexing, as with the items.
            ASSERT_EQ(g.presParams.size(), w.presParams.size());
            for (size_t p = 0; p < w.presParams.size(); ++p) {
                EXPECT_EQ(g.presParams[p].id, w.presParams[p].id);
                if (w.presParams[p].font) EXPECT_EQ(textOf(g.presParams[p].text), w.presParams[p].font);
                else EXPECT_EQ(g.presParams[p].rgb, w.presParams[p].rgb);
            }
            // Only the K slider carries control data: 301 increments of scale
            // 1, spaced to fit, and an empty scale 2.
            if (w.id == 304) {
                // Must not be null before dereferencing. cbSize is compared as a raw number.
                ASSERT_NE(g.sliderData, nullptr);
                EXPECT_EQ(g.sliderData->cbSize, 12u);
                EXPECT_EQ(g.sliderData->usScale1Increments, 301);
                EXPECT_EQ(g.sliderData->usScale1Spacing, 0);
                EXPECT_EQ(g.sliderData->usScale2Increments, 0);
                EXPECT_EQ(g.sliderData->usScale2Spacing, 0);
            } else {
                // Every other item must have no slider data at all.
                EXPECT_EQ(g.sliderData, nullptr);
            }
        }
    }
}

}  // namespace
