// Dialog template 300: the K slider with its value above it, framed by a
// group box, and the buttons below.
#include "dialogs/kfactor.h"
#include "resources/ids.h"
#include "resources/module.h"

namespace {

constexpr ULONG BUTTON = WS_VISIBLE | WS_TABSTOP;

// Scale 1 has one increment per hundredth of K, spread over the shaft.
constexpr SLDCDATA sliderData{12, KFACTOR_POSITIONS, 0, 0, 0};

constexpr DialogItemResource items[] = {
    {WC_BUTTON, "OK", IDD_KFACTOR_OK, BUTTON, 36, 6, 40, 14},
    {WC_BUTTON, "Cancel", IDD_KFACTOR_CANCEL, BUTTON, 105, 6, 40, 14},
    {WC_BUTTON, "Help", IDD_KFACTOR_HELP, BUTTON | BS_HELP | BS_NOPOINTERFOCUS, 174, 6, 40, 14},
    {WC_STATIC, "K = 0.0000", IDD_KFACTOR_TEXT, WS_VISIBLE | WS_GROUP | SS_TEXT, 54, 63, 45, 8},
    {WC_SLIDER, "K", IDD_KFACTOR_SLIDER,
     WS_VISIBLE | WS_TABSTOP | WS_GROUP | SLS_HORIZONTAL | SLS_BOTTOM | SLS_SNAPTOINCREMENT | SLS_BUTTONSLEFT |
         SLS_RIBBONSTRIP | SLS_HOMELEFT | SLS_PRIMARYSCALE1,
     8, 33, 234, 28, {}, &sliderData},
    {WC_STATIC, "", IDD_KFACTOR_GROUP, WS_VISIBLE | WS_GROUP | SS_GROUPBOX, 6, 24, 242, 57},
};

}  // namespace

constinit const DialogTemplate KFACTOR_DIALOG{
    DLG_KFACTOR, "PM Zorva: K factor", WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS | FS_DLGBORDER,
    FCF_TITLEBAR | FCF_SYSMENU, 24, 36, 252, 84, items,
};
