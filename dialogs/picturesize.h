// The picture-size dialog of Save Picture: the picture as the window shows
// it, or drawn anew at a width and height of the person's choice.
#pragma once

#include "platform/pmwin.h"

// Control ids of dialog template 700.
enum : USHORT {
    IDD_PICTURESIZE_SHOWN = 701,
    IDD_PICTURESIZE_OTHER = 702,
    IDD_PICTURESIZE_WIDTH = 703,
    IDD_PICTURESIZE_BY = 704,
    IDD_PICTURESIZE_HEIGHT = 705,
    IDD_PICTURESIZE_OK = 706,
    IDD_PICTURESIZE_CANCEL = 707,
    IDD_PICTURESIZE_HELP = 708,
};

// The largest width and height of a picture drawn anew.
inline constexpr LONG PICTURE_MAX_SIDE = 8192;

struct PictureSize {
    BOOL asShown = TRUE;
    LONG width = 0;   // in pels; as shown: the client area's
    LONG height = 0;
};

// Dialog procedure; the creation parameter is the caller's PictureSize*, whose
// width and height are the client area's on the way in. OK writes it only
// when another size holds whole numbers from 1 to PICTURE_MAX_SIDE.
MRESULT PictureSizeDlgProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);
