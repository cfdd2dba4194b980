// Dialog template 500: K typed exactly, one field.
#include "dialogs/kexact.h"
#include "resources/ids.h"
#include "resources/module.h"

namespace {

// Buttons here have no WS_GROUP, so OK, Cancel and Help form one arrow-key group after the field.
constexpr ULONG BUTTON = WS_VISIBLE | WS_TABSTOP;

// The label is right-aligned and ends at x 56, just left of the field at x 62, and sits one unit
// higher so the two line up by their text.
constexpr DialogItemResource items[] = {
    {WC_STATIC, "K (0 to 10)", IDD_KEXACT_LABEL, WS_VISIBLE | WS_GROUP | SS_TEXT | DT_RIGHT, 6, 33, 50, 8},
    {WC_ENTRYFIELD, "", IDD_KEXACT_FIELD, WS_VISIBLE | WS_TABSTOP | ES_MARGIN | ES_AUTOSCROLL, 62, 32, 112, 8},
    {WC_BUTTON, "OK", IDD_KEXACT_OK, BUTTON, 8, 6, 40, 14},
    {WC_BUTTON, "Cancel", IDD_KEXACT_CANCEL, BUTTON, 56, 6, 40, 14},
    {WC_BUTTON, "Help", IDD_KEXACT_HELP, BUTTON | BS_HELP | BS_NOPOINTERFOCUS, 104, 6, 40, 14},
};

}  // namespace

// The dialog is 182 wide, which leaves room for the 112-wide field starting at x 62.
constinit const DialogTemplate KEXACT_DIALOG{
    DLG_KEXACT, "PM Zorva: K exactly", WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS | FS_DLGBORDER,
    FCF_TITLEBAR | FCF_SYSMENU, 96, 60, 182, 52, items,
};
