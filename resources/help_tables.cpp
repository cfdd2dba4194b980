// Help table 1000 of the main window and its subtables: which panel answers
// which window and which menu item.
#include "platform/help_resources.h"
#include "resources/ids.h"
#include "resources/module.h"

namespace {

// Each row links a window id to a subtable id and a panel. The panels match the menu items that
// open the dialogs: DLG_COLOR's 210 is IDM_COLORS's panel, and DLG_KFACTOR's 220 is IDM_SETK's.
constexpr HelpTableRow mainTable[] = {
    {ID_MAINWINDOW, 1001, 1},
    {DLG_COLOR, 1003, 210},
    {DLG_KFACTOR, 1002, 220},
    {DLG_RANGES, 1004, 233},
    {DLG_KEXACT, 1005, 225},
    {DLG_STARTORBIT, 1006, 306},
    {DLG_PICTURESIZE, 1007, 304},
    {DLG_PORTRAIT, 1008, 240},
    {DLG_ORBITINFO, 1009, 307},
    {DLG_PERIODIC, 1011, 250},
    {DLG_CHAOSMAP, 1013, 248},
};

// Each row pairs a menu command with the panel it shows when help is asked for while that item is
// highlighted. IDM_CONTROL, IDM_OPTIONS and IDM_RANGE are the action-bar entries, with panels of
// their own.
constexpr HelpSubtableRow menuItems[] = {
    {IDM_CONTROL, 300}, {IDM_STOP, 301},  {IDM_CLEAR, 302},     {IDM_EXIT, 303},
    {IDM_OPTIONS, 310}, {IDM_COLORS, 210}, {IDM_SETK, 220},     {IDM_RANGE, 320},
    {IDM_SETRANGES, 233}, {IDM_ZOOMOUT, 231}, {IDM_ZOOMIN, 232}, {IDM_ZOOMBACK, 234},
    {IDM_SETKEXACT, 225}, {IDM_SAVEPICTURE, 304}, {IDM_OPENPICTURE, 305}, {IDM_STARTORBIT, 306},
    {IDM_PORTRAIT, 240}, {IDM_WRAPJ, 245}, {IDM_KEEPORBITS, 246}, {IDM_ORBITINFO, 307}, {IDM_EXPORTORBIT, 308},
    {IDM_PERIODIC, 250},
    {IDM_CHAOSMAP, 248},
};

}  // namespace

// The array holds the main table and one subtable for every subtable id named in mainTable, which
// makes twelve in all. Only 1001, the main window's subtable, has rows; the dialogs' subtables are
// empty.
const HelpTableResource MAIN_HELP_TABLES[12] = {
    {.id = HELP_TABLE_MAIN, .kind = HELP_TABLE, .rows = mainTable},
    {.id = 1001, .kind = HELP_SUBTABLE, .items = menuItems},
    {.id = 1002, .kind = HELP_SUBTABLE},
    {.id = 1003, .kind = HELP_SUBTABLE},
    {.id = 1004, .kind = HELP_SUBTABLE},
    {.id = 1005, .kind = HELP_SUBTABLE},
    {.id = 1006, .kind = HELP_SUBTABLE},
    {.id = 1007, .kind = HELP_SUBTABLE},
    {.id = 1008, .kind = HELP_SUBTABLE},
    {.id = 1009, .kind = HELP_SUBTABLE},
    {.id = 1011, .kind = HELP_SUBTABLE},
    {.id = 1013, .kind = HELP_SUBTABLE},
};
