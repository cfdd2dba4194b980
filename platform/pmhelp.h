// The help manager: help instances, their association with frames, and the
// messages between the help manager and the program.
#pragma once

#include "platform/os2def.h"

// Messages the program sends to a help instance.
#define HM_DISMISS_WINDOW 0x0221
// mp2 HM_RESOURCEID: mp1 is a panel number, or 0 for the panel on using help.
// Returns 0 when the panel is shown, else an HMERR_* code.
#define HM_DISPLAY_HELP 0x0222
#define HM_EXT_HELP 0x0223
#define HM_KEYS_HELP 0x0226
#define HM_HELP_INDEX 0x0227

// Messages the help manager sends to the client of the associated frame (to
// the frame itself when it has no client).
// mp1 is an HMERR_* code.
#define HM_ERROR 0x022E
// mp1 is an HLPM_* context, mp2 MPFROM2SHORT(window id, item id). An answer of
// FALSE lets the help manager show the window's extended-help panel instead.
#define HM_HELPSUBITEM_NOT_FOUND 0x022F
// The answer is the number of the keys-help panel.
#define HM_QUERY_KEYS_HELP 0x0230

// Second parameter of HM_DISPLAY_HELP.
#define HM_RESOURCEID 0
#define HM_PANELNAME 1

// Contexts of HM_HELPSUBITEM_NOT_FOUND.
#define HLPM_FRAME (-1)
#define HLPM_WINDOW (-2)
#define HLPM_MENU (-3)

// Error codes, in ulReturnCode, HM_ERROR's mp1 and the answer of HM_DISPLAY_HELP.
#define HMERR_NO_ERROR 0
#define HMERR_INVALID_PARAMETERS 0x1001
#define HMERR_NO_HELP_LIBRARY 0x1002        // not found in any search folder
#define HMERR_HELP_LIBRARY_FORMAT 0x1003    // unreadable or malformed
#define HMERR_INVALID_LIBRARY_NAME 0x1004   // not a plain file name
#define HMERR_NO_HELP_TABLE 0x1005          // the table or one of its subtables is missing
#define HMERR_INVALID_HELP_INSTANCE 0x1006
#define HMERR_INVALID_ASSOC_WINDOW 0x1007
#define HMERR_PANEL_NOT_FOUND 0x1008        // the library has no such panel
#define HMERR_HELPSUBITEM_NOT_FOUND 0x1009
#define HMERR_NO_KEYS_HELP 0x100A           // HM_QUERY_KEYS_HELP was answered with 0
#define HMERR_NOT_SUPPORTED 0x100B

// Whether the help window shows panel numbers beside panel titles.
#define CMIC_HIDE_PANEL_ID 0
#define CMIC_SHOW_PANEL_ID 1

// A help table is named by its resource id in the platform's form for one:
// 0xFFFF in the high 16 bits, the id in the low 16 bits.
struct HELPTABLE;
using PHELPTABLE = HELPTABLE*;
#define PHELPTABLE_FROM_ID(id) \
    (reinterpret_cast<PHELPTABLE>(static_cast<uintptr_t>(0xFFFF0000u | static_cast<USHORT>(id))))

struct HELPINIT {
    ULONG cb;                      // sizeof(HELPINIT)
    ULONG ulReturnCode;            // set by WinCreateHelpInstance, 0 on success
    PSZ pszTutorialName;           // unused: there is no tutorial
    PHELPTABLE phtHelpTable;       // PHELPTABLE_FROM_ID(id), or null for none
    HMODULE hmodHelpTableModule;   // null: the program's own resources
    HMODULE hmodAccelActionBarModule;  // unused
    ULONG idAccelTable;            // unused
    ULONG idActionBar;             // unused
    PSZ pszHelpWindowTitle;
    ULONG fShowPanelId;            // CMIC_*
    PSZ pszHelpLibraryName;        // a plain file name, looked up in the search folders
};
using PHELPINIT = HELPINIT*;

// Reads the library and the help table; returns NULLHANDLE and a nonzero
// ulReturnCode when either is missing or malformed.
HWND WinCreateHelpInstance(HAB hab, HELPINIT* init);
// Associates the instance with a frame, so that help requests of the frame,
// its client, its menu and the dialogs it owns reach the instance. A null
// instance removes the frame's association.
BOOL WinAssociateHelpInstance(HWND helpInstance, HWND frame);
BOOL WinDestroyHelpInstance(HWND helpInstance);
