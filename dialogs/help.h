// The main window's help instance.
#pragma once

#include "platform/pmwin.h"

// Creates the help instance for the main client window and associates it with
// the frame; on failure warns the person once and gives NULLHANDLE.
HWND InitializeHelp(HWND client);
// Destroys the help instance; a null handle is ignored.
void DestroyHelp(HWND helpInstance);
