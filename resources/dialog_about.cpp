// Dialog template 800: the About box, with the program's name on a grey
// band, the icon, four notice lines and OK.
#include "dialogs/about.h"
#include "resources/ids.h"
#include "resources/module.h"

namespace {

// Flags shared by the title and every notice line; each starts its own group, so none is reached
// by the arrow keys.
constexpr ULONG TEXT = WS_VISIBLE | WS_GROUP | SS_TEXT;

// Presentation parameters for the title only: they set its foreground, background and font instead
// of the ones it would inherit from the dialog.
constexpr PresParamResource titleParams[] = {
    ppColor(PP_FOREGROUNDCOLOR, 0xFFFFFF),
    ppColor(PP_BACKGROUNDCOLOR, 0x7F7F7F),
    ppFont("12.System Proportional"),
};
// Only the two licence lines get an explicit black foreground; the other lines keep the dialog's
// text colour.
constexpr PresParamResource blackText[] = {ppColor(PP_FOREGROUNDCOLOR, 0x000000)};

// Each item's four numbers read as x, y, width and height, with y counted up from the bottom: the
// title at y 78 sits near the top of the 102-high box, and OK at y 9 near its foot. The icon's
// text "#1" makes the static show icon resource 1.
constexpr DialogItemResource items[] = {
    {WC_STATIC, "PM Zorva", IDD_ABOUT_TITLE, TEXT | DT_CENTER | DT_VCENTER, 78, 78, 63, 15, titleParams},
    {WC_STATIC, "An explorer of the standard map", IDD_ABOUT_NOTICE1, TEXT | DT_CENTER, 30, 66, 160, 8},
    {WC_STATIC, "By the DEZorir developers", IDD_ABOUT_NOTICE2, TEXT | DT_CENTER, 41, 57, 139, 8},
    {WC_STATIC, "Free software: use, copy, change and share it,", IDD_ABOUT_NOTICE3, TEXT, 4, 39, 218, 8, blackText},
    {WC_STATIC, "keeping this notice. No warranty.", IDD_ABOUT_NOTICE4, TEXT, 4, 30, 175, 8, blackText},
    {WC_STATIC, "#1", IDD_ABOUT_ICON, WS_VISIBLE | WS_GROUP | SS_ICON, 6, 81, 20, 16},
    {WC_BUTTON, "OK", IDD_ABOUT_OK, WS_VISIBLE | WS_TABSTOP, 87, 9, 40, 14},
};

}  // namespace

// WS_SAVEBITS keeps the screen under the box, so closing it restores that area without a repaint
// of the window beneath.
constinit const DialogTemplate ABOUT_DIALOG{
    DLG_ABOUT, "About PM Zorva", WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS | FS_DLGBORDER, FCF_TITLEBAR | FCF_SYSMENU,
    57, 21, 223, 102, items,
};
