// Dialog template 700: the size of a saved picture, as shown or another.
#include "dialogs/picturesize.h"
#include "resources/ids.h"
#include "resources/module.h"

namespace {

// Two auto radios choose between the shown size and a typed one.
constexpr ULONG RADIO = WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON;
constexpr ULONG FIELD = WS_VISIBLE | WS_TABSTOP | ES_MARGIN | ES_AUTOSCROLL;
constexpr ULONG BUTTON = WS_VISIBLE | WS_TABSTOP;

// WS_GROUP on the width field closes the radio group, so the arrow keys move only between As shown
// and Another size. Width, the x and height share one row at y 43, and the radios' row sits one
// unit lower, so their text lines up with the fields.
constexpr DialogItemResource items[] = {
    {WC_BUTTON, "As shown", IDD_PICTURESIZE_SHOWN, RADIO | WS_GROUP, 8, 58, 150, 10},
    {WC_BUTTON, "Another size:", IDD_PICTURESIZE_OTHER, RADIO, 8, 42, 62, 10},
    {WC_ENTRYFIELD, "", IDD_PICTURESIZE_WIDTH, FIELD | WS_GROUP, 74, 43, 34, 8},
    {WC_STATIC, "x", IDD_PICTURESIZE_BY, WS_VISIBLE | SS_TEXT | DT_CENTER, 110, 43, 8, 8},
    {WC_ENTRYFIELD, "", IDD_PICTURESIZE_HEIGHT, FIELD, 120, 43, 34, 8},
    {WC_BUTTON, "OK", IDD_PICTURESIZE_OK, BUTTON | WS_GROUP, 8, 6, 40, 14},
    {WC_BUTTON, "Cancel", IDD_PICTURESIZE_CANCEL, BUTTON, 60, 6, 40, 14},
    {WC_BUTTON, "Help", IDD_PICTURESIZE_HELP, BUTTON | BS_HELP | BS_NOPOINTERFOCUS, 112, 6, 40, 14},
};

}  // namespace

// The OK button's WS_GROUP starts the button group after the height field.
constinit const DialogTemplate PICTURESIZE_DIALOG{
    DLG_PICTURESIZE, "PM Zorva: save picture", WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS | FS_DLGBORDER,
    FCF_TITLEBAR | FCF_SYSMENU, 96, 45, 164, 78, items,
};
