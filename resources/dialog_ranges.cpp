// Dialog template 200: the ranges of J and theta, a row each, min and max
// side by side.
#include "dialogs/ranges.h"
#include "resources/ids.h"
#include "resources/module.h"

namespace {

// Entry-field flags shared by all four range fields.
constexpr ULONG FIELD = WS_VISIBLE | WS_TABSTOP | ES_MARGIN | ES_AUTOSCROLL;
constexpr ULONG LABEL = WS_VISIBLE | WS_GROUP | SS_TEXT;
constexpr ULONG BUTTON = WS_VISIBLE | WS_TABSTOP;

// The fields come first, so the tab order is J min, J max, theta min, theta max, which runs along
// each row before dropping to the next. The row labels are right-aligned at x 9 to 36 against the
// fields at x 44. The Min and Max headings sit above the two columns at y 66.
constexpr DialogItemResource items[] = {
    {WC_ENTRYFIELD, "", IDD_RANGES_JMIN, FIELD, 44, 53, 62, 8},
    {WC_ENTRYFIELD, "", IDD_RANGES_JMAX, FIELD, 122, 53, 62, 8},
    {WC_ENTRYFIELD, "", IDD_RANGES_THETAMIN, FIELD, 44, 32, 62, 8},
    {WC_ENTRYFIELD, "", IDD_RANGES_THETAMAX, FIELD, 122, 32, 62, 8},
    {WC_STATIC, "J", IDD_RANGES_JLABEL, LABEL | DT_RIGHT, 9, 54, 27, 8},
    {WC_STATIC, "Theta", IDD_RANGES_THETALABEL, LABEL | DT_RIGHT, 9, 33, 27, 8},
    {WC_STATIC, "Min", IDD_RANGES_MINLABEL, LABEL, 63, 66, 20, 8},
    {WC_STATIC, "Max", IDD_RANGES_MAXLABEL, LABEL, 144, 66, 20, 8},
    {WC_BUTTON, "OK", IDD_RANGES_OK, BUTTON, 12, 6, 40, 14},
    {WC_BUTTON, "Cancel", IDD_RANGES_CANCEL, BUTTON, 72, 6, 40, 14},
    {WC_BUTTON, "Help", IDD_RANGES_HELP, BUTTON | BS_HELP | BS_NOPOINTERFOCUS, 135, 6, 40, 14},
};

}  // namespace

// The dialog is 189 wide, enough for the second column, which ends at x 184.
constinit const DialogTemplate RANGES_DIALOG{
    DLG_RANGES, "PM Zorva: ranges", WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS | FS_DLGBORDER, FCF_TITLEBAR | FCF_SYSMENU,
    96, 45, 189, 78, items,
};
