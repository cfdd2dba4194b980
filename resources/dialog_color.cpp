// Dialog template 100: sixteen radio buttons painted in their colours, two
// columns of eight, in a group box above the buttons.
#include "dialogs/color.h"
#include "resources/ids.h"
#include "resources/module.h"

namespace {

// Auto radio flags for the sixteen colour buttons.
constexpr ULONG RADIO = WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON;
constexpr ULONG BUTTON = WS_VISIBLE | WS_TABSTOP;

// The buttons carry no text: each one's face colour is its label.
constexpr PresParamResource faces[COLOR_COUNT][1] = {
    {ppColor(PP_BACKGROUNDCOLOR, 0xFFFFFF)}, {ppColor(PP_BACKGROUNDCOLOR, 0x000000)},
    {ppColor(PP_BACKGROUNDCOLOR, 0x0000FF)}, {ppColor(PP_BACKGROUNDCOLOR, 0xFF0000)},
    {ppColor(PP_BACKGROUNDCOLOR, 0xFF00FF)}, {ppColor(PP_BACKGROUNDCOLOR, 0x00FF00)},
    {ppColor(PP_BACKGROUNDCOLOR, 0x00FFFF)}, {ppColor(PP_BACKGROUNDCOLOR, 0xFFFF00)},
    {ppColor(PP_BACKGROUNDCOLOR, 0xCCCCCC)}, {ppColor(PP_BACKGROUNDCOLOR, 0x808080)},
    {ppColor(PP_BACKGROUNDCOLOR, 0x000080)}, {ppColor(PP_BACKGROUNDCOLOR, 0x800000)},
    {ppColor(PP_BACKGROUNDCOLOR, 0x800080)}, {ppColor(PP_BACKGROUNDCOLOR, 0x008000)},
    {ppColor(PP_BACKGROUNDCOLOR, 0x008080)}, {ppColor(PP_BACKGROUNDCOLOR, 0x808000)},
};

// The buttons have the literal ids 127 to 142 in order, and button 127 + i uses faces[i]. The
// first column is at x 12 and the second at x 57, and each column steps down by 12 from y 108 to y
// 24; for example, id 135 is faces[8], at the top of the second column. WS_GROUP on id 127 opens
// the radio group and WS_GROUP on OK closes it, so the arrow keys move through all sixteen
// buttons. The group box at y 18 with height 109 reaches up to 127, which encloses both columns.
constexpr DialogItemResource items[] = {
    {WC_STATIC, "Color", IDD_COLOR_GROUP, WS_VISIBLE | WS_GROUP | SS_GROUPBOX, 6, 18, 99, 109},
    {WC_BUTTON, "", 127, RADIO | WS_GROUP, 12, 108, 39, 10, faces[0]},
    {WC_BUTTON, "", 128, RADIO, 12, 96, 39, 10, faces[1]},
    {WC_BUTTON, "", 129, RADIO, 12, 84, 39, 10, faces[2]},
    {WC_BUTTON, "", 130, RADIO, 12, 72, 39, 10, faces[3]},
    {WC_BUTTON, "", 131, RADIO, 12, 60, 39, 10, faces[4]},
    {WC_BUTTON, "", 132, RADIO, 12, 48, 39, 10, faces[5]},
    {WC_BUTTON, "", 133, RADIO, 12, 36, 39, 10, faces[6]},
    {WC_BUTTON, "", 134, RADIO, 12, 24, 39, 10, faces[7]},
    {WC_BUTTON, "", 135, RADIO, 57, 108, 39, 10, faces[8]},
    {WC_BUTTON, "", 136, RADIO, 57, 96, 39, 10, faces[9]},
    {WC_BUTTON, "", 137, RADIO, 57, 84, 39, 10, faces[10]},
    {WC_BUTTON, "", 138, RADIO, 57, 72, 39, 10, faces[11]},
    {WC_BUTTON, "", 139, RADIO, 57, 60, 39, 10, faces[12]},
    {WC_BUTTON, "", 140, RADIO, 57, 48, 39, 10, faces[13]},
    {WC_BUTTON, "", 141, RADIO, 57, 36, 39, 10, faces[14]},
    {WC_BUTTON, "", 142, RADIO, 57, 24, 39, 10, faces[15]},
    {WC_BUTTON, "OK", IDD_COLOR_OK, BUTTON | WS_GROUP, 3, 0, 33, 14},
    {WC_BUTTON, "Cancel", IDD_COLOR_CANCEL, BUTTON, 39, 0, 33, 14},
    {WC_BUTTON, "Help", IDD_COLOR_HELP, BUTTON | BS_HELP | BS_NOPOINTERFOCUS, 75, 0, 33, 14},
};

}  // namespace

// At 111 wide, the dialog leaves a 3-unit margin on each side of the three 33-wide buttons spaced
// 36 apart.
constinit const DialogTemplate COLOR_DIALOG{
    DLG_COLOR, "PM Zorva: color", WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS | FS_DLGBORDER, FCF_TITLEBAR | FCF_SYSMENU,
    96, 9, 111, 132, items,
};
