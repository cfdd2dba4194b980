// Modal dialogs from templates, their controls, and message boxes.
#pragma once

#include "platform/os2def.h"

// Dismiss values of the standard commands; DID_ERROR when a dialog cannot be
// loaded.
#define DID_OK 1
#define DID_CANCEL 2
#define DID_ERROR 0xFFFF

// Modal dialog from the template dialogId of a module (null: the program's).
// WM_INITDLG arrives once every control exists, with mp1 = the control that
// would get the focus and mp2 = createParams; returning TRUE from it says that
// the procedure set the focus itself. Returns the dismiss value.
ULONG WinDlgBox(HWND parent, HWND owner, PFNWP dlgProc, HMODULE module, ULONG dialogId, PVOID createParams);
BOOL WinDismissDlg(HWND dialog, ULONG result);
// Default dialog processing: a command ends the dialog with the command's id,
// Esc sends DID_CANCEL, Enter presses the focused push button or, wherever
// else the focus is, the default one (BS_DEFAULT, or failing that the first
// push button that is not a help button), Tab and the arrow keys move the
// focus, WM_CLOSE cancels.
MRESULT WinDefDlgProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);

MRESULT WinSendDlgItemMsg(HWND dialog, ULONG id, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL WinSetDlgItemText(HWND dialog, ULONG id, PCSZ text);
// Copies at most bufferLength - 1 characters and a terminator; returns the
// number of characters copied.
LONG WinQueryDlgItemText(HWND dialog, ULONG id, LONG bufferLength, char* buffer);
// Replaces a window's procedure and returns the previous one.
PFNWP WinSubclassWindow(HWND hwnd, PFNWP newProc);

// WM_CONTROL: mp1 = MPFROM2SHORT(control id, notification code), mp2 = the
// control's window.

// Entry fields. A field holds 32 characters unless EM_SETTEXTLIMIT (mp1 =
// the limit) says otherwise. Key reports reach the field's procedure before
// the field acts on them; only reports that arrive at the class procedure
// reach the field, so a subclass procedure swallows a key by not passing it on.
#define EM_QUERYCHANGED 0x0140
#define EM_SETSEL 0x0142
#define EM_SETTEXTLIMIT 0x0143
#define EN_SETFOCUS 0x0001
#define EN_KILLFOCUS 0x0002
#define EN_CHANGE 0x0004

// Sliders. Positions count increments from the home end.
#define SLM_QUERYSCALETEXT 0x036B  // mp1 = MPFROM2SHORT(tick, buffer size), mp2 = buffer
#define SLM_QUERYSLIDERINFO 0x036C  // mp1 = MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_*VALUE)
#define SLM_QUERYTICKSIZE 0x036E  // mp1 = tick; returns the size in pels
#define SLM_SETSCALETEXT 0x0370  // mp1 = tick, mp2 = text
#define SLM_SETSLIDERINFO 0x0371  // mp1 as for the query, mp2 = position
#define SLM_SETTICKSIZE 0x0372  // mp1 = MPFROM2SHORT(tick or SMA_SETALLTICKS, size)
#define SMA_SLIDERARMPOSITION 0x0003
#define SMA_RANGEVALUE 0x0000  // the position in pels from the home end, and the shaft's length
#define SMA_INCREMENTVALUE 0x0001
#define SMA_SETALLTICKS 0xFFFF
#define SLN_CHANGE 1       // the arm came to rest at a new position
#define SLN_SLIDERTRACK 2  // the arm is being dragged
#define SLN_SETFOCUS 3
#define SLN_KILLFOCUS 4

// List boxes. Indexes count from 0; item texts are copied in. LM_INSERTITEM:
// mp1 = the index to insert at or LIT_END, mp2 = the text; returns the index,
// LIT_ERROR for a bad one. LM_QUERYITEMTEXT: mp1 = MPFROM2SHORT(index, buffer
// size), mp2 = the buffer; copies at most size - 1 characters and a
// terminator and returns the number copied. LM_SELECTITEM: mp1 = index (or
// LIT_NONE to deselect every item), mp2 = TRUE to select, FALSE to deselect.
// LM_QUERYSELECTION: mp1 = LIT_FIRST for the first selected item, or an index
// for the next one after it; returns LIT_NONE when there is none.
// LM_SETTOPINDEX scrolls the item to the top. Ctrl+C in the box copies the
// selected items' texts, one line each.
#define LM_QUERYITEMCOUNT 0x0160
#define LM_INSERTITEM 0x0161
#define LM_SETTOPINDEX 0x0162
#define LM_DELETEITEM 0x0163  // mp1 = index; returns the number of items left
#define LM_SELECTITEM 0x0164
#define LM_QUERYSELECTION 0x0165
#define LM_SETITEMTEXT 0x0166  // mp1 = index, mp2 = text
#define LM_QUERYITEMTEXTLENGTH 0x0167  // mp1 = index; LIT_ERROR for a bad one
#define LM_QUERYITEMTEXT 0x0168
#define LM_QUERYTOPINDEX 0x016D
#define LM_DELETEALL 0x016E
#define LIT_END (-1)
#define LIT_FIRST (-1)
#define LIT_NONE (-1)
#define LIT_ERROR (-3)
#define LN_SELECT 1
#define LN_SETFOCUS 2
#define LN_KILLFOCUS 3
#define LN_ENTER 5  // a double click on an item

// Buttons. BM_QUERYCHECKINDEX may go to any button of a radio group and
// returns the zero-based index of the checked radio button, -1 for none.
#define BM_CLICK 0x0120
#define BM_QUERYCHECKINDEX 0x0121
#define BM_QUERYCHECK 0x0124
#define BM_SETCHECK 0x0125
#define BN_CLICKED 1

// Message boxes.
#define MB_OK 0x0000
#define MB_OKCANCEL 0x0001
#define MB_RETRYCANCEL 0x0002
#define MB_ABORTRETRYIGNORE 0x0003
#define MB_YESNO 0x0004
#define MB_YESNOCANCEL 0x0005
#define MB_CANCEL 0x0006
#define MB_NOICON 0x0000
#define MB_ICONQUESTION 0x0010
#define MB_ICONEXCLAMATION 0x0020
#define MB_ICONASTERISK 0x0030
#define MB_ICONHAND 0x0040
#define MB_QUERY MB_ICONQUESTION
#define MB_WARNING MB_ICONEXCLAMATION
#define MB_INFORMATION MB_ICONASTERISK
#define MB_ERROR MB_ICONHAND
#define MB_DEFBUTTON1 0x0000
#define MB_DEFBUTTON2 0x0100
#define MB_DEFBUTTON3 0x0200
#define MB_APPLMODAL 0x0000
#define MB_SYSTEMMODAL 0x1000
#define MB_MOVEABLE 0x4000

#define MBID_OK 1
#define MBID_CANCEL 2
#define MBID_ABORT 3
#define MBID_RETRY 4
#define MBID_IGNORE 5
#define MBID_YES 6
#define MBID_NO 7
#define MBID_ERROR 0xFFFF

static_assert((MB_OK | MB_ERROR | MB_MOVEABLE) == 0x4040);
static_assert((MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == 0x0114);

// Modal message box; Enter presses the default button and Esc cancels (No
// where there is no Cancel). The owner's window is blocked while it is open.
ULONG WinMessageBox(HWND parent, HWND owner, PCSZ text, PCSZ caption, ULONG windowId, ULONG style);
