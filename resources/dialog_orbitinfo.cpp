// Dialog template 1100: the numbers of the picture's last orbit, the number
// of iterates they are counted over, and Copy.
#include "dialogs/orbitinfo.h"
#include "resources/ids.h"
#include "resources/module.h"

namespace {

// Entry-field flags, used only for the limit field.
constexpr ULONG FIELD = WS_VISIBLE | WS_TABSTOP | ES_MARGIN | ES_AUTOSCROLL;
constexpr ULONG LABEL = WS_VISIBLE | WS_GROUP | SS_TEXT | DT_LEFT;
// Value statics have no WS_GROUP, so each one joins the group its label opened.
constexpr ULONG VALUE = WS_VISIBLE | SS_TEXT | DT_LEFT;
constexpr ULONG BUTTON = WS_VISIBLE | WS_TABSTOP;

// The eight label ids are IDD_ORBITINFO_LABEL_FIRST + 0 to + 7 in order down the dialog. Each row
// is 11 units below the one above it, from y 150 to y 73, with its value at x 90 and 244 units
// wide, so a value may run almost to the dialog's right edge. The values start empty. Recompute
// sits on the limit field's row, 3 units lower because it is 14 high against the field's 8.
constexpr DialogItemResource items[] = {
    {WC_STATIC, "Start", IDD_ORBITINFO_LABEL_FIRST + 0, LABEL, 8, 150, 80, 8},
    {WC_STATIC, "", IDD_ORBITINFO_START, VALUE, 90, 150, 244, 8},
    {WC_STATIC, "End point", IDD_ORBITINFO_LABEL_FIRST + 1, LABEL, 8, 139, 80, 8},
    {WC_STATIC, "", IDD_ORBITINFO_END, VALUE, 90, 139, 244, 8},
    {WC_STATIC, "Iterates drawn", IDD_ORBITINFO_LABEL_FIRST + 2, LABEL, 8, 128, 80, 8},
    {WC_STATIC, "", IDD_ORBITINFO_ITERATES, VALUE, 90, 128, 244, 8},
    {WC_STATIC, "Counted", IDD_ORBITINFO_LABEL_FIRST + 3, LABEL, 8, 117, 80, 8},
    {WC_STATIC, "", IDD_ORBITINFO_COUNTED, VALUE, 90, 117, 244, 8},
    {WC_STATIC, "Rotation number", IDD_ORBITINFO_LABEL_FIRST + 4, LABEL, 8, 106, 80, 8},
    {WC_STATIC, "", IDD_ORBITINFO_ROTATION, VALUE, 90, 106, 244, 8},
    {WC_STATIC, "Lyapunov exponent", IDD_ORBITINFO_LABEL_FIRST + 5, LABEL, 8, 95, 80, 8},
    {WC_STATIC, "", IDD_ORBITINFO_LYAPUNOV, VALUE, 90, 95, 244, 8},
    {WC_STATIC, "J range", IDD_ORBITINFO_LABEL_FIRST + 6, LABEL, 8, 84, 80, 8},
    {WC_STATIC, "", IDD_ORBITINFO_JRANGE, VALUE, 90, 84, 244, 8},
    {WC_STATIC, "Regime", IDD_ORBITINFO_LABEL_FIRST + 7, LABEL, 8, 73, 80, 8},
    {WC_STATIC, "", IDD_ORBITINFO_REGIME, VALUE, 90, 73, 244, 8},
    {WC_STATIC, "Count at most", IDD_ORBITINFO_LIMITLABEL, LABEL, 8, 50, 80, 8},
    {WC_ENTRYFIELD, "", IDD_ORBITINFO_LIMIT, FIELD, 92, 50, 80, 8},
    {WC_BUTTON, "Recompute", IDD_ORBITINFO_RECOMPUTE, BUTTON, 182, 47, 60, 14},
    {WC_BUTTON, "Copy", IDD_ORBITINFO_COPY, BUTTON | WS_GROUP, 8, 6, 50, 14},
    {WC_BUTTON, "Close", IDD_ORBITINFO_CLOSE, BUTTON | BS_DEFAULT, 68, 6, 50, 14},
    {WC_BUTTON, "Help", IDD_ORBITINFO_HELP, BUTTON | BS_HELP | BS_NOPOINTERFOCUS, 128, 6, 50, 14},
};

}  // namespace

// BS_DEFAULT on Close makes Enter press Close when no other button has the focus.
constinit const DialogTemplate ORBITINFO_DIALOG{
    DLG_ORBITINFO, "PM Zorva: orbit info", WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS | FS_DLGBORDER,
    FCF_TITLEBAR | FCF_SYSMENU, 30, 20, 340, 168, items,
};
