// The main window's help instance, and the answer of a dialog's Help button.
#pragma once

#include "platform/pmwin.h"

// Creates the help instance for the main client window and associates it with
// the frame; on failure warns the person once and gives NULLHANDLE.
HWND InitializeHelp(HWND client);
// Destroys the help instance; a null handle is ignored.
void DestroyHelp(HWND helpInstance);

// The Help button of a dialog: a message box that sends the person to F1,
// owned by the dialog, which stays open.
void showHelpButtonNotice(HWND dialog);
