// Dialog template 1400: a rotation number p/q, the two periodic orbits of that
// type at the current K, each with the list of its points, and the manifolds'
// colours.
#include "dialogs/periodic.h"
#include "resources/ids.h"
#include "resources/module.h"

namespace {

constexpr ULONG FIELD = WS_VISIBLE | WS_TABSTOP | ES_MARGIN | ES_AUTOSCROLL;
constexpr ULONG LABEL = WS_VISIBLE | WS_GROUP | SS_TEXT | DT_LEFT;
constexpr ULONG VALUE = WS_VISIBLE | SS_TEXT | DT_LEFT | DT_WORDBREAK;
constexpr ULONG BUTTON = WS_VISIBLE | WS_TABSTOP;
// Every point of an orbit, one a row; extended selection so that a run of
// rows can be copied with Ctrl+C.
constexpr ULONG POINTS = WS_VISIBLE | WS_TABSTOP | WS_GROUP | LS_HORZSCROLL | LS_EXTENDEDSEL;

constexpr DialogItemResource items[] = {
    {WC_STATIC, "p", IDD_PERIODIC_PLABEL, LABEL, 8, 278, 20, 8},
    {WC_ENTRYFIELD, "", IDD_PERIODIC_P, FIELD, 30, 278, 40, 8},
    {WC_STATIC, "/ q", IDD_PERIODIC_QLABEL, LABEL, 78, 278, 20, 8},
    {WC_ENTRYFIELD, "", IDD_PERIODIC_Q, FIELD, 100, 278, 40, 8},
    {WC_BUTTON, "Find", IDD_PERIODIC_FIND, BUTTON | BS_DEFAULT, 150, 275, 50, 14},
    {WC_STATIC, "", IDD_PERIODIC_K, VALUE, 210, 278, 182, 8},
    {WC_STATIC, "", IDD_PERIODIC_FIRST, VALUE, 8, 250, 384, 16},
    {WC_LISTBOX, "", IDD_PERIODIC_FIRSTPOINTS, POINTS, 8, 172, 384, 76},
    {WC_STATIC, "", IDD_PERIODIC_SECOND, VALUE, 8, 150, 384, 16},
    {WC_LISTBOX, "", IDD_PERIODIC_SECONDPOINTS, POINTS, 8, 70, 384, 76},
    {WC_STATIC, "", IDD_PERIODIC_COLORS, VALUE, 8, 50, 384, 8},
    {WC_BUTTON, "Unstable Colour...", IDD_PERIODIC_UNSTABLECOLOR, BUTTON | WS_GROUP, 8, 30, 90, 14},
    {WC_BUTTON, "Stable Colour...", IDD_PERIODIC_STABLECOLOR, BUTTON, 104, 30, 90, 14},
    {WC_BUTTON, "Draw Manifolds", IDD_PERIODIC_MANIFOLDS, BUTTON, 200, 30, 90, 14},
    {WC_BUTTON, "Copy", IDD_PERIODIC_COPY, BUTTON | WS_GROUP, 8, 6, 50, 14},
    {WC_BUTTON, "Close", IDD_PERIODIC_CLOSE, BUTTON, 68, 6, 50, 14},
    {WC_BUTTON, "Help", IDD_PERIODIC_HELP, BUTTON | BS_HELP | BS_NOPOINTERFOCUS, 128, 6, 50, 14},
};

}  // namespace

constinit const DialogTemplate PERIODIC_DIALOG{
    DLG_PERIODIC, "PM Zorva: periodic orbits", WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS | FS_DLGBORDER,
    FCF_TITLEBAR | FCF_SYSMENU, 20, 10, 400, 296, items,
};
