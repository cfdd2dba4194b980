// Dialog template 900: a phase portrait's grid of seeds, its iterates per
// orbit and its colouring.
#include "dialogs/portrait.h"
#include "resources/ids.h"
#include "resources/module.h"

namespace {

// Entry-field flags for the grid and iterate counts.
constexpr ULONG FIELD = WS_VISIBLE | WS_TABSTOP | ES_MARGIN | ES_AUTOSCROLL;
constexpr ULONG LABEL = WS_VISIBLE | WS_GROUP | SS_TEXT | DT_LEFT;
// Auto radios for the colouring choice.
constexpr ULONG RADIO = WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON;
constexpr ULONG BUTTON = WS_VISIBLE | WS_TABSTOP;

// Columns and rows share the row at y 90, and the iterates field lies below them at y 72. The two
// radios at y 42 and y 30 sit inside the Colours group box, which spans y 26 to 66. The box is
// listed last and is not a tab stop, so it does not change the tab order of the fields and
// buttons.
constexpr DialogItemResource items[] = {
    {WC_STATIC, "Columns", IDD_PORTRAIT_COLUMNSLABEL, LABEL, 8, 90, 40, 8},
    {WC_ENTRYFIELD, "", IDD_PORTRAIT_COLUMNS, FIELD, 50, 90, 30, 8},
    {WC_STATIC, "Rows", IDD_PORTRAIT_ROWSLABEL, LABEL, 96, 90, 26, 8},
    {WC_ENTRYFIELD, "", IDD_PORTRAIT_ROWS, FIELD, 124, 90, 30, 8},
    {WC_STATIC, "Iterates per orbit", IDD_PORTRAIT_ITERATESLABEL, LABEL, 8, 72, 72, 8},
    {WC_ENTRYFIELD, "", IDD_PORTRAIT_ITERATES, FIELD, 84, 72, 70, 8},
    {WC_BUTTON, "The current colour for all", IDD_PORTRAIT_CURRENT, RADIO | WS_GROUP, 12, 42, 150, 10},
    {WC_BUTTON, "The colours in turn by seed", IDD_PORTRAIT_PALETTE, RADIO, 12, 30, 150, 10},
    {WC_BUTTON, "OK", IDD_PORTRAIT_OK, BUTTON | WS_GROUP, 14, 6, 40, 14},
    {WC_BUTTON, "Cancel", IDD_PORTRAIT_CANCEL, BUTTON, 70, 6, 40, 14},
    {WC_BUTTON, "Help", IDD_PORTRAIT_HELP, BUTTON | BS_HELP | BS_NOPOINTERFOCUS, 126, 6, 40, 14},
    {WC_STATIC, "Colours", IDD_PORTRAIT_COLORING, WS_VISIBLE | WS_GROUP | SS_GROUPBOX, 6, 26, 168, 40},
};

}  // namespace

// The dialog is 180 wide, enough for the 168-wide group box starting at x 6.
constinit const DialogTemplate PORTRAIT_DIALOG{
    DLG_PORTRAIT, "PM Zorva: portrait", WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS | FS_DLGBORDER,
    FCF_TITLEBAR | FCF_SYSMENU, 96, 45, 180, 108, items,
};
