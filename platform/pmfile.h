// The standard file dialog (WinFileDlg), on the window system's own.
#pragma once

#include "platform/os2def.h"

// Paths are UTF-8; the buffer holds any path the file system takes.
#define CCHMAXPATH 4096

#define FDS_CENTER 0x00000001
#define FDS_OPEN_DIALOG 0x00000100
#define FDS_SAVEAS_DIALOG 0x00000200

struct FILEDLG {
    ULONG cbSize = sizeof(FILEDLG);
    ULONG fl = 0;            // FDS_OPEN_DIALOG or FDS_SAVEAS_DIALOG, with FDS_CENTER
    ULONG lReturn = 0;       // DID_OK or DID_CANCEL once the dialog has ended
    PCSZ pszTitle = nullptr;
    // The file type shown and its pattern, for example "PNG pictures" and
    // "*.png"; a save dialog adds the pattern's extension to a name without one.
    PCSZ pszIType = nullptr;
    PCSZ pszPattern = nullptr;
    // In: the suggested name or path (a name alone lies in the folder the
    // dialog shows first); out: the chosen full path.
    char szFullFile[CCHMAXPATH] = {};
};

// Runs the modal file dialog; returns a non-null handle when it ran, with
// the person's answer in lReturn. A save dialog asks before it lets an
// existing file be chosen; an open dialog takes existing files only. On
// DID_CANCEL szFullFile keeps what it held. NULLHANDLE (nothing shown) when
// cbSize is wrong or szFullFile holds no terminating NUL. The returned handle
// is only a token (TRUE): the dialog is gone when the call returns.
HWND WinFileDlg(HWND parent, HWND owner, FILEDLG* fileDlg);
