// A status line along the bottom of a standard frame, below its client, where
// the platform had none. It is one line of text parts in the dialog font; the
// client gives up its height, so WM_SIZE reports the smaller client.
#pragma once

#include "platform/os2def.h"

// The most parts a status line may have.
inline constexpr ULONG STATUS_MAX_PARTS = 8;

// Gives the frame a status line of `parts` parts, left to right, all blank;
// call it before the frame is first shown so that the first layout has it.
// FALSE for a window that is no frame, a frame that has one already, or a
// count of 0 or above STATUS_MAX_PARTS.
BOOL WinCreateStatusLine(HWND frame, ULONG parts);
// Sets the text of a part (0 is the leftmost); FALSE without such a part.
// Setting the text a part shows already costs a comparison only.
BOOL WinSetStatusText(HWND frame, ULONG part, PCSZ text);
