// A progress dialog with Cancel for long work on the GUI thread, where the
// platform had none. It appears only once the work has lasted delayMs, so
// that short work shows nothing.
#pragma once

#include "platform/os2def.h"

struct ProgressRec;
using HPROGRESS = ProgressRec*;

// The dialog is modal to the owner's window. Call these on the GUI thread.
HPROGRESS ProgressBegin(HWND owner, PCSZ title, PCSZ text, ULONG delayMs);
// Reports how far the work is (done of total; a total of 0 shows a busy bar)
// and lets the window system run for a moment, at most every 20 ms or so, so
// the program stays alive: in between a call costs a clock read, so it may
// come at every step. Until the dialog is up, windows are painted but input
// waits. FALSE once the person has pressed Cancel (or Esc, or closed the
// dialog), and from then on.
BOOL ProgressUpdate(HPROGRESS progress, double done, double total);
// Removes the dialog, if it came, gives the owner its focus back and frees
// the handle.
void ProgressEnd(HPROGRESS progress);
