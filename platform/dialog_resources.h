// Dialog templates as resources: the dialog frame and its controls, in
// template order, which is also the tab order. Coordinates and sizes are
// dialog units with the origin at the bottom-left corner: one unit across is a
// quarter of the average character width of the dialog font, one unit up an
// eighth of its character height. WS_VISIBLE and the FCF_* flags come from
// platform/pmwin.h.
#pragma once

#include <span>

#include "platform/os2def.h"

// Control classes.
#define WC_FRAME "#1"
#define WC_BUTTON "#3"
#define WC_STATIC "#5"
#define WC_ENTRYFIELD "#6"
#define WC_LISTBOX "#7"
#define WC_SLIDER "#38"

// Window styles (the high word); the low word belongs to the class.
#define WS_GROUP 0x00010000UL
#define WS_TABSTOP 0x00020000UL
#define WS_SAVEBITS 0x04000000UL
#define WS_PARENTCLIP 0x08000000UL
#define WS_CLIPSIBLINGS 0x10000000UL
#define WS_CLIPCHILDREN 0x20000000UL

// Frame styles.
#define FS_DLGBORDER 0x00000080UL

// Entry fields.
#define ES_LEFT 0x0000UL
#define ES_CENTER 0x0001UL
#define ES_RIGHT 0x0002UL
#define ES_AUTOSCROLL 0x0004UL
#define ES_MARGIN 0x0008UL
#define ES_READONLY 0x0020UL
#define ES_UNREADABLE 0x0080UL

// List boxes. Rows all have the height of one line of the control's font, so
// that lists of many thousand rows scroll at once. A list box scrolls up and
// down as its rows need; LS_HORZSCROLL adds a horizontal scroll bar for rows
// wider than the box. Without LS_NOADJUSTPOS the box is made a whole number
// of rows tall (shrunk from its top).
#define LS_MULTIPLESEL 0x0001UL
#define LS_NOADJUSTPOS 0x0004UL
#define LS_HORZSCROLL 0x0008UL
#define LS_EXTENDEDSEL 0x0010UL

// Sliders. Only horizontal sliders exist; SLS_VERTICAL is accepted and drawn
// horizontally.
#define SLS_HORIZONTAL 0x0000UL
#define SLS_VERTICAL 0x0001UL
#define SLS_CENTER 0x0000UL
#define SLS_BOTTOM 0x0002UL
#define SLS_TOP 0x0004UL
#define SLS_SNAPTOINCREMENT 0x0008UL
#define SLS_BUTTONSLEFT 0x0010UL
#define SLS_BUTTONSRIGHT 0x0020UL
#define SLS_READONLY 0x0080UL
#define SLS_RIBBONSTRIP 0x0100UL
#define SLS_HOMELEFT 0x0000UL
#define SLS_HOMERIGHT 0x0200UL
#define SLS_PRIMARYSCALE1 0x0000UL
#define SLS_PRIMARYSCALE2 0x0400UL

// Buttons.
#define BS_PUSHBUTTON 0x0000UL
#define BS_RADIOBUTTON 0x0003UL
#define BS_AUTORADIOBUTTON 0x0004UL
#define BS_PRIMARYSTYLES 0x000FUL
#define BS_HELP 0x0100UL
#define BS_DEFAULT 0x0400UL
#define BS_NOPOINTERFOCUS 0x0800UL

// Statics; text statics take the DT_* alignment flags as well.
#define SS_TEXT 0x0001UL
#define SS_GROUPBOX 0x0002UL
#define SS_ICON 0x0003UL
#define SS_PRIMARYSTYLES 0x000FUL
#define DT_LEFT 0x0000UL
#define DT_TOP 0x0000UL
#define DT_CENTER 0x0100UL
#define DT_RIGHT 0x0200UL
#define DT_VCENTER 0x0400UL
#define DT_BOTTOM 0x0800UL
#define DT_MNEMONIC 0x2000UL
#define DT_WORDBREAK 0x4000UL

// Presentation parameters.
#define PP_FOREGROUNDCOLOR 1UL
#define PP_BACKGROUNDCOLOR 3UL
#define PP_FONTNAMESIZE 15UL

// A presentation parameter: colours as 0xRRGGBB, fonts as "size.Face" text
// ("12.System Proportional").
struct PresParamResource {
    ULONG id;
    ULONG rgb = 0;
    const char* text = nullptr;
};

constexpr PresParamResource ppColor(ULONG id, ULONG rgb) { return {id, rgb, nullptr}; }
constexpr PresParamResource ppFont(const char* sizeAndFace) { return {PP_FONTNAMESIZE, 0, sizeAndFace}; }

// Control data of a slider: the number of increments of each scale and their
// spacing in pels (0: spread over the shaft).
struct SLDCDATA {
    ULONG cbSize;
    USHORT usScale1Increments;
    USHORT usScale1Spacing;
    USHORT usScale2Increments;
    USHORT usScale2Spacing;
};

// One control. The text of an SS_ICON static names the pointer resource
// ("#1" or "1").
struct DialogItemResource {
    const char* className;  // WC_*
    const char* text;
    USHORT id;
    ULONG style;  // WS_* | class styles
    SHORT x;
    SHORT y;
    SHORT cx;
    SHORT cy;
    std::span<const PresParamResource> presParams = {};
    const SLDCDATA* sliderData = nullptr;
};

// The dialog frame: its size is that of the area inside the border and the
// title bar; its position is relative to the owner's window (the screen
// without an owner).
struct DialogTemplate {
    ULONG id;
    const char* title;
    ULONG style;       // WS_* | FS_*
    ULONG frameFlags;  // FCF_*
    SHORT x;
    SHORT y;
    SHORT cx;
    SHORT cy;
    std::span<const DialogItemResource> items;
};
