// Dialog template 1300: a chaos map's grid, iterates, indicator and scale.
#include "dialogs/chaosmap.h"
#include "resources/ids.h"
#include "resources/module.h"

namespace {

// Entry-field flags; ES_AUTOSCROLL lets a field scroll sideways past its 8-unit-high box as the
// user types.
constexpr ULONG FIELD = WS_VISIBLE | WS_TABSTOP | ES_MARGIN | ES_AUTOSCROLL;
constexpr ULONG LABEL = WS_VISIBLE | WS_GROUP | SS_TEXT | DT_LEFT;
// Auto radio buttons check themselves when clicked; a WS_GROUP on the first button of each run
// makes the arrow keys move only within that run.
constexpr ULONG RADIO = WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON;
constexpr ULONG BUTTON = WS_VISIBLE | WS_TABSTOP;
constexpr ULONG BOX = WS_VISIBLE | WS_GROUP | SS_GROUPBOX;

// There are three radio groups: per-pel start or columns, FTLE or FLI, and automatic or fixed
// scale top. Each entry field that follows a radio run carries WS_GROUP, which closes the run, so
// Columns and Fixed at stay in the same group as the buttons above them. The three group boxes
// come last and only frame those groups by position.
constexpr DialogItemResource items[] = {
    {WC_BUTTON, "One start per pel of the plot", IDD_CHAOS_PERPEL, RADIO | WS_GROUP, 12, 142, 170, 10},
    {WC_BUTTON, "Columns", IDD_CHAOS_GRID, RADIO, 12, 129, 54, 10},
    {WC_ENTRYFIELD, "", IDD_CHAOS_COLUMNS, FIELD | WS_GROUP, 70, 130, 30, 8},
    {WC_STATIC, "Rows", IDD_CHAOS_ROWSLABEL, LABEL, 112, 130, 24, 8},
    {WC_ENTRYFIELD, "", IDD_CHAOS_ROWS, FIELD, 138, 130, 30, 8},
    {WC_STATIC, "Iterates per start", IDD_CHAOS_ITERATESLABEL, LABEL, 8, 108, 72, 8},
    {WC_ENTRYFIELD, "", IDD_CHAOS_ITERATES, FIELD, 84, 108, 70, 8},
    {WC_BUTTON, "Finite-time Lyapunov exponent (FTLE)", IDD_CHAOS_FTLE, RADIO | WS_GROUP, 12, 80, 180, 10},
    {WC_BUTTON, "Fast Lyapunov indicator (FLI)", IDD_CHAOS_FLI, RADIO, 12, 68, 180, 10},
    {WC_BUTTON, "Automatic: the largest value", IDD_CHAOS_AUTOTOP, RADIO | WS_GROUP, 12, 42, 180, 10},
    {WC_BUTTON, "Fixed at", IDD_CHAOS_FIXEDTOP, RADIO, 12, 30, 50, 10},
    {WC_ENTRYFIELD, "", IDD_CHAOS_TOP, FIELD | WS_GROUP, 66, 31, 70, 8},
    {WC_BUTTON, "OK", IDD_CHAOS_OK, BUTTON | WS_GROUP, 20, 6, 40, 14},
    {WC_BUTTON, "Cancel", IDD_CHAOS_CANCEL, BUTTON, 80, 6, 40, 14},
    {WC_BUTTON, "Help", IDD_CHAOS_HELP, BUTTON | BS_HELP | BS_NOPOINTERFOCUS, 140, 6, 40, 14},
    {WC_STATIC, "Grid", IDD_CHAOS_GRIDBOX, BOX, 6, 124, 192, 38},
    {WC_STATIC, "Indicator", IDD_CHAOS_INDICATORBOX, BOX, 6, 64, 192, 36},
    {WC_STATIC, "Scale top", IDD_CHAOS_SCALEBOX, BOX, 6, 26, 192, 34},
};

}  // namespace

// The Help button here, as elsewhere, has BS_HELP, so it raises a help request rather than a plain
// command; BS_NOPOINTERFOCUS stops a click from taking the focus away from the field being edited.
constinit const DialogTemplate CHAOSMAP_DIALOG{
    DLG_CHAOSMAP, "PM Zorva: chaos map", WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS | FS_DLGBORDER,
    FCF_TITLEBAR | FCF_SYSMENU, 90, 30, 204, 170, items,
};
