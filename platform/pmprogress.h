// A progress dialog with Cancel for long work on the GUI thread, where the
// platform had none. It appears only once the work has lasted delayMs, so
// that short work shows nothing.
#pragma once

#include "platform/os2def.h"

struct ProgressRec;
using HPROGRESS = ProgressRec*;

HPROGRESS ProgressBegin(HWND owner, PCSZ title, PCSZ text, ULONG delayMs);
// Reports how far the work is (done of total) and lets the window system run
// for a moment, at most every few milliseconds, so the program stays alive.
// FALSE once the person has pressed Cancel.
BOOL ProgressUpdate(HPROGRESS progress, double done, double total);
void ProgressEnd(HPROGRESS progress);
