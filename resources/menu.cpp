// Menu 1 and accelerator table 1 of the main window.
#include "platform/pmwin.h"
#include "resources/ids.h"
#include "resources/module.h"

namespace {

// Flags for an action-bar entry that opens a pull-down.
constexpr USHORT SUBMENU = MIS_TEXT | MIS_SUBMENU;
// One separator record reused in three pull-downs; it is disabled so it can never be selected, and
// every copy carries the same IDM_SEPARATOR id.
constexpr MenuItemResource SEPARATOR{IDM_SEPARATOR, MIS_SEPARATOR, MIA_DISABLED, nullptr, {}};

// A tilde marks the mnemonic letter, and the text after the tab shows at the right as a key hint.
// The hints are only text: the keys themselves come from the accelerator table below. Start Orbit
// at... and Export Orbit... have no key.
constexpr MenuItemResource controlItems[] = {
    {IDM_STOP, MIS_TEXT, 0, "S~top! \tEsc", {}},
    {IDM_CLEAR, MIS_TEXT, 0, "~Clear Screen \tAlt+C", {}},
    {IDM_SAVEPICTURE, MIS_TEXT, 0, "Save ~Picture... \tCtrl+S", {}},
    {IDM_OPENPICTURE, MIS_TEXT, 0, "~Open Picture... \tCtrl+O", {}},
    {IDM_STARTORBIT, MIS_TEXT, 0, "~Start Orbit at...", {}},
    {IDM_ORBITINFO, MIS_TEXT, 0, "Orbit ~Info... \tI", {}},
    {IDM_EXPORTORBIT, MIS_TEXT, 0, "E~xport Orbit...", {}},
    SEPARATOR,
    {IDM_EXIT, MIS_TEXT, 0, "~Exit \tAlt+X", {}},
};

// Set K Exactly and Keep Orbits are reached only through the menu; every other item here has a
// plain-letter key.
constexpr MenuItemResource optionItems[] = {
    {IDM_COLORS, MIS_TEXT, 0, "~Colors... \tC", {}},
    {IDM_SETK, MIS_TEXT, 0, "Set ~K... \tK", {}},
    {IDM_SETKEXACT, MIS_TEXT, 0, "Set K E~xactly...", {}},
    {IDM_PORTRAIT, MIS_TEXT, 0, "~Portrait...\tP", {}},
    {IDM_CHAOSMAP, MIS_TEXT, 0, "C~haos Map... \tH", {}},
    {IDM_WRAPJ, MIS_TEXT, 0, "~Wrap J \tW", {}},
    {IDM_KEEPORBITS, MIS_TEXT, 0, "Keep ~Orbits", {}},
    {IDM_PERIODIC, MIS_TEXT, 0, "Periodic Or~bits... \tB", {}},
};

constexpr MenuItemResource rangeItems[] = {
    {IDM_ZOOMIN, MIS_TEXT, 0, "Zoom ~In \t<", {}},
    {IDM_ZOOMOUT, MIS_TEXT, 0, "Zoom ~Out \t>", {}},
    {IDM_ZOOMBACK, MIS_TEXT, 0, "Zoom ~Back \tBackspace", {}},
    SEPARATOR,
    {IDM_SETRANGES, MIS_TEXT, 0, "~Set Ranges... \tR", {}},
};

// MIS_SYSCOMMAND items send a system command with their SC_ id instead of a command, so General,
// Keys and Index help go to the help manager without passing through the program's command
// handling.
constexpr MenuItemResource helpItems[] = {
    {SC_HELPEXTENDED, MIS_SYSCOMMAND, 0, "~General help", {}},
    {SC_HELPKEYS, MIS_SYSCOMMAND, 0, "~Keys help", {}},
    {IDM_HELPUSAGE, MIS_TEXT, 0, "~Help Usage", {}},
    {SC_HELPINDEX, MIS_SYSCOMMAND, 0, "Help ~Index", {}},
    SEPARATOR,
    {IDM_PRODUCTINFO, MIS_TEXT, 0, "~Product Information", {}},
};

// The action bar's four entries carry the ids that menuItems gives panels for.
constexpr MenuItemResource actionBar[] = {
    {IDM_CONTROL, SUBMENU, 0, "~Control", controlItems},
    {IDM_OPTIONS, SUBMENU, 0, "~Options", optionItems},
    {IDM_RANGE, SUBMENU, 0, "~Range", rangeItems},
    {IDM_HELP, SUBMENU, 0, "~Help", helpItems},
};

// Letter keys are listed both bare and with AF_SHIFT, so both cases reach the same command. Alt+C
// clears the screen while a bare c opens Colours. The zoom keys '<' and '>' are listed only with
// AF_SHIFT, and the Ctrl keys only in lower case.
constexpr ACCEL accelerators[] = {
    {AF_VIRTUALKEY, VK_ESC, IDM_STOP},
    {AF_CHAR | AF_ALT, 'c', IDM_CLEAR},
    {AF_CHAR | AF_ALT, 'x', IDM_EXIT},
    {AF_CHAR, 'c', IDM_COLORS},
    {AF_CHAR | AF_SHIFT, 'c', IDM_COLORS},
    {AF_CHAR, 'k', IDM_SETK},
    {AF_CHAR | AF_SHIFT, 'k', IDM_SETK},
    {AF_CHAR | AF_SHIFT, '<', IDM_ZOOMIN},
    {AF_CHAR | AF_SHIFT, '>', IDM_ZOOMOUT},
    {AF_VIRTUALKEY, VK_BACKSPACE, IDM_ZOOMBACK},
    {AF_CHAR, 'r', IDM_SETRANGES},
    {AF_CHAR | AF_SHIFT, 'r', IDM_SETRANGES},
    {AF_CHAR | AF_CONTROL, 's', IDM_SAVEPICTURE},
    {AF_CHAR | AF_CONTROL, 'o', IDM_OPENPICTURE},
    {AF_CHAR, 'p', IDM_PORTRAIT},
    {AF_CHAR | AF_SHIFT, 'p', IDM_PORTRAIT},
    {AF_CHAR, 'w', IDM_WRAPJ},
    {AF_CHAR | AF_SHIFT, 'w', IDM_WRAPJ},
    {AF_CHAR, 'i', IDM_ORBITINFO},
    {AF_CHAR | AF_SHIFT, 'i', IDM_ORBITINFO},
    {AF_CHAR, 'b', IDM_PERIODIC},
    {AF_CHAR | AF_SHIFT, 'b', IDM_PERIODIC},
    {AF_CHAR, 'h', IDM_CHAOSMAP},
    {AF_CHAR | AF_SHIFT, 'h', IDM_CHAOSMAP},
};

}  // namespace

// The menu and the accelerator table both take ID_MAINWINDOW, the id the main window's icon uses
// too.
const MenuResource MAIN_MENUS[] = {{ID_MAINWINDOW, 437, actionBar}};
const AccelTableResource MAIN_ACCEL_TABLES[] = {{ID_MAINWINDOW, 437, accelerators}};
