// Dialog template 600: the start point of an orbit, J above theta.
#include "dialogs/startorbit.h"
#include "resources/ids.h"
#include "resources/module.h"

namespace {

// Entry-field flags for the two coordinates.
constexpr ULONG FIELD = WS_VISIBLE | WS_TABSTOP | ES_MARGIN | ES_AUTOSCROLL;
// The labels are right-aligned, so J and Theta end just left of their fields at x 44.
constexpr ULONG LABEL = WS_VISIBLE | WS_GROUP | SS_TEXT | DT_RIGHT;
constexpr ULONG BUTTON = WS_VISIBLE | WS_TABSTOP;

// Listing the J field before theta puts J first in the tab order, and the same item order places J
// above theta on screen.
constexpr DialogItemResource items[] = {
    {WC_ENTRYFIELD, "", IDD_START_J, FIELD, 44, 53, 100, 8},
    {WC_ENTRYFIELD, "", IDD_START_THETA, FIELD, 44, 32, 100, 8},
    {WC_STATIC, "J", IDD_START_JLABEL, LABEL, 9, 54, 27, 8},
    {WC_STATIC, "Theta", IDD_START_THETALABEL, LABEL, 9, 33, 27, 8},
    {WC_BUTTON, "OK", IDD_START_OK, BUTTON, 8, 6, 40, 14},
    {WC_BUTTON, "Cancel", IDD_START_CANCEL, BUTTON, 58, 6, 40, 14},
    {WC_BUTTON, "Help", IDD_START_HELP, BUTTON | BS_HELP | BS_NOPOINTERFOCUS, 108, 6, 40, 14},
};

}  // namespace

// The box is 156 by 74, enough for the 100-wide fields and the three buttons.
constinit const DialogTemplate STARTORBIT_DIALOG{
    DLG_STARTORBIT, "PM Zorva: start orbit", WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS | FS_DLGBORDER,
    FCF_TITLEBAR | FCF_SYSMENU, 96, 45, 156, 74, items,
};
